// SPDX-License-Identifier: MIT
#include "history/write_history.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kv::history {

namespace {

using Bytes = std::vector<std::byte>;

// One side of a step in the direction of a command: what the file must hold, and what is written.
struct Move {
    // Points into the history's own steps_, so those must not be moved or erased while a list of
    // moves is in use; goTo changes applied_ only after the run.
    const WriteStep* step;
    bool back; // undo: the file holds "after", "before" is written
    const Bytes& expected(const ChangedBytes& c) const { return back ? c.after : c.before; }
    const Bytes& target(const ChangedBytes& c) const { return back ? c.before : c.after; }
    std::uint64_t expectedLength() const { return back ? step->lengthAfter : step->lengthBefore; }
    std::uint64_t targetLength() const { return back ? step->lengthBefore : step->lengthAfter; }
    std::uint64_t expectedFingerprint() const { return back ? step->fingerprintAfter : step->fingerprintBefore; }
    std::uint64_t targetFingerprint() const { return back ? step->fingerprintBefore : step->fingerprintAfter; }
};

// The lone true is HistoryError::restored. This error is returned before the first write of a
// command, so the file is still as the command found it.
HistoryError changedOutside() { return HistoryError{HistoryErrorKind::ChangedOutside, {}, {}, {}, true, {}}; }

// The file as it will be once the moves checked so far are written: its real bytes under the
// patches of those moves, in their order.
class Overlay {
public:
    Overlay(HistoryFile& file, std::uint64_t length) : file_(file), realLength_(length), length_(length) {}

    std::uint64_t length() const noexcept { return length_; }

    // The caller compares the range with length() first; a byte that neither file nor patch covers
    // comes back as zero. Patches are laid over in the order they were added, so where two overlap
    // the later one wins. Example: with a 10-byte file and a 4-byte patch at 8, a read of 6 bytes
    // at 6 takes bytes 6 to 9 from the file, then 8 to 11 from the patch.
    Expected<Bytes, HistoryError> read(std::uint64_t offset, std::size_t size)
    {
        Bytes out(size);
        if (offset < realLength_) {
            const auto inside = static_cast<std::size_t>(std::min<std::uint64_t>(size, realLength_ - offset));
            auto real = file_.read(offset, inside);
            if (!real)
                return unexpected(real.error());
            std::copy(real->begin(), real->end(), out.begin());
        }
        for (const auto& [at, bytes] : patches_) {
            const std::uint64_t begin = std::max(at, offset);
            const std::uint64_t end = std::min<std::uint64_t>(at + bytes.size(), offset + size);
            for (std::uint64_t i = begin; i < end; ++i)
                out[static_cast<std::size_t>(i - offset)] = bytes[static_cast<std::size_t>(i - at)];
        }
        return out;
    }

    void write(std::uint64_t offset, const Bytes& bytes)
    {
        patches_.emplace_back(offset, bytes);
        length_ = std::max<std::uint64_t>(length_, offset + bytes.size());
    }
    void cut(std::uint64_t length) { length_ = std::min(length_, length); }

