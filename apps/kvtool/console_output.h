// SPDX-License-Identifier: MIT
#pragma once
// kvtool's output streams on Windows: a console window gets the text as UTF-16 through
// WriteConsoleW, so that it reads right whatever the console's code page (which is left as the
// user set it); a file or a pipe gets the UTF-8 bytes as they are.
#include <cstddef>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <streambuf>
#endif

namespace kvtool {

// The bytes of text up to its last whole UTF-8 sequence: a sequence cut at the end waits for the
// rest of its bytes. A malformed sequence counts as whole.
std::size_t wholeUtf8Head(std::string_view text) noexcept;

#ifdef _WIN32
// True when the handle is a console window, not a file or a pipe.
bool isConsoleWindow(void* handle) noexcept;

// A stream buffer that writes UTF-8 text to a console window as UTF-16.
class ConsoleWindowBuffer final : public std::streambuf {
public:
    explicit ConsoleWindowBuffer(void* handle) noexcept : handle_(handle) {}
    ~ConsoleWindowBuffer() override;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool writeWhole();

    void* handle_;
    std::string pending_;
};
#endif

} // namespace kvtool
