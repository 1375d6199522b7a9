// SPDX-License-Identifier: MIT
#include "klz_diff.h"

#include "diff_writer.h"
#include "io/binary_file.h"
#include "klz/field_tables.h"
#include "klz/record_batch.h"
#include "klz_common.h"
#include "klz_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace kvtool {

using namespace kv::klz;

namespace {

// Compares two collision trees and writes each difference in the header, the counts, the object
// names and the record fields. Each file is loaded and checked into a Side, and TreeDiff then
// works on the pair. Its scan reads both files section by section and keeps the records that
// differ, sorted so that objects can print them object by object. When those findings outgrow the
// memory limit, objects instead asks a TreeWalk on each side for every object's records and merges
// the two lists. So scan must run before objects, and both walks must be started if it gave up for
// size.
struct Side {
    std::filesystem::path path;
    KlzDocument doc;
    std::optional<kv::BinaryFile> file;
    std::vector<SectionReader> sections; // by kind index
    std::optional<TreeWalk> walk;        // only for the record-by-record comparison
};

// Sections are compared in blocks of this many bytes a side.
constexpr std::int64_t BlockBytes = 256 * 1024;

// Fills side in the order its parts depend on each other: the document, the open file, the check
// of the counts against the size, and last the section readers. A false return has already been
// told on the console.
bool open(Console& console, Side& side)
{
    if (!loadTree(console, side.path, side.doc))
        return false;
    auto file = kv::BinaryFile::open(side.path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, side.path, "", klzReason(klzErrorFrom(file.error())));
        return false;
    }
    side.file.emplace(std::move(*file));
    auto size = side.file->size();
    if (!size) {
        console.fail(Exit::Unusable, side.path, "", klzReason(klzErrorFrom(size.error())));
        return false;
    }
    if (!checkWhole(console, side.doc, *size))
        return false;
    // Readers are appended in the order of AllKinds and later looked up by kindIndex, so the two
    // orders must agree.
    for (PrimitiveKind kind : AllKinds)
        side.sections.emplace_back(*side.file, side.doc, kind, *size);
    return true;
}

// Needs a side that open has filled, since the walk is built from its document and its open file.
bool startWalk(Console& console, Side& side)
{
    auto walk = TreeWalk::start(side.doc, *side.file);
    if (!walk) {
        console.fail(Exit::Unusable, side.path, klzWhere(walk.error()), klzReason(walk.error()));
        return false;
    }
    side.walk.emplace(std::move(*walk));
    return true;
}

std::string num(std::int64_t value) { return std::to_string(value); }

// Used for the JSON and the text output alike, so a name is written the same way in both.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

// Holds references to both sides, which must outlive it. A side is told apart by its address, so
// the methods that take one must be given a_ or b_ themselves and not a copy.
class TreeDiff {
public:
    TreeDiff(Console& console, Side& a, Side& b, bool json)
        : console_(console), a_(a), b_(b), out_(console.out, json, "klz diff", a.path, b.path)
    {
    }

    // Counts every entry written so far, header and name differences included.
    std::size_t differences() const { return out_.count(); }

    // Finds the records whose bytes differ, section against section in large blocks: records
    // with equal bytes have equal links and fields and are never looked at again. Keeps at most
    // `limit` bytes of findings; false when a read fails (told) or the findings outgrow it
    // (then the comparison goes record by record through the walk).
    bool scan(std::size_t limit)
    {
        // Kept record bytes are found by 32-bit index.
        limit_ = std::min<std::size_t>(limit, std::numeric_limits<std::uint32_t>::max());
        for (PrimitiveKind kind : AllKinds) {
            if (!scan(kind)) {
                changes_ = {};
                // Swapping with an empty vector gives the memory back, which clear would not; the
                // walk that may follow does not need these bytes.
                std::vector<std::byte>().swap(kept_);
                return false;
            }
            auto& found = changes_[kindIndex(kind)];
            // Findings arrive in record order with their objects mixed, while objects asks object
            // by object. No two entries compare equal: a record that changed its object is kept
            // twice, but under different objects.
            std::sort(found.begin(), found.end(), [](const Change& x, const Change& y) {
                return x.object != y.object ? x.object < y.object : x.record < y.record;
            });
        }
        // Set only after every kind is done; from then on objects reads the findings and needs no
        // walk.
        scanned_ = true;
        return true;
    }

