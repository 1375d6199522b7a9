// SPDX-License-Identifier: MIT
#pragma once
// Loading: the file header, the collision header's counts and the object table.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/document.h"
#include "klz/klz_error.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kv::klz {

// Receives each object name as soon as it is read, in table order (the 30 characters whole).
using NameSink = std::function<void(std::u16string_view name)>;

// Reads the file's bytes in this order, storing each value as it is
// read: CollisionBase and ObjectCount; the six counts (in header order) and the two table
// lengths; then checks the counts (-1 means no records, -2 or less fails with BadKindCount),
// empties the position lists; computes the six section starts in checked 32-bit arithmetic
// (stored together, only when all fit); fails on a negative ObjectCount; then replaces
// ObjectOffsets and ObjectNames entry by entry, handing each name to the sink as soon as it is
// read. Every read must lie wholly inside the file; a field whose position does not fit 32 bits
// fails with PositionOverflow. On failure the document holds what was read before it
// (ObjectOffsets may then hold one entry more than ObjectNames) and the previous values for the
// rest; names already handed stay handed. No list is sized beyond what the bytes can back.
// Errors name source.path(); document.Path is left alone.
Expected<void, KlzError> loadDocument(KlzDocument& document, ByteSource& source, const NameSink& nameSink);

// Sets document.Path to path, opens the file for reading, loads it as above and closes it.
Expected<void, KlzError> loadDocument(KlzDocument& document, const std::filesystem::path& path,
                                      const NameSink& nameSink);

// The list text of an object name: up to, not including, its first zero character.
std::u16string_view objectListText(std::u16string_view name) noexcept;

} // namespace kv::klz
