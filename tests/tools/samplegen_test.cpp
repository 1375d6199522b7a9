// SPDX-License-Identifier: MIT
// Runs kvsamples into a temporary directory and checks each file's structure from the layouts:
// the collision tree's section arithmetic, record links, the car index size and fields, and the
// text database's back-to-back texts and its end marker.
#include "support/fixture.h"
#include "io/little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using kvtest::Bytes;

// Returns the raw result of std::system, which the tests only compare with 0. The shell splits the
// arguments, so callers wrap paths with quoted(), while the plain "a b" reaches the generator as
// two arguments.
int runGenerator(const std::string& arguments)
{
    std::string command = std::string("\"") + KVSAMPLES_EXE + "\" " + arguments;
#ifdef _WIN32
    // cmd.exe drops the first and the last quote of a command line that starts with one.
    command = "\"" + command + "\"";
#endif
    return std::system(command.c_str());
}

std::string quoted(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

// Bounds-checked little-endian reads: a read outside the file fails the test.
template <class T>
T load(const Bytes& b, std::int64_t offset)
{
    // The sign is tested before the cast. Cast to unsigned, offset -4 would become a huge value
    // that wraps to 0 once the 4 bytes of an int32 are added, and the size test would then pass.
    if (offset < 0 || static_cast<std::uint64_t>(offset) + sizeof(T) > b.size())
        throw std::out_of_range("read of " + std::to_string(sizeof(T)) + " bytes at " + std::to_string(offset));
    return kv::loadLE<T>(b.data() + offset);
}
std::int32_t i32(const Bytes& b, std::int64_t offset) { return load<std::int32_t>(b, offset); }
// The bits are loaded as an integer first so that the byte order is settled before they are taken
// as a float.
float f32(const Bytes& b, std::int64_t offset) { return std::bit_cast<float>(load<std::uint32_t>(b, offset)); }
std::uint8_t u8(const Bytes& b, std::int64_t offset) { return load<std::uint8_t>(b, offset); }

// ---- collision tree ----

struct KindLayout {
    const char* name;
    // In bytes. Records of a kind stand back to back, so record j starts at section start +
    // recordSize * j.
    std::int64_t recordSize;
    std::int64_t countOffset;  // in the collision header
    // Offset within the record of the index of the object that owns it.
    std::int64_t linkOffset;
    // A 16-bit link is read as signed, so it reaches object 32767 at most; the 30000 objects of
    // the large tree still fit.
    bool linkIs16Bit;
    // Offsets within the record of values that must be finite and smaller than 1e5 in magnitude.
    std::vector<std::int64_t> floatOffsets;
    std::int64_t radiusOffset;  // -1 when the kind has none
};

// In section order.
const std::array<KindLayout, 6> kKinds = {{
    {"face", 32, 48, 6, true, {16, 20, 24, 28}, -1},
    {"box", 32, 64, 4, false, {8, 12, 16, 20, 24, 28}, -1},
    {"rotated box", 184, 56, 4, false,
     {8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 104, 108, 112, 116, 168, 172, 176, 180}, -1},
    {"cylinder", 20, 88, 4, false, {8, 12, 16}, 16},
    {"plane", 160, 80, 4, false, {8, 12, 16, 20, 24, 28, 80, 84, 88, 92, 144, 148, 152, 156}, -1},
    {"sphere", 24, 72, 4, false, {8, 12, 16, 20}, 20},
}};

// Tallies of how the 30-byte object names end. cyrillic is counted independently of the other
// three, and a full name has neither a zero byte nor a space at its end.
struct NameKinds {
    int full = 0, zeroPadded = 0, spacePadded = 0, cyrillic = 0;
};

// Walks the file from the object offset table through the names to the six primitive sections,
// carrying the expected start of the next section along. An ASSERT leaves only this function, so a
// calling test goes on after it.
void checkTree(const Bytes& b, std::int32_t expectedObjects, std::int64_t expectedPrimitives)
{
    const std::int64_t size = static_cast<std::int64_t>(b.size());
    const std::int32_t base = i32(b, 8);
    const std::int32_t objects = i32(b, 12);
    ASSERT_EQ(objects, expectedObjects);
    // The object offset table starts at 24 with 4 bytes per object, so for 40 objects the
    // collision header cannot stand before 184.
    ASSERT_GE(base, 24 + 4 * objects);

    NameKinds names;
    for (std::int32_t i = 0; i < objects; ++i) {
        const std::int32_t at = i32(b, 24 + 4 * i);
        ASSERT_GE(at, 24 + 4 * objects) << "object " << i;
        // 34 is the 4 bytes ahead of the name plus the 30 bytes of the name itself.
        ASSERT_LE(at + 34, base) << "object " << i << " overlaps the collision header";
        const auto first = b.begin() + at + 4, last = first + 30;
        const bool hasZero = std::find(first, last, std::byte{0}) != last;
        names.zeroPadded += hasZero;
        names.spacePadded += *(last - 1) == std::byte{' '};
        names.full += !hasZero && *(last - 1) != std::byte{' '};
        // In Windows-1251 the bytes from 0xC0 up are the Russian letters from capital A to small
        // ya.
        names.cyrillic += std::any_of(first, last, [](std::byte c) { return c >= std::byte{0xC0}; });
    }
    EXPECT_GT(names.full, 0);
    EXPECT_GT(names.zeroPadded, 0);
    EXPECT_GT(names.spacePadded, 0);
    EXPECT_GT(names.cyrillic, 0);

    const std::int32_t tableA = i32(b, base + 24), tableB = i32(b, base + 28);
    EXPECT_GT(tableA, 0);
    EXPECT_GT(tableB, 0);
    // The first section follows the 108-byte header and 4-byte entries numbering both counts plus
    // two. Counts of 10 and 20 would give base + 108 + 4 * 32 = base + 236. The sum is widened
    // first so that large counts cannot overflow 32 bits.
    std::int64_t start = std::int64_t{base} + 108 + 4 * (std::int64_t{tableA} + tableB + 2);
    std::int64_t primitives = 0;
    // Marks each object that at least one record of any kind links to; it is kept across all six
    // sections.
    std::vector<bool> owns(static_cast<std::size_t>(objects), false);
    for (const KindLayout& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::int32_t count = i32(b, base + kind.countOffset);
        ASSERT_GT(count, 0);
        // The whole section must fit before its records are read, so a wrong count is reported
        // here and not as a failed read somewhere inside the loop.
        ASSERT_LE(start + kind.recordSize * count, size);
        // Starts over for each kind: links must not decrease within one section, but the next
        // section begins again from the low objects. Equal neighbours are fine, since one object
        // may own several records.
        std::int32_t previousLink = 0;
        for (std::int64_t j = 0; j < count; ++j) {
            const std::int64_t r = start + kind.recordSize * j;
            const std::int32_t link = kind.linkIs16Bit ? load<std::int16_t>(b, r + kind.linkOffset) : i32(b, r + kind.linkOffset);
            ASSERT_TRUE(link >= 0 && link < objects) << "record " << j << " links to " << link;
            ASSERT_GE(link, previousLink) << "records out of file order at " << j;
            previousLink = link;
            owns[static_cast<std::size_t>(link)] = true;
            ASSERT_TRUE(u8(b, r) != 0 || u8(b, r + 1) != 0 || u8(b, r + 2) != 0) << "record " << j;
            for (std::int64_t f : kind.floatOffsets) {
                const float v = f32(b, r + f);
                ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 1e5f) << "record " << j << " offset " << f << ": " << v;
            }
            if (kind.radiusOffset >= 0) {
                ASSERT_GT(f32(b, r + kind.radiusOffset), 0.0f) << "record " << j;
            }
        }
        // The next kind must begin right where this one ended. A wrong record size or count
        // therefore shifts every later section and shows up at the latest in the comparison with
        // the file size.
        start += kind.recordSize * count;
        primitives += count;
    }
    EXPECT_EQ(start, size) << "the sphere section must end at the end of the file";
    EXPECT_EQ(primitives, expectedPrimitives);
    const auto owners = std::count(owns.begin(), owns.end(), true);
    EXPECT_GT(owners, 0);
    EXPECT_LT(owners, objects) << "some objects should own no primitives";
}

