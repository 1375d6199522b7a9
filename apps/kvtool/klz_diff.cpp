// SPDX-License-Identifier: MIT
#include "klz_diff.h"

#include "diff_writer.h"
#include "io/binary_file.h"
#include "klz/field_tables.h"
#include "klz/tree_patch_text.h"
#include "klz_common.h"

#include <optional>

namespace kvtool {

using namespace kv::klz;

namespace {

// One side of the comparison: the loaded document and the file its records are read from. The file
// is optional because it can be filled only after the document has loaded; open() returns true
// only with both in place.
struct Opened {
    KlzDocument doc;
    std::optional<kv::BinaryFile> file;
};

// Loads the document by path, then opens the file a second time for reading records, since the
// load keeps no handle here. The size is needed for checkWhole, which comes last because it
// compares the document's counts with it. Each failure is told before false is returned, so the
// caller only has to stop.
bool open(Console& console, const std::filesystem::path& path, Opened& side)
{
    if (!loadTree(console, path, side.doc))
        return false;
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, path, "", klzReason(klzErrorFrom(file.error())));
        return false;
    }
    side.file.emplace(std::move(*file));
    auto size = side.file->size();
    if (!size) {
        console.fail(Exit::Unusable, path, "", klzReason(klzErrorFrom(size.error())));
        return false;
    }
    return checkWhole(console, side.doc, *size);
}

// Short form of to_string for the long concatenations below; the 64-bit parameter takes the 32-bit
// indexes as well.
std::string num(std::int64_t value) { return std::to_string(value); }

// The text as a JSON string. The plain text output uses it too, so a name with spaces, quotes or
// control characters stays on one line there.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

// The object must be a valid index in this document's names; nothing is checked here. When only
// one tree has the object, the caller has to pass that tree.
std::string nameOf(const KlzDocument& doc, std::int32_t object)
{
    return quoted(objectNameText(doc.ObjectNames[static_cast<std::size_t>(object)]));
}

// Members without the enclosing braces, so that print can append the rest of the entry after them.
std::string address(const TreeDifference& d)
{
    return "\"object\":" + num(d.object) + ",\"kind\":\"" + kindName(d.kind) + "\",\"record\":" + num(d.record);
}

// The text counterpart of address: object 3, Face, record 12 gives "3 Face 12".
std::string line(const TreeDifference& d)
{
    return num(d.object) + " " + kindName(d.kind) + " " + num(d.record);
}

// One difference as diff's JSON members and text line.
void print(DiffWriter& out, const TreeDifference& d, const KlzDocument& a, const KlzDocument& b)
{
    using What = TreeDifference::What;
    // Each case hands the writer two forms of the same difference, the JSON members first and the
    // text line second; the writer was told at its construction which format is wanted.
    switch (d.what) {
    case What::Header: {
        const std::string name(d.header);
        out.add("\"header\":\"" + name + "\",\"a\":" + num(d.a) + ",\"b\":" + num(d.b),
                "header " + name + ": " + num(d.a) + " -> " + num(d.b));
        break;
    }
    case What::Count:
        out.add("\"count\":\"" + std::string(kindName(d.kind)) + "\",\"a\":" + num(d.a) + ",\"b\":" + num(d.b),
                "count " + std::string(kindName(d.kind)) + ": " + num(d.a) + " -> " + num(d.b));
        break;
    case What::ObjectName: {
        const std::string x = nameOf(a, d.object);
        const std::string y = nameOf(b, d.object);
        out.add("\"object\":" + num(d.object) + ",\"name\":{\"a\":" + x + ",\"b\":" + y + "}",
                "object " + num(d.object) + " name: " + x + " -> " + y);
        break;
    }
    case What::ObjectOnly: {
        // The name is read from the tree that has the object: the other tree's name list may be
        // too short for this index.
        const std::string name = nameOf(d.inA ? a : b, d.object);
        out.add("\"object\":" + num(d.object) + ",\"only\":\"" + (d.inA ? "a" : "b") + "\",\"name\":" + name,
                "object " + num(d.object) + ": only in " + (d.inA ? "A " : "B ") + name);
        break;
    }
    case What::RecordOnly: {
        const std::string offset = num(d.offset);
        out.add(address(d) + ",\"only\":\"" + (d.inA ? "a" : "b") + "\",\"offset\":" + offset,
                line(d) + ": only in " + (d.inA ? "A" : "B") + " @" + offset);
        break;
    }
    case What::Field: {
        // The row is an index into the kind's field table, which gives the name and one type for
        // both values. The last argument of valueText chooses the JSON form (true) or the text
        // form (false) of a value.
        const FieldSpec& field = fieldTable(d.kind)[d.row];
        out.add(address(d) + ",\"field\":\"" + std::string(field.name) + "\",\"type\":\"" + typeName(field.type) +
                    "\",\"a\":" + valueText(d.valueA, field.type, true) + ",\"b\":" + valueText(d.valueB, field.type, true),
                line(d) + " " + std::string(field.name) + ": " + valueText(d.valueA, field.type, false) + " -> " +
                    valueText(d.valueB, field.type, false));
        break;
    }
    }
}