    // Whether scan stopped because its findings outgrew the limit, not on a failed read.
    bool outgrown() const noexcept { return outgrown_; }

    void header()
    {
        // Writes an entry only when the two values differ; x is from the first tree and y from the
        // second.
        const auto value = [&](const char* name, std::int64_t x, std::int64_t y) {
            if (x != y)
                out_.add("\"header\":\"" + std::string(name) + "\",\"a\":" + num(x) + ",\"b\":" + num(y),
                         "header " + std::string(name) + ": " + num(x) + " -> " + num(y));
        };
        value("collisionBase", a_.doc.CollisionBase, b_.doc.CollisionBase);
        value("objectCount", a_.doc.ObjectCount, b_.doc.ObjectCount);
        value("tableCountA", a_.doc.TableCountA, b_.doc.TableCountA);
        value("tableCountB", a_.doc.TableCountB, b_.doc.TableCountB);
        for (PrimitiveKind kind : AllKinds) {
            const std::int64_t x = recordCount(a_.doc, kind);
            const std::int64_t y = recordCount(b_.doc, kind);
            if (x != y)
                out_.add("\"count\":\"" + std::string(kindName(kind)) + "\",\"a\":" + num(x) + ",\"b\":" + num(y),
                         "count " + std::string(kindName(kind)) + ": " + num(x) + " -> " + num(y));
        }
    }

    // Pairs objects by index alone, so an object inserted in the middle shows up as changes in all
    // that follow it. Run it once per TreeDiff: after a scan, the positions in next_ only move
    // forward. False means that a read failed.
    bool objects()
    {
        const std::int32_t both = std::min(a_.doc.ObjectCount, b_.doc.ObjectCount);
        for (std::int32_t i = 0; i < both; ++i) {
            const auto& nameA = a_.doc.ObjectNames[static_cast<std::size_t>(i)];
            const auto& nameB = b_.doc.ObjectNames[static_cast<std::size_t>(i)];
            if (nameA != nameB) {
                const std::string x = quoted(objectNameText(nameA));
                const std::string y = quoted(objectNameText(nameB));
                out_.add("\"object\":" + num(i) + ",\"name\":{\"a\":" + x + ",\"b\":" + y + "}",
                         "object " + num(i) + " name: " + x + " -> " + y);
            }
            for (PrimitiveKind kind : AllKinds) {
                if (scanned_)
                    found(i, kind);
                else if (!records(i, kind))
                    return false;
            }
        }
        // At most one side has objects left over: with 5 objects in A and 7 in B, indices 5 and 6
        // are listed as only in B. Their records are not listed.
        for (const Side* side : {&a_, &b_}) {
            for (std::int32_t i = both; i < side->doc.ObjectCount; ++i) {
                const char* which = side == &a_ ? "a" : "b";
                const std::string name = quoted(objectNameText(side->doc.ObjectNames[static_cast<std::size_t>(i)]));
                out_.add("\"object\":" + num(i) + ",\"only\":\"" + which + "\",\"name\":" + name,
                         "object " + num(i) + ": only in " + (side == &a_ ? "A " : "B ") + name);
            }
        }
        return true;
    }

private:
    enum class What : std::uint8_t { Fields, OnlyA, OnlyB };
    // A record of one object that differs: its fields (both records' bytes kept from kept), or
    // the record of the same number belongs to another object (or none) in the other file.
    struct Change {
        std::int32_t object;
        std::int32_t record;
        What what;
        // Where the first file's record starts in kept_; the second file's follows directly. Not
        // read for OnlyA and OnlyB.
        std::uint32_t kept;
    };

    // Returns false so that a caller can report and stop in one statement.
    bool failed(const Side& side, const KlzError& error)
    {
        console_.fail(Exit::Unusable, side.path, klzWhere(error), klzReason(error));
        return false;
    }

