// SPDX-License-Identifier: MIT
#include "carindex_tool.h"

#include "write_step.h"

#include "carindex/car_field.h"
#include "carindex/car_index_file.h"
#include "diff_writer.h"
#include "json_stream.h"
#include "out_buffer.h"
#include "text/cp1251.h"
#include "values.h"

#include <array>
#include <fstream>
#include <optional>
#include <vector>

namespace kvtool {

using namespace kv::carindex;
using nlohmann::json;

namespace {

// Shifting 4 by 20 bits gives 4,194,304 bytes. applyCarIndex refuses a larger patch before parsing
// it, so the whole JSON tree can be held in memory; a patch of exactly this size still passes.
constexpr std::uint64_t PatchLimit = 4ull << 20;

// Ties a JSON name to the record member it stands for, so that dump, patch and diff can loop over
// the names with record.*field.member instead of repeating the code for each one.
struct NameField {
    const char* name;
    CarField CarIndexRecord::*member;
};

// The order here is the order in which dump and diff print the names and in which a patch record
// is checked. The strings are also the JSON keys a patch may use, so renaming one changes the
// patch format along with the output.
constexpr std::array<NameField, 4> NameFields = {{
    {"systemName", &CarIndexRecord::systemName},
    {"model", &CarIndexRecord::model},
    {"shadowModel", &CarIndexRecord::shadowModel},
    {"carName", &CarIndexRecord::carName},
}};

// Gives a bracketed suffix with a leading space, or an empty string when the error carries no
// system code, so callers can append it to a message without testing first.
std::string systemReason(const kv::FileError& error)
{
    return error.system ? " (" + error.system.message() + ")" : std::string();
}

// Records 1 to 82; bytes past the end of the file read as zeros, as the editor reads them.
std::optional<std::vector<CarIndexRecord>> readRecords(Console& console, const std::filesystem::path& path,
                                                       std::uint64_t* size = nullptr)
{
    // Reports its own failures to the console, so a caller that gets nullopt just returns. The
    // size is asked for only when the caller passes a pointer, and a failure to get it ends the
    // read too.
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file) {
        console.fail(Exit::Unusable, path, "", "cannot open the car index" + systemReason(file.error()));
        return std::nullopt;
    }
    if (size) {
        auto length = file->size();
        if (!length) {
            console.fail(Exit::Unusable, path, "", "cannot read the car index" + systemReason(length.error()));
            return std::nullopt;
        }
        *size = *length;
    }
    std::vector<CarIndexRecord> records;
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        // The braces zero the buffer anew for each record. A read that comes up short leaves the
        // remaining bytes zero, so a short or empty file still yields all 82 records and callers
        // may index the result by n - 1 without a bounds check.
        CarRecordBytes bytes{};
        auto got = file->readSomeAt(carRecordOffset(n), bytes);
        if (!got) {
            console.fail(Exit::Unusable, path, "offset " + std::to_string(carRecordOffset(n)),
                         "cannot read the car index" + systemReason(got.error()));
            return std::nullopt;
        }
        records.push_back(recordFromBytes(bytes));
    }
    return records;
}

// Records 1 to 82 of a file's bytes, bytes past its end read as zeros.
std::vector<CarIndexRecord> recordsOf(std::span<const std::byte> file)
{
    // Does for bytes in memory what readRecords does for a file. applyCarIndex uses it so that the
    // patch is checked against the very bytes it later copies and replaces, not against a second
    // read that might differ.
    std::vector<CarIndexRecord> records;
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        CarRecordBytes bytes{};
        const auto offset = static_cast<std::size_t>(carRecordOffset(n));
        // The second condition stops at the end of the file and leaves the rest of the record
        // zero. For a file of 1000 bytes and a record at offset 990, ten bytes are copied; for one
        // at offset 1200, none are.
        for (std::size_t i = 0; i < bytes.size() && offset + i < file.size(); ++i)
            bytes[i] = file[offset + i];
        records.push_back(recordFromBytes(bytes));
    }
    return records;
}

std::string fieldText(const CarField& field) { return utf8(decodeCarField(field)); }

