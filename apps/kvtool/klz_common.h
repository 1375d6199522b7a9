// SPDX-License-Identifier: MIT
#pragma once
// What the collision-tree commands share: the kind's word as text, the text of an object name, loading a
// tree with its failure told, and the check that every record the counts claim is in the file.
#include "console.h"
#include "klz/document.h"
#include "io/byte_source.h"
#include "klz/klz_error.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvtool {

// The kind's word (kv::klz::kindWord) as a C string, for the commands' text building.
const char* kindName(kv::klz::PrimitiveKind kind);
// Every kind's word, in section order, and as one text: "Face, Box, …, Plane or Sphere".
std::vector<std::string> kindWords();
std::string kindWordList();

// An object's 30-character name as UTF-8 with the zero characters at its end left out (spaces
// and any other padding stay).
std::string objectNameText(std::u16string_view name);

// "offset 1234" (or empty) and the failure in words.
std::string klzWhere(const kv::klz::KlzError& error);
std::string klzReason(const kv::klz::KlzError& error);

// Loads the tree at path; a failure is told on the console (status 2) and gives false.
bool loadTree(Console& console, const std::filesystem::path& path, kv::klz::KlzDocument& document);
// The same, from the file's bytes already held.
bool loadTree(Console& console, const std::filesystem::path& path, kv::ByteSource& bytes, kv::klz::KlzDocument& document);

// Tells (status 2) each kind whose records the counts claim past the end of the file; false
// when there is one.
bool checkWhole(Console& console, const kv::klz::KlzDocument& document, std::uint64_t fileSize);

} // namespace kvtool
