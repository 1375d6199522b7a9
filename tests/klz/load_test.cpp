// SPDX-License-Identifier: MIT
#include "io/memory_bytes.h"
#include "klz/load.h"

#include "support/tree_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using kv::klz::AllKinds;
using kv::klz::KindSection;
using kv::klz::KlzDocument;
using kv::klz::KlzErrorKind;
using kv::klz::PrimitiveKind;
using kv::klz::loadDocument;
using kv::klz::objectListText;
using kv::klz::positions;
using kv::klz::recordCount;
using kv::klz::sectionStart;
using kvtest::TreeFixture;

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

// Keeps the document and the handed names next to the result, because a failed load also leaves
// values that tests inspect.
struct Loaded {
    KlzDocument document;
    std::vector<std::u16string> handed;
    kv::Expected<void, kv::klz::KlzError> result;
};

Loaded load(const kvtest::Bytes& bytes, KlzDocument previous = {})
{
    kv::MemoryBytes source(bytes);
    // The previous document is moved in and loaded over in place, so a caller can start from a
    // filled document as well as from an empty one.
    Loaded out{std::move(previous), {}, {}};
    // The callback receives a view, so each name is stored as an owned string that remains valid
    // after the load.
    out.result = loadDocument(out.document, source,
                              [&](std::u16string_view name) { out.handed.emplace_back(name); });
    return out;
}

// The document stores 1-based section starts while the fixture gives 0-based offsets, hence the
// added 1.
std::int32_t position(const TreeFixture& b, PrimitiveKind kind)
{
    return static_cast<std::int32_t>(b.recordOffset(kind, 0) + 1);
}

TEST(LoadDocument, SectionStartsFollowTheCountsInSectionOrder)
{
    TreeFixture b;
    b.object("a").count(PrimitiveKind::Face, 2).count(PrimitiveKind::Box, 3).count(PrimitiveKind::RotatedBox, 1)
        .count(PrimitiveKind::Cylinder, 4).count(PrimitiveKind::Plane, 2).count(PrimitiveKind::Sphere, 5);
    auto loaded = load(b.bytes());
    ASSERT_TRUE(loaded.result);
    const KlzDocument& d = loaded.document;
    // With both table lengths 0 the intermediate table is 8 bytes: faces start 116 bytes after the base.
    EXPECT_EQ(d.section(PrimitiveKind::Face).Start, d.CollisionBase + 117);
    // Each start is the previous start plus count times record size. Relative to the collision
    // base the starts are 117, 181, 277, 461, 541 and 861, and the differing counts expose a
    // section that uses another kind's count.
    EXPECT_EQ(d.section(PrimitiveKind::Box).Start, d.section(PrimitiveKind::Face).Start + 2 * 32);
    EXPECT_EQ(d.section(PrimitiveKind::RotatedBox).Start, d.section(PrimitiveKind::Box).Start + 3 * 32);
    EXPECT_EQ(d.section(PrimitiveKind::Cylinder).Start, d.section(PrimitiveKind::RotatedBox).Start + 184);
    EXPECT_EQ(d.section(PrimitiveKind::Plane).Start, d.section(PrimitiveKind::Cylinder).Start + 4 * 20);
    EXPECT_EQ(d.section(PrimitiveKind::Sphere).Start, d.section(PrimitiveKind::Plane).Start + 2 * 160);
    EXPECT_EQ(d.section(PrimitiveKind::Face).Count, 2);
    EXPECT_EQ(d.section(PrimitiveKind::Box).Count, 3);
    EXPECT_EQ(d.section(PrimitiveKind::RotatedBox).Count, 1);
    EXPECT_EQ(d.section(PrimitiveKind::Cylinder).Count, 4);
    EXPECT_EQ(d.section(PrimitiveKind::Plane).Count, 2);
    EXPECT_EQ(d.section(PrimitiveKind::Sphere).Count, 5);
    for (PrimitiveKind kind : AllKinds) {
        EXPECT_EQ(sectionStart(d, kind), position(b, kind));
        EXPECT_TRUE(positions(d, kind).empty());
        // A load only prepares the position lists: they are empty but already have capacity, so
        // filling them with one entry per record needs no reallocation.
        EXPECT_GE(positions(d, kind).capacity(), static_cast<std::size_t>(recordCount(d, kind)))
            << "room for every record the file holds";
    }
}

