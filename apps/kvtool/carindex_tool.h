// SPDX-License-Identifier: MIT
#pragma once
// kvtool carindex dump, apply and diff: the 82 car records of a car index file.
//
// Each of the four names is its text as the editor shows it ("text"), with the field's stored
// bytes beside it ("bytes", hex) where the text does not give them back (spaces or bytes after
// the end of the text); "extra" is the 40 bytes the editor never changes, in hex. apply writes
// through the car record encoder, and only the records with a name whose text differs from the
// stored one: a dump applied to its own file changes no byte.
#include "console.h"

#include <filesystem>

namespace kvtool {

void dumpCarIndex(Console& console, const std::filesystem::path& path, bool json);
// The file is replaced whole (old or new after a crash), after CARINDEX.bak is kept when backup.
void applyCarIndex(Console& console, const std::filesystem::path& path, const std::filesystem::path& patch, bool dryRun,
                   bool backup);
void diffCarIndex(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json);

} // namespace kvtool
