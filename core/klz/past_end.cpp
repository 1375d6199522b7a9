// SPDX-License-Identifier: MIT
#include "klz/past_end.h"

#include <algorithm>
#include <limits>

namespace kv::klz {

bool RecordsPastEnd::any() const noexcept
{
    return std::any_of(count.begin(), count.end(), [](std::int64_t n) { return n > 0; });
}

RecordsPastEnd recordsPastEnd(const KlzDocument& document, std::uint64_t fileSize) noexcept
{
    // Far beyond any section end that 32-bit positions can reach, and safe to subtract from.
    const auto size = static_cast<std::int64_t>(std::min<std::uint64_t>(fileSize, std::numeric_limits<std::int64_t>::max() / 2));
    RecordsPastEnd out;
    for (PrimitiveKind kind : AllKinds) {
        const std::int64_t count = recordCount(document, kind);
        if (count <= 0)
            continue;
        const std::int64_t firstOffset = std::int64_t{sectionStart(document, kind)} - 1;
        const std::int64_t whole = size > firstOffset ? (size - firstOffset) / recordSize(kind) : 0;
        out.count[kindIndex(kind)] = count - std::min(count, whole);
    }
    return out;
}

} // namespace kv::klz