    const std::vector<std::pair<std::uint64_t, Bytes>>& patches() const noexcept { return patches_; }

private:
    HistoryFile& file_;
    std::uint64_t realLength_;
    std::uint64_t length_;
    std::vector<std::pair<std::uint64_t, Bytes>> patches_;
};

// The places written in place by a move: the change's target bytes. A shorter "before" (the write
// ran past the old end) is written as far as it goes and the rest cut off by the length.
Expected<void, HistoryError> checkInPlace(const Move& move, Overlay& overlay)
{
    const WriteStep& step = *move.step;
    // Only a step that changed the length depends on it. With equal lengths, a file that has grown
    // since is accepted as long as the written places match.
    if (step.lengthBefore != step.lengthAfter && overlay.length() != move.expectedLength())
        return unexpected(changedOutside());
    // All places are compared before a patch of this step is added; otherwise one could be
    // compared with the new bytes of an overlapping neighbour instead of the state before the
    // step.
    for (const ChangedBytes& change : step.changes) {
        const Bytes& expected = move.expected(change);
        if (expected.empty())
            continue; // the write lay wholly past the file's end before it
        if (change.offset + expected.size() > overlay.length())
            return unexpected(changedOutside());
        auto now = overlay.read(change.offset, expected.size());
        if (!now)
            return unexpected(now.error());
        if (*now != expected)
            return unexpected(changedOutside());
    }
    // Example of undo: a write of 4 bytes at 8 made a 10-byte file 12 bytes long, so before holds
    // 2 bytes and after 4. The check finds the 4 bytes, the patch puts 2 back at 8, and the cut
    // takes the length from 12 to 10. On redo the patch itself grows the length to 12 and the cut
    // changes nothing.
    for (const ChangedBytes& change : step.changes)
        overlay.write(change.offset, move.target(change));
    if (step.lengthBefore != step.lengthAfter)
        overlay.cut(move.targetLength());
    return {};
}

Expected<void, HistoryError> writePatches(HistoryFile& file, const std::vector<std::pair<std::uint64_t, Bytes>>& list,
                                          std::uint64_t length)
{
    // The patches are views of the vectors in list, which must stay alive and unchanged until
    // writeInPlace returns.
    std::vector<HistoryFile::Patch> patches;
    patches.reserve(list.size());
    for (const auto& [offset, bytes] : list)
        patches.push_back({offset, bytes});
    return file.writeInPlace(patches, length);
}

// Whether the file holds these bytes and this length (a write refused before it began, and a
// restore refused the same way, leave it so).
bool holds(HistoryFile& file, const std::vector<std::pair<std::uint64_t, Bytes>>& places, std::uint64_t length)
{
    // A failed read counts as not holding. With no places to compare, as when each write lay past
    // the old end, the length alone decides.
    auto now = file.length();
    if (!now || *now != length)
        return false;
    for (const auto& [offset, bytes] : places) {
        auto read = file.read(offset, bytes.size());
        if (!read || *read != bytes)
            return false;
    }
    return true;
}

Expected<void, HistoryError> runInPlace(const std::vector<Move>& moves, HistoryFile& file)
{
    auto length = file.length();
    if (!length)
        return unexpected(length.error());
    // Moves are checked against the overlay, so a later step is compared with what the earlier
    // ones will have written, while the file itself is still untouched.
    Overlay overlay(file, *length);
    for (const Move& move : moves)
        if (auto checked = checkInPlace(move, overlay); !checked)
            return checked;

    // What the file holds now at every place that will be written, to restore after a failure.
    std::vector<std::pair<std::uint64_t, Bytes>> original;
    // Read from the untouched file, not from the overlay, so overlapping places hold the same old
    // bytes and can be put back in list order. This must finish before the write below. Bytes past
    // the old end need no copy, since the restore cuts them off.
    for (const auto& [offset, bytes] : overlay.patches()) {
        if (offset >= *length)
            continue;
        const auto inside = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), *length - offset));
        auto now = file.read(offset, inside);
        if (!now)
            return unexpected(now.error());
        original.emplace_back(offset, std::move(*now));
    }

    auto written = writePatches(file, overlay.patches(), overlay.length());
    if (written)
        return {};
    // The file's own error is kept for its path, system reason and refusal. The restore is tried
    // first; when it fails as well, the file is read back, because a write refused before it began
    // has left the old bytes in place and restored is then true.
    HistoryError error = written.error();
    error.kind = HistoryErrorKind::WriteFailed;
    error.restored = static_cast<bool>(writePatches(file, original, *length)) || holds(file, original, *length);
    return unexpected(error);
}

