// SPDX-License-Identifier: MIT
#include "history/file_write.h"

#include "history/backup.h"
#include "io/binary_file.h"

#include <chrono>

namespace kv::history {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::byte>;

// Carries out writes so that they happen only while the file is still the one the tool showed.
// identify or readForWrite first makes a ShownFile, which the later checks compare with the file
// on disk. replaceWhole and writeInPlace then go through lock, check, backup and write in that
// order, and return a Written whose now serves as the ShownFile of the next write. writeOutput has
// no earlier view to compare with and guards the command's inputs instead. Failures travel as
// WriteError, which describe puts into words.
WriteError changedOutside(const fs::path& path) { return WriteError{WriteErrorKind::ChangedOutside, path, {}, 0}; }

WriteError readFailure(const FileError& error)
{
    return WriteError{WriteErrorKind::ReadFailed, error.path, error.system, 0};
}

Expected<Bytes, WriteError> readAll(const fs::path& target)
{
    auto file = BinaryFile::open(target, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(readFailure(file.error()));
    auto size = file->size();
    if (!size)
        return unexpected(readFailure(size.error()));
    Bytes bytes(static_cast<std::size_t>(*size));
    if (auto read = file->readAt(0, bytes); !read)
        return unexpected(readFailure(read.error()));
    return bytes;
}

// The checks every write makes before its lock: the name leads to the file shown, which may be
// written and (for a replace) has one name.
Expected<FileFacts, WriteError> sameFile(FileSystemCalls& calls, const ShownFile& shown, bool replacing)
{
    // Looked up by the name and not by the stored target, so a symbolic link that now leads
    // elsewhere shows up as another identity.
    auto facts = calls.facts(shown.name);
    if (!facts) {
        WriteError error = facts.error();
        // Gives the error a system reason where the platform layer left it empty.
        if (error.kind == WriteErrorKind::Missing && !error.system)
            error.system = std::make_error_code(std::errc::no_such_file_or_directory);
        return unexpected(error);
    }
    // Compared before the permissions, so a replaced file is reported as changed even when the new
    // one is read-only.
    if (facts->identity != shown.identity)
        return unexpected(changedOutside(shown.name));
    if (markedReadOnly(facts->target))
        return unexpected(WriteError{WriteErrorKind::ReadOnly, facts->target, std::make_error_code(std::errc::permission_denied), 0});
    // Only a replace minds hard links: it puts a new file under one name, while a write in place
    // is seen through all of them.
    if (replacing && facts->names > 1)
        return unexpected(WriteError{WriteErrorKind::SeveralNames, facts->target, {}, facts->names});
    return facts;
}

// The change time is left at 0, so a later check with a fingerprint reads the bytes again; only
// readForWrite fills it in.
ShownFile shownOf(const fs::path& name, const FileFacts& facts, std::optional<std::uint64_t> print, std::uint64_t length)
{
    return ShownFile{name, facts.target, facts.identity, print, length, 0};
}

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace

Expected<ShownFile, WriteError> identify(FileSystemCalls& calls, const fs::path& name)
{
    auto facts = calls.facts(name);
    if (!facts)
        return unexpected(facts.error());
    std::error_code ec;
    const auto length = fs::file_size(facts->target, ec);
    // A failed size becomes 0 without an error. That is harmless to stillShown, which does not
    // look at the length when there is no fingerprint.
    return shownOf(name, *facts, std::nullopt, ec ? 0 : length);
}

Expected<ReadFile, WriteError> readForWrite(FileSystemCalls& calls, const fs::path& name)
{
    auto facts = calls.facts(name);
    if (!facts)
        return unexpected(facts.error());
    auto bytes = readAll(facts->target);
    if (!bytes)
        return unexpected(bytes.error());
    // The bytes belong to the file identified only when the name still leads to it after the read.
    auto after = calls.facts(name);
    if (!after || after->identity != facts->identity)
        return unexpected(changedOutside(name));
    // Taken before the bytes are moved into the result.
    const std::uint64_t print = fingerprint(*bytes);
    ReadFile read{shownOf(name, *facts, print, bytes->size()), std::move(*bytes)};
    // The change time is kept only when it is known, is the same before and after the read, and is
    // at least the margin old. A file changed 60 ms ago keeps it; one changed 20 ms ago stays at 0
    // and is read again at the next check.
    if (facts->changedNs != 0 && after->changedNs == facts->changedNs && nowNs() - facts->changedNs >= ChangeTimeMarginNs)
        read.shown.changedNs = facts->changedNs;
    return read;
}

// Only an error stops the write: a backup already there, or no file to copy, counts as success.
// The error names the backup's path, not the target's.
Expected<void, WriteError> keepBackup(const fs::path& target)
{
    auto made = ensureBackup(target);
    if (!made)
        return unexpected(WriteError{WriteErrorKind::BackupFailed, made.error().path, made.error().system, 0});
    return {};
}

Expected<void, WriteError> stillShown(FileSystemCalls& calls, const ShownFile& shown)
{
    auto facts = sameFile(calls, shown, false);
    if (!facts)
        return unexpected(facts.error());
    // Without a fingerprint the identity and the read-only mark are all that is checked.
    if (!shown.fingerprint)
        return {};
    // Spares reading the whole file. A change time of 0 means unknown and must not take this way,
    // even if both sides are 0.
    if (shown.changedNs != 0 && facts->changedNs == shown.changedNs && facts->size == shown.length)
        return {}; // not written since it was read
    auto bytes = readAll(facts->target);
    if (!bytes)
        return unexpected(bytes.error());
    // The length is compared first, so a file of another size is refused without computing its
    // fingerprint.
    if (bytes->size() != shown.length || fingerprint(*bytes) != *shown.fingerprint)
        return unexpected(changedOutside(shown.name));
    return {};
}

Expected<Written, WriteError> replaceWhole(FileSystemCalls& calls, const ReadFile& shown, std::span<const std::byte> after,
                                           const BackupStep& backup, AfterReplace keep)
{
    // The only check here that refuses several hard links; the one under the lock does not ask for
    // it.
    auto facts = sameFile(calls, shown.shown, true);
    if (!facts)
        return unexpected(facts.error());
    auto lock = calls.lock(facts->target);
    if (!lock)
        return unexpected(lock.error());
    // Under the lock: the same file still, with the bytes read.
    if (auto still = stillShown(calls, shown.shown); !still)
        return unexpected(still.error());
    // An empty BackupStep means no backup. It runs after the checks and before the replace, so it
    // copies the bytes that were shown.
    if (backup)
        if (auto kept = backup(facts->target); !kept)
            return unexpected(kept.error());
    auto replaced = calls.replace(facts->target, after);
    if (!replaced)
        return unexpected(replaced.error());
    Written written{{}, shown.shown, std::move(*replaced)};
    // Asked again because the replace puts a new file behind the name, with a new identity; the
    // old one would make the next write report a change from outside. If the lookup fails, now
    // stays the file as shown before.
    if (auto now = calls.facts(shown.shown.name))
        written.now = shownOf(shown.shown.name, *now, std::nullopt, after.size());
    // The step and the fingerprint are made only for a caller that goes on writing; otherwise step
    // stays empty.
    if (keep == AfterReplace::StepAndNextCheck) {
        const std::uint64_t print = fingerprint(after);
        written.step = replacedStep(shown.bytes, after, shown.shown.fingerprint.value_or(fingerprint(shown.bytes)), print);
        written.now.fingerprint = print;
    }
    return written;
}

Expected<Written, WriteError> writeInPlace(FileSystemCalls& calls, const ShownFile& shown,
                                           std::vector<ChangedBytes> changes, const BackupStep& backup,
                                           const InPlaceWriter& write)
{
    // The lock is taken on the file shown; under it the name must still lead there.
    auto lock = calls.lock(shown.target);
    if (!lock) {
        if (auto facts = sameFile(calls, shown, false); !facts)
            return unexpected(facts.error()); // gone or replaced: that is the reason
        return unexpected(lock.error());
    }
    auto facts = sameFile(calls, shown, false);
    if (!facts)
        return unexpected(facts.error());
    std::error_code ec;
    // Needed for the range check below and for the history step, so it is taken before anything is
    // written.
    const std::uint64_t lengthBefore = fs::file_size(facts->target, ec);
    if (ec)
        return unexpected(WriteError{WriteErrorKind::ReadFailed, facts->target, ec, 0});
    {
        // What the write depends on: the bytes shown at each place it writes.
        auto file = BinaryFile::open(facts->target, BinaryFile::Mode::Read);
        if (!file)
            return unexpected(readFailure(file.error()));
        // Every place is compared before the backup and the first write, so one mismatch leaves
        // the whole file untouched.
        for (const ChangedBytes& change : changes) {
            // No bytes were shown at this place, so there is nothing to compare.
            if (change.before.empty())
                continue;
            // The file has become shorter than what was shown. 8 bytes at offset 96 need a length
            // of 104, so a file of 100 is reported as changed and not as a failed read.
            if (change.offset + change.before.size() > lengthBefore)
                return unexpected(changedOutside(shown.name));
            Bytes now(change.before.size());
            if (auto read = file->readAt(change.offset, now); !read)
                return unexpected(readFailure(read.error()));
            if (now != change.before)
                return unexpected(changedOutside(shown.name));
        }
    }
    if (backup)
        if (auto kept = backup(facts->target); !kept)
            return unexpected(kept.error());
    // The writer gets only the target, so it must itself write the same changes that go into the
    // history step below.
    if (auto done = write(facts->target); !done)
        return unexpected(done.error());
    std::uint64_t lengthAfter = fs::file_size(facts->target, ec);
    if (ec)
        lengthAfter = lengthBefore;
    // The facts from before the write still serve, since writing in place keeps the file's
    // identity. No fingerprint is set: the next write in place compares its own places again.
    return Written{inPlaceStep(std::move(changes), lengthBefore, lengthAfter), shownOf(shown.name, *facts, {}, lengthAfter),
                   std::nullopt};
}

// The value returned on success is the warning of the replace, empty when there is none.
Expected<std::optional<WriteError>, WriteError> writeOutput(FileSystemCalls& calls, const fs::path& out,
                                                            std::span<const std::byte> bytes,
                                                            std::span<const fs::path> inputs)
{
    auto outFacts = calls.facts(out);
    const bool exists = static_cast<bool>(outFacts);
    // A missing output is simply created; any other failure to look at it stops here.
    if (!exists && outFacts.error().kind != WriteErrorKind::Missing)
        return unexpected(outFacts.error());
    for (const fs::path& input : inputs) {
        // Names are compared even when the output does not exist yet, as identities can be
        // compared only between files that do.
        if (calls.sameName(out, input))
            return unexpected(WriteError{WriteErrorKind::SameAsInput, out, {}, 0});
        if (!exists)
            continue;
        auto inFacts = calls.facts(input);
        // Equal identities catch an input reached through a symbolic or hard link. An input that
        // cannot be looked up is passed over here.
        if (inFacts && (inFacts->identity == outFacts->identity || calls.sameName(inFacts->target, outFacts->target)))
            return unexpected(WriteError{WriteErrorKind::SameAsInput, out, {}, 0});
    }
    // A dangling symbolic link is written through too: its target is created.
    fs::path target = out;
    std::error_code ec;
    if (exists) {
        target = outFacts->target;
        if (markedReadOnly(target))
            return unexpected(WriteError{WriteErrorKind::ReadOnly, target, std::make_error_code(std::errc::permission_denied), 0});
        if (outFacts->names > 1)
            return unexpected(WriteError{WriteErrorKind::SeveralNames, target, {}, outFacts->names});
    } else if (fs::is_symlink(fs::symlink_status(out, ec))) {
        // A relative link counts from the folder the link lies in: a link out/a leading to data/b
        // gives out/data/b. If it cannot be read, target stays out.
        const fs::path link = fs::read_symlink(out, ec);
        if (!ec)
            target = link.is_absolute() ? link : out.parent_path() / link;
    }
    std::unique_ptr<FileLock> held;
    // Only an existing file is locked; held keeps the lock until the replace below has returned.
    if (exists) {
        auto lock = calls.lock(target);
        if (!lock)
            return unexpected(lock.error());
        held = std::move(*lock);
    }
    return calls.replace(target, bytes);
}

} // namespace kv::history

namespace kv::history {

std::string describe(const WriteError& error)
{
    const auto because = [&error] {
        return error.system ? " (" + error.system.message() + ")" : std::string();
    };
    // u8string gives UTF-8 whatever the system's own path encoding, but as char8_t, which
    // std::string does not take directly, so it is copied unit by unit.
    const std::u8string name = error.path.u8string();
    const std::string path(name.begin(), name.end());
    // There is no default case, so compilers that check switches over enums can point out a new
    // kind without a message; at run time it would get the general text at the end.
    switch (error.kind) {
    case WriteErrorKind::Missing: return "no such file; nothing was written";
    case WriteErrorKind::ReadFailed: return "cannot be read" + because() + "; nothing was written";
    case WriteErrorKind::ReadOnly: return "the file is read-only: make it writable to change it; nothing was written";
    case WriteErrorKind::FolderNotWritable:
        return "the folder " + path + " is not writable; the file is replaced through a new file written in its folder, "
                                      "so the folder must be writable; nothing was written";
    case WriteErrorKind::ChangedOutside:
        return "changed or replaced by another program since it was read; nothing was written";
    case WriteErrorKind::Locked: return "another program is writing it (locked); nothing was written";
    case WriteErrorKind::HeldOpen:
        return "another program holds it open and does not let it be replaced: close it there and try again; nothing "
               "was written";
    case WriteErrorKind::SeveralNames:
        return "the file has " + std::to_string(error.names) +
               " names (hard links); replacing it would leave the other names with the old bytes; nothing was "
               "written: give it a copy of its own first";
    case WriteErrorKind::SameAsInput: return "is also an input of this command; nothing was written";
    case WriteErrorKind::BackupFailed:
        return "the backup " + path + " cannot be made" + because() + "; nothing was written (--no-backup writes without one)";
    case WriteErrorKind::WriteFailed: return "writing " + path + " failed" + because() + "; nothing was changed";
    }
    return "nothing was written";
}

} // namespace kv::history