TEST(LoadDocument, CountsMoveOnlyTheSectionsAfterThem)
{
    TreeFixture b;
    // The lengths 3 and 5 differ, so the check on the face start needs both: 109 + 4 * (3 + 5 + 2)
    // = 149 bytes after the base.
    b.object("a").tables(3, 5);
    auto base = load(b.bytes());
    ASSERT_TRUE(base.result);
    const KlzDocument& d0 = base.document;
    EXPECT_EQ(d0.section(PrimitiveKind::Face).Start, d0.CollisionBase + 109 + 4 * (3 + 5 + 2));
    for (PrimitiveKind kind : AllKinds)
        EXPECT_EQ(sectionStart(d0, kind), d0.section(PrimitiveKind::Face).Start) << "all counts 0: all starts equal";

    // Each variation works on a copy of the fixture, so b keeps its zero counts. Spheres form the
    // last section, so their count moves no start at all.
    auto spheres = load(TreeFixture(b).count(PrimitiveKind::Sphere, 7).bytes());
    ASSERT_TRUE(spheres.result);
    for (PrimitiveKind kind : AllKinds)
        EXPECT_EQ(sectionStart(spheres.document, kind), sectionStart(d0, kind));

    // Faces form the first section: one 32-byte record leaves the face start alone and moves the
    // other five by 32.
    auto faces = load(TreeFixture(b).count(PrimitiveKind::Face, 1).bytes());
    ASSERT_TRUE(faces.result);
    EXPECT_EQ(faces.document.section(PrimitiveKind::Face).Start, d0.section(PrimitiveKind::Face).Start);
    for (PrimitiveKind kind : AllKinds)
        if (kind != PrimitiveKind::Face) {
            EXPECT_EQ(sectionStart(faces.document, kind), sectionStart(d0, kind) + 32);
        }
}

TEST(LoadDocument, CountMinusOneMeansNoRecordsAndStepsTheFormulaBack)
{
    TreeFixture b;
    b.object("a");
    auto bytes = b.bytes();
    const auto cb = static_cast<std::size_t>(b.collisionBase());
    kvtest::ByteBuilder patched;
    // The valid file is copied first and then overwritten in place; the face count is 48 bytes
    // into the collision header.
    patched.raw(0, bytes).i32(cb + 48, -1);
    auto loaded = load(patched.bytes());
    ASSERT_TRUE(loaded.result);
    EXPECT_EQ(loaded.document.section(PrimitiveKind::Face).Count, -1);
    // The count enters the start formula unchanged, so -1 * 32 puts the box section 32 bytes
    // before the faces, although no face record exists.
    EXPECT_EQ(loaded.document.section(PrimitiveKind::Box).Start, loaded.document.section(PrimitiveKind::Face).Start - 32);
    EXPECT_TRUE(loaded.document.section(PrimitiveKind::Face).Positions.empty());
}

