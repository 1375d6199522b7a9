// SPDX-License-Identifier: MIT
#include "carindex_patch.h"

#include "write_step.h"

#include "carindex/car_field.h"
#include "carindex/car_index_file.h"
#include "carindex/car_patch.h"
#include "carindex_common.h"
#include "history/backup.h"
#include "json_stream.h"
#include "text/cp1251.h"
#include "values.h"

#include <array>
#include <fstream>

namespace kvtool {

using namespace kv::carindex;
using nlohmann::json;

namespace {

// Changes a car index from JSON patches, or takes fields back from an original, with one common
// path for the write. For apply, each patch is read into a list of changes against the stored
// records; for revert, the list comes from the original's records. tellAndWrite then plans the
// changes, tells refusals and conflicts, makes sure the file still holds what was planned against,
// and replaces it whole. Each change carries the index of its patch and its place in the JSON, so
// that a message can point to its source. The checks come before the write, so a refusal leaves
// the file as it was.
constexpr std::uint64_t PatchLimit = 4ull << 20;

using Bytes = std::vector<std::byte>;

// Takes the digits in pairs, the high one first: "4f" is 4 * 16 + 15 = 79. An odd length or a
// character that is no hex digit gives nullopt. An empty string gives an empty list, not a
// failure, so the callers check the length themselves.
std::optional<Bytes> bytesOfHex(std::string_view hex)
{
    if (hex.size() % 2 != 0)
        return std::nullopt;
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        for (char c : hex.substr(i, 2)) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        out.push_back(static_cast<std::byte>(value));
    }
    return out;
}

// Turns one parsed patch into changes, collecting refusals instead of stopping at the first, so
// that a single run tells them all. Changes can therefore stand beside refusals, and the caller
// must look at the refusals before using them. The stored records are held by reference and must
// outlive the reader.
class CarPatchReader {
public:
    CarPatchReader(const std::vector<CarIndexRecord>& stored, std::size_t patch) : stored_(stored), patch_(patch) {}

    std::vector<std::pair<std::string, std::string>> refusals;
    std::vector<CarPatchChange> changes;

    void refuse(std::string where, std::string why) { refusals.emplace_back(std::move(where), std::move(why)); }

    // Unknown names are refused rather than passed over, so a misspelt one does not quietly lose
    // its part of the patch. "version", "size", "a" and "b" are accepted without a look at their
    // values.
    void check(const json& root)
    {
        if (!root.is_object()) {
            refuse("/", "a patch is a JSON object, not " + std::string(jsonKind(root)));
            return;
        }
        for (const auto& [key, value] : root.items())
            if (key != "kvtool" && key != "version" && key != "size" && key != "records" && key != "changes" &&
                key != "a" && key != "b")
                refuse("/" + key, "unknown name " + quotedCut(key));
        // The mark is optional: a patch written by hand without it is read by its lists alone.
        if (root.contains("kvtool") && root["kvtool"] != "carindex dump" && root["kvtool"] != "carindex patch")
            refuse("/kvtool", "this is not a car index patch");
        if (!root.contains("records") && !root.contains("changes")) {
            refuse("/", "the patch has neither \"records\" nor \"changes\"");
            return;
        }
        // A patch may hold both lists. A field named in each gives two changes here, and weighing
        // them against each other is left to the plan.
        for (const char* list : {"records", "changes"}) {
            if (!root.contains(list))
                continue;
            if (!root[list].is_array()) {
                refuse(std::string("/") + list, std::string("\"") + list + "\" must be an array");
                continue;
            }
            const json& entries = root[list];
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string where = std::string("/") + list + "/" + std::to_string(i);
                // The first letter is enough to tell the two lists apart: "records" holds the dump
                // form, "changes" the patch form.
                if (list[0] == 'r')
                    record(where, entries[i]);
                else
                    change(where, entries[i]);
            }
        }
    }

private:
    std::optional<std::int32_t> recordNumber(const std::string& where, const json& entry)
    {
        // A missing number and one that is no integer end in the same refusal. Record 1 is let
        // through, since a dump contains it; the plan refuses it only if a change to it comes out.
        const auto number = entry.contains("record") ? integerOf(entry["record"]) : std::nullopt;
        if (!number || *number < 1 || *number > LastCarRecord) {
            refuse(where + "/record", "\"record\" must be a record number, 1 to " + std::to_string(LastCarRecord));
            return std::nullopt;
        }
        return static_cast<std::int32_t>(*number);
    }

