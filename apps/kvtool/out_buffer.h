// SPDX-License-Identifier: MIT
#pragma once
// Output gathered in a string and handed to the stream in large pieces.
#include <ostream>
#include <string>

namespace kvtool {

class OutBuffer {
public:
    explicit OutBuffer(std::ostream& out) : out_(out) { text.reserve(Limit + 4096); }
    ~OutBuffer() { flush(); }
    OutBuffer(const OutBuffer&) = delete;
    OutBuffer& operator=(const OutBuffer&) = delete;

    std::string text;

    // Hands the text on once it has grown past the limit.
    void maybeFlush()
    {
        if (text.size() >= Limit)
            flush();
    }
    void flush()
    {
        out_.write(text.data(), static_cast<std::streamsize>(text.size()));
        text.clear();
    }

private:
    static constexpr std::size_t Limit = 256 * 1024;
    std::ostream& out_;
};

} // namespace kvtool
