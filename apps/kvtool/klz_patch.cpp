// SPDX-License-Identifier: MIT
#include "klz_patch.h"

#include "io/binary_file.h"
#include "klz/field_tables.h"
#include "klz/fields.h"
#include "klz/record_batch.h"
#include "json_stream.h"
#include "klz_common.h"
#include "klz_walk.h"
#include "values.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace kvtool {

using namespace kv::klz;
using nlohmann::json;

namespace {

constexpr std::size_t MaxToldRefusals = 100;

struct RecordPatch {
    std::int64_t record = 0;
    std::int64_t offset = -1; // the record's offset as the patch gives it, -1 when not given
    std::int32_t object = 0;
    PrimitiveKind kind = PrimitiveKind::Face;
    std::uint32_t mask = 0;       // rows of the kind's table given
    std::size_t firstValue = 0;   // into values: one per row in mask, in row order
    std::string where;            // the patch element's pointer
};

std::string address(std::int32_t object, PrimitiveKind kind, std::int64_t record)
{
    return "object " + std::to_string(object) + ", " + kindName(kind) + " record " + std::to_string(record);
}

class PatchCheck {
public:
    explicit PatchCheck(const KlzDocument& doc) : doc_(doc) {}

    std::vector<std::pair<std::string, std::string>> refusals; // where, why (the first ones)
    std::size_t refusalCount = 0;
    std::vector<RecordPatch> records;
    std::vector<std::uint32_t> values;

    void refuse(std::string where, std::string why)
    {
        if (refusals.size() < MaxToldRefusals)
            refusals.emplace_back(std::move(where), std::move(why));
        ++refusalCount;
    }

    bool handle(const JsonPath& path, json& value, const std::vector<const json*>& ancestors)
    {
        const auto at = [&](std::size_t i, const char* key) { return path.size() > i && path[i].key == key; };
        const auto item = [&](std::size_t i) { return path.size() > i && path[i].index >= 0; };
        if (path.size() == 4 && at(0, "objects") && item(1) && at(2, "records") && item(3)) {
            // A record of the dump form; its object's index usually comes first.
            const json& object = *ancestors[2];
            if (!object.is_object() || !object.contains("object"))
                return false;
            if (const auto index = objectIndex(object))
                takeRecord(jsonPointer(path), value, *index);
            return true;
        }
        if (path.size() == 2 && at(0, "objects") && item(1)) {
            takeObject(jsonPointer(path), value);
            return true;
        }
        if (path.size() == 2 && at(0, "changes") && item(1)) {
            takeChange(jsonPointer(path), value);
            return true;
        }
        return false;
    }

    void checkRoot(const json& root)
    {
        if (!root.is_object()) {
            refuse("/", "a patch is a JSON object, not " + std::string(jsonKind(root)));
            return;
        }
        static const std::set<std::string> known = {"kvtool", "version", "size", "header",
                                                    "counts", "ownerless", "objects", "changes"};
        for (const auto& [key, value] : root.items()) {
            if (!known.contains(key))
                refuse(jsonPointer({{key, -1}}), "unknown name \"" + key + "\"");
        }
        if (root.contains("kvtool") && root["kvtool"] != "klz dump")
            refuse("/kvtool", "this is not a collision-tree patch");
        for (const char* list : {"objects", "changes"})
            if (root.contains(list) && !root[list].is_array())
                refuse(std::string("/") + list, std::string("\"") + list + "\" must be an array");
        if (!root.contains("objects") && !root.contains("changes"))
            refuse("/", "the patch has neither \"objects\" nor \"changes\"");
    }

private:
    std::optional<std::int32_t> objectIndex(const json& object) const
    {
        const auto index = integerOf(object["object"]);
        if (!index || *index < 0 || *index >= doc_.ObjectCount)
            return std::nullopt;
        return static_cast<std::int32_t>(*index);
    }