    // A name's bytes from its text (and bytes, when given); current: the field as stored.
    std::optional<Bytes> nameBytes(const std::string& where, const std::string& what, const json& value,
                                   std::span<const std::byte> current)
    {
        // A name may be a plain string or an object with "text" and "bytes". The pointer ends at
        // the string in either case, so the checks below are written once.
        const json* text = &value;
        std::optional<Bytes> given;
        if (value.is_object()) {
            for (const auto& [key, member] : value.items())
                if (key != "text" && key != "bytes")
                    refuse(where + "/" + key, what + ": unknown name " + quotedCut(key));
            if (value.contains("bytes")) {
                const json& bytes = value["bytes"];
                given = bytes.is_string() ? bytesOfHex(bytes.get<std::string>()) : std::nullopt;
                // The bytes must cover the field's full width; a shorter string is refused, not
                // padded.
                if (!given || given->size() != CarFieldWidth) {
                    refuse(where + "/bytes", what + ": \"bytes\" is the field's " + std::to_string(CarFieldWidth) +
                                                 " bytes in hex (" + std::to_string(CarFieldWidth * 2) + " digits)");
                    return std::nullopt;
                }
            }
            if (!value.contains("text")) {
                refuse(where, what + ": the \"text\" is missing");
                return std::nullopt;
            }
            text = &value["text"];
        }
        if (!text->is_string()) {
            refuse(where, what + ": a name is a string, not " + std::string(jsonKind(*text)));
            return std::nullopt;
        }
        const std::u16string wide = utf16(text->get<std::string>());
        if (given) {
            // Given bytes are what gets written, so they must decode to the text beside them.
            // Otherwise a patch could show one name and store another.
            if (decodeCarField(*given) != wide) {
                refuse(where + "/bytes", what + ": the bytes show " + quotedCut(carFieldText(*given)) + ", not the text " +
                                             quotedCut(text->get<std::string>()));
                return std::nullopt;
            }
            return given;
        }
        // A text equal to what the field already shows stands for the stored bytes, not for a
        // fresh encoding. Spaces or bytes after the end of the text thus survive, and an unedited
        // name from a dump gives no change. This comes before the checks below, so they do not
        // refuse a text that the file already holds.
        if (wide == decodeCarField(current))
            return Bytes(current.begin(), current.end());
        if (wide.find(u'\0') != std::u16string::npos) {
            refuse(where, what + ": a name cannot hold a zero character");
            return std::nullopt;
        }
        if (const auto missing = kv::charactersOutsideCp1251(wide); !missing.empty()) {
            refuse(where, what + ": Windows-1251 has no \"" + utf8(missing.front()) + "\"");
            return std::nullopt;
        }
        // Windows-1251 takes one byte for each character, and characters outside it were refused
        // just above, so the character count is the byte count.
        if (wide.size() > CarFieldWidth) {
            refuse(where, what + ": " + std::to_string(wide.size()) + " characters; a name holds at most " +
                              std::to_string(CarFieldWidth));
            return std::nullopt;
        }
        const CarField encoded = encodeCarField(wide);
        return Bytes(encoded.begin(), encoded.end());
    }

