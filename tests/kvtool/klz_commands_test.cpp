// SPDX-License-Identifier: MIT
// kvtool klz dump, apply and diff on trees built from the fixture's own layout: a dump applied
// to its file changes no byte, a changed dump writes exactly the changed fields' bytes (at the
// offsets the layout gives, not the code's), refusals write nothing, and a comparison lists
// exactly the fields that differ.
#include "kvtool/klz_diff.h"
#include "kvtool_harness.h"
#include "support/tree_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

namespace {

using kvtest::Bytes;
using kvtest::ByteBuilder;
using kvtest::runKvtool;
using kvtest::TempDir;
using kvtest::TreeFixture;
using nlohmann::json;
using PK = kv::klz::PrimitiveKind;

// Three objects; box and sphere links out of object order, so both ways of walking a section run.
TreeFixture tree()
{
    TreeFixture t;
    // The second name is given as single bytes in Windows-1251, and the dump test expects the same
    // word back in UTF-8. It therefore also checks the conversion of names.
    t.object("first").object("\xE2\xF2\xEE\xF0\xEE\xE9").object("third");
    t.tables(2, 3);
    // A record's index is its place in the list, and the value there is the object it links to.
    // Here faces 0 and 1 belong to object 0, face 2 to object 1 and face 3 to object 2. The tests
    // below rely on these pairs when they name an object and a record together.
    t.of(PK::Face) = {0, 0, 1, 2};
    t.of(PK::Box) = {1, 0, 2, 0};
    t.of(PK::RotatedBox) = {0, 1};
    t.of(PK::Cylinder) = {2, 2};
    // Plane 1 links to no object, so a dump cannot list it under one. It is the single plane that
    // the dump test expects under "ownerless".
    t.of(PK::Plane) = {0, kvtest::NoObject, 1};
    t.of(PK::Sphere) = {1, 0, 0};
    return t;
}

// Stores a bit pattern through the integer writer, never through a float. 0xFF800001 is a
// signalling NaN, and passing it as a float could turn it into a quiet one on some hardware. The
// cast to a signed number keeps all 32 bits.
void u32At(ByteBuilder& b, std::size_t offset, std::uint32_t bits)
{
    b.i32(offset, static_cast<std::int32_t>(bits));
}

// Every field type and the stored bits that a decimal cannot carry: NaN payloads of both
// signs, infinities, negative zero, the smallest subnormal, the largest single, the extremes
// of U8 and I16. Offsets are the record layouts' (face: property 3, vertex1 4, the four singles
// from 16; box: property 3, singles from 8).
Bytes specialTree()
{
    const TreeFixture t = tree();
    ByteBuilder b = t.build();
    const std::size_t face = t.recordOffset(PK::Face, 0);
    b.u8(face + 3, 255).i16(face + 4, -32768).i16(face + 8, 32767);
    u32At(b, face + 16, 0x7FC00001u);
    u32At(b, face + 20, 0xFF800001u);
    u32At(b, face + 24, 0x7F800000u);
    u32At(b, face + 28, 0xFF800000u);
    const std::size_t box = t.recordOffset(PK::Box, 1);
    b.u8(box + 3, 0);
    u32At(b, box + 8, 0x80000000u);
    // The smallest subnormal is 2^-149, about 1.4e-45. The shortest decimal that reads back to the
    // same single is 1e-45, which is what the dump test looks for.
    u32At(b, box + 12, 0x00000001u);
    u32At(b, box + 16, 0x7F7FFFFFu);
    u32At(b, box + 20, 0xFFC00000u);
    b.f32(box + 24, 0.1f);
    return b.bytes();
}

// The order of members matters: dir must come first, because the two paths are initialised from
// it. They are only paths, and each test writes the contents itself.
struct Files {
    TempDir dir;
    std::string tree = dir.file("tree.klz").string();
    std::string patch = dir.file("patch.json").string();
};

// The length is passed along with the pointer, so no terminating zero ends up in the file. An
// empty text gives an empty span, which one of the refused patches uses.
void writeText(const std::string& path, const std::string& text)
{
    kvtest::writeFile(path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

// Returns a copy of the value, or null when no record matches, so a wrong object or index fails
// the caller's comparison. The record is matched by its index in the whole section, not by its
// place in the object's list: object 0 owns boxes 1 and 3. The dump is not const because
// operator[] adds a missing key, so a misspelt field name also gives null but leaves an entry
// behind.
json field(json& dump, int object, const char* kind, int record, const char* name)
{
    for (auto& o : dump["objects"])
        if (o["object"] == object)
            for (auto& r : o["records"])
                if (r["kind"] == kind && r["record"] == record)
                    return r["fields"][name]["value"];
    return nullptr;
}

// Does nothing, without a word, when no record matches. The caller notices only through the number
// of changed fields that apply reports. The value is moved on a match, which is sound as long as
// an index occurs once per kind within an object.
void setField(json& dump, int object, const char* kind, int record, const char* name, json value)
{
    for (auto& o : dump["objects"])
        if (o["object"] == object)
            for (auto& r : o["records"])
                if (r["kind"] == kind && r["record"] == record)
                    r["fields"][name]["value"] = std::move(value);
}

// The whole dump serves as the patch, so every field is read back and compared with what is
// stored. If the text form lost a single bit of any value, apply would report a change and the
// final comparison of bytes would fail.
TEST(KlzDumpApply, DumpAppliedToItsFileChangesNoByte)
{
    Files f;
    const Bytes original = specialTree();
    kvtest::writeFile(f.tree, original);
    const auto dump = runKvtool({"klz", "dump", f.tree});
    ASSERT_EQ(dump.status, 0) << dump.err;
    writeText(f.patch, dump.out);
    const auto applied = runKvtool({"klz", "apply", f.tree, f.patch});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "nothing to change\n");
    EXPECT_EQ(kvtest::readFile(f.tree), original);

    json parsed = json::parse(dump.out);
    EXPECT_EQ(field(parsed, 0, "Face", 0, "property"), 255);
    EXPECT_EQ(field(parsed, 0, "Face", 0, "vertex1"), -32768);
    // JSON has no number for NaN or infinity, so these values are strings. The NaN string carries
    // all 32 bits, since sign and payload would otherwise be lost on the way back.
    EXPECT_EQ(field(parsed, 0, "Face", 0, "pushFactorX"), "NaN:0x7FC00001");
    EXPECT_EQ(field(parsed, 0, "Face", 0, "pushFactorY"), "NaN:0xFF800001");
    EXPECT_EQ(field(parsed, 0, "Face", 0, "pushFactorZ"), "Inf");
    EXPECT_EQ(field(parsed, 0, "Face", 0, "distance"), "-Inf");
    EXPECT_EQ(field(parsed, 0, "Box", 1, "minY"), 1e-45);
    EXPECT_EQ(field(parsed, 0, "Box", 1, "maxX"), "NaN:0xFFC00000");
    // Shortest decimals: 0.1 as a single, not as its double.
    EXPECT_NE(dump.out.find("\"maxY\":{\"type\":\"F32\",\"value\":0.1}"), std::string::npos);
    // Looked for in the text because the parsed number would not show the sign: -0.0 compares
    // equal to 0.0.
    EXPECT_NE(dump.out.find("\"minX\":{\"type\":\"F32\",\"value\":-0.0}"), std::string::npos);
    EXPECT_EQ(parsed["objects"].size(), 3u);
    EXPECT_EQ(parsed["objects"][1]["name"], "\xD0\xB2\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9"); // "второй"
    EXPECT_EQ(parsed["ownerless"]["Plane"], 1);
}

// Seven fields in seven different records, at least one of each kind, are changed in an otherwise
// complete dump. The expected file is the original with seven writes at the fixture's offsets, so
// a stray write anywhere else shows up as well.
TEST(KlzDumpApply, ChangedDumpWritesExactlyTheChangedFields)
{
    Files f;
    const TreeFixture t = tree();
    const Bytes original = specialTree();
    kvtest::writeFile(f.tree, original);
    json dump = json::parse(runKvtool({"klz", "dump", f.tree}).out);
    // Both the old and the new value are NaN, and only the payload differs. The change can be seen
    // in the stored bits alone.
    setField(dump, 0, "Face", 0, "pushFactorX", "NaN:0x7FC00002");
    setField(dump, 0, "Face", 1, "vertex3", -7);
    setField(dump, 2, "Box", 2, "maxZ", 1.5);
    // A whole number is accepted for an F32 field and stored as -2.0.
    setField(dump, 1, "RotatedBox", 1, "minY", -2);
    setField(dump, 0, "Plane", 0, "clipCentre2[3]", 1e30);
    setField(dump, 2, "Cylinder", 1, "radius", "-Inf");
    setField(dump, 0, "Sphere", 2, "property", 0);
    writeText(f.patch, dump.dump());
    const auto applied = runKvtool({"klz", "apply", f.tree, f.patch});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(applied.out, "changed 7 fields in 7 records\n");

    ByteBuilder expected;
    expected.raw(0, original);
    u32At(expected, t.recordOffset(PK::Face, 0) + 16, 0x7FC00002u);
    // The vertex fields are I16 but lie four bytes apart: vertex1 at 4, vertex3 at 12.
    expected.i16(t.recordOffset(PK::Face, 1) + 12, -7);
    // maxZ is the sixth of the box's singles that start at 8, so it lies at 8 + 5 * 4 = 28.
    expected.f32(t.recordOffset(PK::Box, 2) + 28, 1.5f);
    expected.f32(t.recordOffset(PK::RotatedBox, 1) + 12, -2.0f);
    expected.f32(t.recordOffset(PK::Plane, 0) + 156, 1e30f);
    u32At(expected, t.recordOffset(PK::Cylinder, 1) + 16, 0xFF800000u);
    expected.u8(t.recordOffset(PK::Sphere, 2) + 3, 0);
    // Comparing the list of differing offsets with an empty one makes a failure print where the
    // files part, instead of two whole files.
    EXPECT_EQ(kvtest::differingOffsets(kvtest::readFile(f.tree), expected.bytes()), std::vector<std::size_t>{});
}

TEST(KlzDumpApply, ChangesFormAndDryRun)
{
    Files f;
    const TreeFixture t = tree();
    const Bytes original = t.bytes();
    kvtest::writeFile(f.tree, original);
    writeText(f.patch, R"({"changes":[{"object":1,"kind":"Sphere","record":0,"field":"radius","value":2.5},
                                      {"object":0,"kind":"Box","record":3,"field":"property","type":"U8","value":2.5}]})");
    // The dry run comes first and must leave the file as it was, because the real run below starts
    // from the same bytes and its result is compared with the original plus two writes.
    const auto dry = runKvtool({"klz", "apply", "--dry-run", f.tree, f.patch});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_NE(dry.out.find("1 Sphere 0 radius: "), std::string::npos) << dry.out;
    EXPECT_NE(dry.out.find("would change 2 fields in 2 records"), std::string::npos) << dry.out;
    EXPECT_EQ(kvtest::readFile(f.tree), original);