// ---- text database ----

void checkTextDb(const Bytes& b, std::int32_t expectedMissions)
{
    const std::int64_t size = static_cast<std::int64_t>(b.size());
    // The count stands at 0 and entry d at 8 * d, with the id first and the text offset 4 bytes
    // later. With 3 entries the directory ends at 32, which is where the first text must start.
    const std::int32_t count = i32(b, 0);
    ASSERT_GT(count, 0);
    ASSERT_LE(8 * (std::int64_t{count} + 1), size);

    std::int64_t expectedOffset = 8 * (std::int64_t{count} + 1);
    std::int64_t marker = -1;
    std::int32_t missions = 0, before = 0, after = 0;
    for (std::int64_t d = 1; d <= count; ++d) {
        const std::int32_t id = i32(b, 8 * d);
        const std::int32_t offset = i32(b, 8 * d + 4);
        // This equality also bounds the search below: expectedOffset never passes the file size,
        // so the search starts at the end of the data at worst and then finds no zero.
        ASSERT_EQ(offset, expectedOffset) << "entry " << d << " must start right after the previous text";
        const auto zero = std::find(b.begin() + offset, b.end(), std::byte{0});
        ASSERT_NE(zero, b.end()) << "entry " << d << " has no terminating zero";
        // Steps over the terminating zero: a 5-byte text at 32 has its zero at 37, and the next
        // text must start at 38.
        expectedOffset = (zero - b.begin()) + 1;
        // 6000 has to be tested ahead of the mission range, which would otherwise take it for a
        // misnumbered mission. Only the first 6000 becomes the marker.
        if (marker < 0 && id == 6000) {
            marker = d;
        } else if (marker < 0 && id >= 5000) {
            // Missions must be consecutive and in order, so 12 of them are exactly 5000 to 5011.
            ASSERT_EQ(id, 5000 + missions) << "missions are numbered from 5000";
            ++missions;
        } else if (marker < 0) {
            ASSERT_EQ(missions, 0) << "interface texts stand before the missions";
            ++before;
        } else {
            // Strictly greater, so a second 6000 after the marker fails as well.
            ASSERT_GT(id, 6000);
            ++after;
        }
    }
    EXPECT_EQ(expectedOffset, size) << "the last text must end at the end of the file";
    ASSERT_GT(marker, 0) << "no end marker 6000";
    EXPECT_LE(marker, 1000) << "the mission list scans the first 1000 entries";
    EXPECT_EQ(missions, expectedMissions);
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
}