TEST(LoadDocument, NamesAreThirtyCharactersHandedInTableOrder)
{
    TreeFixture b;
    // A name that fills its field has no terminator, so the reader has to stop at 30 characters
    // and not look for a zero.
    b.object("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234") // all 30 bytes, no zero
        .object("Wheel")                      // five letters and 25 zeros
        .object("\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0") // Cyrillic
        .object("pad   ");
    auto loaded = load(b.bytes());
    ASSERT_TRUE(loaded.result);
    const auto& d = loaded.document;
    ASSERT_EQ(d.ObjectCount, 4);
    ASSERT_EQ(d.ObjectNames.size(), 4u);
    ASSERT_EQ(d.ObjectOffsets.size(), 4u);
    // The callback gets the same full-length names, in the same order, as the document keeps.
    EXPECT_EQ(loaded.handed, d.ObjectNames);
    for (const auto& name : d.ObjectNames)
        EXPECT_EQ(name.size(), 30u);

    EXPECT_EQ(objectListText(d.ObjectNames[0]), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    EXPECT_EQ(objectListText(d.ObjectNames[1]), u"Wheel");
    // The stored name keeps its zero padding; only objectListText removes it for display.
    EXPECT_EQ(d.ObjectNames[1], u"Wheel" + std::u16string(25, u'\0'));
    EXPECT_EQ(objectListText(d.ObjectNames[2]), u"Привет мир");
    EXPECT_EQ(objectListText(d.ObjectNames[3]), u"pad   ") << "nothing is trimmed";
    // Each object record is 4 bytes plus the 30-byte name, so neighbouring offsets differ by 34.
    EXPECT_EQ(d.ObjectOffsets[1], d.ObjectOffsets[0] + 34);
}

TEST(LoadDocument, LargeTablesLoadWholeWhereverTheNamesLie)
{
    // A table larger than any read block, its names in file order and in reverse file order.
    constexpr int N = 20000;
    TreeFixture b;
    std::vector<std::string> names;
    for (int i = 0; i < N; ++i) {
        names.push_back("object " + std::to_string(i));
        b.object(names.back());
    }
    const kvtest::Bytes original = b.bytes();
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        kvtest::ByteBuilder f;
        f.raw(0, original);
        // Gives the offset of the original table entry that is copied to slot i. In the reversed
        // run slot 0 takes entry 19999 and slot 19999 takes entry 0.
        const auto entry = [&](int i) { return 24 + 4 * static_cast<std::size_t>(reversed ? N - 1 - i : i); };
        // Only the table entries are rearranged and the names stay where they are, so the reversed
        // run has to read backwards through the file.
        for (int i = 0; i < N; ++i)
            f.raw(24 + 4 * static_cast<std::size_t>(i), std::span(original).subspan(entry(i), 4));
        auto loaded = load(f.bytes());
        ASSERT_TRUE(loaded.result);
        ASSERT_EQ(loaded.handed.size(), static_cast<std::size_t>(N));
        for (int i = 0; i < N; ++i) {
            const std::string& expected = names[static_cast<std::size_t>(reversed ? N - 1 - i : i)];
            // The names are plain ASCII, so widening each char gives the decoded text; padding to
            // 30 then matches the stored form.
            std::u16string whole(expected.begin(), expected.end());
            whole.resize(30, u'\0');
            ASSERT_EQ(loaded.handed[static_cast<std::size_t>(i)], whole) << i;
        }
    }
}

TEST(LoadDocument, EmptyObjectTableLoads)
{
    // With no objects the load still succeeds and the callback is not called once.
    auto loaded = load(TreeFixture().count(PrimitiveKind::Box, 2).bytes());
    ASSERT_TRUE(loaded.result);
    EXPECT_EQ(loaded.document.ObjectCount, 0);
    EXPECT_TRUE(loaded.document.ObjectNames.empty());
    EXPECT_TRUE(loaded.handed.empty());
}

TEST(LoadDocument, ObjectNamesMayOverlapTheHeader)
{
    // An object offset of -4 puts the name at the first byte of the file: a valid read.
    TreeFixture b;
    b.object("x");
    kvtest::ByteBuilder patched;
    // The name begins 4 bytes after the object offset, so -4 leads to byte 0. The four letters end
    // before offset 8, where the collision base is stored, and so leave the header usable.
    patched.raw(0, b.bytes()).text(0, "HEAD").i32(24, -4);
    auto loaded = load(patched.bytes());
    ASSERT_TRUE(loaded.result);
    // The rest of the 30 bytes is header and table data, so only the written letters are compared.
    EXPECT_EQ(loaded.document.ObjectNames[0].substr(0, 4), u"HEAD");
}