    ASSERT_EQ(runKvtool({"klz", "apply", f.tree, f.patch}).status, 0);
    ByteBuilder expected;
    expected.raw(0, original);
    // The sphere's singles start at 8 with the three of the centre, which puts the radius at 8 + 3
    // * 4 = 20.
    expected.f32(t.recordOffset(PK::Sphere, 0) + 20, 2.5f);
    expected.u8(t.recordOffset(PK::Box, 3) + 3, 2); // 2.5 rounds to the even neighbour, as the window does
    EXPECT_EQ(kvtest::readFile(f.tree), expected.bytes());
}

TEST(KlzDumpApply, RefusedPatchesWriteNothingAndNameThePlace)
{
    struct Case {
        const char* patch;
        int status;
        const char* told; // in the messages
    };
    // Status 1 is for a patch that parses but does not fit the tree or the patch form; status 2 is
    // for text that is not valid JSON or nests too deep. Some values sit just past a limit: 256 is
    // one more than a U8 holds, 1e39 exceeds the largest single of about 3.4e38, and 0x7F800000 is
    // the pattern of infinity, so it is refused after "NaN:". Box 0 links to object 1, which is
    // why naming object 0 for it fails.
    const Case cases[] = {
        {R"({"changes":[{"object":0,"kind":"Box","record":0,"field":"minX","value":1}]})", 1, "belongs to object 1"},
        {R"({"changes":[{"object":0,"kind":"Box","record":9,"field":"minX","value":1}]})", 1, "/changes/0/record"},
        {R"({"changes":[{"object":0,"kind":"Cube","record":1,"field":"minX","value":1}]})", 1,
         "unknown kind: Face, Box, RotatedBox, Cylinder, Plane or Sphere"},
        {R"({"changes":[{"object":0,"kind":"Box","record":1,"field":"width","value":1}]})", 1, "has no field \"width\""},
        {R"({"changes":[{"object":1,"kind":"Box","record":0,"field":"property","value":256}]})", 1, "out of range"},
        {R"({"changes":[{"object":1,"kind":"Box","record":0,"field":"property","value":"7"}]})", 1, "wrong type"},
        {R"({"changes":[{"object":1,"kind":"Box","record":0,"field":"minX","value":1e39}]})", 1, "out of range"},
        {R"({"changes":[{"object":1,"kind":"Box","record":0,"field":"minX","value":"NaN:0x7F800000"}]})", 1, "takes a number"},
        {R"({"changes":[{"object":1,"kind":"Box","record":0,"field":"minX","type":"I16","value":1}]})", 1, "type is F32"},
        {R"({"changes":[{"object":0,"kind":"Face","record":0,"field":"vertex1","value":1},
                        {"object":0,"kind":"Face","record":0,"field":"vertex1","value":2}]})", 1, "also given at /changes/0"},
        {R"({"objects":[{"object":0,"name":"other","records":[]}]})", 1, "/objects/0/name"},
        {R"({"objects":[{"object":0,"records":[{"kind":"Face","record":0,"offset":5,"fields":{}}]}]})", 1, "lies at offset"},
        {R"({"objects":[{"object":0,"extra":1}]})", 1, "unknown name \"extra\""},
        {R"({"changes":[], "changes":[]})", 1, "given twice"},
        {R"({"kvtool":"carindex dump","records":[]})", 1, "not a collision-tree patch"},
        {R"([1,2])", 1, "a patch is a JSON object"},
        {"{\"changes\":[\n{\"object\":0,,}]}", 2, "line 2, column"},
        {"", 2, "not valid JSON"},
        {"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]", 2, "nested"},
    };
    Files f;
    const Bytes original = tree().bytes();
    // Written once for all cases, so each case depends on the earlier ones having left the file
    // alone.
    kvtest::writeFile(f.tree, original);
    for (const Case& c : cases) {
        // Each refused patch also holds a good change, which must not be written either.
        writeText(f.patch, c.patch);
        const auto run = runKvtool({"klz", "apply", f.tree, f.patch});
        EXPECT_EQ(run.status, c.status) << c.patch << "\n" << run.err;
        EXPECT_NE(run.err.find(c.told), std::string::npos) << c.patch << "\n" << run.err;
        EXPECT_EQ(kvtest::readFile(f.tree), original) << c.patch;
    }
}

