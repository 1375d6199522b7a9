// SPDX-License-Identifier: MIT
#include "klz_patch.h"

#include "io/memory_bytes.h"
#include "klz/field_tables.h"
#include "klz_common.h"
#include "klz_patch_reader.h"
#include "values.h"
#include "write_step.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace kvtool {

using namespace kv::klz;

namespace {

// The most refusals and conflicts, taken together, that tellRefusals prints one by one.
constexpr std::size_t MaxTold = 100;

// Names a field for messages: the record's address and the field's name from its kind's table. The
// row must be valid for that kind.
std::string fieldAddress(const FieldAddress& at)
{
    return recordAddress(at.object, at.kind, at.record) + ", field " + std::string(fieldTable(at.kind)[at.row].name);
}

// The value as text, in the type the field table gives for this address; a bare FieldValue does
// not say how to print itself.
std::string value(const FieldAddress& at, kv::FieldValue v)
{
    return valueText(v, fieldTable(at.kind)[at.row].type, false);
}

// The tree read whole, with its identity: planned against these bytes, changed in place once the
// plan is made, and written by replacing the file with them once it is found still holding the
// bytes read.
struct OpenTree {
    KlzDocument doc;
    // The file's identity as it was read; replaceShown gets it back when the changed bytes are to
    // be written.
    kv::history::ShownFile shown;
    kv::MemoryBytes file;
    std::uint64_t size = 0;
};

// Fills the tree from a single read of the file. Returns false when the reading or the load fails,
// and the tree must not be used then.
bool openTree(Console& console, const std::filesystem::path& path, OpenTree& tree)
{
    auto read = readForChange(console, path);
    if (!read)
        return false;
    tree.shown = std::move(read->shown);
    // Taken before the next line moves the bytes away, after which their size could not be relied
    // on.
    tree.size = read->bytes.size();
    tree.file = kv::MemoryBytes(std::move(read->bytes));
    // Loaded from the bytes in memory, not from the path again, so the document and the bytes
    // cannot come from two different states of the file.
    return loadTree(console, path, tree.file, tree.doc);
}

// Reads one patch file's changes; false (told) when it cannot be read or is refused.
bool readPatch(Console& console, const std::filesystem::path& path, OpenTree& tree, std::size_t index, bool alone,
               std::vector<FieldChange>& changes)
{
    // The overload with an error code reports a missing file here instead of throwing. Folders,
    // pipes and devices are turned away before the open, which for a pipe could wait without end.
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || status.type() != std::filesystem::file_type::regular) {
        console.fail(Exit::Unusable, path, "", "cannot read the patch: " +
                                                   std::string(ec ? ec.message() : "not a regular file"));
        return false;
    }
    const auto patchSize = std::filesystem::file_size(path, ec);
    // Tested before parsing, so an oversized file costs no memory. If the size cannot be had, the
    // test is skipped and the open below decides.
    if (!ec && patchSize > patchSizeLimit(tree.size)) {
        console.fail(Exit::Unusable, path, "",
                     "the patch is " + std::to_string(patchSize) + " bytes; a patch of this tree (" +
                         std::to_string(tree.size) + " bytes) may hold at most " +
                         std::to_string(patchSizeLimit(tree.size)) +
                         ": give only the fields to change, or dump single objects (--object)");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        console.fail(Exit::Unusable, path, "", "cannot open the patch");
        return false;
    }
    // The index is this patch's place on the command line; later messages use such an index to
    // find the path in the list of patches. The tree's bytes go along only when it is the sole
    // patch.
    KlzPatchRead read = readKlzPatch(in, tree.doc, index, alone ? &tree.file : nullptr);
    if (read.syntaxError) {
        console.fail(Exit::Unusable, path, "", "not valid JSON: " + *read.syntaxError);
        return false;
    }
    // Refusals cover the whole patch: one is enough to drop all its changes. The count can exceed
    // the reasons the reader kept, and the difference is told as a number.
    if (read.refusalCount > 0) {
        for (const auto& [where, why] : read.refusals)
            console.message(path, where, why);
        if (read.refusalCount > read.refusals.size())
            console.message(path, "", "and " + counted(read.refusalCount - read.refusals.size(), "more refusal",
                                                       "more refusals"));
        console.fail(Exit::Refused, path, "", "refused: nothing was written");
        return false;
    }
    // Appended, so the changes of several patches stand in the order of the command line. A patch
    // that failed above has added nothing.
    changes.insert(changes.end(), std::make_move_iterator(read.changes.begin()),
                   std::make_move_iterator(read.changes.end()));
    return true;
}

