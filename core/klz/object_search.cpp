// SPDX-License-Identifier: MIT
#include "klz/object_search.h"

#include "klz/load.h"

#include <algorithm>

namespace kv::klz {

namespace {

// Only the space character is trimmed, not tabs or other blanks.
std::u16string_view withoutEndSpaces(std::u16string_view name) noexcept
{
    const auto begin = name.find_first_not_of(u' ');
    // A name of spaces alone becomes an empty view, which find skips even when the search text is
    // empty.
    if (begin == std::u16string_view::npos)
        return {};
    return name.substr(begin, name.find_last_not_of(u' ') - begin + 1);
}

} // namespace

SearchStep ObjectSearch::find(std::span<const std::u16string> names, std::int32_t objectCount, std::u16string_view text)
{
    // With no names or a zero count, last is -1, so even next_ at 0 lies past it.
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{objectCount}, static_cast<std::int64_t>(names.size())) - 1;
    if (next_ > last || next_ < 0)
        return {};
    for (;;) {
        const std::u16string_view name = withoutEndSpaces(objectListText(names[static_cast<std::size_t>(next_)]));
        // A match on the last of 3 names leaves next_ at 3, so later calls return Nothing until
        // restart.
        if (!name.empty() && name.find(text) != std::u16string_view::npos)
            return {SearchOutcome::Found, next_++};
        if (next_ == last) {
            next_ = 0;
            return {SearchOutcome::Finished, -1};
        }
        ++next_;
    }
}

} // namespace kv::klz
