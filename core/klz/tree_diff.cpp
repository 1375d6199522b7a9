// SPDX-License-Identifier: MIT
#include "klz/tree_diff.h"

#include "klz/field_tables.h"
#include "klz/record_batch.h"
#include "klz/tree_walk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace kv::klz {

namespace {

// Sections are compared in blocks of this many bytes a side.
constexpr std::int64_t BlockBytes = 256 * 1024;

// One file of the comparison with its readers. The document and source are held by reference, so
// both must outlive it. open() fills sections in AllKinds order while lookups go through
// kindIndex, so the two orders have to agree.
struct Side {
    const KlzDocument& doc;
    ByteSource& source;
    bool inB;
    std::vector<SectionReader> sections{}; // by kind index
    std::optional<TreeWalk> walk{};        // only for the record-by-record comparison
};

// Runs in a fixed order: scan, then header, then objects. When scan gives up on its limit, both
// sides need a started walk before objects is called, because objects then reads through the walks
// instead of the kept findings.
class TreeDiff {
public:
    TreeDiff(Side& a, Side& b, const DifferenceSink& sink) : a_(a), b_(b), sink_(sink) {}

    // Set by failed() alone. After scan returns false, an empty failure therefore means the
    // findings outgrew the limit, and a filled one means a read went wrong.
    std::optional<TreeDiffError> failure;

    // Finds the records whose bytes differ, section against section in large blocks: records
    // with equal bytes have equal links and fields and are never looked at again. Keeps at most
    // `limit` bytes of findings; false when a read fails or the findings outgrow it (then the
    // comparison goes record by record through the walk).
    bool scan(std::size_t limit)
    {
        // Kept record bytes are found by 32-bit index.
        limit_ = std::min<std::size_t>(limit, std::numeric_limits<std::uint32_t>::max());
        for (PrimitiveKind kind : AllKinds) {
            if (!scan(kind)) {
                changes_ = {};
                // Swapping with an empty vector gives the memory back, which clear() need not do,
                // so the walk that follows does not run beside megabytes of useless findings.
                std::vector<std::byte>().swap(kept_);
                return false;
            }
            auto& found = changes_[kindIndex(kind)];
            // Scan meets changes in record order, but found() takes them object by object with a
            // cursor that moves only forward. One object has at most one change per record number
            // and kind, so no ties arise and an unstable sort is enough.
            std::sort(found.begin(), found.end(), [](const Change& x, const Change& y) {
                return x.object != y.object ? x.object < y.object : x.record < y.record;
            });
        }
        // Set only once every kind has been scanned, so objects() never reports from half a scan.
        scanned_ = true;
        return true;
    }

    void header()
    {
        const auto value = [&](std::string_view name, std::int64_t x, std::int64_t y) {
            if (x == y)
                return;
            TreeDifference d;
            d.what = TreeDifference::What::Header;
            d.header = name;
            d.a = x;
            d.b = y;
            sink_(d);
        };
        value("collisionBase", a_.doc.CollisionBase, b_.doc.CollisionBase);
        value("objectCount", a_.doc.ObjectCount, b_.doc.ObjectCount);
        value("tableCountA", a_.doc.TableCountA, b_.doc.TableCountA);
        value("tableCountB", a_.doc.TableCountB, b_.doc.TableCountB);
        for (PrimitiveKind kind : AllKinds) {
            const std::int64_t x = recordCount(a_.doc, kind);
            const std::int64_t y = recordCount(b_.doc, kind);
            if (x == y)
                continue;
            TreeDifference d;
            d.what = TreeDifference::What::Count;
            d.kind = kind;
            d.a = x;
            d.b = y;
            sink_(d);
        }
    }