// A document as a previous load left it: every value recognisable.
KlzDocument previousDocument()
{
    // The values must differ from those of the files loaded over them, because expectStages
    // recognises a replaced value only by its being different.
    KlzDocument d;
    d.Path = "previous.klz";
    d.CollisionBase = 1001;
    d.ObjectCount = 1002;
    d.TableCountA = 1003;
    d.TableCountB = 1004;
    d.section(PrimitiveKind::Face).Count = 1005;
    d.section(PrimitiveKind::RotatedBox).Count = 1006;
    d.section(PrimitiveKind::Box).Count = 1007;
    d.section(PrimitiveKind::Sphere).Count = 1008;
    d.section(PrimitiveKind::Plane).Count = 1009;
    d.section(PrimitiveKind::Cylinder).Count = 1010;
    d.section(PrimitiveKind::Face).Start = 2001;
    d.section(PrimitiveKind::Box).Start = 2002;
    d.section(PrimitiveKind::RotatedBox).Start = 2003;
    d.section(PrimitiveKind::Cylinder).Start = 2004;
    d.section(PrimitiveKind::Plane).Start = 2005;
    d.section(PrimitiveKind::Sphere).Start = 2006;
    d.ObjectOffsets = {77, 78};
    d.ObjectNames = {u"old one", u"old two"};
    // The lists are filled so that emptying them can be seen.
    for (PrimitiveKind kind : AllKinds)
        positions(d, kind) = {3001, 3002};
    return d;
}

// Which groups of document values a failed load has replaced.
enum Stage : unsigned {
    // One bit per group lets a failure case combine the stages it completed. The enum is unscoped,
    // so joining them with | gives an integer that converts to the unsigned parameter.
    Base = 1u << 0,       // CollisionBase
    Count = 1u << 1,      // ObjectCount
    KindCounts = 1u << 2, // the six counts and the two table lengths
    Lists = 1u << 3,      // the six position lists (emptied)
    Starts = 1u << 4,     // the six section starts
    Objects = 1u << 5,    // ObjectOffsets and ObjectNames
};

void expectStages(const KlzDocument& got, const KlzDocument& previous, unsigned stages)
{
    // Takes a pointer to member, so one lambda serves fields of the whole document; sectionCheck
    // does the same for fields within each section.
    const auto check = [&](bool replaced, auto member, const char* name) {
        if (replaced) {
            EXPECT_NE(got.*member, previous.*member) << name << " should hold the new file's value";
        } else {
            EXPECT_EQ(got.*member, previous.*member) << name << " should keep the previous value";
        }
    };
    check(stages & Base, &KlzDocument::CollisionBase, "CollisionBase");
    check(stages & Count, &KlzDocument::ObjectCount, "ObjectCount");
    for (auto m : {&KlzDocument::TableCountA, &KlzDocument::TableCountB})
        check(stages & KindCounts, m, "a table length");
    const auto sectionCheck = [&](bool replaced, std::int32_t KindSection::*member, const char* name) {
        for (PrimitiveKind kind : AllKinds) {
            if (replaced) {
                EXPECT_NE(got.section(kind).*member, previous.section(kind).*member)
                    << name << " should hold the new file's value";
            } else {
                EXPECT_EQ(got.section(kind).*member, previous.section(kind).*member)
                    << name << " should keep the previous value";
            }
        }
    };
    sectionCheck(stages & KindCounts, &KindSection::Count, "a count");
    sectionCheck(stages & Starts, &KindSection::Start, "a section start");
    for (PrimitiveKind kind : AllKinds) {
        // This stage empties the lists instead of replacing values, so emptiness is the sign that
        // it was reached.
        if (stages & Lists) {
            EXPECT_TRUE(positions(got, kind).empty());
        } else {
            EXPECT_EQ(positions(got, kind), positions(previous, kind));
        }
    }
    // Nothing is checked here when the Objects bit is set, since the expected names depend on how
    // far the load got; the failure test compares them with the handed names.
    if (!(stages & Objects)) {
        EXPECT_EQ(got.ObjectOffsets, previous.ObjectOffsets);
        EXPECT_EQ(got.ObjectNames, previous.ObjectNames);
    }
}

