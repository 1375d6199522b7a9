// SPDX-License-Identifier: MIT
#pragma once
// kvtool carindex dump: the 82 car records of a car index file. Each of the four names is its
// text as the editor shows it ("text"), with the field's stored bytes beside it ("bytes", hex)
// where the text does not give them back (spaces or bytes after the end of the text); "extra" is
// the 40 bytes the editor never changes, in hex. The JSON form is itself a patch.
#include "console.h"

#include <filesystem>

namespace kvtool {

void dumpCarIndex(Console& console, const std::filesystem::path& path, bool json);

} // namespace kvtool