    // Extra has no text form, so its hex must give exactly the field's width. Digits of either
    // case are accepted here.
    std::optional<Bytes> extraBytes(const std::string& where, const std::string& what, const json& value)
    {
        const auto bytes = value.is_string() ? bytesOfHex(value.get<std::string>()) : std::nullopt;
        if (!bytes || bytes->size() != ExtraWidth) {
            refuse(where, what + ": extra is its " + std::to_string(ExtraWidth) + " bytes in hex");
            return std::nullopt;
        }
        return bytes;
    }

    std::optional<Bytes> valueBytes(const std::string& where, const std::string& what, CarFieldId field,
                                    const json& value, std::span<const std::byte> current)
    {
        return field == CarFieldId::Extra ? extraBytes(where, what, value) : nameBytes(where, what, value, current);
    }

    // A record of the dump form: each name whose value differs from the stored one.
    void record(const std::string& where, const json& entry)
    {
        if (!entry.is_object()) {
            refuse(where, "a record must be an object, not " + std::string(jsonKind(entry)));
            return;
        }
        // An unknown name is refused but the record is still read on, so that faults in its other
        // fields are told in the same run.
        for (const auto& [key, value] : entry.items()) {
            bool known = key == "record" || key == "offset";
            for (const CarFieldInfo& field : CarFields)
                known = known || key == field.name;
            if (!known)
                refuse(where + "/" + key, "unknown name " + quotedCut(key));
        }
        const auto n = recordNumber(where, entry);
        if (!n)
            return;
        // An empty string means that the record was not given yet; a place always begins with "/",
        // so it cannot be mistaken for that. The array has a slot more than there are records, so
        // the number serves as the index and slot 0 stays unused. It belongs to one reader and so
        // finds repeats within one patch only.
        std::string& seen = seen_[static_cast<std::size_t>(*n)];
        if (!seen.empty()) {
            refuse(where, "record " + std::to_string(*n) + " is also given at " + seen);
            return;
        }
        seen = where;
        const std::string what = "record " + std::to_string(*n);
        const CarIndexRecord& stored = stored_[static_cast<std::size_t>(*n - 1)];
        // A value that is no integer compares unequal to the expected offset as well, so it gets
        // the same refusal.
        if (entry.contains("offset") && integerOf(entry["offset"]) != static_cast<std::int64_t>(carRecordOffset(*n)))
            refuse(where + "/offset", what + " lies at offset " + std::to_string(carRecordOffset(*n)));
        for (const CarFieldInfo& field : CarFields) {
            if (!entry.contains(field.name))
                continue;
            const std::string fieldWhere = where + "/" + std::string(field.name);
            const std::string fieldWhat = what + ", " + std::string(field.name);
            const auto current = fieldBytes(stored, field.id);
            if (field.id == CarFieldId::Extra) {
                const json& extra = entry[field.name];
                // Compared as strings with the hex a dump prints, so the case of the digits counts
                // here.
                if (!extra.is_string() || extra.get<std::string>() != hexOf(current.data(), current.size()))
                    refuse(fieldWhere, fieldWhat + ": a dump's \"extra\" differs from the stored bytes, and it is never written "
                                                   "from a dump (a change of extra in a patch's \"changes\" is)");
                continue;
            }
            const auto bytes = valueBytes(fieldWhere, fieldWhat, field.id, entry[field.name], current);
            // Only names that differ from the file become changes: a full dump with one edited
            // name gives one change, and the untouched names of record 1 give none. A refused
            // value was already noted by nameBytes.
            if (!bytes || std::equal(bytes->begin(), bytes->end(), current.begin(), current.end()))
                continue;
            // The dump form does not say what the field held before, so the expected old value
            // stays empty.
            changes.push_back(CarPatchChange{*n, field.id, std::nullopt, *bytes, patch_, where});
        }
    }