// The first entry is good and the second puts -1 into a U8. The first must not reach the file, so
// all entries have to be checked before anything is written.
TEST(KlzDumpApply, RefusalAmongGoodEntriesWritesNothing)
{
    Files f;
    const Bytes original = tree().bytes();
    kvtest::writeFile(f.tree, original);
    writeText(f.patch, R"({"changes":[{"object":1,"kind":"Sphere","record":0,"field":"radius","value":2.5},
                                      {"object":1,"kind":"Sphere","record":0,"field":"property","value":-1}]})");
    const auto run = runKvtool({"klz", "apply", f.tree, f.patch});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("/changes/1/value: object 1, Sphere record 0, field property"), std::string::npos) << run.err;
    EXPECT_EQ(kvtest::readFile(f.tree), original);
}

TEST(KlzDumpApply, PatchFarLargerThanAnyPatchOfTheTreeIsRefused)
{
    Files f;
    kvtest::writeFile(f.tree, tree().bytes());
    {
        std::FILE* out = std::fopen(f.patch.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // Seeking past the end and then writing one byte gives a file of 65 MiB and one byte
        // without building that much text in memory.
        std::fseek(out, 65l << 20, SEEK_SET);
        std::fputc(' ', out);
        // Closing flushes the byte, so the file has its full size before kvtool opens it.
        std::fclose(out);
    }
    const auto run = runKvtool({"klz", "apply", f.tree, f.patch});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("at most"), std::string::npos) << run.err;
}

