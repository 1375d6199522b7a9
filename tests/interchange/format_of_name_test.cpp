// SPDX-License-Identifier: MIT
#include "interchange/format_of_name.h"

#include <gtest/gtest.h>

using kv::interchange::ExchangeFormat;
using kv::interchange::formatOfName;

TEST(FormatOfName, TheExtensionNamesTheFormatInAnyCase)
{
    struct Case {
        const char* name;
        std::optional<ExchangeFormat> format;
    };
    // Only what follows the last dot of the last path component counts: texts.po.bak ends in bak,
    // and the dot in dir.csv/texts belongs to the directory. A .pot file is Po and a .txt file is
    // Csv, while .xls has no format although .xlsx does.
    const Case cases[] = {
        {"textdb_ru.po", ExchangeFormat::Po},
        {"dir.x/TEXTS.POT", ExchangeFormat::Po},
        {"win.csv", ExchangeFormat::Csv},
        {"Unicode.TXT", ExchangeFormat::Csv},
        {"book.XlSx", ExchangeFormat::Workbook},
        {"book.xls", std::nullopt},
        {"texts.po.bak", std::nullopt},
        {"po", std::nullopt},
        {".po", std::nullopt},  // a hidden file's whole name, no extension
        {"dir.csv/texts", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatOfName(c.name), c.format) << c.name;
}