    // One change of the patch form.
    void change(const std::string& where, const json& entry)
    {
        if (!entry.is_object()) {
            refuse(where, "a change must be an object, not " + std::string(jsonKind(entry)));
            return;
        }
        for (const auto& [key, value] : entry.items())
            if (key != "record" && key != "field" && key != "from" && key != "to")
                refuse(where + "/" + key, "unknown name " + quotedCut(key));
        const auto n = recordNumber(where, entry);
        if (!n)
            return;
        const std::string what = "record " + std::to_string(*n);
        const CarFieldInfo* field = nullptr;
        // The type is asked first because taking a string from another JSON type throws. A field
        // that is missing, no string or unknown leaves the pointer null and meets one refusal
        // below.
        if (entry.contains("field") && entry["field"].is_string())
            for (const CarFieldInfo& info : CarFields)
                if (info.name == entry["field"].get<std::string>())
                    field = &info;
        if (!field) {
            refuse(where + "/field", what + ": \"field\" is one of systemName, model, shadowModel, carName, extra");
            return;
        }
        const std::string fieldWhat = what + ", " + std::string(field->name);
        if (!entry.contains("to")) {
            refuse(where, fieldWhat + ": \"to\" is missing");
            return;
        }
        const auto current = fieldBytes(stored_[static_cast<std::size_t>(*n - 1)], field->id);
        // "to" and "from" are both read against the same stored field, so a text without bytes
        // that matches it means its exact bytes on either side. A bad "to" does not return at
        // once, which lets a fault in "from" be told too.
        const auto to = valueBytes(where + "/to", fieldWhat, field->id, entry["to"], current);
        std::optional<Bytes> from;
        if (entry.contains("from")) {
            // A "from" that cannot be read drops the whole change, because without it the change
            // would go on as if no old value had been asked for.
            from = valueBytes(where + "/from", fieldWhat, field->id, entry["from"], current);
            if (!from)
                return;
        }
        if (to)
            changes.push_back(CarPatchChange{*n, field->id, from, *to, patch_, where});
    }

    const std::vector<CarIndexRecord>& stored_;
    std::size_t patch_;
    std::array<std::string, LastCarRecord + 1> seen_{}; // where each record of the dump form is given
};

} // namespace

// A syntax error comes back alone, without refusals or changes, as there is no whole patch to
// check. Otherwise the result carries both lists, and the changes count only when the refusals are
// empty.
CarPatchRead readCarPatch(std::istream& in, const std::vector<CarIndexRecord>& records, std::size_t patch)
{
    CarPatchRead read;
    auto parsed = JsonStream::parse(in, [](const JsonPath&, json&, const std::vector<const json*>&) { return false; });
    if (parsed.syntaxError) {
        read.syntaxError = parsed.syntaxError;
        return read;
    }
    CarPatchReader reader(records, patch);
    // The parsed object keeps one value for each name, so check() could not see a repeated one;
    // the parser's own list of them is turned into refusals first.
    for (const std::string& where : parsed.duplicateKeys)
        reader.refuse(where, "the name is given twice");
    reader.check(parsed.root);
    read.refusals = std::move(reader.refusals);
    read.changes = std::move(reader.changes);
    return read;
}

