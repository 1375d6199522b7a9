// SPDX-License-Identifier: MIT
#include "klz_patch_reader.h"

#include "json_stream.h"
#include "klz/field_tables.h"
#include "klz/record_batch.h"
#include "klz/section_view.h"
#include "klz_common.h"
#include "values.h"

#include <array>
#include <set>

namespace kvtool {

using namespace kv::klz;
using nlohmann::json;

namespace {

// Turns one JSON patch into a flat list of field changes plus a list of refusals. The stream
// parser hands each record, object and change entry to PatchCheck::handle as it is read, and each
// path ends in add, which appends a change, or in refuse, which notes a place and a reason. After
// the last byte the repeated names and the root's own members are checked. Nothing is written to
// the tree here: indexes and record numbers are checked against the parsed document, values
// against the field tables. A refusal does not stop the reading, so one run reports many mistakes.
constexpr std::size_t MaxToldRefusals = 100;

// Holds references to the document and to the result it fills, so both must outlive it. The patch
// number is stamped on every change, which lets changes from several patches be told apart later.
class PatchCheck {
public:
    PatchCheck(const KlzDocument& doc, std::size_t patch, KlzPatchRead& out, kv::ByteSource* stored)
        : doc_(doc), patch_(patch), out_(out)
    {
        // Without the tree's bytes readers_ stays empty, and takeRecord then keeps every value
        // given, even one equal to what is stored.
        if (!stored)
            return;
        // One reader per kind, pushed in the order of AllKinds. takeRecord picks a reader by
        // kindIndex, so the two orders must agree. If the size can't be had, readers_ stays empty
        // as if no source was given.
        if (auto size = stored->size())
            for (PrimitiveKind kind : AllKinds)
                readers_.emplace_back(*stored, doc, kind, *size);
    }

    void refuse(std::string where, std::string why)
    {
        // Only the first texts are kept, which bounds memory for a patch that is wrong throughout;
        // the count below goes on. With 150 refusals, 100 are listed and refusalCount is 150, so
        // success has to be judged by the count or an empty list, not by the list's length.
        if (out_.refusals.size() < MaxToldRefusals)
            out_.refusals.emplace_back(std::move(where), std::move(why));
        ++out_.refusalCount;
    }

