// SPDX-License-Identifier: MIT
#pragma once
// The selected object's collision shapes as a glTF 2.0 file: one node per drawn record, named by
// its kind and its number in the kind's list ("Сфера 2"), with its address (kind, number in the
// section as kvtool's dump gives it, number in the list, file offset) and the values that placed
// it in the node's extras; its mesh lies around the node's translation.
// Coordinates are the file's own, unconverted: X, Y (up, as the plan's side view draws it), Z,
// one glTF unit to one unit of the file. Faces are left out (their vertices lie in the scene
// model) and counted in the asset's extras, which also list the records that are not drawn.
#include "klz/document.h"
#include "klz/object_plan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kv::gltf {

struct GltfOptions {
    // Empty: the buffer is embedded in the JSON as a base64 data URI. Otherwise the buffer is
    // returned apart, for a file of this name beside the JSON (UTF-8, a file name only).
    std::string bufferFileName;
};

struct GltfFile {
    std::string json;                // UTF-8
    std::vector<std::byte> buffer;   // the .bin beside it; empty when embedded or without shapes
    std::size_t shapes = 0;          // nodes written
    std::size_t faces = 0;           // left out
    std::size_t notDrawn = 0;        // left out and listed
};

// document's position lists are those of object (as selectObject leaves them) and plan their
// records (readObjectPlan). sourceName is the tree's file name, recorded in the asset's extras.
GltfFile objectGltf(const klz::KlzDocument& document, std::int32_t object, const klz::ObjectPlan& plan,
                    std::u16string_view sourceName, const GltfOptions& options = {});

} // namespace kv::gltf