// What keeps two trees from being one patch apart, in words.
std::string structural(const TreeDifference& d)
{
    using What = TreeDifference::What;
    // A changed field is the one case a patch can hold, so it has no reason to give and falls
    // through to the empty string. The patch branch of diffKlz filters fields out before it calls
    // this.
    switch (d.what) {
    case What::Header: return "the header's " + std::string(d.header) + " differs";
    case What::Count: return std::string("the ") + kindName(d.kind) + " count differs";
    case What::ObjectName: return "object " + num(d.object) + "'s name differs";
    case What::ObjectOnly: return "object " + num(d.object) + " is only in " + (d.inA ? "A" : "B");
    case What::RecordOnly:
        return line(d) + " belongs to object " + num(d.object) + " only in " + (d.inA ? "A" : "B");
    case What::Field: break;
    }
    return {};
}

} // namespace

void diffKlz(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, DiffFormat format,
             std::size_t keptLimit)
{
    Opened sideA;
    Opened sideB;
    // Both files are checked whole before anything is compared: no partial comparison.
    const bool readableA = open(console, a, sideA);
    // Opened even when the first side failed, so the problems of both files are told in one run;
    // joining the two calls with && would hide the second.
    const bool readableB = open(console, b, sideB);
    if (!readableA || !readableB)
        return;
    const TreeSide treeA{sideA.doc, *sideA.file};
    const TreeSide treeB{sideB.doc, *sideB.file};
    // The error says which side failed, and the message must name that file rather than the other.
    const auto failedRead = [&](const TreeDiffError& error) {
        console.fail(Exit::Unusable, error.inB ? b : a, klzWhere(error.error), klzReason(error.error));
    };

    if (format == DiffFormat::Patch) {
        // The patch is printed whole or not at all: a difference it cannot hold refuses it.
        std::vector<TreeDifference> fields;
        // Only the first 20 reasons are kept for printing while refused counts all of them, so 25
        // such differences give 20 lines and "and 5 more".
        std::vector<std::string> refusals;
        std::size_t refused = 0;
        auto done = diffTrees(treeA, treeB, [&](const TreeDifference& d) {
            if (d.what == TreeDifference::What::Field) {
                // After the first refusal no patch will be printed, so later fields are dropped
                // instead of filling memory.
                if (refused == 0)
                    fields.push_back(d);
                return;
            }
            if (refusals.size() < 20)
                refusals.push_back(structural(d));
            ++refused;
        }, keptLimit);
        // A read failure comes before the refusals: the list is incomplete then, and neither a
        // patch nor reasons are printed.
        if (!done)
            return failedRead(done.error());
        if (refused > 0) {
            for (const std::string& why : refusals)
                console.message(b, "", why);
            if (refused > refusals.size())
                console.message(b, "", "and " + std::to_string(refused - refusals.size()) + " more");
            console.fail(Exit::Unusable, b, "",
                         "the trees differ in more than field values; a patch holds field values only");
            return;
        }
        console.out << klzPatchText(fields, a, b);
        // Differing trees end with Refused, equal ones leave the status alone. The test for Done
        // keeps a status that was already set from being overwritten.
        if (!fields.empty() && console.status == Exit::Done)
            console.status = Exit::Refused;
        return;
    }

    std::size_t differences = 0;
    {
        // The writer lives only in this block, so it is gone before the status is set, and its
        // count has to be taken inside.
        DiffWriter out(console.out, format == DiffFormat::Json, "klz diff", a, b);
        // Here the differences go to the writer as they are handed over, without being collected
        // first as for a patch. A read that fails part-way can therefore follow entries already
        // added.
        auto done = diffTrees(treeA, treeB, [&](const TreeDifference& d) { print(out, d, sideA.doc, sideB.doc); },
                              keptLimit);
        if (!done)
            return failedRead(done.error());
        differences = out.count();
    }
    if (differences > 0 && console.status == Exit::Done)
        console.status = Exit::Refused;
}

} // namespace kvtool