// The stored bytes, when the shown text does not give them back.
std::optional<std::string> keptBytes(const CarField& field)
{
    // Decodes the field and encodes it again. If that gives the same bytes, the text says
    // everything and nullopt is returned; otherwise the dump adds the raw bytes as hex, so that
    // what the text loses stays visible.
    if (encodeCarField(decodeCarField(field)) == field)
        return std::nullopt;
    return hexOf(field.data(), field.size());
}

// Used for the plain output as well as for JSON: with the escapes, a name holding a quote or a
// line break still takes one line and its ends can be seen.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

} // namespace

// Writes the size and the 82 records either as one JSON object or as plain lines. The JSON form
// uses the names CarPatch accepts, so a dump can be edited and handed to applyCarIndex; given back
// unedited for the same file, it changes nothing.
void dumpCarIndex(Console& console, const std::filesystem::path& path, bool asJson)
{
    std::uint64_t size = 0;
    const auto records = readRecords(console, path, &size);
    if (!records)
        return;
    OutBuffer out(console.out);
    std::string& text = out.text;
    if (asJson)
        text += "{\"kvtool\":\"carindex dump\",\"version\":1,\"size\":" + std::to_string(size) + ",\"records\":[";
    else
        text += "size " + std::to_string(size) + '\n';
    for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
        const CarIndexRecord& record = (*records)[static_cast<std::size_t>(n - 1)];
        const std::string extra = hexOf(record.extra.data(), record.extra.size());
        if (asJson) {
            // The separator goes before each record but the first, which avoids a trailing comma
            // that JSON does not allow.
            text += n == 1 ? "\n{" : ",\n{";
            text += "\"record\":" + std::to_string(n) + ",\"offset\":" + std::to_string(carRecordOffset(n));
            for (const NameField& field : NameFields) {
                text += ",\"" + std::string(field.name) + "\":{\"text\":" + quoted(fieldText(record.*field.member));
                if (const auto bytes = keptBytes(record.*field.member))
                    text += ",\"bytes\":\"" + *bytes + "\"";
                text += '}';
            }
            text += ",\"extra\":\"" + extra + "\"}";
        } else {
            for (const NameField& field : NameFields) {
                text += std::to_string(n) + ' ' + field.name + ' ' + quoted(fieldText(record.*field.member));
                if (const auto bytes = keptBytes(record.*field.member))
                    text += " bytes " + *bytes;
                text += '\n';
            }
            text += std::to_string(n) + " extra " + extra + '\n';
        }
    }
    if (asJson)
        text += "\n]}\n";
}

namespace {

// One record to be written. after is the full record with the new names already in place; names
// keeps the texts for the lines told to the user and plays no part in the writing.
struct CarChange {
    std::int32_t record = 0;
    CarIndexRecord after;
    std::vector<std::pair<const char*, std::pair<std::string, std::string>>> names; // field, before, after
};

// Turns a parsed patch into changes and refusals without touching the file. Checking goes on after
// most refusals, so one run can show several problems. changes may therefore be filled even when
// something was refused: the caller must find refusals empty before it uses them.
class CarPatch {
public:
    // Keeps a reference, not a copy, so the vector must outlive this object. It must hold all 82
    // records, since record() indexes it by number without a further check.
    explicit CarPatch(const std::vector<CarIndexRecord>& stored) : stored_(stored) {}

    std::vector<std::pair<std::string, std::string>> refusals;
    std::vector<CarChange> changes;

    void refuse(std::string where, std::string why) { refusals.emplace_back(std::move(where), std::move(why)); }

