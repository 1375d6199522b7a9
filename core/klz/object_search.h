// SPDX-License-Identifier: MIT
#pragma once
// The object search of the object list ("Найти"): where a search starts and what matches. A
// name matches when, without the space characters at its ends, it is not empty and holds the
// search text character for character (case counts; an empty text is in every name). Each
// search goes on from the name after the last match; past the last name it reports the end and
// starts over at the first; a changed search text starts over as well.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::klz {

enum class SearchOutcome : std::uint8_t {
    Nothing,  // the search had already ended at the last name: nothing is examined
    Found,    // item matched; the next search starts after it
    Finished, // no match up to the last name; the next search starts at the first
};

struct SearchStep {
    SearchOutcome outcome = SearchOutcome::Nothing;
    std::int32_t item = -1; // the matching name, for Found
};

class ObjectSearch {
public:
    // Index of the next name the search examines.
    std::int32_t next() const noexcept { return next_; }
    // The search text changed.
    void restart() noexcept { next_ = 0; }

    // One search over the listed names (the stored names; the list shows each up to its first
    // zero character) of a file that holds objectCount objects: only the names both listed and
    // counted take part.
    SearchStep find(std::span<const std::u16string> names, std::int32_t objectCount, std::u16string_view text);

private:
    std::int32_t next_ = 0;
};

} // namespace kv::klz