// GoogleTest builds a new fixture for each test, so every test gets its own directory and its own
// run of the generator.
class SmallSamples : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test reads files that a failed
    // run did not write.
    void SetUp() override { ASSERT_EQ(runGenerator(quoted(dir.path())), 0); }
    Bytes file(const char* name) const { return kvtest::readFile(dir.file(name)); }
    kvtest::TempDir dir;
};

TEST_F(SmallSamples, TreeFollowsTheContainerLayout)
{
    // Only the total of 137 primitives is compared; how they are shared among the kinds is not
    // checked beyond each kind having some.
    checkTree(file("tree.klz"), 40, 96 + 12 + 8 + 6 + 5 + 10);
}

TEST_F(SmallSamples, CarIndexHas82RecordsOfFiveFields)
{
    const Bytes b = file("carindex.def");
    // 168 is four text fields of 32 bytes and one extra field of 40, which makes 13776 bytes in
    // all.
    ASSERT_EQ(b.size(), 82u * 168u);
    int spacePadded = 0, cyrillic = 0, fullNames = 0;
    for (std::size_t n = 1; n <= 82; ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        const auto record = b.begin() + static_cast<std::ptrdiff_t>(168 * (n - 1));
        // Returns all 32 bytes, padding included, because the name checks below look at the last
        // byte and at zeros.
        auto field = [&](int k) { return std::string(reinterpret_cast<const char*>(&*record) + 32 * k, 32); };
        // Drops trailing spaces, then cuts at the first zero, so either padding leaves the bare
        // text. A field of spaces only becomes empty: the search gives npos, and npos + 1 is 0.
        auto shown = [](std::string f) {
            f.erase(f.find_last_not_of(' ') + 1);
            return f.substr(0, f.find('\0'));
        };
        EXPECT_FALSE(shown(field(0)).empty());
        EXPECT_TRUE(shown(field(1)).ends_with(".4ds")) << shown(field(1));
        EXPECT_TRUE(shown(field(2)).ends_with(".4ds")) << shown(field(2));
        const std::string name = field(3);
        EXPECT_FALSE(shown(name).empty());
        spacePadded += name.back() == ' ';
        fullNames += name.find('\0') == std::string::npos && name.back() != ' ';
        // char may be signed, in which case a Cyrillic byte would be negative and never reach 0xC0
        // without the cast.
        cyrillic += std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0xC0; });
        EXPECT_TRUE(std::any_of(record + 128, record + 168, [](std::byte c) { return c != std::byte{0}; }))
            << "the extra field carries data";
    }
    EXPECT_GT(spacePadded, 0);
    EXPECT_GT(cyrillic, 0);
    EXPECT_GT(fullNames, 0);
}