    // Checks the outer object, then hands each entry of the records array to record(). It returns
    // early only where nothing further can be read: a root that is not an object, or records
    // missing or not an array.
    void check(const json& root)
    {
        if (!root.is_object()) {
            refuse("/", "a patch is a JSON object, not " + std::string(jsonKind(root)));
            return;
        }
        // An unknown name is refused, not skipped, since a misspelt key would otherwise drop an
        // edit without a word.
        for (const auto& [key, value] : root.items())
            if (key != "kvtool" && key != "version" && key != "size" && key != "records")
                refuse("/" + key, "unknown name \"" + key + "\"");
        // The mark is optional, so a patch written by hand may leave it out. contains comes first
        // because indexing a const json object with an absent key is undefined.
        if (root.contains("kvtool") && root["kvtool"] != "carindex dump")
            refuse("/kvtool", "this is not a car index patch");
        if (!root.contains("records") || !root["records"].is_array()) {
            refuse("/records", "\"records\" must be an array of car records");
            return;
        }
        // Holds for each record number the place in the patch where it was first given, empty
        // while not yet seen. The extra slot lets the number itself be the index, leaving slot 0
        // unused.
        std::array<std::string, LastCarRecord + 1> seen{};
        const json& list = root["records"];
        for (std::size_t i = 0; i < list.size(); ++i)
            record("/records/" + std::to_string(i), list[i], seen);
    }

private:
    void record(const std::string& where, const json& entry, std::array<std::string, LastCarRecord + 1>& seen)
    {
        if (!entry.is_object()) {
            refuse(where, "a record must be an object, not " + std::string(jsonKind(entry)));
            return;
        }
        for (const auto& [key, value] : entry.items()) {
            bool known = key == "record" || key == "offset" || key == "extra";
            for (const NameField& field : NameFields)
                known = known || key == field.name;
            if (!known)
                refuse(where + "/" + key, "unknown name \"" + key + "\"");
        }
        // The number is settled before anything else is looked up, because it picks the slot in
        // seen and the stored record. A missing, non-integer or out of range number ends this
        // entry.
        const auto number = entry.contains("record") ? integerOf(entry["record"]) : std::nullopt;
        if (!number || *number < 1 || *number > LastCarRecord) {
            refuse(where + "/record", "\"record\" must be a record number, 1 to " + std::to_string(LastCarRecord));
            return;
        }
        const auto n = static_cast<std::int32_t>(*number);
        if (!seen[static_cast<std::size_t>(n)].empty()) {
            refuse(where, "record " + std::to_string(n) + " is also given at " + seen[static_cast<std::size_t>(n)]);
            return;
        }
        // Noted before the fields are checked, so a second entry for the same record is refused
        // even when the first one had faults of its own.
        seen[static_cast<std::size_t>(n)] = where;
        const std::string what = "record " + std::to_string(n);
        const CarIndexRecord& stored = stored_[static_cast<std::size_t>(n - 1)];
        // An offset is optional and serves as a cross-check on the record number. An offset that
        // is no integer gives nullopt, which also compares unequal and is refused.
        if (entry.contains("offset") && integerOf(entry["offset"]) != static_cast<std::int64_t>(carRecordOffset(n)))
            refuse(where + "/offset", what + " lies at offset " + std::to_string(carRecordOffset(n)));
        // The comparison is made on the hex text, so the value must be spelled just as hexOf
        // writes it. An equal extra is accepted, which lets a dump be given back whole.
        if (entry.contains("extra") &&
            (!entry["extra"].is_string() || entry["extra"].get<std::string>() != hexOf(stored.extra.data(), stored.extra.size())))
            refuse(where + "/extra", what + ": \"extra\" differs from the stored bytes, and it is never written");

        // Starts from a copy of the stored record, so names the patch leaves out, and extra, are
        // written back as they were.
        CarChange change{n, stored, {}};
        for (const NameField& field : NameFields) {
            if (!entry.contains(field.name))
                continue;
            const std::string fieldWhere = where + "/" + field.name;
            const std::string fieldWhat = what + ", " + field.name;
            // A pointer, so that for the object form it can be moved on to the inner text and both
            // forms then share the checks below. Of bytes, only the type is checked here; the text
            // decides what is written.
            const json* given = &entry[field.name];
            if (given->is_object()) {
                for (const auto& [key, value] : given->items())
                    if (key != "text" && key != "bytes")
                        refuse(fieldWhere + "/" + key, fieldWhat + ": unknown name \"" + key + "\"");
                if (given->contains("bytes") && !(*given)["bytes"].is_string())
                    refuse(fieldWhere + "/bytes", fieldWhat + ": \"bytes\" is a hex string");
                if (!given->contains("text")) {
                    refuse(fieldWhere, fieldWhat + ": the \"text\" is missing");
                    continue;
                }
                given = &(*given)["text"];
            }
            if (!given->is_string()) {
                refuse(fieldWhere, fieldWhat + ": a name is a string, not " + std::string(jsonKind(*given)));
                continue;
            }
            const std::u16string text = utf16(given->get<std::string>());
            const CarField& bytes = stored.*field.member;
            // Comes before the other checks on purpose: a name that matches the stored one is no
            // change, so it passes even in record 1 and its stored bytes are left alone, including
            // any the text cannot show.
            if (text == decodeCarField(bytes))
                continue;
            if (text.find(u'\0') != std::u16string::npos) {
                refuse(fieldWhere, fieldWhat + ": a name cannot hold a zero character");
                continue;
            }
            if (const auto missing = kv::charactersOutsideCp1251(text); !missing.empty()) {
                refuse(fieldWhere, fieldWhat + ": Windows-1251 has no \"" + utf8(missing.front()) + "\"");
                continue;
            }
            // This has to follow the Windows-1251 check. Once each character is known to be in
            // that single-byte code page, the count of UTF-16 units equals the count of bytes, and
            // a name of exactly CarFieldWidth still fits.
            if (text.size() > CarFieldWidth) {
                refuse(fieldWhere, fieldWhat + ": " + std::to_string(text.size()) + " characters; a name holds at most " +
                                       std::to_string(CarFieldWidth));
                continue;
            }
            // Reached only when the text differs, so a full dump that includes record 1 is
            // accepted as long as its names there are unedited.
            if (n == 1) {
                refuse(fieldWhere, fieldWhat + ": record 1 is never written");
                continue;
            }
            change.after.*field.member = encodeCarField(text);
            change.names.push_back({field.name, {fieldText(bytes), utf8(text)}});
        }
        // Records without a changed name are left out, so an empty list means there is nothing to
        // write.
        if (!change.names.empty())
            changes.push_back(std::move(change));
    }