TEST(KlzDump, TextFormAndOneObject)
{
    Files f;
    const TreeFixture t = tree();
    kvtest::writeFile(f.tree, specialTree());
    const auto text = runKvtool({"klz", "dump", f.tree, "--format", "text", "--object", "0"});
    ASSERT_EQ(text.status, 0) << text.err;
    // A text line gives the offset of the field itself, not of its record, hence the 3 added for
    // property.
    const std::string faceProperty =
        "0 Face 0 @" + std::to_string(t.recordOffset(PK::Face, 0) + 3) + " property U8 255\n";
    EXPECT_NE(text.out.find(faceProperty), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" pushFactorX F32 NaN:0x7FC00001\n"), std::string::npos);
    // Each line begins with its object's number, so a line break followed by "1 " would be a line
    // of object 1.
    EXPECT_EQ(text.out.find("\n1 "), std::string::npos) << "only object 0";

    // The variable hides the type of the same name from here on. Its own initialiser still finds
    // the type, because a name before :: is looked up among types and namespaces only.
    const auto json = json::parse(runKvtool({"klz", "dump", f.tree, "--object", "2"}).out);
    ASSERT_EQ(json["objects"].size(), 1u);
    EXPECT_EQ(json["objects"][0]["records"].size(), 4u); // face 3, box 2, cylinders 0 and 1
    // Objects count from 0, so with three of them 3 is the first number out of range.
    EXPECT_EQ(runKvtool({"klz", "dump", f.tree, "--object", "3"}).status, 2);
}

