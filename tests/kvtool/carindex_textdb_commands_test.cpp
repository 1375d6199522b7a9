// SPDX-License-Identifier: MIT
// kvtool carindex dump, apply and diff, and textdb dump and diff, on files built from their
// layouts: 168-byte car records of five text fields at 0, 32, 64, 96 and 128; a database of
// entryCount, an index of (id, text offset) pairs from offset 8, and zero-ended texts.
#include "kvtool_harness.h"
#include "support/fixture.h"
#include "textdb_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using kvtest::Bytes;
using kvtest::ByteBuilder;
using kvtest::runKvtool;
using kvtest::TempDir;
using nlohmann::json;

// Record n, counted from 1, starts at Record * (n - 1): record 2 at byte 168, its car name at 168
// + 96 = 264.
constexpr std::size_t Record = 168;

// Records 1 to 5 of 82 (the rest lie past the end of the file); record 3's model padded with spaces to the end of its
// field, record 4's name followed by bytes after its zero.
Bytes carFile()
{
    // Built at the full 82 records and cut afterwards, so one loop serves every record.
    ByteBuilder b(Record * 82);
    for (std::size_t n = 1; n <= 82; ++n) {
        const std::size_t at = Record * (n - 1);
        b.text(at, "sys" + std::to_string(n));
        // "model3" is 6 characters and 26 spaces make it 32, so this field has no ending zero at
        // all.
        b.text(at + 32, "model" + std::to_string(n) + (n == 3 ? std::string(26, ' ') : std::string()));
        b.text(at + 64, "shadow" + std::to_string(n));
        // The length 11 is needed because the literal has a zero inside: 6 bytes of name, the
        // zero, 4 bytes of "junk". Without it the string would end at the zero and the trailing
        // bytes would be lost.
        b.text(at + 96, n == 4 ? std::string("\xCC\xE0\xF8\xE8\xED\xE0\0junk", 11) : "Car " + std::to_string(n));
        // Fills the rest of the record, from 128 to 168, with bytes that a dump and apply must
        // leave alone.
        b.pattern(at + 128, 40, static_cast<std::uint8_t>(n));
    }
    Bytes bytes = b.bytes();
    // Keeps 168 * 5 = 840 bytes, so records 6 to 82 have no bytes in the file.
    bytes.resize(Record * 5);
    return bytes;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    kvtest::writeFile(path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

TEST(CarIndexCommands, DumpAppliedChangesNoByteAndKeepsDroppedBytes)
{
    TempDir dir;
    const auto file = dir.file("carindex.def");
    const Bytes original = carFile();
    kvtest::writeFile(file, original);
    const auto dump = runKvtool({"carindex", "dump", file.string()});
    // An ASSERT, since parsing the output of a failed run would throw and hide the message in
    // dump.err.
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json parsed = json::parse(dump.out);
    // The dump lists all 82 records although the file holds 5. The JSON array counts from 0, so
    // index 3 below is record 4 and index 81 is record 82.
    ASSERT_EQ(parsed["records"].size(), 82u);
    EXPECT_EQ(parsed["records"][3]["carName"]["text"], "\xD0\x9C\xD0\xB0\xD1\x88\xD0\xB8\xD0\xBD\xD0\xB0"); // "Машина"
    // A field whose text alone would not give back its bytes carries them under "bytes" too: here
    // the junk after the zero, next the space padding. Record 2's plain model needs none.
    EXPECT_TRUE(parsed["records"][3]["carName"].contains("bytes"));
    EXPECT_TRUE(parsed["records"][2]["model"].contains("bytes"));
    EXPECT_FALSE(parsed["records"][1]["model"].contains("bytes"));
    EXPECT_EQ(parsed["records"][81]["carName"]["text"], ""); // past the end: zeros

    // The dump goes back unedited as the patch, so any field that loses something on the way to
    // JSON would show up as a change.
    writeText(dir.file("patch.json"), dump.out);
    const auto applied = runKvtool({"carindex", "apply", file.string(), dir.file("patch.json").string()});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "nothing to change\n");
    EXPECT_EQ(kvtest::readFile(file), original);
}

TEST(CarIndexCommands, ChangedNameWritesThatRecordAlone)
{
    TempDir dir;
    const auto file = dir.file("carindex.def");
    const Bytes original = carFile();
    kvtest::writeFile(file, original);
    json dump = json::parse(runKvtool({"carindex", "dump", file.string()}).out);
    // Index 1 is record 2. The other records stay in the patch with their dumped values and must
    // cause no write.
    dump["records"][1]["carName"]["text"] = "\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x8F"; // "Новая"
    writeText(dir.file("patch.json"), dump.dump());
    const auto applied = runKvtool({"carindex", "apply", file.string(), dir.file("patch.json").string()});
    ASSERT_EQ(applied.status, 0) << applied.err;
    ByteBuilder expected;
    expected.raw(0, original);
    // The whole 32-byte field is compared: 5 bytes of the new name in Windows-1251, then 27 zeros.
    // The rest of the file must equal the original.
    expected.raw(Record + 96, kvtest::bytesOf({0xCD, 0xEE, 0xE2, 0xE0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(kvtest::readFile(file), expected.bytes());

    // The first file does not exist. Diff answers 2 when it cannot compare, and 1, as below, when
    // the files differ.
    const auto diff = runKvtool({"carindex", "diff", "--format", "text", dir.file("none").string(), file.string()});
    EXPECT_EQ(diff.status, 2);
    kvtest::writeFile(dir.file("original.def"), original);
    const auto changed = runKvtool({"carindex", "diff", "--format", "text", dir.file("original.def").string(), file.string()});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "2 carName: \"Car 2\" -> \"\xD0\x9D\xD0\xBE\xD0\xB2\xD0\xB0\xD1\x8F\"\n");
    EXPECT_EQ(runKvtool({"carindex", "diff", file.string(), file.string()}).out, "");
}

TEST(CarIndexCommands, RefusedPatchesWriteNothing)
{
    // Each patch breaks one rule and is paired with a part of the message it must give. The first
    // name is 33 characters, one over the field; 83 is one past the last record; the repeated
    // record is refused even though its two entries set different fields.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"records":[{"record":2,"carName":"123456789012345678901234567890123"}]})", "at most 32"},
        {R"({"records":[{"record":2,"carName":"日本"}]})", "Windows-1251 has no"},
        {R"({"records":[{"record":1,"carName":"x"}]})", "record 1 is never written"},
        {R"({"records":[{"record":83,"carName":"x"}]})", "1 to 82"},
        {R"({"records":[{"record":2,"carName":"x"},{"record":2,"model":"y"}]})", "also given at /records/0"},
        {R"({"records":[{"record":2,"colour":"red"}]})", "unknown name"},
        {R"({"records":[{"record":2,"extra":"00"}]})", "never written"},
        {R"({"records":[{"record":2,"carName":5}]})", "a name is a string"},
    };
    TempDir dir;
    const auto file = dir.file("carindex.def");
    const Bytes original = carFile();
    kvtest::writeFile(file, original);
    // The cases share one car file, so the byte comparison at the end of each also ensures that
    // the next starts from the original.
    for (const auto& [patch, told] : cases) {
        writeText(dir.file("patch.json"), patch);
        const auto run = runKvtool({"carindex", "apply", file.string(), dir.file("patch.json").string()});
        EXPECT_EQ(run.status, 1) << patch;
        EXPECT_NE(run.err.find(told), std::string::npos) << patch << "\n" << run.err;
        EXPECT_EQ(kvtest::readFile(file), original) << patch;
    }
}

TEST(TextDbCommands, DumpListsEveryEntryWithMissionsImages)
{
    TempDir dir;
    const auto file = dir.file("textdb_en.def");
    // The ids surround the range that gets images: 100 lies before it, 5000 and 5012 inside, 6000
    // ends it and 6001 follows. The image number is the distance from 5000, so 5012 gives
    // shot012.bmp.
    kvtest::writeFile(file, kvtest::buildDb({{100, "Menu"}, {5000, "First\r\nmission"}, {5012, "\xCF\xF0\xE8"}, {6000, "end"}, {6001, "after"}}));
    const auto dump = runKvtool({"textdb", "dump", file.string()});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const json parsed = json::parse(dump.out);
    ASSERT_EQ(parsed["entries"].size(), 5u);
    EXPECT_FALSE(parsed["entries"][0].contains("image"));
    EXPECT_EQ(parsed["entries"][1]["text"], "First\r\nmission");
    EXPECT_EQ(parsed["entries"][2]["image"], "shot012.bmp");
    EXPECT_EQ(parsed["entries"][2]["text"], "\xD0\x9F\xD1\x80\xD0\xB8"); // "При"
    EXPECT_FALSE(parsed["entries"][4].contains("image")) << "entries after the end marker are no missions";

    // Offsets only when asked for: a longer text then changes its own line alone.
    const auto text = runKvtool({"textdb", "dump", "--format", "text", file.string()});
    // The text form counts entries from 1, so JSON index 1 is entry 2 here. Line breaks are
    // escaped, which keeps each entry on one line.
    EXPECT_NE(text.out.find("entry 2 id 5000 image shot000.bmp \"First\\r\\nmission\"\n"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('@'), std::string::npos) << text.out;
    EXPECT_FALSE(parsed["entries"][1].contains("offset"));
    const auto withOffsets = runKvtool({"textdb", "dump", "--format", "text", "--offsets", file.string()});
    EXPECT_NE(withOffsets.out.find("id 5000 @"), std::string::npos) << withOffsets.out;
}

TEST(TextDbCommands, DiffMatchesEntriesById)
{
    TempDir dir;
    kvtest::writeFile(dir.file("a.def"), kvtest::buildDb({{100, "Menu"}, {5000, "One"}, {5001, "Two"}, {6000, "end"}}));
    // Against a.def, ids 100 and 5000 have swapped places, 5000 has a longer text, 5001 is gone
    // and 5002 is new. The swap itself must give no line.
    kvtest::writeFile(dir.file("b.def"), kvtest::buildDb({{5000, "One!"}, {100, "Menu"}, {6000, "end"}, {5002, "Three"}}));
    const auto diff = runKvtool({"textdb", "diff", "--format", "text", dir.file("a.def").string(), dir.file("b.def").string()});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.out, "id 5000 changed: \"One\" -> \"One!\"\n"
                        "id 5001 removed: \"Two\"\n"
                        "id 5002 added: \"Three\"\n");
    EXPECT_EQ(runKvtool({"textdb", "diff", dir.file("a.def").string(), dir.file("a.def").string()}).status, 0);

    // An id given more than once is matched by its occurrence in index order, wherever it moved.
    kvtest::writeFile(dir.file("twice_a.def"), kvtest::buildDb({{7, "x"}, {7, "y"}, {8, "z"}}));
    // The first 7 pairs with "x" and stays silent, the second turns "y" into "Y", and the third
    // has no partner, so it is added. Id 8 only moved from last to first.
    kvtest::writeFile(dir.file("twice_b.def"), kvtest::buildDb({{8, "z"}, {7, "x"}, {7, "Y"}, {7, "w"}}));
    const auto twice = runKvtool({"textdb", "diff", "--format", "text", dir.file("twice_a.def").string(),
                                  dir.file("twice_b.def").string()});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "id 7 (2) changed: \"y\" -> \"Y\"\n"
                         "id 7 (3) added: \"w\"\n");
    const json twiceJson = json::parse(
        runKvtool({"textdb", "diff", dir.file("twice_a.def").string(), dir.file("twice_b.def").string()}).out);
    // The keys can be matched as plain text because nlohmann's json keeps object keys sorted.
    EXPECT_NE(twiceJson.dump().find(R"({"added":"w","id":7,"occurrence":3})"), std::string::npos) << twiceJson.dump();

    // A database whose index does not fit gives no comparison.
    Bytes cut = kvtest::buildDb({{5000, "One"}});
    // The index starts at offset 8, so 12 bytes leave only 4 for an entry that needs both an id
    // and a text offset.
    cut.resize(12);
    kvtest::writeFile(dir.file("cut.def"), cut);
    const auto told = runKvtool({"textdb", "diff", dir.file("a.def").string(), dir.file("cut.def").string()});
    // The status is 2 and the output empty, so an unreadable database cannot be taken for one
    // whose entries were all removed.
    EXPECT_EQ(told.status, 2);
    EXPECT_EQ(told.out, "");
}

} // namespace
