// SPDX-License-Identifier: MIT
#pragma once
// "kvtool klz gltf": one object's collision shapes as a glTF 2.0 file.
#include "console.h"

#include <CLI/CLI.hpp>

namespace kvtool {

// Adds "gltf" to the klz command group.
void addKlzGltfCommand(CLI::App& klz, Console& console);

} // namespace kvtool
