// SPDX-License-Identifier: MIT
// Hostile collision trees against every collision-tree operation: the tree cut at every
// structural boundary, counts and positions outside their ranges, sections before the file and
// far past it, a directory or nothing in place of the file. The operations run on the bytes in
// memory, and a few cases through the path forms on a file; every write is checked against the
// whole file: the named bytes change and nothing else.
#include "hostile_tree.h"

#include "io/binary_file.h"
#include "io/little_endian.h"
#include "io/memory_bytes.h"
#include "klz/collect.h"
#include "klz/field_tables.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "klz/object_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

using namespace kv::klz;
using kvtest::Bytes;
using kvtest::TreeFixture;
using kvtest::treeLayoutOf;
using kvtest::TreeRecordsPerKind;
namespace fs = std::filesystem;

constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

// Object indices every scan is asked for: the two objects, the links -1 and 40000 stored in
// records 2 and 3, and -25536, which a face's 16-bit link of 40000 reads as.
constexpr std::int32_t ScanIndices[] = {0, 1, -1, 40000, -25536};

std::string kindName(PrimitiveKind kind) { return std::string(kindWord(kind)); }

template <class T>
std::optional<KlzError> errorOf(const kv::Expected<T, KlzError>& result)
{
    if (result)
        return std::nullopt;
    return result.error();
}

// The record's fields lie wholly inside a file of the given length.
bool recordInside(std::int64_t recordOffset, PrimitiveKind kind, std::int64_t length)
{
    return recordOffset >= 0 && recordOffset <= length - treeLayoutOf(kind).recordSize;
}

