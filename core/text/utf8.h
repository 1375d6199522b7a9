// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 <-> UTF-16 for texts that travel through exchange files. Decoding is lenient: a byte that
// does not begin a well-formed sequence (overlong forms, surrogates and values past U+10FFFF
// included) becomes U+FFFD, so every input decodes; an unpaired surrogate encodes as U+FFFD.
#include <string>
#include <string_view>

namespace kv {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

} // namespace kv