struct FailureCase {
    const char* name;
    // A function rather than ready bytes, so each file is built only when its case runs.
    std::function<kvtest::Bytes()> file;
    KlzErrorKind error;
    // -2 means that the offset is not compared; -1 is a real expectation, used where a section
    // start overflows and no file offset applies.
    std::int64_t errorOffset;
    unsigned stages;
    std::size_t namesHanded;
};

// A valid two-object file with one record per kind, patched by each case.
TreeFixture sample()
{
    TreeFixture b;
    b.object("first").object("second");
    for (PrimitiveKind kind : AllKinds)
        b.count(kind, 1);
    return b;
}

// Patches overwrite single values in the finished bytes, so the fixture's offsets still describe
// the rest of the file, even if the patched count contradicts the layout.
kvtest::Bytes patched(std::function<void(kvtest::ByteBuilder&, const TreeFixture&)> patch)
{
    const TreeFixture b = sample();
    kvtest::ByteBuilder bytes;
    bytes.raw(0, b.bytes());
    patch(bytes, b);
    return bytes.bytes();
}

kvtest::Bytes truncated(std::size_t size)
{
    auto bytes = sample().bytes();
    bytes.resize(size);
    return bytes;
}

// Computed from the same sample that patched uses, so offsets added to it hit the intended fields:
// 24 and 28 for the table lengths, 48 for the face count, 64 for the box count.
const std::size_t Base0 = static_cast<std::size_t>(sample().collisionBase());