    // JSON members without the braces around them, so that callers can append more: object 3, kind
    // Box, record 12 gives "object":3,"kind":"Box","record":12.
    std::string address(std::int32_t object, PrimitiveKind kind, std::int64_t record) const
    {
        return "\"object\":" + num(object) + ",\"kind\":\"" + kindName(kind) + "\",\"record\":" + num(record);
    }
    // The same address for the text output, as in "3 Box 12".
    std::string line(std::int32_t object, PrimitiveKind kind, std::int64_t record) const
    {
        return num(object) + " " + kindName(kind) + " " + num(record);
    }

    void onlyIn(Side& side, std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        const bool inA = &side == &a_;
        const std::string offset = num(side.sections[kindIndex(kind)].offsetOf(record));
        out_.add(address(object, kind, record) + ",\"only\":\"" + (inA ? "a" : "b") + "\",\"offset\":" + offset,
                 line(object, kind, record) + ": only in " + (inA ? "A" : "B") + " @" + offset);
    }

    // Merges the two lists of record numbers, which must both be ascending. With 4, 7, 9 in A and
    // 4, 8, 9 in B, records 4 and 9 are compared field by field, 7 is only in A and 8 only in B.
    bool records(std::int32_t object, PrimitiveKind kind)
    {
        if (auto found = a_.walk->recordsOf(object, kind, inA_); !found)
            return failed(a_, found.error());
        if (auto found = b_.walk->recordsOf(object, kind, inB_); !found)
            return failed(b_, found.error());
        std::size_t x = 0;
        std::size_t y = 0;
        while (x < inA_.size() || y < inB_.size()) {
            // The size tests come first, so a list that has run out is not indexed and the rest of
            // the other one is still reported.
            if (y == inB_.size() || (x < inA_.size() && inA_[x] < inB_[y])) {
                onlyIn(a_, object, kind, inA_[x++]);
            } else if (x == inA_.size() || inB_[y] < inA_[x]) {
                onlyIn(b_, object, kind, inB_[y++]);
            } else {
                if (!fields(object, kind, inA_[x]))
                    return false;
                ++x;
                ++y;
            }
        }
        return true;
    }

    // Records that count in the comparison belong to an object both files list.
    bool listed(std::int32_t link) const noexcept
    {
        // The lower bound matters for found too: a negative object would sort to the front of its
        // list, match no object asked for and hold up all entries behind it.
        return link >= 0 && link < std::min(a_.doc.ObjectCount, b_.doc.ObjectCount);
    }

    bool keep(std::size_t k, std::int32_t object, std::int64_t record, What what, const std::byte* x,
              const std::byte* y, std::size_t size)
    {
        // The cast loses nothing: each earlier call that returned true left kept_ within limit_,
        // which scan caps at the largest 32-bit value.
        const auto at = static_cast<std::uint32_t>(kept_.size());
        if (what == What::Fields) {
            kept_.insert(kept_.end(), x, x + size);
            kept_.insert(kept_.end(), y, y + size);
        }
        changes_[k].push_back(Change{object, static_cast<std::int32_t>(record), what, at});
        // Counts only the Change entries; the record bytes are added through kept_.size() below. A
        // differing record of 40 bytes thus costs 80 bytes and one Change.
        keptBytes_ += sizeof(Change);
        if (keptBytes_ + kept_.size() <= limit_)
            return true;
        // Tells this false apart from a failed read, so that diffKlz goes on with the walks and
        // does not stop.
        outgrown_ = true;
        return false;
    }

    // The records of one file's section whose numbers the other file's section lacks.
    bool onlyOne(Side& side, std::size_t k, std::int64_t lo, std::int64_t hi, What what)
    {
        SectionReader& reader = side.sections[k];
        // Gives true for a record that was kept or does not count, and false when the read failed
        // or the limit was passed.
        const auto one = [&](std::int64_t j) {
            const std::byte* at = reader.cached(j);
            if (!at) {
                auto record = reader.record(j);
                if (!record)
                    return failed(side, record.error());
                at = record->data();
            }
            const std::int32_t link = reader.linkAt(at);
            return !listed(link) || keep(k, link, j, what, nullptr, nullptr, 0);
        };
        // The two loops cover the numbers before lo and from hi on. If A has 0 to 9 and B has 0 to
        // 6, lo is 0 and hi is 7, so A gives 7, 8 and 9 and B gives nothing.
        for (std::int64_t j = reader.first(); j < std::min(reader.end(), lo); ++j)
            if (!one(j))
                return false;
        for (std::int64_t j = std::max(reader.first(), hi); j < reader.end(); ++j)
            if (!one(j))
                return false;
        return true;
    }