    bool objects()
    {
        // Objects are matched by index, so only indexes below the smaller count can be compared.
        // With 5 objects in A and 7 in B, 0 to 4 are compared, and the last loop hands on 5 and 6
        // as held by B alone.
        const std::int32_t both = std::min(a_.doc.ObjectCount, b_.doc.ObjectCount);
        for (std::int32_t i = 0; i < both; ++i) {
            const auto n = static_cast<std::size_t>(i);
            if (a_.doc.ObjectNames[n] != b_.doc.ObjectNames[n]) {
                TreeDifference d;
                d.what = TreeDifference::What::ObjectName;
                d.object = i;
                sink_(d);
            }
            for (PrimitiveKind kind : AllKinds) {
                if (scanned_)
                    found(i, kind);
                else if (!records(i, kind))
                    return false;
            }
        }
        for (const Side* side : {&a_, &b_}) {
            for (std::int32_t i = both; i < side->doc.ObjectCount; ++i) {
                TreeDifference d;
                d.what = TreeDifference::What::ObjectOnly;
                d.object = i;
                d.inA = side == &a_;
                sink_(d);
            }
        }
        return true;
    }

private:
    enum class What : std::uint8_t { Fields, OnlyA, OnlyB };
    // A record of one object that differs: its fields (both records' bytes kept from kept), or
    // the record of the same number belongs to another object (or none) in the other file.
    struct Change {
        // For Fields, kept is the index in kept_ where A's record starts, with B's directly behind
        // it. For the other two no bytes are kept, as object, record number and side say
        // everything.
        std::int32_t object;
        std::int32_t record;
        What what;
        std::uint32_t kept;
    };

    // Returns false so that a caller can note the error and leave in one statement.
    bool failed(const Side& side, const KlzError& error)
    {
        failure = TreeDiffError{side.inB, error};
        return false;
    }

    void onlyIn(Side& side, std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        TreeDifference d;
        d.what = TreeDifference::What::RecordOnly;
        d.kind = kind;
        d.object = object;
        d.record = record;
        d.inA = &side == &a_;
        // The offset comes from the side that holds the record, since the same number can lie
        // elsewhere in the other file.
        d.offset = side.sections[kindIndex(kind)].offsetOf(record);
        sink_(d);
    }