TEST(LoadDocument, FailuresKeepWhatWasReadAndThePreviousRest)
{
    // The cases follow the order of loading, so the expected stages grow down the list. Limits are
    // tested from both sides: the face count is at 1-based position base + 49, so a base of
    // Int32Max - 49 gives exactly Int32Max and fails only on reading, while Int32Max - 48
    // overflows. A face count of Int32Max / 32 + 1 = 67108864 takes 2^31 bytes, one more than the
    // largest value.
    const std::vector<FailureCase> cases = {
        {"base cut short", [] { return truncated(10); }, KlzErrorKind::ReadFailed, 8, 0, 0},
        {"object count cut short", [] { return truncated(14); }, KlzErrorKind::ReadFailed, 12, Base, 0},
        {"collision header past the end",
         [] { return patched([](auto& f, auto&) { f.i32(8, 5000); }); },
         KlzErrorKind::ReadFailed, 5048, Base | Count, 0},
        {"collision header before the file",
         [] { return patched([](auto& f, auto&) { f.i32(8, -100); }); },
         KlzErrorKind::ReadFailed, -52, Base | Count, 0},
        {"count position just fits 32 bits",
         [] { return patched([](auto& f, auto&) { f.i32(8, Int32Max - 49); }); },
         KlzErrorKind::ReadFailed, std::int64_t{Int32Max} - 1, Base | Count, 0},
        {"count position overflows 32 bits",
         [] { return patched([](auto& f, auto&) { f.i32(8, Int32Max - 48); }); },
         KlzErrorKind::PositionOverflow, Int32Max, Base | Count, 0},
        {"kind count -2",
         [] { return patched([](auto& f, auto&) { f.i32(Base0 + 64, -2); }); },
         KlzErrorKind::BadKindCount, std::int64_t(Base0 + 64), Base | Count | KindCounts, 0},
        {"table length overflows the face start",
         [] { return patched([](auto& f, auto&) { f.i32(Base0 + 24, Int32Max - 1).i32(Base0 + 28, 0); }); },
         KlzErrorKind::PositionOverflow, -1, Base | Count | KindCounts | Lists, 0},
        {"four times the table overflows",
         [] { return patched([](auto& f, auto&) { f.i32(Base0 + 24, 1 << 29); }); },
         KlzErrorKind::PositionOverflow, -1, Base | Count | KindCounts | Lists, 0},
        {"face count overflows the box start",
         [] { return patched([](auto& f, auto&) { f.i32(Base0 + 48, Int32Max / 32 + 1); }); },
         KlzErrorKind::PositionOverflow, -1, Base | Count | KindCounts | Lists, 0},
        // The box start overflows by a little; a box count of -1 would bring the next start back
        // into range, but every step is checked on its own.
        {"an intermediate start overflows",
         [] {
             return patched([](auto& f, auto&) {
                 // The smallest face count that pushes the box start beyond Int32Max. The excess
                 // is 1 to 32 bytes, so subtracting one 32-byte box would bring the next start
                 // back into range and hide an unchecked step.
                 const auto faces = static_cast<std::int32_t>((Int32Max - (Base0 + 117)) / 32 + 1);
                 f.i32(Base0 + 48, faces).i32(Base0 + 64, -1);
             });
         },
         KlzErrorKind::PositionOverflow, -1, Base | Count | KindCounts | Lists, 0},
        {"negative object count",
         [] { return patched([](auto& f, auto&) { f.i32(12, -1); }); },
         KlzErrorKind::NegativeObjectCount, 12, Base | Count | KindCounts | Lists | Starts, 0},
        // The two real names are read; the third entry is the first object record's bytes, an
        // offset far past the end.
        {"object table past the end",
         [] { return patched([](auto& f, auto&) { f.i32(12, 10'000'000); }); },
         KlzErrorKind::ReadFailed, -2, Base | Count | KindCounts | Lists | Starts | Objects, 2},
        {"negative object offset",
         [] { return patched([](auto& f, auto&) { f.i32(28, -100); }); },
         KlzErrorKind::ReadFailed, -96, Base | Count | KindCounts | Lists | Starts | Objects, 1},
        {"name cut by the end",
         [] {
             // With the offset 20 bytes before the end, the name begins 16 bytes before it and
             // only 16 of its 30 bytes exist.
             return patched([](auto& f, auto&) { f.i32(28, static_cast<std::int32_t>(f.size()) - 20); });
         },
         KlzErrorKind::ReadFailed, -2, Base | Count | KindCounts | Lists | Starts | Objects, 1},
        {"name position overflows",
         [] { return patched([](auto& f, auto&) { f.i32(28, Int32Max - 2); }); },
         KlzErrorKind::PositionOverflow, std::int64_t{Int32Max} + 2,
         Base | Count | KindCounts | Lists | Starts | Objects, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const KlzDocument previous = previousDocument();
        kv::MemoryBytes source(c.file());
        // Starting from a copy of the previous values lets each untouched field be recognised
        // after the failure.
        KlzDocument document = previous;
        std::vector<std::u16string> handed;
        auto result = loadDocument(document, source, [&](std::u16string_view n) { handed.emplace_back(n); });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.error);
        if (c.errorOffset != -2) {
            EXPECT_EQ(result.error().offset, c.errorOffset);
        }
        // Loading from a byte source involves no path, so the error names none and the document
        // keeps its old one.
        EXPECT_TRUE(result.error().path.empty());
        EXPECT_EQ(document.Path, previous.Path);
        expectStages(document, previous, c.stages);
        ASSERT_EQ(handed.size(), c.namesHanded);
        if (c.stages & Objects) {
            EXPECT_EQ(document.ObjectNames, handed) << "the document holds exactly the names handed";
            // An offset may be stored before its name is read, so a failure on that name can leave
            // one offset more than names.
            EXPECT_GE(document.ObjectOffsets.size(), handed.size());
            EXPECT_LE(document.ObjectOffsets.size(), handed.size() + 1);
        }
        if (c.namesHanded > 0) {
            EXPECT_EQ(objectListText(handed[0]), u"first");
        }
    }
}