    // The size of block sets how much is read, so the caller resizes it first.
    bool readBlock(Side& side, PrimitiveKind kind, std::int64_t offset, std::vector<std::byte>& block)
    {
        auto read = side.file->readAt(static_cast<std::uint64_t>(offset), block);
        if (read)
            return true;
        KlzError error = klzErrorFrom(read.error());
        // Lets the message name the kind whose section was being read.
        error.primitive = kind;
        return failed(side, error);
    }

    bool scan(PrimitiveKind kind)
    {
        const std::size_t k = kindIndex(kind);
        SectionReader& ra = a_.sections[k];
        SectionReader& rb = b_.sections[k];
        const std::int64_t lo = std::max(ra.first(), rb.first());
        // Never below lo, so sections with no number in common give an empty range and onlyOne
        // takes all their records.
        const std::int64_t hi = std::max(lo, std::min(ra.end(), rb.end()));
        if (!onlyOne(a_, k, lo, hi, What::OnlyA) || !onlyOne(b_, k, lo, hi, What::OnlyB))
            return false;
        const std::int64_t size = ra.recordBytes();
        // Blocks hold whole records: 262144 bytes with records of 40 bytes would make 6553 of
        // them. The minimum of 1 keeps the loop moving should a record be larger than a block.
        const std::int64_t perBlock = std::max<std::int64_t>(1, BlockBytes / size);
        for (std::int64_t j = lo; j < hi; j += perBlock) {
            const std::int64_t n = std::min(perBlock, hi - j);
            blockA_.resize(static_cast<std::size_t>(n * size));
            blockB_.resize(blockA_.size());
            if (!readBlock(a_, kind, ra.offsetOf(j), blockA_) || !readBlock(b_, kind, rb.offsetOf(j), blockB_))
                return false;
            // Equal blocks are passed over with one comparison; only a block that differs is
            // searched record by record.
            if (std::memcmp(blockA_.data(), blockB_.data(), blockA_.size()) == 0)
                continue;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::byte* x = blockA_.data() + i * size;
                const std::byte* y = blockB_.data() + i * size;
                if (std::memcmp(x, y, static_cast<std::size_t>(size)) == 0)
                    continue;
                const std::int32_t linkA = ra.linkAt(x);
                const std::int32_t linkB = rb.linkAt(y);
                // With the same link on both sides the record's fields differ. With different
                // links it is kept once for each side: a record of object 2 in A and object 3 in B
                // becomes only in A under 2 and only in B under 3. A link that is not listed is
                // skipped and counts as success.
                const bool kept =
                    linkA == linkB
                        ? !listed(linkA) || keep(k, linkA, j + i, What::Fields, x, y, static_cast<std::size_t>(size))
                        : (!listed(linkA) || keep(k, linkA, j + i, What::OnlyA, nullptr, nullptr, 0)) &&
                              (!listed(linkB) || keep(k, linkB, j + i, What::OnlyB, nullptr, nullptr, 0));
                if (!kept)
                    return false;
            }
        }
        return true;
    }

    // The object's differing records of the kind that scan found, in record order.
    void found(std::int32_t object, PrimitiveKind kind)
    {
        const std::size_t k = kindIndex(kind);
        const auto& list = changes_[k];
        const auto size = static_cast<std::size_t>(a_.sections[k].recordBytes());
        // Goes on from where the previous object stopped, so the whole list is passed once. This
        // relies on the sort in scan and on objects asking for objects in ascending order.
        for (std::size_t& at = next_[k]; at < list.size() && list[at].object == object; ++at) {
            const Change& change = list[at];
            switch (change.what) {
            case What::Fields:
                compare(object, kind, change.record, kept_.data() + change.kept, kept_.data() + change.kept + size);
                break;
            case What::OnlyA: onlyIn(a_, object, kind, change.record); break;
            case What::OnlyB: onlyIn(b_, object, kind, change.record); break;
            }
        }
    }

    // The counterpart of found for the walk: gets both records' bytes, from the reader's cache
    // where they are there and by a read otherwise, and hands them to compare.
    bool fields(std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        SectionReader& sectionA = a_.walk->section(kind);
        SectionReader& sectionB = b_.walk->section(kind);
        const std::byte* x = sectionA.cached(record);
        if (!x) {
            auto bytes = sectionA.record(record);
            if (!bytes)
                return failed(a_, bytes.error());
            x = bytes->data();
        }
        const std::byte* y = sectionB.cached(record);
        if (!y) {
            auto bytes = sectionB.record(record);
            if (!bytes)
                return failed(b_, bytes.error());
            y = bytes->data();
        }
        compare(object, kind, record, x, y);
        return true;
    }

    // Every field in which the two records differ.
    void compare(std::int32_t object, PrimitiveKind kind, std::int64_t record, const std::byte* x, const std::byte* y)
    {
        const auto table = fieldTable(kind);
        const auto size = static_cast<std::size_t>(recordSize(kind));
        // Equal records hold equal fields.
        if (std::memcmp(x, y, size) == 0)
            return;
        decodeFields(std::span<const std::byte>(x, size), table, valuesA_);
        decodeFields(std::span<const std::byte>(y, size), table, valuesB_);
        // Records whose bytes differ may still print nothing, if every field in the table decodes
        // to an equal value.
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (valuesA_[row] == valuesB_[row])
                continue;
            const FieldSpec& field = table[row];
            out_.add(address(object, kind, record) + ",\"field\":\"" + std::string(field.name) + "\",\"type\":\"" +
                         typeName(field.type) + "\",\"a\":" + valueText(valuesA_[row], field.type, true) +
                         ",\"b\":" + valueText(valuesB_[row], field.type, true),
                     line(object, kind, record) + " " + std::string(field.name) + ": " +
                         valueText(valuesA_[row], field.type, false) + " -> " + valueText(valuesB_[row], field.type, false));
        }
    }

    Console& console_;
    Side& a_;
    Side& b_;
    DiffWriter out_;
    std::vector<std::int64_t> inA_;
    std::vector<std::int64_t> inB_;
    // Indexed by field row, so no kind's table may have more than 32 rows.
    std::array<kv::FieldValue, 32> valuesA_{};
    std::array<kv::FieldValue, 32> valuesB_{};
    // What scan found, by kind index, and where found has got to in each list.
    std::array<std::vector<Change>, 6> changes_{};
    std::array<std::size_t, 6> next_{};
    // Pairs of differing records, the first file's bytes before the second's, found through
    // Change::kept.
    std::vector<std::byte> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t limit_ = 0;
    bool scanned_ = false;
    bool outgrown_ = false;
    // Members rather than locals so that their memory is reused from block to block.
    std::vector<std::byte> blockA_;
    std::vector<std::byte> blockB_;
};

} // namespace

// Leaves the result in console.status: unchanged when nothing differs, Refused when something
// does, and what fail has set when a file could not be read.
void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json,
             std::size_t keptLimit)
{
    Side sideA{a, {}, {}, {}, {}};
    Side sideB{b, {}, {}, {}, {}};
    // Both files are checked whole before anything is compared: no partial comparison.
    const bool readableA = open(console, sideA);
    // Opened even when the first failed, so that problems in both files are told in one run.
    const bool readableB = open(console, sideB);
    if (!readableA || !readableB)
        return;
    std::size_t differences = 0;
    {
        TreeDiff diff(console, sideA, sideB, json);
        // Nothing is printed before the scan or the walks have read what they need.
        if (!diff.scan(keptLimit)) {
            // A failed read has already been told, and the walks would need the same file; only
            // findings that were too large are worth a second way.
            if (!diff.outgrown())
                return;
            if (!startWalk(console, sideA) || !startWalk(console, sideB))
                return;
        }
        diff.header();
        if (!diff.objects())
            return;
        differences = diff.differences();
    }
    // Only a status of Done is replaced, so an earlier failure is not hidden by the differences
    // found.
    if (differences > 0 && console.status == Exit::Done)
        console.status = Exit::Refused;
}

} // namespace kvtool
