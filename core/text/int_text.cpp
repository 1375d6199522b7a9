#include "text/int_text.h"

#include <array>
#include <charconv>

namespace kv {

std::u16string asciiToU16(std::string_view ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::u16string intToText(std::int64_t value)
{
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return asciiToU16(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

} // namespace kv