// The path form sets the document's path first and names the file in its errors.
TEST(LoadDocument, PathFormTakesThePathAndNamesTheFile)
{
    kvtest::TempDir dir;
    const auto path = dir.file("tree.klz");
    TreeFixture b;
    b.object("first").count(PrimitiveKind::Box, 2);
    kvtest::writeFile(path, b.bytes());
    KlzDocument document = previousDocument();
    // The callback is optional: a null one loads the document without handing out names.
    ASSERT_TRUE(loadDocument(document, path, nullptr));
    EXPECT_EQ(document.Path, path);
    EXPECT_EQ(document.section(PrimitiveKind::Box).Count, 2);

    kvtest::Bytes cut = b.bytes();
    // Fourteen bytes cut the object count at offset 12 in half, so the load fails after the file
    // has been opened.
    cut.resize(14);
    kvtest::writeFile(path, cut);
    // The successful load changed the document, so it is reset before the failing one.
    document = previousDocument();
    auto result = loadDocument(document, path, nullptr);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, KlzErrorKind::ReadFailed);
    EXPECT_EQ(result.error().path, path);
    EXPECT_EQ(document.Path, path);
}

TEST(LoadDocument, MissingFileFailsToOpenAndChangesOnlyThePath)
{
    kvtest::TempDir dir;
    const KlzDocument previous = previousDocument();
    KlzDocument document = previous;
    bool handed = false;
    auto result = loadDocument(document, dir.file("gone.klz"), [&](std::u16string_view) { handed = true; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, KlzErrorKind::OpenFailed);
    EXPECT_EQ(document.Path, dir.file("gone.klz"));
    // Stage mask 0 means every compared group is unchanged; Path is not part of that comparison
    // and is checked on its own.
    expectStages(document, previous, 0);
    EXPECT_FALSE(handed);
}

TEST(LoadDocument, HugeCountsInASmallFileCostNoMemory)
{
    // A 1 KB file claiming ten million objects. Every word from offset 24 on reads 500: a valid
    // object offset, both table lengths and every kind's count (far more records than 1 KB holds).
    kvtest::ByteBuilder f(1024);
    // Filling starts at 24, after the header. A name offset of 500 puts the name at bytes 504 to
    // 533, inside the file, so the names themselves can be read.
    for (std::size_t at = 24; at < 1024; at += 4)
        f.i32(at, 500);
    f.i32(8, 100).i32(12, 10'000'000);

    auto loaded = load(f.bytes());
    ASSERT_FALSE(loaded.result);
    EXPECT_EQ(loaded.result.error().kind, KlzErrorKind::ReadFailed);
    // The table runs from 24 to the end of the file: 1000 bytes hold 250 entries, and entry 251
    // would begin at offset 1024.
    EXPECT_EQ(loaded.result.error().offset, 1024);
    EXPECT_EQ(loaded.handed.size(), 250u);
    EXPECT_EQ(loaded.document.ObjectNames.size(), 250u);
    // Capacity near the claimed ten million would mean that memory was reserved from the header's
    // count instead of from what the file can hold.
    EXPECT_LT(loaded.document.ObjectNames.capacity(), 1024u);
    EXPECT_LT(loaded.document.ObjectOffsets.capacity(), 1024u);
    for (PrimitiveKind kind : AllKinds) {
        EXPECT_EQ(recordCount(loaded.document, kind), 500);
        // The bound is the number of records that fit in the whole file: 1024 / 32 = 32 faces,
        // although the count says 500.
        EXPECT_LE(positions(loaded.document, kind).capacity(), 1024u / kv::klz::recordSize(kind));
    }
}

} // namespace
