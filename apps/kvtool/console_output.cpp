// SPDX-License-Identifier: MIT
#include "console_output.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <climits>
#endif

namespace kvtool {

std::size_t wholeUtf8Head(std::string_view text) noexcept
{
    const std::size_t size = text.size();
    // The last lead byte: continuation bytes are 10xxxxxx, and a sequence has at most three.
    std::size_t lead = size;
    for (std::size_t back = 1; back <= 4 && back <= size; ++back) {
        if ((static_cast<unsigned char>(text[size - back]) & 0xC0u) != 0x80u) {
            lead = size - back;
            break;
        }
    }
    if (lead == size)
        return size;
    const auto b = static_cast<unsigned char>(text[lead]);
    const std::size_t length = (b & 0xE0u) == 0xC0u ? 2 : (b & 0xF0u) == 0xE0u ? 3 : (b & 0xF8u) == 0xF0u ? 4 : 1;
    return lead + length > size ? lead : size;
}

#ifdef _WIN32
bool isConsoleWindow(void* handle) noexcept
{
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

ConsoleWindowBuffer::~ConsoleWindowBuffer()
{
    writeWhole();
}

ConsoleWindowBuffer::int_type ConsoleWindowBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize ConsoleWindowBuffer::xsputn(const char* s, std::streamsize n)
{
    pending_.append(s, static_cast<std::size_t>(n));
    constexpr std::size_t Chunk = 64 * 1024;
    if (pending_.size() >= Chunk && !writeWhole())
        return 0;
    return n;
}

int ConsoleWindowBuffer::sync()
{
    return writeWhole() ? 0 : -1;
}

// Converts and writes the whole sequences pending; a cut one stays for the next write.
bool ConsoleWindowBuffer::writeWhole()
{
    const std::size_t whole = wholeUtf8Head(pending_);
    if (whole == 0)
        return true;
    const int bytes = static_cast<int>(std::min<std::size_t>(whole, INT_MAX / 2));
    const int units = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, pending_.data(), bytes, wide.data(), units);
    const wchar_t* at = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(handle_, at, left, &written, nullptr) || written == 0)
            return false;
        at += written;
        left -= written;
    }
    pending_.erase(0, static_cast<std::size_t>(bytes));
    return true;
}
#endif

} // namespace kvtool