// Turns a refusal into words. The number in refusal.value changes its meaning with the reason: the
// file's size, the record's real offset, or the index of the object it belongs to.
std::string refusalText(const PatchRefusal& refusal, std::int32_t objectCount)
{
    const std::string what = recordAddress(refusal.at.object, refusal.at.kind, refusal.at.record);
    switch (refusal.why) {
    case PatchRefusal::Why::OutsideFile:
        return what + ": the record does not lie wholly inside the file (" + std::to_string(refusal.value) + " bytes)";
    case PatchRefusal::Why::OtherOffset:
        return what + ": the record lies at offset " + std::to_string(refusal.value) + ", not the one given";
    case PatchRefusal::Why::OtherObject:
        // With 4 objects, a value of 3 is told as "object 3", while 4 or -1 is "no object"
        // followed by the raw link.
        return what + ": the record belongs to " +
               (refusal.value >= 0 && refusal.value < objectCount ? "object " + std::to_string(refusal.value)
                                                                  : "no object (link " + std::to_string(refusal.value) + ")");
    case PatchRefusal::Why::GivenTwice:
        return fieldAddress(refusal.at) + ": the field is also given at " + refusal.otherWhere;
    }
    // Only for a value that none of the cases names; each case above returns.
    return {};
}

// The conflict in words, from the patch's side.
std::string conflictText(const PatchConflict& c, const std::vector<std::filesystem::path>& patches)
{
    // Two optional parts shape the sentence: the expected value is left out when the patch gave
    // none, and the other patch is named only when the conflict is between two patches and not
    // with the tree. The test of otherPatch must come before it is used as an index.
    return "conflict: " +
           conflictSentence({fieldAddress(c.at), value(c.at, c.to), c.from ? std::optional(value(c.at, *c.from)) : std::nullopt,
                             value(c.at, c.current),
                             c.otherPatch ? std::optional(utf8Path(patches[*c.otherPatch])) : std::nullopt, c.otherWhere,
                             c.otherPatch ? value(c.at, c.otherTo) : std::string()},
                            "tree");
}

std::string overwrittenText(const PatchConflict& c, const std::vector<std::filesystem::path>& patches)
{
    if (c.otherPatch)
        return "overwrote " + fieldAddress(c.at) + ": " + utf8Path(patches[*c.otherPatch]) + " sets " +
               value(c.at, c.otherTo) + ", " + utf8Path(patches[c.patch]) + " sets " + value(c.at, c.to) +
               " (taken)";
    // A question mark stands for the expected value when the patch gave none.
    return "overwrote " + fieldAddress(c.at) + ": " + value(c.at, c.current) + " (the patch expected " +
           (c.from ? value(c.at, *c.from) : "?") + ") -> " + value(c.at, c.to);
}

// For instance "5 fields in 2 records": fields are counted across all writes, and a write covers
// one record.
std::string summaryOf(const PatchPlan& plan)
{
    return counted(plan.fieldsToWrite, "field", "fields") + " in " + counted(plan.writes.size(), "record", "records");
}

// Empty when no field already had its new value, so the outcome line gets no "0 fields already
// applied".
std::string alreadyText(const PatchPlan& plan)
{
    return plan.alreadyApplied == 0 ? std::string() : counted(plan.alreadyApplied, "field", "fields") + " already applied";
}