// The tree with the fields at the given (kind, record, record offset) set to new singles.
Bytes changed(const TreeFixture& t, const Bytes& original,
              const std::vector<std::tuple<PK, std::size_t, std::size_t>>& fields)
{
    ByteBuilder b;
    b.raw(0, original);
    float value = 100.25f;
    // The value grows before each write, so the first field gets 101.25, the second 102.25 and so
    // on, all exact in a single. Four bytes are written at each offset, so only F32 fields may be
    // listed.
    for (const auto& [kind, j, offset] : fields)
        b.f32(t.recordOffset(kind, j) + offset, value += 1);
    return b.bytes();
}

TEST(KlzDiff, ListsExactlyTheFieldsThatDiffer)
{
    Files f;
    const TreeFixture t = tree();
    const Bytes a = t.bytes();
    // Given by offset here and by name in the expected list below, which ties the names the code
    // prints to the layout: 28 in a box is maxZ, 8 in a sphere is centreX.
    const std::vector<std::tuple<PK, std::size_t, std::size_t>> fields = {
        {PK::Face, 2, 16}, {PK::Box, 0, 28}, {PK::RotatedBox, 0, 180}, {PK::Plane, 2, 92}, {PK::Sphere, 1, 8}};
    const std::string other = f.dir.file("other.klz").string();
    kvtest::writeFile(f.tree, a);
    kvtest::writeFile(other, changed(t, a, fields));

    // Status 0 with no output means equal, and 1 means that differences were found.
    const auto same = runKvtool({"klz", "diff", f.tree, f.tree});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "");

    const auto diff = runKvtool({"klz", "diff", f.tree, other});
    ASSERT_EQ(diff.status, 1) << diff.err;
    const json parsed = json::parse(diff.out);
    ASSERT_EQ(parsed["differences"].size(), fields.size()) << diff.out;
    const std::vector<std::tuple<int, std::string, int, std::string>> expected = {
        {1, "Face", 2, "pushFactorX"}, {1, "Box", 0, "maxZ"}, {0, "RotatedBox", 0, "boxCentre2[3]"},
        {1, "Plane", 2, "clipCentre[3]"}, {0, "Sphere", 1, "centreX"}};
    std::vector<std::tuple<int, std::string, int, std::string>> found;
    for (const auto& d : parsed["differences"])
        found.emplace_back(d["object"], d["kind"], d["record"], d["field"]);
    // Both lists are sorted because this test checks which fields are listed, not in what order.
    std::sort(found.begin(), found.end());
    auto sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);

    const auto text = runKvtool({"klz", "diff", "--format", "text", f.tree, other});
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 5) << text.out;
    EXPECT_NE(text.out.find("1 Box 0 maxZ: "), std::string::npos) << text.out;
}

