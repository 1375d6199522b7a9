#pragma once
// Loading: the file header, the collision header's counts and the object table.
#include "klz/document.h"
#include "klz/klz_error.h"
#include "text/expected.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace kv::klz {

// Receives each object name as soon as it is read, in table order (the 30 characters whole).
using NameSink = std::function<void(std::u16string_view name)>;

// Sets document.Path to path, then reads the file: CollisionBase and ObjectCount, the six counts
// and the two table lengths, empties the position lists, computes the section starts (checked
// 32-bit arithmetic), then reads the object table and names, handing each name to the sink.
// On failure the document holds the new path and what was read before it, the previous values
// for the rest; names already handed stay handed.
Expected<void, KlzError> loadDocument(KlzDocument& document, const std::filesystem::path& path,
                                      const NameSink& nameSink);

// The list text of an object name: up to, not including, its first zero character.
std::u16string_view objectListText(std::u16string_view name) noexcept;

} // namespace kv::klz
