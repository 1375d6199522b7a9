// SPDX-License-Identifier: MIT
#include "klz_dump.h"

#include "io/binary_file.h"
#include "klz/field_tables.h"
#include "klz/record_batch.h"
#include "klz_common.h"
#include "klz/tree_walk.h"
#include "out_buffer.h"
#include "values.h"

#include <array>
#include <charconv>

namespace kvtool {

using namespace kv::klz;

namespace {

// to_chars writes no terminating zero, so the end pointer it returns bounds the append. The
// longest 64-bit value has 19 digits and a sign, 20 characters, so 24 always suffice and the error
// code needs no test.
void appendInt(std::string& out, std::int64_t value)
{
    std::array<char, 24> digits{};
    out.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr);
}

// Writes everything up to the opening bracket of "objects" and leaves that array and the outer
// object open; dumpKlz closes both after the last object.
void appendHeaderJson(std::string& out, const KlzDocument& doc, std::uint64_t size, const TreeWalk& walk)
{
    out += "{\"kvtool\":\"klz dump\",\"version\":1,\"size\":";
    appendInt(out, static_cast<std::int64_t>(size));
    out += ",\n\"header\":{\"collisionBase\":";
    appendInt(out, doc.CollisionBase);
    out += ",\"objectCount\":";
    appendInt(out, doc.ObjectCount);
    out += ",\"tableCountA\":";
    appendInt(out, doc.TableCountA);
    out += ",\"tableCountB\":";
    appendInt(out, doc.TableCountB);
    for (const char* group : {"counts", "ownerless"}) {
        // The brace closes the group before: the header on the first pass, "counts" on the second.
        // "ownerless" is closed after the loop.
        out += "},\n\"";
        out += group;
        out += "\":{";
        for (PrimitiveKind kind : AllKinds) {
            if (kind != AllKinds.front())
                out += ',';
            out += '"';
            out += kindName(kind);
            out += "\":";
            // The first letter of the group's name chooses the number: 'c' for the header's count,
            // anything else for the records the walk found without an owner. A new group whose
            // name starts with c would print the counts.
            appendInt(out, group[0] == 'c' ? recordCount(doc, kind) : walk.ownerless(kind));
        }
    }
    out += "},\n\"objects\":[";
}

// The same numbers as in the JSON header, in the same order, with one line for the size, one for
// the header and one for each group.
void appendHeaderText(std::string& out, const KlzDocument& doc, std::uint64_t size, const TreeWalk& walk)
{
    out += "size ";
    appendInt(out, static_cast<std::int64_t>(size));
    out += "\nheader collisionBase ";
    appendInt(out, doc.CollisionBase);
    out += " objectCount ";
    appendInt(out, doc.ObjectCount);
    out += " tableCountA ";
    appendInt(out, doc.TableCountA);
    out += " tableCountB ";
    appendInt(out, doc.TableCountB);
    for (const char* group : {"counts", "ownerless"}) {
        out += '\n';
        out += group;
        for (PrimitiveKind kind : AllKinds) {
            out += ' ';
            out += kindName(kind);
            out += ' ';
            appendInt(out, group[0] == 'c' ? recordCount(doc, kind) : walk.ownerless(kind));
        }
    }
    out += '\n';
}

// One object and its records.
class ObjectWriter {
public:
    ObjectWriter(OutBuffer& out, bool json) : out_(out), json_(json) {}

    // Must come before the object's records: it sets the index that the text lines repeat and
    // resets the record count that decides the commas. The object must be a valid index, which
    // dumpKlz makes sure of.
    void begin(const KlzDocument& doc, std::int32_t object, bool first)
    {
        std::string& out = out_.text;
        const std::string name = objectNameText(doc.ObjectNames[static_cast<std::size_t>(object)]);
        if (json_) {
            // The comma goes before an entry, not after it, so none is left hanging at the end.
            // What counts is the first object written, not index 0: with --object 5, object 5 gets
            // no comma.
            out += first ? "\n{\"object\":" : ",\n{\"object\":";
            appendInt(out, object);
            out += ",\"offset\":";
            appendInt(out, doc.ObjectOffsets[static_cast<std::size_t>(object)]);
            out += ",\"name\":";
            appendJsonString(out, name);
            out += ",\"records\":[";
        } else {
            out += "object ";
            appendInt(out, object);
            out += " @";
            appendInt(out, doc.ObjectOffsets[static_cast<std::size_t>(object)]);
            out += ' ';
            appendJsonString(out, name);
            out += '\n';
        }
        object_ = object;
        records_ = 0;
    }