TEST_F(SmallSamples, TextDbHasBackToBackTextsAndAnEndMarker)
{
    const Bytes b = file("textdb_en.def");
    checkTextDb(b, 12);
    // The list text rules have material: a mission text longer than 70 bytes and one with leading spaces.
    bool longText = false, leadingSpaces = false;
    for (std::int64_t d = 1; d <= i32(b, 0); ++d) {
        const std::int32_t id = i32(b, 8 * d);
        // Leaves only the missions, since the interface texts lie below 5000 and the marker and
        // what follows it from 6000 up.
        if (id < 5000 || id >= 6000)
            continue;
        const char* text = reinterpret_cast<const char*>(b.data()) + i32(b, 8 * d + 4);
        longText |= std::string(text).size() > 70;
        leadingSpaces |= text[0] == ' ';
    }
    EXPECT_TRUE(longText);
    EXPECT_TRUE(leadingSpaces);
}

TEST_F(SmallSamples, SameFilesOnEveryRun)
{
    // SetUp has already made the first run; this second one goes to a separate directory so that
    // the two sets can be compared byte by byte.
    kvtest::TempDir again;
    ASSERT_EQ(runGenerator(quoted(again.path())), 0);
    for (const char* name : {"tree.klz", "carindex.def", "textdb_en.def"})
        EXPECT_TRUE(kvtest::readFile(again.file(name)) == file(name)) << name;
}

TEST(LargeSamples, TreeAndTextDbFollowTheLayouts)
{
    kvtest::TempDir dir;
    ASSERT_EQ(runGenerator("--large " + quoted(dir.path())), 0);
    checkTree(kvtest::readFile(dir.file("tree_large.klz")), 30000, 1000000);
    const Bytes textDb = kvtest::readFile(dir.file("textdb_large.def"));
    EXPECT_GT(textDb.size(), 9'000'000u);
    EXPECT_LT(textDb.size(), 11'000'000u);
    // 600 missions take the ids 5000 to 5599, which stay clear of the marker 6000.
    checkTextDb(textDb, 600);
}

TEST(GeneratorFailures, ReportedInTheExitStatus)
{
    kvtest::TempDir dir;
    const auto notADirectory = dir.file("plain");
    kvtest::writeFile(notADirectory, kvtest::bytesOf("x"));
    EXPECT_NE(runGenerator(quoted(notADirectory)), 0);
    // These three are usage errors: no directory at all, the option without a directory, and two
    // directories.
    EXPECT_NE(runGenerator(""), 0);
    EXPECT_NE(runGenerator("--large"), 0);
    EXPECT_NE(runGenerator("a b"), 0);

    // A sample name taken by a non-empty directory: the file cannot be put in place.
    const auto blocked = dir.file("out");
    // The child "keep" is what makes tree.klz non-empty, and it creates the output directory on
    // the way.
    std::filesystem::create_directories(blocked / "tree.klz" / "keep");
    EXPECT_NE(runGenerator(quoted(blocked)), 0);
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "tree.klz"));
    EXPECT_FALSE(std::filesystem::exists(blocked / "tree.klz.part")) << "no partly written file is left behind";
}

} // namespace