namespace {

// Adds the patch's changes to the common list only when nothing in it was refused. On false the
// list is as it was and the reason has been told.
bool readPatch(Console& console, const std::filesystem::path& path, const std::vector<CarIndexRecord>& records,
               std::size_t index, std::vector<CarPatchChange>& changes)
{
    std::error_code ec;
    // A missing path, a directory or a pipe stops here. A pipe would have no size to hold against
    // the limit below. Links are followed, so a link to a regular file is accepted.
    if (std::filesystem::status(path, ec).type() != std::filesystem::file_type::regular) {
        console.fail(Exit::Unusable, path, "", "cannot read the patch: not a regular file");
        return false;
    }
    // The size is looked at before parsing, so that an oversized file is not read into memory. A
    // patch of exactly 4194304 bytes still passes.
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > PatchLimit) {
        console.fail(Exit::Unusable, path, "", "the patch is " + std::to_string(size) +
                                                   " bytes; a car index patch may hold at most " + std::to_string(PatchLimit));
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    CarPatchRead read = readCarPatch(in, records, index);
    if (read.syntaxError) {
        console.fail(Exit::Unusable, path, "", "not valid JSON: " + *read.syntaxError);
        return false;
    }
    if (!read.refusals.empty()) {
        for (const auto& [where, why] : read.refusals)
            console.message(path, where, why);
        console.fail(Exit::Refused, path, "", "refused: nothing was written");
        return false;
    }
    changes.insert(changes.end(), read.changes.begin(), read.changes.end());
    return true;
}

// The form for messages, not for patches: the hex of extra goes through cut(), and a name gets its
// bytes added only where the text would not restore them.
std::string valueText(CarFieldId field, std::span<const std::byte> bytes)
{
    std::string out;
    if (field == CarFieldId::Extra)
        return cut(hexOf(bytes.data(), bytes.size()));
    appendJsonString(out, carFieldText(bytes));
    if (const auto kept = carFieldKeptBytes(bytes))
        out += " (bytes " + *kept + ")";
    return out;
}

std::string fieldAddress(std::int32_t record, CarFieldId field)
{
    return "record " + std::to_string(record) + ", " + std::string(carFieldInfo(field).name);
}

// The common end of apply and revert: plan, tell refusals and conflicts, then either report or
// write. The order matters, since a return before replaceRead leaves the file untouched. read must
// be the state that the changes were made against, because the plan and the later comparison both
// rest on it.
void tellAndWrite(Console& console, const std::filesystem::path& path, const CarIndexRead& read,
                  const std::vector<CarPatchChange>& changes, const std::vector<std::filesystem::path>& patches,
                  ApplyOptions options, const char* verb)
{
    const CarPatchPlan plan = planCarPatch(read.records, changes, options.force);
    // The loop only prints. What ends the run is plan.refused(), handed to tellConflicts below
    // together with the conflicts, so that both kinds are told before it stops.
    for (const CarPatchRefusal& refusal : plan.refusals) {
        const std::string what = fieldAddress(refusal.record, refusal.field);
        switch (refusal.why) {
        case CarPatchRefusal::Why::FirstRecord: console.message(patches[refusal.patch], refusal.where, what + ": record 1 is never written"); break;
        case CarPatchRefusal::Why::PastFile: console.message(patches[refusal.patch], refusal.where, what + ": the file holds no such record"); break;
        case CarPatchRefusal::Why::GivenTwice:
            console.message(patches[refusal.patch], refusal.where, what + ": the field is also given at " + refusal.otherWhere);
            break;
        }
    }
    const auto conflictText = [&](const CarPatchConflict& c) {
        // The old value is given only where the change had one. The other patch's path and value
        // are looked up only when the conflict names such a patch, as its index is empty
        // otherwise.
        return conflictSentence({fieldAddress(c.record, c.field), valueText(c.field, c.to),
                                 c.from ? std::optional(valueText(c.field, *c.from)) : std::nullopt,
                                 valueText(c.field, c.current),
                                 c.otherPatch ? std::optional(utf8Path(patches[*c.otherPatch])) : std::nullopt,
                                 c.otherWhere, c.otherPatch ? valueText(c.field, c.otherTo) : std::string()},
                                "file");
    };
    if (!tellConflicts(console, path, patches, plan.conflicts, plan.overwritten, plan.refused(), conflictText))
        return;
    // The lines are put together now but printed only for a dry run or after the file was
    // replaced, so a failed write does not list changes that were not made.
    std::string lines;
    for (const CarFieldChange& write : plan.writes)
        lines += std::to_string(write.record) + ' ' + std::string(carFieldInfo(write.field).name) + ": " +
                 valueText(write.field, write.from) + " -> " + valueText(write.field, write.to) + '\n';
    const std::vector<std::int32_t> records = plan.records();
    const std::string summary = counted(plan.writes.size(), "field", "fields") + " in " + counted(records.size(), "record", "records");
    const std::string already =
        plan.alreadyApplied == 0 ? std::string() : counted(plan.alreadyApplied, "field", "fields") + " already applied";
    // With nothing left to write the run ends before the file is read again or replaced, whether
    // or not it is a dry run.
    if (plan.writes.empty()) {
        console.out << patchOutcome(verb, "", already) << '\n';
        return;
    }
    if (options.dryRun) {
        console.out << lines << patchOutcome("would change", summary, already) << '\n';
        return;
    }
    if (!checkCarIndexSize(console, path, read.size))
        return;
    // The file read again with its identity must still hold the records planned against; the new
    // file is it with the records written, and replaces it whole (old or new after a kill).
    const auto now = readForChange(console, path);
    if (!now)
        return;
    // The new content starts as a copy of the file's present bytes, so that whatever the plan does
    // not change is carried over.
    std::vector<std::byte> after = now->bytes;
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        const auto offset = static_cast<std::size_t>(carRecordOffset(n));
        // Filled up with zeros as readCarIndex does, so that the missing records of a short file
        // compare equal to those read before.
        CarRecordBytes held{};
        for (std::size_t b = 0; b < held.size() && offset + b < after.size(); ++b)
            held[b] = after[offset + b];
        // All 82 records are compared, not just the ones to be written, because the plan was made
        // from the whole file.
        if (held != recordBytes(read.records[static_cast<std::size_t>(n - 1)])) {
            console.fail(Exit::Refused, path, "", "changed by another program since it was read; nothing was written");
            return;
        }
    }
    for (std::int32_t n : records) {
        const auto offset = static_cast<std::size_t>(carRecordOffset(n));
        const CarRecordBytes bytes = recordBytes(plan.after[static_cast<std::size_t>(n - 1)]);
        // The content grows to the end of the record being written, and resize fills any gap with
        // zeros. With three records, 504 bytes, writing record 5 makes it 840 bytes and leaves
        // record 4 all zeros.
        if (after.size() < offset + bytes.size())
            after.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), after.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // Gets the file as it was just read again, not the first read, so the replacement rests on the
    // bytes compared above. On failure the summary stays unprinted.
    if (!replaceRead(console, *now, after, options.backup))
        return;
    console.out << lines << patchOutcome(verb, summary, already) << '\n';
}

} // namespace