// The file with every field of the table at record position P set to the given bits.
Bytes withFields(Bytes file, std::int64_t position, std::span<const FieldSpec> table,
                 const std::vector<kv::FieldValue>& values)
{
    for (std::size_t row = 0; row < table.size(); ++row) {
        const auto at = static_cast<std::size_t>(position - 1 + table[row].offset);
        for (int i = 0; i < kv::fieldWidth(table[row].type); ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(values[row].bits >> (8 * i));
    }
    return file;
}

// The stored bits of every field of the table at record position P.
std::vector<kv::FieldValue> fieldsIn(const Bytes& file, std::int64_t position, std::span<const FieldSpec> table)
{
    std::vector<kv::FieldValue> values;
    for (const FieldSpec& field : table) {
        std::uint32_t bits = 0;
        const auto at = static_cast<std::size_t>(position - 1 + field.offset);
        for (int i = 0; i < kv::fieldWidth(field.type); ++i)
            bits |= std::to_integer<std::uint32_t>(file[at + static_cast<std::size_t>(i)]) << (8 * i);
        values.push_back({bits});
    }
    return values;
}

// Every bit of every field flipped, so that each named byte changes.
std::vector<kv::FieldValue> flipped(std::vector<kv::FieldValue> values, std::span<const FieldSpec> table)
{
    for (std::size_t row = 0; row < values.size(); ++row) {
        const int width = kv::fieldWidth(table[row].type);
        const std::uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        values[row].bits = ~values[row].bits & mask;
    }
    return values;
}

// The file length at which a cut leaves the tree, and what the load then reports: a failed read
// at the first field that the cut leaves incomplete, with the names read before it handed on.
struct Cut {
    std::string name;
    std::int64_t length;
    std::optional<std::int64_t> loadFailsAt; // none: the load succeeds
    std::size_t namesHanded = kvtest::TreeObjects;
};

std::vector<Cut> treeCuts()
{
    // The load reads CollisionBase, ObjectCount, the counts at 80 … 120, the table lengths,
    // then entry 0, name 0 (148 … 177), entry 1, name 1 (182 … 211).
    std::vector<Cut> cuts = {
        {"empty file", 0, 8, 0},
        {"inside the first spare header bytes", 5, 8, 0},
        {"inside CollisionBase", 10, 8, 0},
        {"inside ObjectCount", 14, 12, 0},
        {"inside the second spare header bytes", 20, 80, 0},
        {"inside the object table", 26, 80, 0},
        {"inside the collision header, before the counts", 60, 80, 0},
        {"inside FaceCount", 82, 80, 0},
        {"between FaceCount and RotatedBoxCount", 86, 88, 0},
        {"inside SphereCount", 106, 104, 0},
        {"inside CylinderCount", 122, 120, 0},
        {"inside the collision header, after the counts", 130, 148, 0},
        {"inside the intermediate table, before the names", 146, 148, 0},
        {"inside the first name", 160, 148, 0},
        {"one byte short of the first name", 177, 148, 0},
        {"between the names", 180, 182, 1},
        {"inside the second name", 200, 182, 1},
        {"one byte short of the second name", 211, 182, 1},
        {"right after the second name", 212, std::nullopt},
        {"inside the intermediate table, after the names", 216, std::nullopt},
        {"before the first record", kvtest::TreeFirstRecord, std::nullopt},
    };
    // In every section: before record 1, inside its link field, one byte short of its end, at its end.
    for (PrimitiveKind kind : AllKinds) {
        const std::int64_t at = kvtest::treeRecordOffset(kind, 1);
        const std::string section = std::string(kindName(kind)) + " record 1";
        cuts.push_back({"before " + section, at, std::nullopt});
        cuts.push_back({"inside the link of " + section, at + treeLayoutOf(kind).linkOffset + 1, std::nullopt});
        cuts.push_back({"one byte short of " + section, at + treeLayoutOf(kind).recordSize - 1, std::nullopt});
        cuts.push_back({"right after " + section, at + treeLayoutOf(kind).recordSize, std::nullopt});
    }
    cuts.push_back({"one byte short of the whole tree", kvtest::treeLength() - 1, std::nullopt});
    cuts.push_back({"the whole tree", kvtest::treeLength(), std::nullopt});
    return cuts;
}

Bytes cutTo(const Bytes& file, std::int64_t length)
{
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
}

// The operations run on bytes in memory; a few cases run the path forms on a file as well.
struct HostileTree : ::testing::Test {
    kvtest::TempDir dir;
    fs::path path = dir.file("tree.klz");
    Bytes intact = kvtest::buildTree();
    KlzDocument document; // loaded from the intact tree

    void SetUp() override
    {
        kv::MemoryBytes source(intact);
        ASSERT_TRUE(loadDocument(document, source, nullptr));
    }

    // Runs op on a file holding bytes; checks the file afterwards is expected (bytes when none).
    void onFile(const Bytes& bytes, const std::function<void()>& op, const std::optional<Bytes>& expected = {})
    {
        kvtest::writeFile(path, bytes);
        op();
        EXPECT_EQ(kvtest::readFile(path), expected.value_or(bytes)) << "file contents after the operation";
    }

    // Runs op on the bytes in memory; checks them afterwards as onFile checks the file.
    static void inMemory(const Bytes& bytes, const std::function<void(kv::MemoryBytes&)>& op,
                         const std::optional<Bytes>& expected = {})
    {
        kv::MemoryBytes source(bytes);
        op(source);
        EXPECT_EQ(source.bytes(), expected.value_or(bytes)) << "bytes after the operation";
    }

    static void expectOutside(const std::optional<KlzError>& error, std::int64_t position, const fs::path& where)
    {
        ASSERT_TRUE(error) << "a record outside the file must be refused";
        EXPECT_EQ(error->kind, KlzErrorKind::RecordOutsideFile);
        EXPECT_EQ(error->path, where);
        // The record offset P - 1; the lowest position has none below it.
        EXPECT_EQ(error->offset, position > Int64Min ? position - 1 : Int64Min);
    }

    // readFields and writeFields at record position P of bytes in memory: a record wholly inside
    // is read as stored, written in its named bytes only, and read and written back unchanged;
    // any other is refused with the bytes unchanged.
    static void recordOperations(const Bytes& bytes, PrimitiveKind kind, std::int64_t position)
    {
        const auto table = fieldTable(kind);
        const bool inside = position >= 1 && recordInside(position - 1, kind, static_cast<std::int64_t>(bytes.size()));
        if (inside) {
            const auto stored = fieldsIn(bytes, position, table);
            inMemory(bytes, [&](kv::MemoryBytes& source) {
                auto read = readFields(source, position, table);
                ASSERT_TRUE(read) << "readFields";
                EXPECT_EQ(*read, stored);
                EXPECT_FALSE(errorOf(writeFields(source, position, table, *read))) << "write-back";
            });
            const auto values = flipped(stored, table);
            inMemory(bytes,
                     [&](kv::MemoryBytes& source) {
                         EXPECT_FALSE(errorOf(writeFields(source, position, table, values))) << "writeFields";
                     },
                     withFields(bytes, position, table, values));
            const std::vector<kv::FieldValue> zeros(table.size());
            inMemory(bytes,
                     [&](kv::MemoryBytes& source) {
                         EXPECT_FALSE(errorOf(writeFields(source, position, table, zeros))) << "zero write";
                     },
                     withFields(bytes, position, table, zeros));
        } else {
            const std::vector<kv::FieldValue> values(table.size(), kv::FieldValue{0x5A5A5A5A});
            inMemory(bytes, [&](kv::MemoryBytes& source) {
                expectOutside(errorOf(readFields(source, position, table)), position, {});
                expectOutside(errorOf(writeFields(source, position, table, values)), position, {});
            });
        }
    }

    // The same through the path forms, each opening the file anew.
    void recordOperationsOnFile(const Bytes& bytes, PrimitiveKind kind, std::int64_t position)
    {
        const auto table = fieldTable(kind);
        const bool inside = position >= 1 && recordInside(position - 1, kind, static_cast<std::int64_t>(bytes.size()));
        if (inside) {
            const auto stored = fieldsIn(bytes, position, table);
            onFile(bytes, [&] {
                auto read = readFields(path, position, table);
                ASSERT_TRUE(read) << "readFields";
                EXPECT_EQ(*read, stored);
            });
            const auto values = flipped(stored, table);
            onFile(bytes, [&] { EXPECT_FALSE(errorOf(writeFields(path, position, table, values))) << "writeFields"; },
                   withFields(bytes, position, table, values));
        } else {
            const std::vector<kv::FieldValue> values(table.size(), kv::FieldValue{0x5A5A5A5A});
            onFile(bytes, [&] { expectOutside(errorOf(readFields(path, position, table)), position, path); });
            onFile(bytes, [&] { expectOutside(errorOf(writeFields(path, position, table, values)), position, path); });
        }
    }
};

TEST_F(HostileTree, LoadOfATreeCutAtEveryBoundary)
{
    for (const Cut& cut : treeCuts()) {
        SCOPED_TRACE(cut.name + " (" + std::to_string(cut.length) + " bytes)");
        KlzDocument loaded;
        std::vector<std::u16string> handed;
        kv::MemoryBytes bytes(cutTo(intact, cut.length));
        {
            auto result = loadDocument(loaded, bytes, [&](std::u16string_view n) { handed.emplace_back(n); });
            if (cut.loadFailsAt) {
                ASSERT_FALSE(result);
                EXPECT_EQ(result.error().kind, KlzErrorKind::ReadFailed);
                EXPECT_EQ(result.error().offset, *cut.loadFailsAt);
            } else {
                ASSERT_TRUE(result);
                for (PrimitiveKind kind : AllKinds) {
                    EXPECT_EQ(recordCount(loaded, kind), recordCount(document, kind));
                    EXPECT_EQ(sectionStart(loaded, kind), kvtest::treeRecordOffset(kind, 0) + 1);
                }
            }
        }
        EXPECT_EQ(bytes.bytes(), cutTo(intact, cut.length)) << "the load only reads";
        ASSERT_EQ(handed.size(), cut.namesHanded);
        if (!handed.empty()) {
            EXPECT_EQ(objectListText(handed[0]), u"first");
        }
        if (handed.size() > 1) {
            EXPECT_EQ(objectListText(handed[1]), u"second");
        }
    }
}

TEST_F(HostileTree, ScanOfATreeCutAfterItsLoad)
{
    // The tree was loaded whole, then another program cut it short: records not wholly inside
    // the file any more belong to no object.
    for (const Cut& cut : treeCuts()) {
        SCOPED_TRACE(cut.name);
        kv::MemoryBytes bytes(cutTo(intact, cut.length));
        {
            auto* file = &bytes;
            for (PrimitiveKind kind : AllKinds)
                for (std::int32_t index : ScanIndices) {
                    SCOPED_TRACE(std::string(kindName(kind)) + ", object " + std::to_string(index));
                    std::vector<std::int32_t> expected;
                    for (std::int64_t j = 0; j < TreeRecordsPerKind; ++j) {
                        const auto offset = kvtest::treeRecordOffset(kind, j);
                        if (kvtest::storedLink(kind, j) == index && recordInside(offset, kind, cut.length))
                            expected.push_back(static_cast<std::int32_t>(offset + 1));
                    }
                    auto found = collectPrimitives(document, *file, kind, index);
                    ASSERT_TRUE(found);
                    EXPECT_EQ(*found, expected);
                }
        }
    }
}

TEST_F(HostileTree, RecordsOfATreeCutAfterItsLoad)
{
    for (const Cut& cut : treeCuts()) {
        SCOPED_TRACE(cut.name);
        const Bytes bytes = cutTo(intact, cut.length);
        for (PrimitiveKind kind : AllKinds)
            for (std::int64_t j = 0; j < TreeRecordsPerKind; ++j) {
                SCOPED_TRACE(std::string(kindName(kind)) + " record " + std::to_string(j));
                recordOperations(bytes, kind, kvtest::treeRecordOffset(kind, j) + 1);
            }
    }
    // The path forms on a file cut inside a record, right after it, and whole.
    const PrimitiveKind kind = PrimitiveKind::Plane;
    const std::int64_t record = kvtest::treeRecordOffset(kind, 1);
    for (std::int64_t length : {record + 100, record + treeLayoutOf(kind).recordSize, kvtest::treeLength()}) {
        SCOPED_TRACE("on a file of " + std::to_string(length) + " bytes");
        recordOperationsOnFile(cutTo(intact, length), kind, record + 1);
    }
}

TEST_F(HostileTree, PlanOfATreeCutAfterItsLoadOrOfPositionsOutsideIt)
{
    // Every record of every kind as one object's, then positions before, at and past the end:
    // a record not wholly inside the file is not drawn, and nothing else fails.
    const auto length = static_cast<std::int64_t>(intact.size());
    const std::int32_t outside[] = {0, -5, Int32Min, static_cast<std::int32_t>(length - 1),
                                    static_cast<std::int32_t>(length), Int32Max};
    KlzDocument plan = document;
    for (PrimitiveKind kind : AllKinds) {
        auto& list = kv::klz::positions(plan, kind);
        list.clear();
        for (std::int64_t j = 0; j < TreeRecordsPerKind; ++j)
            list.push_back(static_cast<std::int32_t>(kvtest::treeRecordOffset(kind, j) + 1));
        list.insert(list.end(), std::begin(outside), std::end(outside));
    }
    for (const Cut& cut : treeCuts()) {
        SCOPED_TRACE(cut.name);
        const Bytes bytes = cutTo(intact, cut.length);
        kv::MemoryBytes source(bytes);
        auto read = kv::klz::readObjectPlan(plan, source);
        ASSERT_TRUE(read);
        for (const kv::klz::PlanEntry& entry : read->entries) {
            const std::int64_t position = kv::klz::positions(plan, entry.kind)[static_cast<std::size_t>(entry.item)];
            EXPECT_EQ(entry.inFile, position >= 1 && recordInside(position - 1, entry.kind, cut.length))
                << kindName(entry.kind) << " " << entry.item;
            if (!entry.inFile) {
                EXPECT_EQ(entry.shape.status, kv::klz::PlanStatus::NotDrawn);
            }
        }
        EXPECT_EQ(source.bytes(), bytes);
    }
}

TEST_F(HostileTree, RecordPositionsOutsideTheFile)
{
    const auto length = static_cast<std::int64_t>(intact.size());
    const std::int64_t positions[] = {0, -5, Int32Min, Int64Min, length - 1, length, length + 1,
                                      Int32Max, Int32Max + 1, Int64Max};
    for (PrimitiveKind kind : AllKinds)
        for (std::int64_t position : positions) {
            SCOPED_TRACE(std::string(kindName(kind)) + " at position " + std::to_string(position));
            recordOperations(intact, kind, position);
        }
    for (std::int64_t position : {std::int64_t{0}, Int64Min, length - 1, Int64Max}) {
        SCOPED_TRACE("on a file, at position " + std::to_string(position));
        recordOperationsOnFile(intact, PrimitiveKind::Cylinder, position);
    }
}

TEST_F(HostileTree, DirectoryOrNothingInPlaceOfTheFile)
{
    const auto position = kvtest::treeRecordOffset(PrimitiveKind::Sphere, 0) + 1;
    const auto expectOpenFailed = [&](const std::optional<KlzError>& error, const char* operation) {
        ASSERT_TRUE(error) << operation;
        EXPECT_EQ(error->kind, KlzErrorKind::OpenFailed) << operation;
        EXPECT_EQ(error->path, path) << operation;
    };
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory" : "no file");
        if (directory)
            fs::create_directory(path);
        KlzDocument loaded;
        expectOpenFailed(errorOf(loadDocument(loaded, path, nullptr)), "loadDocument");
        EXPECT_FALSE(kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read)) << "the scan's file";
        for (PrimitiveKind kind : AllKinds) {
            SCOPED_TRACE(kindName(kind));
            const auto table = fieldTable(kind);
            expectOpenFailed(errorOf(readFields(path, position, table)), "readFields");
            expectOpenFailed(errorOf(writeFields(path, position, table, std::vector<kv::FieldValue>(table.size()))),
                             "writeFields");
        }
        // Nothing was created in place of a missing file, and the directory is still one.
        EXPECT_EQ(fs::exists(path), directory);
        EXPECT_EQ(fs::is_directory(path), directory);
        if (directory) {
            EXPECT_TRUE(fs::is_empty(path));
        }
    }
}

