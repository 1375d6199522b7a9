// SPDX-License-Identifier: MIT
#pragma once
// kvtool klz dump: the header, the counts, every object and its records with every field the
// editor panes show, as JSON (one record a line, itself a valid patch) or as lines of text.
#include "console.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kvtool {

struct KlzDumpOptions {
    std::optional<std::int32_t> object; // only this object's records
    bool json = true;
};

void dumpKlz(Console& console, const std::filesystem::path& path, const KlzDumpOptions& options);

} // namespace kvtool