void applyCarIndex(Console& console, const std::filesystem::path& path, const std::vector<std::filesystem::path>& patches,
                   ApplyOptions options)
{
    const auto read = readCarIndex(console, path);
    // The size is judged before the patches are opened, so a wrong target file is told without
    // messages about patches.
    if (!read || !checkCarIndexSize(console, path, read->size))
        return;
    std::vector<CarPatchChange> changes;
    bool readable = true;
    // readPatch stands on the left of && so that it runs for each patch even after a bad one, and
    // one run tells the refusals of all. A single unreadable or refused patch keeps all of them
    // from being applied.
    for (std::size_t i = 0; i < patches.size(); ++i)
        readable = readPatch(console, patches[i], read->records, i, changes) && readable;
    if (readable)
        tellAndWrite(console, path, *read, changes, patches, options, "changed");
}

// Both files are read before either is tested, so that the failures of both are told. n is the one
// record to take back, and it is 0 when the command was given none.
void revertCarIndex(Console& console, const std::filesystem::path& path, const std::filesystem::path& originalPath,
                    std::int32_t n, bool dryRun)
{
    const auto read = readCarIndex(console, path);
    const auto original = readCarIndex(console, originalPath);
    if (!read || !original || !checkCarIndexSize(console, path, read->size))
        return;
    // The original stands in the place of the only patch, so that messages about a change can name
    // it as their source. From there the same checks and the same write follow as for a patch.
    tellAndWrite(console, path, *read, carRevertChanges(read->records, original->records, n), {originalPath},
                 ApplyOptions{dryRun, false}, "reverted");
}

} // namespace kvtool