    void takeObject(const std::string& where, json& object)
    {
        if (!object.is_object()) {
            refuse(where, "an entry of \"objects\" must be an object, not " + std::string(jsonKind(object)));
            return;
        }
        for (const auto& [key, value] : object.items())
            if (key != "object" && key != "name" && key != "offset" && key != "records")
                refuse(where + "/" + key, "unknown name \"" + key + "\"");
        if (!object.contains("object")) {
            refuse(where, "the object's \"object\" (its index) is missing");
            return;
        }
        const auto index = integerOf(object["object"]);
        if (!index || *index < 0 || *index >= doc_.ObjectCount) {
            refuse(where + "/object", "no such object: the tree has objects 0 to " + std::to_string(doc_.ObjectCount - 1));
            return;
        }
        const auto i = static_cast<std::size_t>(*index);
        if (object.contains("name")) {
            const std::string stored = objectNameText(doc_.ObjectNames[i]);
            if (!object["name"].is_string() || object["name"].get<std::string>() != stored)
                refuse(where + "/name", "object " + std::to_string(i) + " is named " + json(stored).dump(-1, ' ', false, json::error_handler_t::replace) +
                                            " in the tree; names are not written, so the patch must name it so or leave the name out");
        }
        if (object.contains("offset")) {
            const auto offset = integerOf(object["offset"]);
            if (!offset || *offset != doc_.ObjectOffsets[i])
                refuse(where + "/offset", "object " + std::to_string(i) + "'s record lies at offset " +
                                              std::to_string(doc_.ObjectOffsets[i]) + " in the tree");
        }
        if (!object.contains("records"))
            return;
        json& list = object["records"];
        if (!list.is_array()) {
            refuse(where + "/records", "\"records\" must be an array");
            return;
        }
        // Records that came before the object's index.
        for (std::size_t r = 0; r < list.size(); ++r)
            takeRecord(where + "/records/" + std::to_string(r), list[r], static_cast<std::int32_t>(i));
    }

    std::optional<PrimitiveKind> kindOf(const std::string& where, const json& entry)
    {
        if (!entry.contains("kind")) {
            refuse(where, "the \"kind\" is missing");
            return std::nullopt;
        }
        const json& kind = entry["kind"];
        const auto found = kind.is_string() ? kindOfWord(kind.get<std::string>()) : std::nullopt;
        if (!found)
            refuse(where + "/kind", "unknown kind: Face, Box, RotatedBox, Cylinder, Plane or Sphere");
        return found;
    }

    std::optional<std::int64_t> recordOf(const std::string& where, const json& entry, PrimitiveKind kind)
    {
        if (!entry.contains("record")) {
            refuse(where, "the \"record\" (its number in the kind's section) is missing");
            return std::nullopt;
        }
        const auto record = integerOf(entry["record"]);
        const std::int64_t count = std::max(0, recordCount(doc_, kind));
        if (!record || *record < 0 || *record >= count) {
            refuse(where + "/record", std::string("no such record: the tree's header counts ") + std::to_string(count) +
                                          " " + kindName(kind) + " records, numbered from 0");
            return std::nullopt;
        }
        return record;
    }

    std::optional<std::int64_t> offsetOf(const std::string& where, const json& entry)
    {
        if (!entry.contains("offset"))
            return -1;
        const auto offset = integerOf(entry["offset"]);
        if (!offset || *offset < 0) {
            refuse(where + "/offset", "an offset is an integer from 0");
            return std::nullopt;
        }
        return offset;
    }

    // The field's value by the field's type and range; refused with its address otherwise.
    std::optional<kv::FieldValue> fieldValue(const std::string& where, const std::string& what, const json& given,
                                             const FieldSpec& field)
    {
        const json* value = &given;
        std::string valueWhere = where;
        if (given.is_object()) {
            for (const auto& [key, member] : given.items())
                if (key != "type" && key != "value")
                    refuse(where + "/" + key, what + ": unknown name \"" + key + "\"");
            if (given.contains("type") && given["type"] != typeName(field.type)) {
                refuse(where + "/type", what + ": the field's type is " + typeName(field.type));
                return std::nullopt;
            }
            if (!given.contains("value")) {
                refuse(where, what + ": the \"value\" is missing");
                return std::nullopt;
            }
            value = &given["value"];
            valueWhere = where + "/value";
        }
        if (const auto text = numberText(*value)) {
            auto number = valueFromNumber(*text, field.type);
            if (!number) {
                refuse(valueWhere, what + ": " + std::string(*text) + " is " + number.error());
                return std::nullopt;
            }
            return *number;
        }
        if (value->is_string() && field.type == kv::FieldType::F32) {
            if (const auto bits = nonFiniteBits(value->get<std::string>()))
                return kv::FieldValue{*bits};
            refuse(valueWhere, what + ": an F32 field takes a number or one of \"NaN\", \"NaN:0x7FC00001\" (a NaN's bits), "
                                      "\"Inf\", \"-Inf\"");
            return std::nullopt;
        }
        refuse(valueWhere, what + ": wrong type: a " + typeName(field.type) + " field takes " +
                               (field.type == kv::FieldType::F32 ? "a number" : "an integer") + ", not " + jsonKind(*value));
        return std::nullopt;
    }

