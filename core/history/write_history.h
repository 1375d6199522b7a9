// SPDX-License-Identifier: MIT
#pragma once
// The history of one session's writes to one file. A step holds what the file held before and
// after the write at the bytes it wrote (an in-place write), or, for a file replaced as a whole,
// the span between the unchanged head and tail of both files and a fingerprint of each whole
// file. Undo writes a step's "before" again and redo its "after", each only once the file is
// found to hold exactly the other side; a file changed by something else is never written.
//
// The history does not write itself: a HistoryFile supplied by the tool reads the file and
// writes it through the tool's own write path.
#include "io/expected.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace kv::history {

// Bytes at one offset of an in-place write. before may be shorter than after where the write
// ran past the file's old end; after is what the write put there.
struct ChangedBytes {
    std::uint64_t offset = 0;
    std::vector<std::byte> before;
    std::vector<std::byte> after;
};

// A line for people: where the write went and what it changed.
struct StepLine {
    std::u16string field;     // a field's name, or empty
    std::u16string oldValue;  // as the window showed it
    std::u16string newValue;
};

struct WriteStep {
    std::u16string where;         // object, kind and record; car; entry
    std::vector<StepLine> lines;  // the changed values, in the window's order

    bool replaced = false;  // the file was replaced as a whole
    // In place: the places written. Replaced: one entry at the length of the common head, with
    // the bytes of each file between head and common tail.
    std::vector<ChangedBytes> changes;
    std::uint64_t lengthBefore = 0;
    std::uint64_t lengthAfter = 0;
    // Replaced only: fingerprints of the whole file before and after.
    std::uint64_t fingerprintBefore = 0;
    std::uint64_t fingerprintAfter = 0;
};

// A 64-bit fingerprint of a whole file (FNV-1a over words).
std::uint64_t fingerprint(std::span<const std::byte> bytes) noexcept;

// The step of an in-place write: changes as given, lengths of the file before and after. When the
// two lengths are equal the length is neither checked nor changed by undo and redo.
WriteStep inPlaceStep(std::vector<ChangedBytes> changes, std::uint64_t lengthBefore, std::uint64_t lengthAfter);
// The step of a file replaced as a whole: keeps only the span where the two files differ.
WriteStep replacedStep(std::span<const std::byte> before, std::span<const std::byte> after);
// The same with the two files' fingerprints known already.
WriteStep replacedStep(std::span<const std::byte> before, std::span<const std::byte> after,
                       std::uint64_t fingerprintBefore, std::uint64_t fingerprintAfter);

// The bytes one step keeps in memory.
std::size_t stepBytes(const WriteStep& step) noexcept;

enum class WriteErrorKind {
    Missing,            // no regular file at the name
    ReadFailed,         // it cannot be read
    ReadOnly,           // the file is marked read-only, or the system refuses to write it
    FolderNotWritable,  // a replace writes a new file in the folder, which refuses it
    ChangedOutside,     // changed or replaced since it was read: nothing written
    Locked,             // another writer holds the file
    HeldOpen,           // another program holds the file open and does not let it be replaced
    SeveralNames,       // a replace would split its hard links
    SameAsInput,        // an output that is an input of the same command
    BackupFailed,       // NAME.bak could not be made
    WriteFailed,        // the commit itself failed: the file is as it was
};

enum class HistoryErrorKind {
    NothingToDo,      // no step to undo or redo
    ChangedOutside,   // the file does not hold what this session wrote: nothing was written
    ReadFailed,       // the file cannot be read (gone, locked): nothing was written
    WriteFailed,      // the write failed; see restored
};

struct HistoryError {
    HistoryErrorKind kind = HistoryErrorKind::ReadFailed;
    std::filesystem::path path;
    std::error_code system;   // the system's reason, when it gave one
    std::u16string reason;    // a commit step's own words, when it gave them
    // WriteFailed: true when the file was brought back to the state before the command (the
    // history then stands as before); false when a step could not be restored either.
    bool restored = true;
    // Set when the write step refused before anything was written (read-only, locked, replaced).
    std::optional<WriteErrorKind> refusal;
};

// The file as the history sees it, with the tool's write path behind it.
class HistoryFile {
public:
    virtual ~HistoryFile() = default;
    virtual Expected<std::uint64_t, HistoryError> length() = 0;
    // Exactly size bytes at offset, or an error (also when the file ends before).
    virtual Expected<std::vector<std::byte>, HistoryError> read(std::uint64_t offset, std::size_t size) = 0;
    virtual Expected<std::vector<std::byte>, HistoryError> readAll() = 0;
    // In place: writes each (offset, bytes) in order, then cuts the file to length when it is
    // longer. A failure may leave part of the writes done.
    struct Patch {
        std::uint64_t offset;
        std::span<const std::byte> bytes;
    };
    virtual Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) = 0;
    // Replaced: the whole file at once, all or nothing.
    virtual Expected<void, HistoryError> replaceAll(std::span<const std::byte> bytes) = 0;
};

class WriteHistory {
public:
    // Steps are dropped, oldest first, while the history holds more than memoryLimit bytes (the
    // newest step is always kept).
    explicit WriteHistory(std::size_t memoryLimit = DefaultMemoryLimit) : memoryLimit_(memoryLimit) {}

    static constexpr std::size_t DefaultMemoryLimit = std::size_t{128} << 20;

    // Adds a step written just now; the steps undone before it are dropped. Returns how many
    // of the oldest steps were dropped to keep within the memory limit.
    std::size_t record(WriteStep step);
    void clear() noexcept;

    const std::vector<WriteStep>& steps() const noexcept { return steps_; }
    // Steps 0 … applied() - 1 are in the file; the rest were undone.
    std::size_t applied() const noexcept { return applied_; }
    std::size_t droppedTotal() const noexcept { return dropped_; }
    bool canUndo() const noexcept { return applied_ > 0; }
    bool canRedo() const noexcept { return applied_ < steps_.size(); }

    // Undo the last applied step, redo the first undone one.
    Expected<void, HistoryError> undo(HistoryFile& file);
    Expected<void, HistoryError> redo(HistoryFile& file);
    // Brings the file to the state after step count - 1 (0: as opened), undoing or redoing every
    // step between, all or nothing: every step is checked before the first write, and when a
    // write fails the steps written so far are taken back.
    Expected<void, HistoryError> goTo(std::size_t count, HistoryFile& file);

private:
    std::vector<WriteStep> steps_;
    std::size_t applied_ = 0;
    std::size_t dropped_ = 0;
    std::size_t memoryLimit_;
};

} // namespace kv::history
