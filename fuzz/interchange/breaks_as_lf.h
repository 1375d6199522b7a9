// SPDX-License-Identifier: MIT
#pragma once
// A PO file gives a translation back with the line breaks its source's comment names: the
// exchange fuzz targets compare translations with every break as LF (the import gives a
// translation the stored text's breaks either way).
#include <string>
#include <string_view>

namespace kvfuzz {

// The text with every CR LF and lone CR as LF.
inline std::string breaksAsLf(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        }
    }
    return out;
}

} // namespace kvfuzz