    const std::vector<CarIndexRecord>& stored_;
};

} // namespace

// Reads the index, checks and parses the patch, collects the refusals, and only then builds the
// new bytes and replaces the file. Any refusal stops the whole patch, and a dry run goes through
// the same checks and stops just before the building.
void applyCarIndex(Console& console, const std::filesystem::path& path, const std::filesystem::path& patchPath,
                   bool dryRun, bool backup)
{
    // Checked against these bytes, applied to a copy, and the copy replaces the file once it is
    // found still holding them: a killed apply leaves it old or new.
    const auto read = readForChange(console, path);
    if (!read)
        return;
    const auto records = recordsOf(read->bytes);
    std::error_code ec;
    // Turns away directories, pipes and missing paths before the size is asked for, as a size is
    // well defined only for a regular file.
    if (std::filesystem::status(patchPath, ec).type() != std::filesystem::file_type::regular) {
        console.fail(Exit::Unusable, patchPath, "", "cannot read the patch: not a regular file");
        return;
    }
    // On an error file_size returns the largest possible value, so ec is tested first to keep a
    // failed query from being told as an oversized patch.
    if (const auto size = std::filesystem::file_size(patchPath, ec); !ec && size > PatchLimit) {
        console.fail(Exit::Unusable, patchPath, "", "the patch is " + std::to_string(size) +
                                                        " bytes; a car index patch may hold at most " + std::to_string(PatchLimit));
        return;
    }
    std::ifstream in(patchPath, std::ios::binary);
    auto parsed = JsonStream::parse(in, [](const JsonPath&, json&, const std::vector<const json*>&) { return false; });
    if (parsed.syntaxError) {
        console.fail(Exit::Unusable, patchPath, "", "not valid JSON: " + *parsed.syntaxError);
        return;
    }
    CarPatch patch(records);
    // A parsed JSON object holds one value per name, so check() cannot see a repeated key; the
    // repeats the parser noted are added as refusals here, ahead of those from check().
    for (const std::string& where : parsed.duplicateKeys)
        patch.refuse(where, "the name is given twice");
    patch.check(parsed.root);
    if (!patch.refusals.empty()) {
        for (const auto& [where, why] : patch.refusals)
            console.message(patchPath, where, why);
        console.fail(Exit::Refused, patchPath, "", "refused: nothing was written");
        return;
    }
    // Built before the dry run branch, so a dry run and a real one tell the same lines and count.
    // The lines of a real run are printed only after the file has been replaced.
    std::string lines;
    std::size_t names = 0;
    for (const CarChange& change : patch.changes)
        for (const auto& [field, texts] : change.names) {
            lines += std::to_string(change.record) + ' ' + field + ": " + quoted(texts.first) + " -> " + quoted(texts.second) + '\n';
            ++names;
        }
    const std::string summary = std::to_string(names) + " names in " + std::to_string(patch.changes.size()) + " records";
    if (patch.changes.empty()) {
        console.out << "nothing to change\n";
        return;
    }
    if (dryRun) {
        console.out << lines << "would change " << summary << '\n';
        return;
    }
    // A record past the file's end lengthens it, the gap filled with zeros, as the editor's save does.
    std::vector<std::byte> after = read->bytes;
    for (const CarChange& change : patch.changes) {
        const auto offset = static_cast<std::size_t>(carRecordOffset(change.record));
        const CarRecordBytes bytes = recordBytes(change.after);
        // The vector only ever grows here, so the records may come in any order in the patch. With
        // 1000 bytes and a record of 100 at offset 1200, it becomes 1300 long and bytes 1000 to
        // 1199 are zero.
        if (after.size() < offset + bytes.size())
            after.resize(offset + bytes.size());
        std::copy(bytes.begin(), bytes.end(), after.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    if (!replaceRead(console, *read, after, backup))
        return;
    console.out << lines << "changed " << summary << '\n';
}

// Compares the two files record by record, first the names and then extra, and sets the exit
// status by whether anything differed.
void diffCarIndex(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, bool asJson)
{
    // Both files are read before either result is tested, so that problems with both are told in
    // one run.
    const auto left = readRecords(console, a);
    const auto right = readRecords(console, b);
    if (!left || !right)
        return;
    // Declared outside the block so that the count outlives the writer, whose lifetime ends before
    // the status is set.
    std::size_t count = 0;
    {
        DiffWriter out(console.out, asJson, "carindex diff", a, b);
        for (std::int32_t n = 1; n <= LastCarRecord; ++n) {
            const CarIndexRecord& x = (*left)[static_cast<std::size_t>(n - 1)];
            const CarIndexRecord& y = (*right)[static_cast<std::size_t>(n - 1)];
            const std::string record = std::to_string(n);
            for (const NameField& field : NameFields) {
                const CarField& fx = x.*field.member;
                const CarField& fy = y.*field.member;
                if (fx == fy)
                    continue;
                const std::string tx = quoted(fieldText(fx));
                const std::string ty = quoted(fieldText(fy));
                // Fields can differ in bytes and still show the same text. Printing the two texts
                // would then look like no difference, so the other branch gives the text once and
                // both byte strings in hex.
                if (tx != ty) {
                    out.add("\"record\":" + record + ",\"field\":\"" + field.name + "\",\"a\":" + tx + ",\"b\":" + ty,
                            record + ' ' + field.name + ": " + tx + " -> " + ty);
                } else {
                    const std::string bx = hexOf(fx.data(), fx.size());
                    const std::string by = hexOf(fy.data(), fy.size());
                    out.add("\"record\":" + record + ",\"field\":\"" + field.name + "\",\"text\":" + tx +
                                ",\"bytesA\":\"" + bx + "\",\"bytesB\":\"" + by + "\"",
                            record + ' ' + field.name + " (same text " + tx + ") bytes: " + bx + " -> " + by);
                }
            }
            if (x.extra != y.extra) {
                const std::string bx = hexOf(x.extra.data(), x.extra.size());
                const std::string by = hexOf(y.extra.data(), y.extra.size());
                out.add("\"record\":" + record + ",\"field\":\"extra\",\"a\":\"" + bx + "\",\"b\":\"" + by + "\"",
                        record + " extra: " + bx + " -> " + by);
            }
        }
        count = out.count();
    }
    // Files that differ end with the same exit status as a refused patch, so a script can tell
    // them from equal ones without reading the output.
    if (count > 0)
        console.status = Exit::Refused;
}

} // namespace kvtool