// Tells the plan's refusals and conflicts; false when the call is refused.
bool tellRefusals(Console& console, const OpenTree& tree, const std::filesystem::path& treePath, const PatchPlan& plan,
                  const std::vector<std::filesystem::path>& patches)
{
    // Counts all problems, also those not printed: with 130 of them the first 100 are told, then
    // "and 30 more". Refusals come first, so conflicts are the ones cut off.
    std::size_t told = 0;
    for (const PatchRefusal& refusal : plan.refusals)
        if (told++ < MaxTold)
            console.message(patches[refusal.patch], refusal.where, refusalText(refusal, tree.doc.ObjectCount));
    for (const PatchConflict& conflict : plan.conflicts)
        if (told++ < MaxTold)
            console.message(patches[conflict.patch], conflict.where, conflictText(conflict, patches));
    if (told > MaxTold)
        console.message(treePath, "", "and " + counted(told - MaxTold, "more problem", "more problems"));
    // The plan decides whether the call is refused, not the number of lines told above.
    if (!plan.refused())
        return true;
    // The status is set against the patch when there is just one; with several the problem may lie
    // between them, so the tree is named.
    console.fail(Exit::Refused, patches.size() == 1 ? patches.front() : treePath, "", patchRefused(plan.conflicts.size()));
    return false;
}

// Writes the plan into the tree's bytes and replaces the tree with them (old or new after a crash),
// the original kept as NAME.bak once unless told otherwise.
void writePlan(Console& console, const std::filesystem::path& path, OpenTree& tree, const PatchPlan& plan,
               const char* verb, bool backup)
{
    // With no writes the file is not replaced and no backup is made; the outcome line still tells
    // how many fields were already applied.
    if (plan.writes.empty()) {
        console.out << patchOutcome(verb, "", alreadyText(plan)) << '\n';
        return;
    }
    // Changes only the bytes in memory. If it fails, they may be partly changed, but the return
    // keeps them from reaching the disk.
    if (auto done = applyPlan(tree.file, plan); !done) {
        console.fail(Exit::Unusable, path, klzWhere(done.error()), klzReason(done.error()));
        return;
    }
    // The success line below must stay behind this test, so that it is never printed for a file
    // that was not replaced.
    if (!replaceShown(console, tree.shown, tree.file.bytes(), backup))
        return;
    console.out << patchOutcome(verb, summaryOf(plan), alreadyText(plan)) << '\n';
}

// The dry run's report: a line for each field with its old and new value, then the totals. It
// reads the plan only, so neither the bytes in memory nor the file change.
void listPlan(Console& console, const PatchPlan& plan)
{
    std::string out;
    for (const RecordWrite& write : plan.writes)
        for (std::size_t n = 0; n < write.rows.size(); ++n) {
            // rows, before and after run in parallel: entry n of each belongs to the same field,
            // and rows[n] is its row in the kind's table.
            const FieldSpec& field = fieldTable(write.kind)[write.rows[n]];
            out += std::to_string(write.object) + ' ' + kindName(write.kind) + ' ' + std::to_string(write.record) + ' ' +
                   std::string(field.name) + ": " + valueText(write.before[n], field.type, false) + " -> " +
                   valueText(write.after[n], field.type, false) + '\n';
        }
    console.out << out << patchOutcome("would change", plan.writes.empty() ? "" : summaryOf(plan), alreadyText(plan)) << '\n';
}

// Plans the changes against the open tree, tells the outcome and writes it (the tree closed first).
void planAndWrite(Console& console, const std::filesystem::path& path, OpenTree& tree,
                  const std::vector<FieldChange>& changes, const std::vector<std::filesystem::path>& patches,
                  ApplyOptions options, const char* verb)
{
    // Planning only compares: the changes are worked out against the bytes in memory, and nothing
    // is altered until writePlan. A failure here means a read went wrong, whereas refusals and
    // conflicts come back inside the plan.
    auto plan = planPatch(tree.doc, tree.file, changes, options.force);
    if (!plan) {
        console.fail(Exit::Unusable, path, klzWhere(plan.error()), klzReason(plan.error()));
        return;
    }
    // Must precede both the listing and the writing, so a dry run is refused for the same reasons
    // as a real one.
    if (!tellRefusals(console, tree, path, *plan, patches))
        return;
    // Told before the dry run branches off, so a dry run also shows which values would be
    // overwritten.
    for (const PatchConflict& c : plan->overwritten)
        console.out << overwrittenText(c, patches) << '\n';
    if (options.dryRun)
        listPlan(console, *plan);
    else
        writePlan(console, path, tree, *plan, verb, options.backup);
}

} // namespace

