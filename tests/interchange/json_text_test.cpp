// SPDX-License-Identifier: MIT
// JSON strings and hex as the patches write them.
#include "interchange/json_text.h"

#include <gtest/gtest.h>

#include <array>

TEST(JsonText, StringsEscapedAsJsonReadsThem)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", R"("")"},
        {"plain", R"("plain")"},
        {"a \"quote\" and \\", R"("a \"quote\" and \\")"},
        {"line\r\nbreak\ttab", R"("line\r\nbreak\ttab")"},
        {std::string_view("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string_view("zero\0byte", 9), R"("zero\u0000byte")"},
        {"\xD0\x90\xD0\xB1 \xE2\x80\xA6", "\"\xD0\x90\xD0\xB1 \xE2\x80\xA6\""}, // UTF-8 as it is
    };
    for (const auto& [text, json] : cases) {
        std::string out;
        kv::interchange::appendJsonString(out, text);
        EXPECT_EQ(out, json) << text;
    }
}

TEST(JsonText, HexAndPaths)
{
    const std::array bytes{std::byte{0x00}, std::byte{0x0f}, std::byte{0xa0}, std::byte{0xff}};
    EXPECT_EQ(kv::interchange::hexText(bytes), "000fa0ff");
    std::string out;
    kv::interchange::appendJsonPaths(out, std::filesystem::path(u"\u0434\u0438\u0441\u043a/a.def"), "b\"c.def");
    // The system's separator: a backslash on Windows, escaped as JSON writes it.
    const std::string separator = std::filesystem::path::preferred_separator == '/' ? "/" : "\\\\";
    EXPECT_EQ(out, ",\"a\":\"\xD0\xB4\xD0\xB8\xD1\x81\xD0\xBA" + separator + "a.def\",\"b\":\"b\\\"c.def\"");
}