TEST(KlzDiff, NamesCountsAndRecordsInOneFileOnly)
{
    Files f;
    TreeFixture t = tree();
    const std::string other = f.dir.file("other.klz").string();
    kvtest::writeFile(f.tree, t.bytes());
    // The first file must be written before this point, since the same fixture is changed to make
    // the second.
    t.names[2] = "renamed";
    t.of(PK::Sphere).push_back(2);
    kvtest::writeFile(other, t.bytes());
    const auto diff = runKvtool({"klz", "diff", "--format", "text", f.tree, other});
    EXPECT_EQ(diff.status, 1);
    // The fixture now describes the second file, so the offset of sphere 3, which exists only
    // there, comes out right.
    EXPECT_EQ(diff.out, "count Sphere: 3 -> 4\n"
                        "object 2 name: \"third\" -> \"renamed\"\n"
                        "2 Sphere 3: only in B @" + std::to_string(t.recordOffset(PK::Sphere, 3)) + "\n");
}

TEST(KlzDiff, TruncatedOrUnreadableFileIsToldNotCompared)
{
    Files f;
    const Bytes a = tree().bytes();
    kvtest::writeFile(f.tree, a);
    const std::string cut = f.dir.file("cut.klz").string();
    // Ten bytes off the end fall inside the last sphere record, so the message counts one of the
    // three as cut.
    kvtest::writeFile(cut, kvtest::slice(a, 0, a.size() - 10));
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"klz", "diff", f.tree, cut}, {"klz", "diff", cut, f.tree}, {"klz", "diff", f.tree, f.dir.file("none").string()}}) {
        const auto run = runKvtool(arguments);
        // Status 2 keeps a failed comparison apart from status 1 for differences, and the empty
        // output shows that no partial list was printed, whichever side is damaged.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
    const auto run = runKvtool({"klz", "diff", f.tree, cut});
    EXPECT_NE(run.err.find("truncated: 1 of the 3 Sphere records"), std::string::npos) << run.err;
}

// The defaulted comparison covers status, output and messages, so two runs are equal only if they
// printed the same text in the same order.
struct DiffRun {
    kvtool::Exit status;
    std::string out;
    std::string err;
    bool operator==(const DiffRun&) const = default;
};

// Calls diffKlz directly in order to choose keptLimit. The status is read from the console after
// the call.
DiffRun diffWith(const std::string& a, const std::string& b, bool json, std::size_t keptLimit)
{
    std::ostringstream out;
    std::ostringstream err;
    kvtool::Console console{out, err};
    kvtool::diffKlz(console, a, b, json ? kvtool::DiffFormat::Json : kvtool::DiffFormat::Text, keptLimit);
    return {console.status, out.str(), err.str()};
}