// The larger of 64 MiB and 32 times the tree's size: a tree of 1 MiB may have a patch of 64 MiB,
// one of 10 MiB a patch of 320 MiB. The multiple takes over above 2 MiB.
std::uint64_t patchSizeLimit(std::uint64_t treeSize)
{
    // A dump of a tree is some ten times its size; every patch of it is smaller.
    return std::max<std::uint64_t>(64ull << 20, treeSize * 32);
}

// Applies all patches as one change: their fields are collected into a single list and planned
// together, so the file is replaced once or not at all.
void applyKlzPatches(Console& console, const std::filesystem::path& path, const std::vector<std::filesystem::path>& patches,
                     ApplyOptions options)
{
    OpenTree tree;
    if (!openTree(console, path, tree))
        return;
    std::vector<FieldChange> changes;
    bool readable = true;
    // The call stands before the && so that the remaining patches are still read after one fails,
    // and their problems are told in the same run. One unreadable patch stops the whole call
    // before planning.
    for (std::size_t i = 0; i < patches.size(); ++i)
        readable = readPatch(console, patches[i], tree, i, patches.size() == 1, changes) && readable;
    if (!readable)
        return;
    planAndWrite(console, path, tree, changes, patches, options, "changed");
}

// Puts fields of the tree back to the values of the original, limited to the given part. The
// differences are turned into changes and go the same way as those of a patch, through
// planAndWrite; the original is only read.
void revertKlz(Console& console, const std::filesystem::path& path, const std::filesystem::path& originalPath,
               const TreePart& part, bool dryRun)
{
    OpenTree tree;
    OpenTree original;
    const bool readable = openTree(console, path, tree);
    // The original is opened first in this test, so its failure is told even when the tree could
    // not be read either.
    if (!openTree(console, originalPath, original) || !readable)
        return;
    // Both trees must hold all the records they count before they are compared. The original is
    // not checked once the tree itself has been found cut short.
    if (!checkWhole(console, tree.doc, tree.size) || !checkWhole(console, original.doc, original.size))
        return;
    std::vector<TreeDifference> held;
    std::size_t structural = 0;
    // The tree is side A and the original side B, so in each difference A is the present value and
    // B the one to go back to. Swapping them would turn the change round.
    auto done = diffTrees(TreeSide{tree.doc, tree.file}, TreeSide{original.doc, original.file},
                          [&](const TreeDifference& d) {
                              // Differences outside the part are passed over, structural ones too:
                              // trees that differ elsewhere do not prevent the part from being
                              // reverted.
                              if (!part.holds(d))
                                  return;
                              if (d.what == TreeDifference::What::Field)
                                  held.push_back(d);
                              else
                                  ++structural;
                          });
    if (!done) {
        console.fail(Exit::Unusable, done.error().inB ? originalPath : path, klzWhere(done.error().error),
                     klzReason(done.error().error));
        return;
    }
    // A single difference that is not a field value refuses the whole part, since only field
    // values can be written back; the fields collected so far are then dropped.
    if (structural > 0) {
        console.fail(Exit::Refused, path, "",
                     "the part named differs from the original in more than field values (" +
                         counted(structural, "difference", "differences") +
                         ": header, counts, names or records of another object; 'klz diff' lists them); nothing was written");
        return;
    }
    // The tree's own values are the "from" of each change: nothing else can conflict.
    planAndWrite(console, path, tree, revertChanges(held, part), {originalPath}, ApplyOptions{dryRun, false, true}, "reverted");
}

} // namespace kvtool