    // Returns true when the value is dealt with and false when it must stay in the parsed
    // document. The parser has to drop values answered with true: takeObject goes through whatever
    // is left in "records", so a record kept after being taken here would be added twice.
    bool handle(const JsonPath& path, json& value, const std::vector<const json*>& ancestors)
    {
        // A path step is either a name or an array position, and a name step carries index -1. So
        // /objects/3/records/12 has four steps: name, item, name, item.
        const auto at = [&](std::size_t i, const char* key) { return path.size() > i && path[i].key == key; };
        const auto item = [&](std::size_t i) { return path.size() > i && path[i].index >= 0; };
        if (path.size() == 4 && at(0, "objects") && item(1) && at(2, "records") && item(3)) {
            // A record of the dump form; its object's index usually comes first.
            const json& object = *ancestors[2];
            // The ancestors run from the root down: the root, the "objects" array, the object, its
            // "records". If "object" hasn't been read yet the record can't be placed, so it is
            // left for takeObject to pick up once the object is complete.
            if (!object.is_object() || !object.contains("object"))
                return false;
            // With an unusable index the record is dropped without a word, because takeObject
            // refuses that index once for the whole object instead of once per record.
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

    // Runs after the parse, on what is left of the root. The entries themselves have been through
    // handle by then, so only the names, the "kvtool" mark and the kinds of the two lists are
    // looked at. Values of names such as "header" and "counts" are not examined.
    void checkRoot(const json& root)
    {
        if (!root.is_object()) {
            refuse("/", "a patch is a JSON object, not " + std::string(jsonKind(root)));
            return;
        }
        static const std::set<std::string> known = {"kvtool", "version", "size", "header", "counts",
                                                    "ownerless", "objects", "changes", "a", "b"};
        for (const auto& [key, value] : root.items()) {
            if (!known.contains(key))
                refuse(jsonPointer({{key, -1}}), "unknown name " + quotedCut(key));
        }
        if (root.contains("kvtool") && root["kvtool"] != "klz dump" && root["kvtool"] != "klz patch")
            refuse("/kvtool", "this is not a collision-tree patch");
        for (const char* list : {"objects", "changes"})
            if (root.contains(list) && !root[list].is_array())
                refuse(std::string("/") + list, std::string("\"") + list + "\" must be an array");
        if (!root.contains("objects") && !root.contains("changes"))
            refuse("/", "the patch has neither \"objects\" nor \"changes\"");
    }

private:
    // The caller must have seen that "object" is there: operator[] on a const json does not allow
    // a missing key.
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
                refuse(where + "/" + key, "unknown name " + quotedCut(key));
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
        // Name and offset are optional cross-checks that the patch was made for this tree. A
        // mismatch is refused, yet the records are still read so that their mistakes are told too.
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
        const auto found = kind.is_string() ? kv::klz::kindOfWord(kind.get<std::string>()) : std::nullopt;
        if (!found)
            refuse(where + "/kind", "unknown kind: " + kindWordList());
        return found;
    }

    std::optional<std::int64_t> recordOf(const std::string& where, const json& entry, PrimitiveKind kind)
    {
        if (!entry.contains("record")) {
            refuse(where, "the \"record\" (its number in the kind's section) is missing");
            return std::nullopt;
        }
        const auto record = integerOf(entry["record"]);
        // A negative count in the header is taken as 0, so every record number is then refused.
        const std::int64_t count = std::max(0, recordCount(doc_, kind));
        if (!record || *record < 0 || *record >= count) {
            refuse(where + "/record", std::string("no such record: the tree's header counts ") + std::to_string(count) +
                                          " " + kindName(kind) + " records, numbered from 0");
            return std::nullopt;
        }
        return record;
    }

    // Three outcomes: -1 when no offset is given, the offset itself when it is an integer from 0,
    // and nullopt when it was refused. Callers must test for nullopt only, since -1 is a valid
    // answer that travels on into the change.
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
                                             const FieldSpec& field, const char* valueName = "value")
    {
        const json* value = &given;
        std::string valueWhere = where;
        // Both forms end in the same check: {"type": T, "value": 5} is unwrapped to 5, and a bare
        // 5 is used as it is. The type is only compared with the field's own and never converts
        // the value.
        if (given.is_object()) {
            for (const auto& [key, member] : given.items())
                if (key != "type" && key != "value")
                    refuse(where + "/" + key, what + ": unknown name " + quotedCut(key));
            if (given.contains("type") && given["type"] != typeName(field.type)) {
                refuse(where + "/type", what + ": the field's type is " + typeName(field.type));
                return std::nullopt;
            }
            if (!given.contains("value")) {
                refuse(where, what + ": the \"value\" is missing");
                return std::nullopt;
            }
            value = &given["value"];
            // valueName affects only the place told. takeChange passes "from" or "to", so a
            // refusal points to the member the user wrote and not to the wrapper built around it.
            valueWhere = where + "/" + valueName;
        }
        // The number goes on as text, so the range check for the field's type sees the digits as
        // written, without a detour through a double.
        if (const auto text = numberText(*value)) {
            auto number = valueFromNumber(*text, field.type);
            if (!number) {
                refuse(valueWhere, what + ": " + cut(*text) + " is " + number.error());
                return std::nullopt;
            }
            return *number;
        }
        // JSON has no literal for NaN or infinity, so F32 fields take them as strings. The result
        // is built from the bit pattern, which keeps a NaN's payload.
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
        // The row found is the field's position in its kind's table. The same number addresses the
        // field in the change and indexes the decoded values in takeRecord.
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

    void add(const std::string& where, std::int32_t object, PrimitiveKind kind, std::int64_t record,
             std::int64_t offset, std::size_t row, std::optional<kv::FieldValue> from, kv::FieldValue to)
    {
        out_.changes.push_back(FieldChange{FieldAddress{object, kind, record, row}, from, to, offset, patch_, where});
    }

    void takeRecord(const std::string& where, const json& entry, std::int32_t object)
    {
        if (!entry.is_object()) {
            refuse(where, "a record must be an object, not " + std::string(jsonKind(entry)));
            return;
        }
        for (const auto& [key, value] : entry.items())
            if (key != "kind" && key != "record" && key != "offset" && key != "fields")
                refuse(where + "/" + key, "unknown name " + quotedCut(key));
        const auto kind = kindOf(where, entry);
        if (!kind)
            return;
        const auto record = recordOf(where, entry, *kind);
        // Record and offset are both read before either is tested, so that a record wrong in both
        // gets both refusals.
        const auto offset = offsetOf(where, entry);
        if (!record || !offset)
            return;
        const std::string what = recordAddress(object, *kind, *record);
        // The record's values now, when they are to be left out where the dump gives them again.
        std::array<kv::FieldValue, 32> current{};
        // Becomes true only when the stored record was found within bounds, read and decoded.
        // Otherwise current holds just default values and must not be compared, or a given zero
        // could be dropped as unchanged.
        bool known = false;
        if (!readers_.empty()) {
            SectionReader& section = readers_[kindIndex(*kind)];
            if (section.bounds().holds(*record)) {
                if (auto bytes = section.at(*record)) {
                    // Decodes in the order of the field table, so current[row] is the stored value
                    // of that row. The array has 32 places, which a kind's table must not exceed.
                    decodeFields(std::span<const std::byte>(*bytes, static_cast<std::size_t>(section.recordBytes())),
                                 fieldTable(*kind), current);
                    known = true;
                }
            }
        }
        // "fields" may be absent; the record then still yields its one NoField entry. With three
        // fields of which two match the stored values, the result is two entries: the changed
        // field, then the NoField one.
        if (entry.contains("fields")) {
            const json& fields = entry["fields"];
            if (!fields.is_object()) {
                refuse(where + "/fields", what + ": \"fields\" must be an object of field names");
                return;
            }
            for (const auto& [name, value] : fields.items()) {
                const std::string fieldWhere = where + "/fields" + jsonPointer({{name, -1}});
                const std::string fieldWhat = what + ", field " + name;
                // An unknown or refused field skips only itself, and the remaining fields are
                // still checked and added.
                const auto row = rowOf(fieldWhere, name, *kind, fieldWhat);
                if (!row)
                    continue;
                const auto v = fieldValue(fieldWhere, fieldWhat, value, fieldTable(*kind)[*row]);
                // Leaves out a value the tree already holds, when that is known. The changes go in
                // with no "from" value, because the dump form does not say what it replaces.
                if (v && !(known && *v == current[*row]))
                    add(where, object, *kind, *record, *offset, *row, std::nullopt, *v);
            }
        }
        // The record itself is checked against the tree, with fields or without.
        add(where, object, *kind, *record, *offset, NoField, std::nullopt, {});
    }

    void takeChange(const std::string& where, const json& change)
    {
        if (!change.is_object()) {
            refuse(where, "a change must be an object, not " + std::string(jsonKind(change)));
            return;
        }
        for (const auto& [key, value] : change.items())
            if (key != "object" && key != "kind" && key != "record" && key != "offset" && key != "field" &&
                key != "type" && key != "value" && key != "from" && key != "to")
                refuse(where + "/" + key, "unknown name " + quotedCut(key));
        // A missing index and a bad one share the refusal below. The contains test has to come
        // first, as a const json can't be indexed by an absent key.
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
        const std::string what = recordAddress(object, *kind, *record);
        if (!change.contains("field") || !change["field"].is_string()) {
            refuse(where + "/field", what + ": \"field\" must name a field");
            return;
        }
        const std::string name = change["field"].get<std::string>();
        const std::string fieldWhat = what + ", field " + name;
        const auto row = rowOf(where + "/field", name, *kind, fieldWhat);
        if (!row)
            return;
        // Refused even if both values are equal, so that the choice of toName below is never
        // ambiguous.
        if (change.contains("value") && change.contains("to")) {
            refuse(where + "/to", fieldWhat + ": give the new value as \"to\" or as \"value\", not both");
            return;
        }
        const FieldSpec& field = fieldTable(*kind)[*row];
        // One member's value, read with the change's "type".
        const auto member = [&](const char* name) -> std::optional<kv::FieldValue> {
            // Wraps the member in the dump's form so that fieldValue checks it like any other. A
            // change with "type": T, "from": 1 and "to": 2 is read as {"type": T, "value": 2} and
            // then as {"type": T, "value": 1}.
            json given = json::object();
            if (change.contains("type"))
                given["type"] = change["type"];
            given["value"] = change[name];
            return fieldValue(where, fieldWhat, given, field, name);
        };
        const char* toName = change.contains("to") ? "to" : "value";
        if (!change.contains(toName)) {
            refuse(where, fieldWhat + ": the new value (\"to\" or \"value\") is missing");
            return;
        }
        const auto to = member(toName);
        const auto from = change.contains("from") ? member("from") : std::nullopt;
        // An absent "from" and a refused one both leave from empty, so the member's presence is
        // asked again. Without that, a change with a bad "from" would go in as one that expects no
        // particular old value.
        if (!to || (change.contains("from") && !from))
            return;
        add(where, object, *kind, *record, *offset, *row, from, *to);
    }

    const KlzDocument& doc_;
    std::size_t patch_;
    KlzPatchRead& out_;
    std::vector<SectionReader> readers_; // by kind index, when values equal to the stored ones are left out
};

} // namespace

std::string recordAddress(std::int32_t object, PrimitiveKind kind, std::int64_t record)
{
    return "object " + std::to_string(object) + ", " + kindName(kind) + " record " + std::to_string(record);
}

KlzPatchRead readKlzPatch(std::istream& in, const KlzDocument& tree, std::size_t patch, kv::ByteSource* stored)
{
    KlzPatchRead out;
    // The check writes straight into out while the parse runs, so changes and refusals stand in
    // the order they were met.
    PatchCheck check(tree, patch, out, stored);
    auto parsed = JsonStream::parse(in, [&](const JsonPath& path, json& value, const std::vector<const json*>& ancestors) {
        return check.handle(path, value, ancestors);
    });
    // On a syntax error out may already hold changes from the entries read before it. Callers must
    // look at syntaxError before using them; the duplicate and root checks are skipped, as the
    // root is incomplete.
    if (parsed.syntaxError) {
        out.syntaxError = parsed.syntaxError;
        return out;
    }
    // Repeated names come from the parser's own list, since the parsed object can hold a name only
    // once and checkRoot could not notice them.
    for (const std::string& where : parsed.duplicateKeys)
        check.refuse(where, "the name is given twice");
    check.checkRoot(parsed.root);
    return out;
}

} // namespace kvtool
