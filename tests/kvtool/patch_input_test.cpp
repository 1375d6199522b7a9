// SPDX-License-Identifier: MIT
// What a modder's hand-made or tool-passed patch meets: numbers read from their text (a jq "-0"
// stays negative zero in a single), summaries that count records and say "1 field", name bytes
// that are written or refused, files that are no car index, messages that quote huge input
// briefly and place an out-of-range number, and paths that start with "/".
#include "kvtool_harness.h"
#include "support/tree_fixture.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kvtest::Bytes;
using kvtest::ByteBuilder;
using kvtest::runKvtool;
using kvtest::TempDir;
using PK = kv::klz::PrimitiveKind;

void writeText(const std::filesystem::path& path, const std::string& text)
{
    kvtest::writeFile(path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

std::uint32_t u32At(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value; // the test machines are little-endian, as the file is
}

kvtest::TreeFixture tree()
{
    kvtest::TreeFixture t;
    t.object("first").object("second");
    t.of(PK::Face) = {0, 1};
    t.of(PK::Sphere) = {1, 1};
    return t;
}

// Sphere 0's radius (F32 at 20), face 1's vertex1 (I16 at 4).
std::string change(const char* kind, int record, const char* field, const std::string& value, int object = 1)
{
    return std::string("{\"object\":") + std::to_string(object) + ",\"kind\":\"" + kind + "\",\"record\":" +
           std::to_string(record) + ",\"field\":\"" + field + "\",\"value\":" + value + "}";
}

TEST(PatchInput, NumbersAreReadFromTheirText)
{
    const std::pair<std::string, std::uint32_t> cases[] = {
        {"-0", 0x80000000u},    {"-0 ", 0x80000000u}, {"-0.0", 0x80000000u}, {"-0e0", 0x80000000u},
        {"0", 0x00000000u},     {"-0E-3", 0x80000000u}, {"1.5", 0x3FC00000u},
    };
    TempDir dir;
    const kvtest::TreeFixture t = tree();
    const std::size_t radius = t.recordOffset(PK::Sphere, 0) + 20;
    for (const auto& [text, bits] : cases) {
        ByteBuilder b = t.build();
        b.f32(radius, 2.0f);
        kvtest::writeFile(dir.file("tree.klz"), b.bytes());
        // The number last in its object and last in the file: the parser takes no character after it there.
        writeText(dir.file("p.json"), "{\"changes\":[" + change("Sphere", 0, "radius", text) + "]}");
        const auto run = runKvtool({"klz", "apply", dir.file("tree.klz").string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, 0) << text << run.err;
        EXPECT_EQ(u32At(kvtest::readFile(dir.file("tree.klz")), radius), bits) << text;
    }
}

TEST(PatchInput, SummaryCountsFieldsAndRecordsWithPlurals)
{
    const std::pair<std::string, std::string> cases[] = {
        {change("Sphere", 0, "radius", "3"), "changed 1 field in 1 record\n"},
        {change("Sphere", 0, "radius", "3") + "," + change("Sphere", 0, "centreX", "4") + "," +
             change("Sphere", 0, "centreY", "5") + "," + change("Face", 1, "vertex1", "6"),
         "changed 4 fields in 2 records\n"},
    };
    for (const auto& [changes, told] : cases) {
        TempDir dir;
        kvtest::writeFile(dir.file("tree.klz"), tree().bytes());
        writeText(dir.file("p.json"), "{\"changes\":[" + changes + "]}");
        const auto run = runKvtool({"klz", "apply", dir.file("tree.klz").string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, told);
    }
}

TEST(PatchInput, HugeNumbersAreQuotedBrieflyAndOutOfRangeOnesPlaced)
{
    TempDir dir;
    kvtest::writeFile(dir.file("tree.klz"), tree().bytes());
    const std::pair<std::string, std::string> cases[] = {
        {"1e400", "at line 2, column "},
        {"1" + std::string(100000, '2'), "at line 2, column "},
        {"1." + std::string(100000, '2') + "x", "..."},
    };
    for (const auto& [number, told] : cases) {
        writeText(dir.file("p.json"), "{\"changes\":[\n" + change("Sphere", 0, "radius", number) + "]}");
        const auto run = runKvtool({"klz", "apply", dir.file("tree.klz").string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err.substr(0, 300);
        EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 300);
    }
}

constexpr std::size_t Record = 168;

Bytes cars(std::size_t records)
{
    ByteBuilder b(Record * records);
    for (std::size_t n = 1; n <= records; ++n)
        b.text(Record * (n - 1) + 96, "Car " + std::to_string(n));
    return b.bytes();
}

std::string hex(const Bytes& bytes, std::size_t offset, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned>(bytes[offset + i]));
        out += digits;
    }
    return out;
}

TEST(PatchInput, CarNameBytesAreWrittenWhenTheyEncodeTheText)
{
    TempDir dir;
    const auto file = dir.file("carindex.def");
    const Bytes original = cars(5);
    // Record 2's name padded with spaces: the same text, other bytes.
    ByteBuilder padded;
    padded.raw(0, original).text(Record + 96, "Car 2" + std::string(27, ' '));
    const std::string bytes = hex(padded.bytes(), Record + 96, 32);
    const std::string plain = hex(original, Record + 96, 32);
    const std::pair<std::string, std::string> refused[] = {
        {R"({"record":2,"carName":{"text":"Car 9","bytes":")" + bytes + "\"}}", "the bytes show \"Car 2\", not the text \"Car 9\""},
        {R"({"record":2,"carName":{"text":"Car 2","bytes":"00"}})", "record 2, carName: \"bytes\" is the field's 32 bytes"},
    };
    for (const auto& [record, told] : refused) {
        kvtest::writeFile(file, original);
        writeText(dir.file("p.json"), "{\"records\":[" + record + "]}");
        const auto run = runKvtool({"carindex", "apply", file.string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(told), std::string::npos) << run.err;
        EXPECT_EQ(kvtest::readFile(file), original);
    }
    for (const std::string& patch :
         {R"({"records":[{"record":2,"carName":{"text":"Car 2","bytes":")" + bytes + "\"}}]}",
          R"({"changes":[{"record":2,"field":"carName","from":{"text":"Car 2"},"to":{"text":"Car 2","bytes":")" + bytes + "\"}}]}"}) {
        kvtest::writeFile(file, original);
        writeText(dir.file("p.json"), patch);
        const auto run = runKvtool({"carindex", "apply", file.string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("changed 1 field in 1 record"), std::string::npos) << run.out;
        EXPECT_EQ(kvtest::readFile(file), padded.bytes()) << patch;
    }
    EXPECT_NE(plain, bytes);
}

TEST(PatchInput, ApplyRefusesAFileThatIsNoCarIndexBySize)
{
    TempDir dir;
    const auto file = dir.file("carindex.def");
    writeText(dir.file("p.json"), R"({"changes":[{"record":2,"field":"carName","to":"New"}]})");
    Bytes cut = cars(3);
    cut.pop_back();
    const std::pair<Bytes, bool> cases[] = {
        {tree().bytes(), false},                 // a collision tree
        {cars(83), false},                       // more records than the layout's 82
        {cut, false},                            // cut inside record 3
        {cars(2), true},                         // a short file of whole records, as the editor makes it
        {cars(82), true},
    };
    for (const auto& [bytes, taken] : cases) {
        kvtest::writeFile(file, bytes);
        const auto run = runKvtool({"carindex", "apply", file.string(), dir.file("p.json").string()});
        EXPECT_EQ(run.status, taken ? 0 : 2) << bytes.size() << run.err;
        if (!taken) {
            EXPECT_NE(run.err.find("not a car index"), std::string::npos) << run.err;
            EXPECT_EQ(kvtest::readFile(file), bytes);
        }
        std::filesystem::remove(dir.file("carindex.def.bak"));
    }
}

TEST(PatchInput, PathsStartingWithASlashArePaths)
{
    // Taken as the database's path on every system (options start with - or --): its file is
    // missing, so the message names it.
    const auto missing = runKvtool({"textdb", "export", "/no-such-folder/textdb_en.def", "-", "--format", "po"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("no-such-folder"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("required"), std::string::npos) << missing.err;
#ifndef _WIN32
    TempDir dir;
    const auto db = std::filesystem::absolute(dir.file("textdb_en.def"));
    kvtest::writeFile(db, kvtest::buildDb({{100, "Menu"}}));
    const auto run = runKvtool({"textdb", "export", db.string(), "-", "--format", "po"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("msgid \"Menu\""), std::string::npos) << run.out;
    // A --format that the name contradicts would write a file its own import misreads.
    const auto contradicted = runKvtool({"textdb", "export", db.string(), dir.file("texts.xlsx").string(), "--format", "csv"});
    EXPECT_EQ(contradicted.status, 2) << contradicted.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("texts.xlsx")));
#endif
}

} // namespace
