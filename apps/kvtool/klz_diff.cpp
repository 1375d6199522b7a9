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
#include <optional>

namespace kvtool {

using namespace kv::klz;

namespace {

struct Side {
    std::filesystem::path path;
    KlzDocument doc;
    std::optional<kv::BinaryFile> file;
    std::optional<TreeWalk> walk;
};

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
    auto walk = TreeWalk::start(side.doc, *side.file);
    if (!walk) {
        console.fail(Exit::Unusable, side.path, klzWhere(walk.error()), klzReason(walk.error()));
        return false;
    }
    side.walk.emplace(std::move(*walk));
    return true;
}

std::string num(std::int64_t value) { return std::to_string(value); }

std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

class TreeDiff {
public:
    TreeDiff(Console& console, Side& a, Side& b, bool json)
        : console_(console), a_(a), b_(b), out_(console.out, json, "klz diff", a.path, b.path)
    {
    }

    std::size_t differences() const { return out_.count(); }

    void header()
    {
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
            for (PrimitiveKind kind : AllKinds)
                if (!records(i, kind))
                    return false;
        }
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
    bool failed(const Side& side, const KlzError& error)
    {
        console_.fail(Exit::Unusable, side.path, klzWhere(error), klzReason(error));
        return false;
    }

    std::string address(std::int32_t object, PrimitiveKind kind, std::int64_t record) const
    {
        return "\"object\":" + num(object) + ",\"kind\":\"" + kindName(kind) + "\",\"record\":" + num(record);
    }
    std::string line(std::int32_t object, PrimitiveKind kind, std::int64_t record) const
    {
        return num(object) + " " + kindName(kind) + " " + num(record);
    }

    void onlyIn(Side& side, std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        const bool inA = &side == &a_;
        const std::string offset = num(side.walk->section(kind).offsetOf(record));
        out_.add(address(object, kind, record) + ",\"only\":\"" + (inA ? "a" : "b") + "\",\"offset\":" + offset,
                 line(object, kind, record) + ": only in " + (inA ? "A" : "B") + " @" + offset);
    }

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

    bool fields(std::int32_t object, PrimitiveKind kind, std::int64_t record)
    {
        const auto table = fieldTable(kind);
        SectionReader& sectionA = a_.walk->section(kind);
        SectionReader& sectionB = b_.walk->section(kind);
        const auto size = static_cast<std::size_t>(sectionA.recordBytes());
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
        // Equal records hold equal fields.
        if (std::memcmp(x, y, size) == 0)
            return true;
        decodeFields(std::span<const std::byte>(x, size), table, valuesA_);
        decodeFields(std::span<const std::byte>(y, size), table, valuesB_);
        for (std::size_t row = 0; row < table.size(); ++row) {
            if (valuesA_[row] == valuesB_[row])
                continue;
            const FieldSpec& spec = table[row];
            out_.add(address(object, kind, record) + ",\"field\":\"" + std::string(spec.name) + "\",\"type\":\"" +
                         typeName(spec.type) + "\",\"a\":" + valueText(valuesA_[row], spec.type, true) +
                         ",\"b\":" + valueText(valuesB_[row], spec.type, true),
                     line(object, kind, record) + " " + std::string(spec.name) + ": " +
                         valueText(valuesA_[row], spec.type, false) + " -> " + valueText(valuesB_[row], spec.type, false));
        }
        return true;
    }

    Console& console_;
    Side& a_;
    Side& b_;
    DiffWriter out_;
    std::vector<std::int64_t> inA_;
    std::vector<std::int64_t> inB_;
    std::array<kv::FieldValue, 32> valuesA_{};
    std::array<kv::FieldValue, 32> valuesB_{};
};

} // namespace

void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool json)
{
    Side sideA{a, {}, {}, {}};
    Side sideB{b, {}, {}, {}};
    // Both files are checked whole before anything is compared: no partial comparison.
    const bool readableA = open(console, sideA);
    const bool readableB = open(console, sideB);
    if (!readableA || !readableB)
        return;
    std::size_t differences = 0;
    {
        TreeDiff diff(console, sideA, sideB, json);
        diff.header();
        if (!diff.objects())
            return;
        differences = diff.differences();
    }
    if (differences > 0 && console.status == Exit::Done)
        console.status = Exit::Refused;
}

} // namespace kvtool