    std::optional<std::size_t> rowOf(const std::string& where, const std::string& name, PrimitiveKind kind,
                                     const std::string& what)
    {
        const auto table = fieldTable(kind);
        for (std::size_t row = 0; row < table.size(); ++row)
            if (table[row].name == name)
                return row;
        std::string names;
        for (const FieldSpec& field : table)
            names += (names.empty() ? "" : ", ") + std::string(field.name);
        refuse(where, what + ": " + kindName(kind) + " has no field \"" + name + "\" (its fields: " + names + ")");
        return std::nullopt;
    }

    void add(RecordPatch patch, const std::vector<std::pair<std::size_t, kv::FieldValue>>& given)
    {
        patch.firstValue = values.size();
        std::array<std::optional<kv::FieldValue>, 32> byRow{};
        for (const auto& [row, value] : given)
            byRow[row] = value;
        for (std::size_t row = 0; row < byRow.size(); ++row)
            if (byRow[row]) {
                patch.mask |= 1u << row;
                values.push_back(byRow[row]->bits);
            }
        records.push_back(std::move(patch));
    }

    void takeRecord(const std::string& where, const json& entry, std::int32_t object)
    {
        if (!entry.is_object()) {
            refuse(where, "a record must be an object, not " + std::string(jsonKind(entry)));
            return;
        }
        for (const auto& [key, value] : entry.items())
            if (key != "kind" && key != "record" && key != "offset" && key != "fields")
                refuse(where + "/" + key, "unknown name \"" + key + "\"");
        const auto kind = kindOf(where, entry);
        if (!kind)
            return;
        const auto record = recordOf(where, entry, *kind);
        const auto offset = offsetOf(where, entry);
        if (!record || !offset)
            return;
        const std::string what = address(object, *kind, *record);
        std::vector<std::pair<std::size_t, kv::FieldValue>> given;
        if (entry.contains("fields")) {
            const json& fields = entry["fields"];
            if (!fields.is_object()) {
                refuse(where + "/fields", what + ": \"fields\" must be an object of field names");
                return;
            }
            for (const auto& [name, value] : fields.items()) {
                const std::string fieldWhere = where + "/fields" + jsonPointer({{name, -1}});
                const std::string fieldWhat = what + ", field " + name;
                const auto row = rowOf(fieldWhere, name, *kind, fieldWhat);
                if (!row)
                    continue;
                if (const auto v = fieldValue(fieldWhere, fieldWhat, value, fieldTable(*kind)[*row]))
                    given.emplace_back(*row, *v);
            }
        }
        add(RecordPatch{*record, *offset, object, *kind, 0, 0, where}, given);
    }

    void takeChange(const std::string& where, const json& change)
    {
        if (!change.is_object()) {
            refuse(where, "a change must be an object, not " + std::string(jsonKind(change)));
            return;
        }
        for (const auto& [key, value] : change.items())
            if (key != "object" && key != "kind" && key != "record" && key != "offset" && key != "field" &&
                key != "type" && key != "value")
                refuse(where + "/" + key, "unknown name \"" + key + "\"");
        const auto index = change.contains("object") ? integerOf(change["object"]) : std::nullopt;
        if (!index || *index < 0 || *index >= doc_.ObjectCount) {
            refuse(where + "/object", "\"object\" must be an object's index, 0 to " + std::to_string(doc_.ObjectCount - 1));
            return;
        }
        const auto object = static_cast<std::int32_t>(*index);
        const auto kind = kindOf(where, change);
        if (!kind)
            return;
        const auto record = recordOf(where, change, *kind);
        const auto offset = offsetOf(where, change);
        if (!record || !offset)
            return;
        const std::string what = address(object, *kind, *record);
        if (!change.contains("field") || !change["field"].is_string()) {
            refuse(where + "/field", what + ": \"field\" must name a field");
            return;
        }
        const std::string name = change["field"].get<std::string>();
        const std::string fieldWhat = what + ", field " + name;
        const auto row = rowOf(where + "/field", name, *kind, fieldWhat);
        if (!row)
            return;
        json given = json::object();
        if (change.contains("type"))
            given["type"] = change["type"];
        if (change.contains("value"))
            given["value"] = change["value"];
        const auto value = fieldValue(where, fieldWhat, given, fieldTable(*kind)[*row]);
        if (!value)
            return;
        add(RecordPatch{*record, *offset, object, *kind, 0, 0, where}, {{*row, *value}});
    }