Expected<void, HistoryError> runReplaced(const std::vector<Move>& moves, HistoryFile& file)
{
    auto whole = file.readAll();
    if (!whole)
        return unexpected(whole.error());
    Bytes bytes = std::move(*whole);
    if (bytes.size() != moves.front().expectedLength() || fingerprint(bytes) != moves.front().expectedFingerprint())
        return unexpected(changedOutside());
    // Every later move starts where the one before it ends.
    for (std::size_t i = 1; i < moves.size(); ++i)
        if (moves[i].expectedFingerprint() != moves[i - 1].targetFingerprint() ||
            moves[i].expectedLength() != moves[i - 1].targetLength())
            return unexpected(changedOutside());
    // Replays the steps in memory, so the file is written once however many steps lie between.
    // Example: before abcXef and after abcYYef are stored as offset 3 with X and YY; undo finds YY
    // at 3, erases 2 bytes and inserts X.
    for (const Move& move : moves) {
        const ChangedBytes& span = move.step->changes.front();
        const Bytes& expected = move.expected(span);
        const Bytes& target = move.target(span);
        if (span.offset + expected.size() > bytes.size() ||
            !std::equal(expected.begin(), expected.end(), bytes.begin() + static_cast<std::ptrdiff_t>(span.offset)))
            return unexpected(changedOutside());
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(span.offset);
        bytes.erase(at, at + static_cast<std::ptrdiff_t>(expected.size()));
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(span.offset), target.begin(), target.end());
    }
    // The rebuilt bytes must give the fingerprint recorded for the final state. The length is
    // mixed into it, so it needs no test of its own.
    if (fingerprint(bytes) != moves.back().targetFingerprint())
        return unexpected(changedOutside());
    auto written = file.replaceAll(bytes);
    if (written)
        return {};
    HistoryError error = written.error();
    error.kind = HistoryErrorKind::WriteFailed;
    error.restored = true; // the replace is all or nothing
    return unexpected(error);
}

// The length of the common head of a and b (size bytes each) and of their common tail (the
// bytes before aEnd and bEnd), compared a block at a time.
constexpr std::size_t CompareBlock = 4096;

// Example: with size 10000 and the first difference at 5000, one equal block brings i to 4096 and
// the byte loop then stops at 5000.
std::size_t commonHead(const std::byte* a, const std::byte* b, std::size_t size) noexcept
{
    std::size_t i = 0;
    while (i + CompareBlock <= size && std::memcmp(a + i, b + i, CompareBlock) == 0)
        i += CompareBlock;
    while (i < size && a[i] == b[i])
        ++i;
    return i;
}

std::size_t commonTail(const std::byte* aEnd, const std::byte* bEnd, std::size_t size) noexcept
{
    std::size_t i = 0;
    while (i + CompareBlock <= size && std::memcmp(aEnd - i - CompareBlock, bEnd - i - CompareBlock, CompareBlock) == 0)
        i += CompareBlock;
    while (i < size && aEnd[-1 - static_cast<std::ptrdiff_t>(i)] == bEnd[-1 - static_cast<std::ptrdiff_t>(i)])
        ++i;
    return i;
}

} // namespace

// FNV-1a style mixing over 8-byte words in four interleaved lanes (word i goes to lane i % 4, the
// last words padded with zeros), the lanes and the length mixed at the end: a 10 MB file takes
// about a millisecond.
std::uint64_t fingerprint(std::span<const std::byte> bytes) noexcept
{
    const auto mix = [](std::uint64_t& hash, std::uint64_t word) {
        hash ^= word;
        hash *= 1099511628211ull;
        hash ^= hash >> 29;
    };
    std::uint64_t lanes[4] = {14695981039346656037ull, 0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull};
    std::size_t i = 0;
    for (; i + 32 <= bytes.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, bytes.data() + i, 32);
        mix(lanes[0], words[0]);
        mix(lanes[1], words[1]);
        mix(lanes[2], words[2]);
        mix(lanes[3], words[3]);
    }
    std::uint64_t last[4] = {};
    if (i < bytes.size())
        std::memcpy(last, bytes.data() + i, bytes.size() - i);
    for (std::size_t lane = 0; lane < 4; ++lane)
        mix(lanes[lane], last[lane]);
    std::uint64_t hash = lanes[0];
    mix(hash, lanes[1]);
    mix(hash, lanes[2]);
    mix(hash, lanes[3]);
    // Zero padding makes some bytes and the same bytes with a zero added look alike; the length
    // tells them apart.
    mix(hash, bytes.size());
    return hash;
}

WriteStep inPlaceStep(std::vector<ChangedBytes> changes, std::uint64_t lengthBefore, std::uint64_t lengthAfter)
{
    WriteStep step;
    step.changes = std::move(changes);
    step.lengthBefore = lengthBefore;
    step.lengthAfter = lengthAfter;
    return step;
}

WriteStep replacedStep(std::span<const std::byte> before, std::span<const std::byte> after)
{
    return replacedStep(before, after, fingerprint(before), fingerprint(after));
}

