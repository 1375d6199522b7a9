// SPDX-License-Identifier: MIT
#pragma once
// What the car index commands share: the records read with a failure told, and a name field's
// value as dump, diff and patches write it (its text, with its stored bytes where the text does
// not give them back).
//
// Records 1 to 82 are read; bytes past the end of the file read as zeros, as the editor reads
// them. A file to be written must be a car index by its size: whole records of 168 bytes, at most
// 82 of them (a shorter file of whole records is taken as the editor takes it, and grows when a
// record past its end is written).
#include "carindex/car_diff.h"
#include "console.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kvtool {

struct CarIndexRead {
    std::vector<kv::carindex::CarIndexRecord> records;
    std::uint64_t size = 0;
};

std::optional<CarIndexRead> readCarIndex(Console& console, const std::filesystem::path& path);
// Tells (status 2) a file that by its size is no car index to write to.
bool checkCarIndexSize(Console& console, const std::filesystem::path& path, std::uint64_t size);

// The shown text of a name field as UTF-8, and its stored bytes (hex) when the text does not
// give them back.
std::string carFieldText(std::span<const std::byte> field);
std::optional<std::string> carFieldKeptBytes(std::span<const std::byte> field);

// The field's value in a patch: {"text": ..., "bytes": ...} for a name, hex for extra.
void appendCarValue(std::string& out, kv::carindex::CarFieldId field, std::span<const std::byte> bytes);

} // namespace kvtool
