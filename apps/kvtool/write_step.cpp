// SPDX-License-Identifier: MIT
#include "write_step.h"

#include "filecommit/system_calls.h"

namespace kvtool {

using kv::history::WriteError;
using kv::history::WriteErrorKind;

namespace {

// Sorts write errors by whose fault they are: an absent or unreadable file, or an output that is
// also an input, makes the call unusable, and everything else counts as a refused write.
Exit exitOf(const WriteError& error)
{
    switch (error.kind) {
    case WriteErrorKind::Missing:
    case WriteErrorKind::ReadFailed:
    case WriteErrorKind::SameAsInput: return Exit::Unusable;
    default: return Exit::Refused;
    }
}

void fail(Console& console, const std::filesystem::path& file, const WriteError& error)
{
    console.fail(exitOf(error), file, {}, kv::history::describe(error));
}

// A write that happened and a step after it that failed: said, but the status stays 0.
void warn(Console& console, const std::filesystem::path& file, const std::optional<WriteError>& warning)
{
    if (warning)
        console.message(file, {}, "written, but then: " + kv::history::describe(*warning));
}

} // namespace

// The first half of a change: the result pairs the bytes with the identity of the file they came
// from, and replaceRead needs that identity later. On failure the console has been told.
std::optional<kv::history::ReadFile> readForChange(Console& console, const std::filesystem::path& path)
{
    auto read = kv::history::readForWrite(kv::filecommit::systemCalls(), path);
    if (!read) {
        const WriteError& error = read.error();
        // A file that changed while it was read is a refusal; every other failure means it cannot
        // be used. An absent file is told in the system's words, with the standard "no such file"
        // error standing in when no system error was recorded.
        console.fail(error.kind == WriteErrorKind::ChangedOutside ? Exit::Refused : Exit::Unusable, path, {},
                     error.kind == WriteErrorKind::Missing
                         ? "cannot be opened (" +
                               (error.system ? error.system
                                             : std::make_error_code(std::errc::no_such_file_or_directory))
                                   .message() +
                               ")"
                         : kv::history::describe(error));
        return std::nullopt;
    }
    return std::move(*read);
}

// Puts the new bytes in place of the file described by shown, with a backup step only when backup
// is set. False means that the write was refused and the reason told.
bool replaceShown(Console& console, const kv::history::ShownFile& shown, std::span<const std::byte> after, bool backup)
{
    // The bytes read serve only an undo step, which a command does not keep: the file's identity,
    // length and fingerprint are what the replace checks.
    auto done = kv::history::replaceWhole(kv::filecommit::systemCalls(), kv::history::ReadFile{shown, {}}, after,
                                          backup ? kv::history::BackupStep(kv::history::keepBackup)
                                                 : kv::history::BackupStep(),
                                          kv::history::AfterReplace::Nothing);
    if (!done) {
        // The file was read: whatever stops its replace now (gone, replaced by a folder, its
        // folder gone) refuses the write.
        console.fail(Exit::Refused, shown.name, {}, kv::history::describe(done.error()));
        return false;
    }
    // A warning still returns true, because the new content is already in place.
    warn(console, shown.name, done->warning);
    return true;
}

bool replaceRead(Console& console, const kv::history::ReadFile& read, std::span<const std::byte> after, bool backup)
{
    return replaceShown(console, read.shown, after, backup);
}

// Wraps replaceRead as the commit step the text database code calls. The step holds references to
// console and read, so both must outlive it.
kv::textdb::CommitStep commitOver(Console& console, const kv::history::ReadFile& read, bool backup)
{
    // The path handed in is ignored: the target is the file that was read, as named in read.shown.
    return [&console, &read, backup](const std::filesystem::path&,
                                     std::span<const std::byte> bytes) -> kv::Expected<void, kv::textdb::CommitError> {
        // replaceRead has already told the reason, so the error only has to stop the caller.
        if (!replaceRead(console, read, bytes, backup))
            return kv::unexpected(kv::textdb::CommitError{u"refused"});
        return {};
    };
}

// Writes a result to a file of its own, not over the one read. The inputs are passed along so that
// an output naming one of them can be refused as SameAsInput.
bool writeOutput(Console& console, const std::filesystem::path& out, std::span<const std::byte> bytes,
                 std::span<const std::filesystem::path> inputs)
{
    auto done = kv::history::writeOutput(kv::filecommit::systemCalls(), out, bytes, inputs);
    if (!done) {
        fail(console, out, done.error());
        return false;
    }
    // Success carries an optional warning, which is told without turning the result into a
    // failure.
    warn(console, out, *done);
    return true;
}

} // namespace kvtool