// The sections compared block by block give what the object-by-object walk gives, whether the
// kept differences fit or outgrow their room half way: records moved to another object or to
// none, objects and records in one file only, and files that differ almost everywhere.
TEST(KlzDiff, BlockComparisonAndWalkAgree)
{
    using Change = std::function<Bytes(TreeFixture&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"moved records", [](TreeFixture& t) {
             t.of(PK::Box)[0] = 2;
             t.of(PK::Sphere)[2] = kvtest::NoObject;
             ByteBuilder b = t.build();
             // Box 0 also gets a new minX, although it has moved from object 1 to object 2. The
             // last check of this test shows that it is then listed as present on one side only,
             // not as a changed field.
             b.f32(t.recordOffset(PK::Box, 0) + 8, 7.5f);
             return b.bytes();
         }},
        {"one object fewer", [](TreeFixture& t) {
             // Only the name goes. The lists still hold links to object 2, such as face 3 and box
             // 2.
             t.names.pop_back();
             return t.bytes();
         }},
        {"counts", [](TreeFixture& t) {
             t.of(PK::Face).pop_back();
             t.of(PK::Cylinder).push_back(0);
             // Inserting in front shifts every sphere by one: the links 1, 0, 0 become 2, 1, 0, 0.
             // Records 0 and 1 thus change owner, record 2 stays with object 0, and record 3
             // exists in one file only.
             t.of(PK::Sphere).insert(t.of(PK::Sphere).begin(), 2);
             return t.bytes();
         }},
        {"everywhere", [](TreeFixture& t) {
             std::reverse(t.of(PK::Face).begin(), t.of(PK::Face).end());
             ByteBuilder b = t.build();
             std::uint32_t x = 12345;
             // Overwrites every third byte from the first face record to the end. The generator
             // starts from a fixed number, so each run makes the same file, and the top byte is
             // taken because the low bits of such a generator repeat after short periods.
             for (std::size_t at = t.recordOffset(PK::Face, 0); at < t.size(); at += 3) {
                 x = x * 1103515245u + 12345u;
                 b.u8(at, static_cast<std::uint8_t>(x >> 24));
             }
             return b.bytes();
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        Files f;
        const std::string other = f.dir.file("other.klz").string();
        kvtest::writeFile(f.tree, tree().bytes());
        TreeFixture t = tree();
        kvtest::writeFile(other, change(t));
        for (const bool json : {true, false})
            for (const auto& [a, b] : {std::pair(f.tree, other), std::pair(other, f.tree)}) {
                const DiffRun scanned = diffWith(a, b, json, kv::klz::DiffKeptLimit);
                EXPECT_EQ(scanned.status, kvtool::Exit::Refused) << scanned.err;
                // Status, output and messages must not depend on how many differences may be kept,
                // in either format and with the files in either order.
                EXPECT_EQ(scanned, diffWith(a, b, json, 0)) << scanned.out;
                EXPECT_EQ(scanned, diffWith(a, b, json, 100)) << scanned.out;
            }
    }

    // A record whose link changed is the old object's no more and the new one's only.
    Files f;
    const TreeFixture t = tree();
    TreeFixture moved = tree();
    const std::string other = f.dir.file("other.klz").string();
    kvtest::writeFile(f.tree, t.bytes());
    // Relies on "moved records" being the first case in the list.
    kvtest::writeFile(other, cases[0].second(moved));
    // One offset serves both files, because moving a record changes only its link and leaves names
    // and counts as they were.
    const std::string a = std::to_string(t.recordOffset(PK::Box, 0));
    // Sphere 2 links to no object in the second file, so it appears only under its old owner,
    // while box 0 appears under both.
    EXPECT_EQ(diffWith(f.tree, other, false, kv::klz::DiffKeptLimit).out,
              "0 Sphere 2: only in A @" + std::to_string(t.recordOffset(PK::Sphere, 2)) + "\n" +
                  "1 Box 0: only in A @" + a + "\n" + "2 Box 0: only in B @" + a + "\n");
}

} // namespace
