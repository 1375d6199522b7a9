// SPDX-License-Identifier: MIT
#include "norvane/messages.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>

// Builds one error for each kind in the table and checks the message made from it for a text
// change: a fixed opening with the mission id, a fragment particular to the kind, and the closing
// assurance.
TEST(ChangeReport, SaysWhatFailedWhereAndThatNothingChanged)
{
    using Kind = kv::textdb::TextDbErrorKind;
    struct Case {
        Kind kind;
        // The rows give -1 where the failure has no place in the file, and entry 0 where it
        // concerns no single entry.
        std::int64_t offset;
        std::uint32_t entry;
        const char* says;
    };
    const Case cases[] = {
        {Kind::OpenFailed, -1, 0, "cannot be opened for reading and writing (the file or folder does not exist)"},
        {Kind::ReadFailed, -1, 0, "cannot be read"},
        {Kind::CommitFailed, -1, 0, "writing the database"},
        {Kind::IndexOutsideFile, 0, 0, "gives 77 index entries"},
        {Kind::EntryOutsideIndex, 0, 77, "it is entry 77 of the database"},
        {Kind::EntryIdChanged, 24, 3, "has changed since it was listed: entry 3 now has the id 77"},
        {Kind::TextOffsetOutsideFile, 28, 3, "gives the text offset 77, which lies outside the file"},
        {Kind::TextOffsetInIndex, 28, 3, "gives the text offset 77, which points into the index"},
        {Kind::TextNotTerminated, 90, 3, "its text at offset 90 of the database"},
        {Kind::ZeroInText, 90, 3, "holds a zero character"},
    };
    for (const auto& c : cases) {
        // The 77 stands for whatever number the kind reports: with entry 3, EntryIdChanged gives
        // "entry 3 now has the id 77", while IndexOutsideFile gives "77 index entries".
        kv::textdb::TextDbError error{c.kind, std::filesystem::path("/data/textdb_en.def"), c.offset, 77, {}, {}, c.entry};
        if (c.kind == Kind::OpenFailed)
            error.system = std::make_error_code(std::errc::no_such_file_or_directory);
        const QString text = norvane::changeFailureText(5012, error);
        EXPECT_TRUE(text.startsWith("The text of mission 5012 was not changed: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        const bool namesThePath = text.contains(QDir::toNativeSeparators("/data/textdb_en.def"));
        // The comparison works both ways: ZeroInText must leave the path out, and the other kinds
        // must name it.
        EXPECT_EQ(namesThePath, c.kind != Kind::ZeroInText) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Nothing was changed.")) << text.toStdString();
    }
}