    // Merges the two record lists of the object, which must both be ascending. With 3, 5, 8 in A
    // and 3, 8, 9 in B, it compares 3, hands on 5 for A, compares 8 and hands on 9 for B once A's
    // list has run out.
    bool records(std::int32_t object, PrimitiveKind kind)
    {
        if (auto found = a_.walk->recordsOf(object, kind, inA_); !found)
            return failed(a_, found.error());
        if (auto found = b_.walk->recordsOf(object, kind, inB_); !found)
            return failed(b_, found.error());
        std::size_t x = 0;
        std::size_t y = 0;
        while (x < inA_.size() || y < inB_.size()) {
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
        // An object beyond the smaller count is handed on whole by objects(), so its records are
        // not listed one by one. This also keeps such entries out of the change lists, where
        // found() would never get past them.
        return link >= 0 && link < std::min(a_.doc.ObjectCount, b_.doc.ObjectCount);
    }

    bool keep(std::size_t k, std::int32_t object, std::int64_t record, What what, const std::byte* x,
              const std::byte* y, std::size_t size)
    {
        // Fits 32 bits: an earlier call returned true only while kept_ was within limit_, which
        // scan caps at the largest 32-bit value.
        const auto at = static_cast<std::uint32_t>(kept_.size());
        if (what == What::Fields) {
            kept_.insert(kept_.end(), x, x + size);
            kept_.insert(kept_.end(), y, y + size);
        }
        changes_[k].push_back(Change{object, static_cast<std::int32_t>(record), what, at});
        keptBytes_ += sizeof(Change);
        // Checked after adding, so the total may pass the limit by one change before the scan
        // stops. keptBytes_ counts the Change entries and kept_.size() the record bytes.
        return keptBytes_ + kept_.size() <= limit_;
    }

    // The records of one file's section whose numbers the other file's section lacks.
    bool onlyOne(Side& side, std::size_t k, std::int64_t lo, std::int64_t hi, What what)
    {
        SectionReader& reader = side.sections[k];
        const auto one = [&](std::int64_t j) {
            auto at = reader.at(j);
            if (!at)
                return failed(side, at.error());
            const std::int32_t link = reader.linkAt(*at);
            return !listed(link) || keep(k, link, j, what, nullptr, nullptr, 0);
        };
        // The two loops take the numbers below lo and from hi on. If A holds 0 to 9 and B 4 to 11,
        // lo is 4 and hi is 10: A alone has 0 to 3, and B alone has 10 and 11.
        for (std::int64_t j = reader.first(); j < std::min(reader.end(), lo); ++j)
            if (!one(j))
                return false;
        for (std::int64_t j = std::max(reader.first(), hi); j < reader.end(); ++j)
            if (!one(j))
                return false;
        return true;
    }

    bool readBlock(Side& side, PrimitiveKind kind, std::int64_t offset, std::vector<std::byte>& block)
    {
        auto read = side.source.readAt(static_cast<std::uint64_t>(offset), block);
        if (read)
            return true;
        KlzError error = klzErrorFrom(read.error());
        // The kind is added here because the error made from the source's failure is not told
        // which section was being read.
        error.primitive = kind;
        return failed(side, error);
    }

    bool scan(PrimitiveKind kind)
    {
        const std::size_t k = kindIndex(kind);
        SectionReader& ra = a_.sections[k];
        SectionReader& rb = b_.sections[k];
        const std::int64_t lo = std::max(ra.first(), rb.first());
        // Keeps hi from falling below lo when the ranges do not meet. With 0 to 2 in A and 5 to 8
        // in B, both become 5, so nothing is compared and onlyOne still takes each record exactly
        // once.
        const std::int64_t hi = std::max(lo, std::min(ra.end(), rb.end()));
        if (!onlyOne(a_, k, lo, hi, What::OnlyA) || !onlyOne(b_, k, lo, hi, What::OnlyB))
            return false;
        const std::int64_t size = ra.recordBytes();
        // Blocks hold whole records: at 40 bytes each, 262144 / 40 gives 6553 records. The minimum
        // of 1 keeps the loop advancing if a record were larger than a block.
        const std::int64_t perBlock = std::max<std::int64_t>(1, BlockBytes / size);
        for (std::int64_t j = lo; j < hi; j += perBlock) {
            const std::int64_t n = std::min(perBlock, hi - j);
            blockA_.resize(static_cast<std::size_t>(n * size));
            blockB_.resize(blockA_.size());
            if (!readBlock(a_, kind, ra.offsetOf(j), blockA_) || !readBlock(b_, kind, rb.offsetOf(j), blockB_))
                return false;
            // Most of the saving lies here: a block of equal bytes is passed over without decoding
            // a link or looking at single records.
            if (std::memcmp(blockA_.data(), blockB_.data(), blockA_.size()) == 0)
                continue;
            for (std::int64_t i = 0; i < n; ++i) {
                const std::byte* x = blockA_.data() + i * size;
                const std::byte* y = blockB_.data() + i * size;
                if (std::memcmp(x, y, static_cast<std::size_t>(size)) == 0)
                    continue;
                const std::int32_t linkA = ra.linkAt(x);
                const std::int32_t linkB = rb.linkAt(y);
                // With equal links, the record stays with its object and its bytes are kept for a
                // field comparison. With different links it has changed owner: links 3 and 7 give
                // an OnlyA change for object 3 and an OnlyB change for object 7. Unlisted links
                // count as handled and keep nothing.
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
        // The cursor is a reference into next_, so it carries over to the next object. This works
        // only because objects() asks for ascending objects, once per kind, and the lists are
        // sorted the same way; each change is visited once.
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

    // Used when records are walked. It reads through the walk's own sections, not through
    // side.sections, which served the scan.
    bool fields(std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        auto x = a_.walk->section(kind).at(record);
        if (!x)
            return failed(a_, x.error());
        // A read of B's window leaves A's in place: each side has its own reader.
        auto y = b_.walk->section(kind).at(record);
        if (!y)
            return failed(b_, y.error());
        compare(object, kind, record, *x, *y);
        return true;
    }

    // Every field in which the two records differ.
    void compare(std::int32_t object, PrimitiveKind kind, std::int64_t record, const std::byte* x, const std::byte* y)
    {
        // Both ways of comparing end here, which is why they hand on the same field differences in
        // table order. Bytes that differ outside the table's fields hand on nothing.
        const auto table = fieldTable(kind);
        const auto size = static_cast<std::size_t>(recordSize(kind));
        // Equal records hold equal fields.
        if (std::memcmp(x, y, size) == 0)
            return;
        decodeFields(std::span<const std::byte>(x, size), table, valuesA_);
        decodeFields(std::span<const std::byte>(y, size), table, valuesB_);
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (valuesA_[row] == valuesB_[row])
                continue;
            TreeDifference d;
            d.what = TreeDifference::What::Field;
            d.kind = kind;
            d.object = object;
            d.record = record;
            d.row = row;
            d.valueA = valuesA_[row];
            d.valueB = valuesB_[row];
            sink_(d);
        }
    }

    Side& a_;
    Side& b_;
    // A reference to the caller's function, which must live as long as this object.
    const DifferenceSink& sink_;
    std::vector<std::int64_t> inA_;
    std::vector<std::int64_t> inB_;
    // Decoded values by table row, reused for every pair of records. A kind's field table may have
    // at most 32 rows.
    std::array<FieldValue, 32> valuesA_{};
    std::array<FieldValue, 32> valuesB_{};
    // What scan found, by kind index, and where found has got to in each list.
    std::array<std::vector<Change>, 6> changes_{};
    // One cursor per kind, so kindIndex must stay below 6 here and in changes_.
    std::array<std::size_t, 6> next_{};
    std::vector<std::byte> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t limit_ = 0;
    bool scanned_ = false;
    std::vector<std::byte> blockA_;
    std::vector<std::byte> blockB_;
};

// Takes the file size once and gives it to all the side's readers, so they agree on which records
// lie inside the file.
Expected<void, TreeDiffError> open(Side& side)
{
    auto size = side.source.size();
    if (!size)
        return unexpected(TreeDiffError{side.inB, klzErrorFrom(size.error())});
    for (PrimitiveKind kind : AllKinds)
        side.sections.emplace_back(side.source, side.doc, kind, *size);
    return {};
}

Expected<void, TreeDiffError> startWalk(Side& side)
{
    auto walk = TreeWalk::start(side.doc, side.source);
    if (!walk)
        return unexpected(TreeDiffError{side.inB, walk.error()});
    side.walk.emplace(std::move(*walk));
    return {};
}

} // namespace

Expected<void, TreeDiffError> diffTrees(TreeSide a, TreeSide b, const DifferenceSink& sink, std::size_t keptLimit)
{
    Side sideA{a.document, a.source, false};
    Side sideB{b.document, b.source, true};
    if (auto opened = open(sideA); !opened)
        return opened;
    if (auto opened = open(sideB); !opened)
        return opened;
    TreeDiff diff(sideA, sideB, sink);
    // A read error ends the comparison, while outgrown findings only change the method. A
    // keptLimit of 0 thus still lets files without kept differences finish by scan, and the first
    // kept change leads to the walks.
    if (!diff.scan(keptLimit)) {
        if (diff.failure)
            return unexpected(*diff.failure);
        if (auto walked = startWalk(sideA); !walked)
            return walked;
        if (auto walked = startWalk(sideB); !walked)
            return walked;
    }
    diff.header();
    // Can fail only on the walking path, where records are read as they are compared; after a full
    // scan it works from memory.
    if (!diff.objects())
        return unexpected(*diff.failure);
    return {};
}

Expected<std::vector<TreeDifference>, TreeDiffError> treeDifferences(TreeSide a, TreeSide b)
{
    std::vector<TreeDifference> out;
    // On failure the differences collected so far are dropped with out, and only the error is
    // returned.
    auto done = diffTrees(a, b, [&](const TreeDifference& d) { out.push_back(d); });
    if (!done)
        return unexpected(done.error());
    return out;
}

} // namespace kv::klz