    const KlzDocument& doc_;
};

struct Change {
    PrimitiveKind kind;
    std::int64_t record;
    std::int32_t object;
    std::int64_t offset;
    std::vector<std::size_t> rows;
    std::vector<kv::FieldValue> before;
    std::vector<kv::FieldValue> after;
};

bool markedReadOnly(const std::filesystem::path& path)
{
    using std::filesystem::perms;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || status.type() != std::filesystem::file_type::regular)
        return false;
    return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

} // namespace

std::uint64_t patchSizeLimit(std::uint64_t treeSize)
{
    // A dump of a tree is some ten times its size; every patch of it is smaller.
    return std::max<std::uint64_t>(64ull << 20, treeSize * 32);
}

void applyKlzPatch(Console& console, const std::filesystem::path& tree, const std::filesystem::path& patchPath,
                   bool dryRun)
{
    KlzDocument doc;
    if (!loadTree(console, tree, doc))
        return;
    auto file = kv::BinaryFile::open(tree, kv::BinaryFile::Mode::Read);
    auto size = file ? file->size() : kv::Expected<std::uint64_t, kv::FileError>(kv::unexpected(file.error()));
    if (!size) {
        console.fail(Exit::Unusable, tree, "", klzReason(klzErrorFrom(size.error())));
        return;
    }

    std::error_code ec;
    const auto status = std::filesystem::status(patchPath, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) {
        console.fail(Exit::Unusable, patchPath, "", "cannot read the patch: " +
                                                        std::string(ec ? ec.message() : "not a regular file"));
        return;
    }
    const auto patchSize = std::filesystem::file_size(patchPath, ec);
    if (!ec && patchSize > patchSizeLimit(*size)) {
        console.fail(Exit::Unusable, patchPath, "",
                     "the patch is " + std::to_string(patchSize) + " bytes; a patch of this tree (" + std::to_string(*size) +
                         " bytes) may hold at most " + std::to_string(patchSizeLimit(*size)) +
                         ": give only the fields to change, or dump single objects (--object)");
        return;
    }
    std::ifstream in(patchPath, std::ios::binary);
    if (!in) {
        console.fail(Exit::Unusable, patchPath, "", "cannot open the patch");
        return;
    }

    PatchCheck check(doc);
    auto parsed = JsonStream::parse(in, [&](const JsonPath& path, json& value, const std::vector<const json*>& ancestors) {
        return check.handle(path, value, ancestors);
    });
    if (parsed.syntaxError) {
        console.fail(Exit::Unusable, patchPath, "", "not valid JSON: " + *parsed.syntaxError);
        return;
    }
    for (const std::string& where : parsed.duplicateKeys)
        check.refuse(where, "the name is given twice");
    check.checkRoot(parsed.root);

    // An address given twice: the same field of the same record.
    auto& records = check.records;
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::pair(kindIndex(records[a].kind), records[a].record) < std::pair(kindIndex(records[b].kind), records[b].record);
    });
    for (std::size_t n = 1; n < order.size(); ++n) {
        const RecordPatch& a = records[order[n - 1]];
        const RecordPatch& b = records[order[n]];
        if (a.kind == b.kind && a.record == b.record && (a.mask & b.mask) != 0)
            check.refuse(b.where, address(b.object, b.kind, b.record) + ": a field given here is also given at " +
                                      a.where);
    }

    // Against the file: each record inside it, owned by the object named, at the offset given.
    std::vector<SectionReader> readers;
    for (PrimitiveKind kind : AllKinds)
        readers.emplace_back(*file, doc, kind, *size);
    std::vector<Change> changes;
    std::size_t changedFields = 0;
    for (std::size_t i : order) {
        const RecordPatch& patch = records[i];
        SectionReader& section = readers[kindIndex(patch.kind)];
        const std::string what = address(patch.object, patch.kind, patch.record);
        if (patch.record < section.first() || patch.record >= section.end()) {
            check.refuse(patch.where, what + ": the record does not lie wholly inside the file (" + std::to_string(*size) +
                                          " bytes)");
            continue;
        }
        if (patch.offset >= 0 && patch.offset != section.offsetOf(patch.record)) {
            check.refuse(patch.where + "/offset", what + ": the record lies at offset " +
                                                      std::to_string(section.offsetOf(patch.record)) + ", not " +
                                                      std::to_string(patch.offset));
            continue;
        }
        auto bytes = section.record(patch.record);
        if (!bytes) {
            console.fail(Exit::Unusable, tree, klzWhere(bytes.error()), klzReason(bytes.error()));
            return;
        }
        const std::int32_t link = section.linkOf(*bytes);
        if (link != patch.object) {
            check.refuse(patch.where, what + ": the record belongs to " +
                                          (link >= 0 && link < doc.ObjectCount ? "object " + std::to_string(link)
                                                                               : "no object (link " + std::to_string(link) + ")"));
            continue;
        }
        const auto table = fieldTable(patch.kind);
        std::array<kv::FieldValue, 32> stored{};
        decodeFields(*bytes, table, stored);
        Change change{patch.kind, patch.record, patch.object, section.offsetOf(patch.record), {}, {}, {}};
        std::size_t next = patch.firstValue;
        for (std::size_t row = 0; row < table.size(); ++row) {
            if ((patch.mask & (1u << row)) == 0)
                continue;
            const kv::FieldValue wanted{check.values[next++]};
            if (wanted == stored[row])
                continue;
            change.rows.push_back(row);
            change.before.push_back(stored[row]);
            change.after.push_back(wanted);
        }
        if (!change.rows.empty()) {
            changedFields += change.rows.size();
            changes.push_back(std::move(change));
        }
    }
    // Records of one kind by number are in file order; the kinds are too.
    (void)file->close();

    if (check.refusalCount > 0) {
        for (const auto& [where, why] : check.refusals)
            console.message(patchPath, where, why);
        if (check.refusalCount > check.refusals.size())
            console.message(patchPath, "", "and " + std::to_string(check.refusalCount - check.refusals.size()) +
                                               " more refusals");
        console.fail(Exit::Refused, patchPath, "", "refused: nothing was written");
        return;
    }

    const std::string summary = std::to_string(changedFields) + " fields in " + std::to_string(changes.size()) + " records";
    if (dryRun) {
        std::string out;
        for (const Change& change : changes)
            for (std::size_t n = 0; n < change.rows.size(); ++n) {
                const FieldSpec& field = fieldTable(change.kind)[change.rows[n]];
                out += std::to_string(change.object) + ' ' + kindName(change.kind) + ' ' + std::to_string(change.record) +
                       ' ' + std::string(field.name) + ": " + valueText(change.before[n], field.type, false) + " -> " +
                       valueText(change.after[n], field.type, false) + '\n';
            }
        console.out << out << (changes.empty() ? "nothing to change\n" : "would change " + summary + "\n");
        return;
    }
    if (changes.empty()) {
        console.out << "nothing to change\n";
        return;
    }
    if (markedReadOnly(tree)) {
        console.fail(Exit::Refused, tree, "", "the file is read-only: make it writable to change it; nothing was written");
        return;
    }
    auto writable = kv::BinaryFile::open(tree, kv::BinaryFile::Mode::ReadWrite);
    if (!writable) {
        console.fail(Exit::Refused, tree, "", "cannot open the file for writing" +
                                                  (writable.error().system ? " (" + writable.error().system.message() + ")" : std::string()) +
                                                  "; nothing was written");
        return;
    }
    std::size_t written = 0;
    for (const Change& change : changes) {
        const auto table = fieldTable(change.kind);
        std::vector<FieldSpec> rows;
        for (std::size_t row : change.rows)
            rows.push_back(table[row]);
        if (auto done = writeFields(*writable, change.offset + 1, rows, change.after); !done) {
            console.fail(Exit::Unusable, tree, klzWhere(done.error()),
                         klzReason(done.error()) + " after " + std::to_string(written) + " of " +
                             std::to_string(changedFields) + " fields were written");
            return;
        }
        written += rows.size();
    }
    if (auto closed = writable->close(); !closed) {
        console.fail(Exit::Unusable, tree, "", "cannot write: " + closed.error().system.message());
        return;
    }
    console.out << "changed " << summary << '\n';
}

} // namespace kvtool