    // Decodes one record and writes it in the chosen format: JSON puts all its fields in one entry
    // on a line, text gives each field a line that repeats the object, kind and record, so that
    // any line can be understood alone.
    void record(PrimitiveKind kind, std::int64_t j, std::int64_t offset, std::span<const std::byte> bytes)
    {
        const auto table = fieldTable(kind);
        // The values are indexed by table row, so no kind's table may have more than 32 rows; a
        // longer one needs a larger array.
        std::array<kv::FieldValue, 32> values{};
        decodeFields(bytes, table, values);
        std::string& out = out_.text;
        if (json_) {
            // records_ is still the number written before this one, so zero means no comma. It
            // runs on across the kinds, because all records of an object share one array.
            out += records_ == 0 ? "\n{\"kind\":\"" : ",\n{\"kind\":\"";
            out += kindName(kind);
            out += "\",\"record\":";
            appendInt(out, j);
            out += ",\"offset\":";
            appendInt(out, offset);
            out += ",\"fields\":{";
            for (std::size_t row = 0; row < table.size(); ++row) {
                if (row != 0)
                    out += ',';
                out += '"';
                out += table[row].name;
                out += "\":{\"type\":\"";
                out += typeName(table[row].type);
                out += "\",\"value\":";
                appendValue(out, values[row], table[row].type, true);
                out += '}';
            }
            out += "}}";
        } else {
            for (std::size_t row = 0; row < table.size(); ++row) {
                appendInt(out, object_);
                out += ' ';
                out += kindName(kind);
                out += ' ';
                appendInt(out, j);
                out += " @";
                // Text gives the field's own place in the file: a field at 8 in a record at 100
                // prints @108. JSON gives only the start of the record.
                appendInt(out, offset + table[row].offset);
                out += ' ';
                out += table[row].name;
                out += ' ';
                out += typeName(table[row].type);
                out += ' ';
                appendValue(out, values[row], table[row].type, false);
                out += '\n';
            }
        }
        ++records_;
        // The buffer is offered for writing after each record, never in the middle of one.
        out_.maybeFlush();
    }

    void end()
    {
        // Closes the "records" array and the object; a text object has nothing to close.
        if (json_)
            out_.text += "]}";
    }

private:
    OutBuffer& out_;
    bool json_;
    std::int32_t object_ = 0;
    // Records written since begin(); only whether it is zero matters.
    std::int64_t records_ = 0;
};

} // namespace

void dumpKlz(Console& console, const std::filesystem::path& path, const KlzDumpOptions& options)
{
    KlzDocument doc;
    if (!loadTree(console, path, doc))
        return;
    // Has to precede the walk and the writer, which use the index without a check of their own.
    // Negative values are possible because the option is a signed number.
    if (options.object && (*options.object < 0 || *options.object >= doc.ObjectCount)) {
        console.fail(Exit::Unusable, path, "", "--object " + std::to_string(*options.object) + ": the tree has objects 0 to " +
                                                   std::to_string(doc.ObjectCount - 1));
        return;
    }
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, path, "", klzReason(klzErrorFrom(file.error())));
        return;
    }
    auto size = file->size();
    // The size goes into the dump's header and is what the counts are checked against.
    if (!size) {
        console.fail(Exit::Unusable, path, "", klzReason(klzErrorFrom(size.error())));
        return;
    }
    // A cut file is told first; what it holds is still dumped, and the status says it was cut.
    checkWhole(console, doc, *size);
    // Started before any output is made, so a failure here leaves the output empty.
    auto walk = TreeWalk::start(doc, *file);
    if (!walk) {
        console.fail(Exit::Unusable, path, klzWhere(walk.error()), klzReason(walk.error()));
        return;
    }

    OutBuffer out(console.out);
    if (options.json)
        appendHeaderJson(out.text, doc, *size, *walk);
    else
        appendHeaderText(out.text, doc, *size, *walk);
    ObjectWriter writer(out, options.json);
    // Declared outside the loops so that its memory is used again for the next kind and object.
    std::vector<std::int64_t> records;
    const std::int32_t firstObject = options.object.value_or(0);
    // One past the last object: --object 5 runs from 5 to 6, no option from 0 to ObjectCount, and
    // an empty tree skips the loop.
    const std::int32_t endObject = options.object ? *options.object + 1 : doc.ObjectCount;
    for (std::int32_t object = firstObject; object < endObject; ++object) {
        writer.begin(doc, object, object == firstObject);
        for (PrimitiveKind kind : AllKinds) {
            if (auto found = walk->recordsOf(object, kind, records); !found) {
                // What was dumped so far goes out before the failure is told. The function then
                // returns without the closing brackets, so the output ends where reading stopped.
                out.flush();
                console.fail(Exit::Unusable, path, klzWhere(found.error()), klzReason(found.error()));
                return;
            }
            SectionReader& section = walk->section(kind);
            for (std::int64_t j : records) {
                auto bytes = section.at(j);
                if (!bytes) {
                    out.flush();
                    console.fail(Exit::Unusable, path, klzWhere(bytes.error()), klzReason(bytes.error()));
                    return;
                }
                // The section gives a bare pointer, so the length comes from its record size. The
                // writer decodes the bytes during the call and keeps no reference to them.
                writer.record(kind, j, section.offsetOf(j),
                              std::span<const std::byte>(*bytes, static_cast<std::size_t>(section.recordBytes())));
            }
        }
        writer.end();
    }
    if (options.json)
        out.text += "\n]}\n";
    out.flush();
    // Written text may still sit in the stream's own buffer. Without this flush, an error such as
    // a full disk could appear only after the test below.
    console.out.flush();
    if (!console.out) {
        console.err << "kvtool: cannot write the output\n";
        console.status = Exit::Unusable;
    }
}

} // namespace kvtool