TEST_F(HostileTree, ObjectOffsetsAtAndPastTheEnd)
{
    // Object 1's table entry at offset 28; its 30-byte name lies at the offset + 4.
    struct Case {
        std::string name;
        std::int32_t offset;
        std::optional<KlzErrorKind> error; // none: the tree loads
        std::int64_t errorOffset = -1;
    };
    const auto length = static_cast<std::int32_t>(intact.size());
    const std::vector<Case> cases = {
        {"name ending at the last byte", length - 34, std::nullopt},
        {"name one byte past the end", length - 33, KlzErrorKind::ReadFailed, length - 29},
        {"name starting at the end", length - 4, KlzErrorKind::ReadFailed, length},
        {"most negative offset", Int32Min, KlzErrorKind::ReadFailed, std::int64_t{Int32Min} + 4},
        {"name far past the end", static_cast<std::int32_t>(Int32Max - 34), KlzErrorKind::ReadFailed, Int32Max - 30},
        {"name position past 32 bits", static_cast<std::int32_t>(Int32Max - 3), KlzErrorKind::PositionOverflow,
         Int32Max + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::ByteBuilder patched;
        patched.raw(0, intact).i32(28, c.offset);
        KlzDocument loaded;
        std::vector<std::u16string> handed;
        inMemory(patched.bytes(), [&](kv::MemoryBytes& source) {
            auto result = loadDocument(loaded, source, [&](std::u16string_view n) { handed.emplace_back(n); });
            ASSERT_EQ(result.has_value(), !c.error);
            if (c.error) {
                EXPECT_EQ(result.error().kind, *c.error);
                EXPECT_EQ(result.error().offset, c.errorOffset);
            }
        });
        ASSERT_EQ(handed.size(), c.error ? 1u : 2u) << "the first name is handed before the failure";
        EXPECT_EQ(objectListText(handed[0]), u"first");
        EXPECT_EQ(loaded.ObjectOffsets.size(), 2u);
    }
}

struct CountCase {
    std::string name;
    PrimitiveKind kind;
    std::int32_t count;
    std::optional<KlzErrorKind> error;     // none: the tree loads
    std::optional<PrimitiveKind> blamed;   // the kind the failure names
};

std::vector<CountCase> countCases()
{
    std::vector<CountCase> cases;
    for (std::size_t k = 0; k < AllKinds.size(); ++k) {
        const PrimitiveKind kind = AllKinds[k];
        const std::string name = kindName(kind);
        cases.push_back({name + " count -1", kind, -1, std::nullopt, std::nullopt});
        cases.push_back({name + " count -2", kind, -2, KlzErrorKind::BadKindCount, kind});
        cases.push_back({name + " count most negative", kind, Int32Min, KlzErrorKind::BadKindCount, kind});
        // A section of more than 2^31 bytes overflows the next start; the last section places nothing.
        const auto huge = static_cast<std::int32_t>(Int32Max / treeLayoutOf(kind).recordSize + 1);
        if (k + 1 < AllKinds.size())
            cases.push_back({name + " section overflows the next start", kind, huge,
                             KlzErrorKind::PositionOverflow, AllKinds[k + 1]});
        else
            cases.push_back({name + " count largest", kind, static_cast<std::int32_t>(Int32Max), std::nullopt,
                             std::nullopt});
    }
    // The plane section just reaching the 32-bit limit with the sphere start, and one record more.
    const std::int64_t planeStart = kvtest::treeRecordOffset(PrimitiveKind::Plane, 0) + 1;
    const auto fits = static_cast<std::int32_t>((Int32Max - planeStart) / treeLayoutOf(PrimitiveKind::Plane).recordSize);
    cases.push_back({"sphere start at the 32-bit limit", PrimitiveKind::Plane, fits, std::nullopt, std::nullopt});
    cases.push_back({"sphere start one record past the limit", PrimitiveKind::Plane, fits + 1,
                     KlzErrorKind::PositionOverflow, PrimitiveKind::Sphere});
    return cases;
}

TEST_F(HostileTree, CountsOutsideTheirRangeOrOverflowingThePositions)
{
    for (const CountCase& c : countCases()) {
        SCOPED_TRACE(c.name);
        kvtest::ByteBuilder patched;
        patched.raw(0, intact).i32(static_cast<std::size_t>(kvtest::TreeBase + treeLayoutOf(c.kind).countOffset), c.count);
        KlzDocument loaded;
        inMemory(patched.bytes(), [&](kv::MemoryBytes& source) {
            auto result = loadDocument(loaded, source, nullptr);
            if (c.error) {
                ASSERT_FALSE(result);
                EXPECT_EQ(result.error().kind, *c.error);
                EXPECT_EQ(result.error().primitive, c.blamed);
                if (c.error == KlzErrorKind::BadKindCount) {
                    EXPECT_EQ(result.error().offset, kvtest::TreeBase + treeLayoutOf(c.kind).countOffset);
                }
                return;
            }
            ASSERT_TRUE(result);
            // The kind's own records: none for -1; for a huge count, those the file holds.
            kv::MemoryBytes* file = &source;
            for (std::int32_t index : ScanIndices) {
                auto found = collectPrimitives(loaded, *file, c.kind, index);
                ASSERT_TRUE(found);
                std::vector<std::int32_t> expected;
                for (std::int64_t j = 0; c.count > 0 && j < TreeRecordsPerKind; ++j)
                    if (kvtest::storedLink(c.kind, j) == index)
                        expected.push_back(static_cast<std::int32_t>(kvtest::treeRecordOffset(c.kind, j) + 1));
                EXPECT_EQ(*found, expected) << "object " << index;
            }
            // Room for a count's records, never more than the file can hold.
            for (PrimitiveKind kind : AllKinds)
                EXPECT_LE(positions(loaded, kind).capacity(), patched.size() / static_cast<std::size_t>(treeLayoutOf(kind).recordSize));
            // Sections placed far past the end hold nothing.
            for (PrimitiveKind kind : AllKinds)
                if (sectionStart(loaded, kind) > static_cast<std::int64_t>(patched.size())) {
                    auto found = collectPrimitives(loaded, *file, kind, 0);
                    ASSERT_TRUE(found);
                    EXPECT_TRUE(found->empty()) << kindName(kind);
                }
        });
    }
}

// Links read one record at a time, as the format describes the scan: the positions of the
// records j < count wholly inside the file whose link equals the index.
std::vector<std::int32_t> linkByLink(const Bytes& file, const KlzDocument& d, PrimitiveKind kind, std::int32_t index)
{
    std::vector<std::int32_t> out;
    for (std::int64_t j = 0; j < recordCount(d, kind); ++j) {
        const std::int64_t offset = recordPosition(d, kind, j) - 1;
        if (!recordInside(offset, kind, static_cast<std::int64_t>(file.size())))
            continue;
        const auto* link = file.data() + offset + treeLayoutOf(kind).linkOffset;
        const std::int32_t value =
            treeLayoutOf(kind).linkWidth == 2 ? kv::loadLE<std::int16_t>(link) : kv::loadLE<std::int32_t>(link);
        if (value == index)
            out.push_back(static_cast<std::int32_t>(offset + 1));
    }
    return out;
}

TEST_F(HostileTree, SectionsStartingBeforeTheFile)
{
    // TableCountA = -48 moves the face section 224 bytes back, to offset -4: face record 0
    // starts before the file and belongs to no object, the others lie over the header.
    kvtest::ByteBuilder patched;
    patched.raw(0, intact).i32(kvtest::TreeBase + 24, -48);
    KlzDocument loaded;
    inMemory(patched.bytes(), [&](kv::MemoryBytes& source) {
        ASSERT_TRUE(loadDocument(loaded, source, nullptr));
        ASSERT_EQ(sectionStart(loaded, PrimitiveKind::Face), -3);
        kv::MemoryBytes* file = &source;
        for (PrimitiveKind kind : AllKinds)
            for (std::int32_t index : ScanIndices) {
                SCOPED_TRACE(std::string(kindName(kind)) + ", object " + std::to_string(index));
                auto found = collectPrimitives(loaded, *file, kind, index);
                ASSERT_TRUE(found);
                EXPECT_EQ(*found, linkByLink(patched.bytes(), loaded, kind, index));
            }
        // A record that sits over the header is a record like any other.
        const std::int64_t storedLink = kv::loadLE<std::int16_t>(patched.bytes().data() + 28 + 6);
        auto found = collectPrimitives(loaded, *file, PrimitiveKind::Face, static_cast<std::int32_t>(storedLink));
        ASSERT_TRUE(found);
        ASSERT_FALSE(found->empty());
        EXPECT_EQ(found->front(), 29);
    });
    recordOperations(patched.bytes(), PrimitiveKind::Face, -3);
    recordOperations(patched.bytes(), PrimitiveKind::Face, 29);
}

#if defined(__linux__)
// The process's peak resident size so far, in KB.
long peakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#endif

TEST_F(HostileTree, OneKilobyteClaimingTenMillionRecordsLoadsAndSelects)
{
    // Ten million faces, boxes, cylinders and spheres and a million rotated boxes and planes
    // (the starts stay inside 32 bits), in 1024 bytes: 25 whole faces linked to objects 0 and 1
    // in turn, then 4 bytes of a 26th.
    std::array<std::int32_t, 6> counts{};
    counts.fill(10'000'000);
    counts[kindIndex(PrimitiveKind::RotatedBox)] = 1'000'000;
    counts[kindIndex(PrimitiveKind::Plane)] = 1'000'000;
    TreeFixture head = kvtest::hostileTreeHead();
    for (PrimitiveKind kind : AllKinds)
        head.claim(kind, counts[kindIndex(kind)]);
    for (std::int32_t j = 0; j < 25; ++j)
        head.of(PrimitiveKind::Face).push_back(j % 2);
    Bytes tree = head.bytes();
    tree.resize(1024, std::byte{0x44});

#if defined(__linux__)
    const long before = peakResidentKb();
#endif
    inMemory(tree, [&](kv::MemoryBytes& source) {
        KlzDocument loaded;
        ASSERT_TRUE(loadDocument(loaded, source, nullptr));
        EXPECT_EQ(loaded.section(PrimitiveKind::Face).Count, 10'000'000);
        kv::MemoryBytes* file = &source;
        for (std::int32_t object : {0, 1}) {
            for (PrimitiveKind kind : AllKinds) {
                auto found = collectPrimitives(loaded, *file, kind, object);
                ASSERT_TRUE(found);
                std::vector<std::int32_t> expected;
                for (std::int32_t j = object; kind == PrimitiveKind::Face && j < 25; j += 2)
                    expected.push_back(static_cast<std::int32_t>(kvtest::TreeFirstRecord + 32 * j + 1));
                EXPECT_EQ(*found, expected) << kindName(kind) << ", object " << object;
                EXPECT_LE(positions(loaded, kind).capacity(), tree.size() / static_cast<std::size_t>(treeLayoutOf(kind).recordSize));
            }
        }
    });
#if defined(__linux__)
    // Ten million of anything would take tens of megabytes; the whole run stays far below.
    EXPECT_LT(peakResidentKb() - before, 16 * 1024) << "peak resident size grew by KB";
#endif
    // The 26th face, cut by the end, can be neither shown nor saved.
    recordOperations(tree, PrimitiveKind::Face, kvtest::TreeFirstRecord + 32 * 25 + 1);
}

} // namespace