// The fingerprints are taken as given: a wrong one goes unnoticed here but makes a later undo end
// in ChangedOutside.
WriteStep replacedStep(std::span<const std::byte> before, std::span<const std::byte> after,
                       std::uint64_t fingerprintBefore, std::uint64_t fingerprintAfter)
{
    const std::size_t shorter = std::min(before.size(), after.size());
    const std::size_t head = commonHead(before.data(), after.data(), shorter);
    // The tail may use only what the head left over, or the two would overlap. Example: before aa
    // and after aaa give shorter 2, head 2 and tail 0, so the entry is offset 2 with an empty
    // before and one a. Equal files still give one entry, which runReplaced relies on.
    const std::size_t tail = commonTail(before.data() + before.size(), after.data() + after.size(), shorter - head);
    WriteStep step;
    step.replaced = true;
    step.changes.push_back(ChangedBytes{head, Bytes(before.begin() + static_cast<std::ptrdiff_t>(head), before.end() - static_cast<std::ptrdiff_t>(tail)),
                                        Bytes(after.begin() + static_cast<std::ptrdiff_t>(head), after.end() - static_cast<std::ptrdiff_t>(tail))});
    step.lengthBefore = before.size();
    step.lengthAfter = after.size();
    step.fingerprintBefore = fingerprintBefore;
    step.fingerprintAfter = fingerprintAfter;
    return step;
}

std::size_t stepBytes(const WriteStep& step) noexcept
{
    std::size_t total = sizeof(WriteStep) + step.where.size() * 2;
    for (const ChangedBytes& change : step.changes)
        total += sizeof(ChangedBytes) + change.before.size() + change.after.size();
    for (const StepLine& line : step.lines)
        total += sizeof(StepLine) + 2 * (line.field.size() + line.oldValue.size() + line.newValue.size());
    return total;
}

std::size_t WriteHistory::record(WriteStep step)
{
    steps_.resize(applied_);
    steps_.push_back(std::move(step));
    applied_ = steps_.size();
    std::size_t total = 0;
    for (const WriteStep& s : steps_)
        total += stepBytes(s);
    // Example: with a limit of 100 MiB and steps of 60, 50 and 40 MiB, the total of 150 falls to
    // 90 after the first, so drop is 1. The newest step stays even when it alone exceeds the
    // limit.
    std::size_t drop = 0;
    while (total > memoryLimit_ && drop + 1 < steps_.size())
        total -= stepBytes(steps_[drop++]);
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(drop));
    // The remaining steps have moved down by drop, so indexes kept from before no longer fit.
    // dropped_ leaves out the undone steps removed above.
    applied_ = steps_.size();
    dropped_ += drop;
    return drop;
}

void WriteHistory::clear() noexcept
{
    steps_.clear();
    applied_ = 0;
    dropped_ = 0;
}

Expected<void, HistoryError> WriteHistory::undo(HistoryFile& file)
{
    if (!canUndo())
        return unexpected(HistoryError{HistoryErrorKind::NothingToDo, {}, {}, {}, true, {}});
    return goTo(applied_ - 1, file);
}

Expected<void, HistoryError> WriteHistory::redo(HistoryFile& file)
{
    if (!canRedo())
        return unexpected(HistoryError{HistoryErrorKind::NothingToDo, {}, {}, {}, true, {}});
    return goTo(applied_ + 1, file);
}

Expected<void, HistoryError> WriteHistory::goTo(std::size_t count, HistoryFile& file)
{
    if (count > steps_.size())
        return unexpected(HistoryError{HistoryErrorKind::NothingToDo, {}, {}, {}, true, {}});
    if (count == applied_)
        return {};
    std::vector<Move> moves;
    if (count < applied_)
        for (std::size_t i = applied_; i-- > count;)
            moves.push_back(Move{&steps_[i], true});
    else
        for (std::size_t i = applied_; i < count; ++i)
            moves.push_back(Move{&steps_[i], false});
    // A history holds the steps of one tool: all replaced or all in place.
    const bool replaced = moves.front().step->replaced;
    if (std::any_of(moves.begin(), moves.end(), [replaced](const Move& m) { return m.step->replaced != replaced; }))
        return unexpected(changedOutside());
    auto done = replaced ? runReplaced(moves, file) : runInPlace(moves, file);
    // applied_ moves only once the whole run is written, so after a failure that was restored,
    // history and file still agree.
    if (done)
        applied_ = count;
    return done;
}

} // namespace kv::history
