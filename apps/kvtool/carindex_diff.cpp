// SPDX-License-Identifier: MIT
#include "carindex_diff.h"

#include "carindex/car_patch_text.h"
#include "carindex_common.h"
#include "diff_writer.h"
#include "values.h"

namespace kvtool {

using namespace kv::carindex;

namespace {

// Compares two car indexes and prints the changed fields, either as a patch in one piece or one by
// one as JSON or text. Both files are read into records, the core lists the changes, and each
// change is handed to the DiffWriter in both its JSON and its text form. The exit status then
// tells whether anything differed.
std::string quoted(const std::string& text)
{
    std::string out;
    appendJsonString(out, text);
    return out;
}

// A change of extra is shown in hex and a change of a name as text. When both sides show the same
// text, only the stored bytes differ, so the text is given once with both byte strings; otherwise
// the line would show two equal values.
void print(DiffWriter& out, const CarFieldChange& change)
{
    const std::string record = std::to_string(change.record);
    const std::string name(carFieldInfo(change.field).name);
    const std::string bx = hexOf(change.from.data(), change.from.size());
    const std::string by = hexOf(change.to.data(), change.to.size());
    if (change.field == CarFieldId::Extra) {
        out.add("\"record\":" + record + ",\"field\":\"extra\",\"a\":\"" + bx + "\",\"b\":\"" + by + "\"",
                record + " extra: " + bx + " -> " + by);
        return;
    }
    const std::string tx = quoted(carFieldText(change.from));
    const std::string ty = quoted(carFieldText(change.to));
    if (tx != ty)
        out.add("\"record\":" + record + ",\"field\":\"" + name + "\",\"a\":" + tx + ",\"b\":" + ty,
                record + ' ' + name + ": " + tx + " -> " + ty);
    else
        out.add("\"record\":" + record + ",\"field\":\"" + name + "\",\"text\":" + tx + ",\"bytesA\":\"" + bx +
                    "\",\"bytesB\":\"" + by + "\"",
                record + ' ' + name + " (same text " + tx + ") bytes: " + bx + " -> " + by);
}

} // namespace

void diffCarIndex(Console& console, const std::filesystem::path& a, const std::filesystem::path& b, CarDiffFormat format)
{
    // Both files are read before either result is tested, so that one run tells the failures of
    // both.
    const auto left = readCarIndex(console, a);
    const auto right = readCarIndex(console, b);
    if (!left || !right)
        return;
    const std::vector<CarFieldChange> changes = diffCarRecords(left->records, right->records);
    if (format == CarDiffFormat::Patch) {
        console.out << carIndexPatchText(changes, a, b);
    } else {
        DiffWriter out(console.out, format == CarDiffFormat::Json, "carindex diff", a, b);
        for (const CarFieldChange& change : changes)
            print(out, change);
    }
    // A difference ends with status 1, but only if the status is still Done, so that a failure
    // told earlier keeps its own status.
    if (!changes.empty() && console.status == Exit::Done)
        console.status = Exit::Refused;
}

} // namespace kvtool
