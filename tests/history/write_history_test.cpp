// SPDX-License-Identifier: MIT
// The write history over a file in memory: many random writes taken back and made again exactly,
// going to any step in one command, refusals when the file changed outside, and failed writes
// that leave the file and the history as they were.
#include "history/write_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

namespace {

using kv::history::ChangedBytes;
using kv::history::HistoryError;
using kv::history::HistoryErrorKind;
using kv::history::HistoryFile;
using kv::history::WriteHistory;
using kv::history::WriteStep;
using Bytes = std::vector<std::byte>;

// A file in memory; the write number failAt (counting patches from 0 since it was set) fails,
// after the patches before it were written; the writes after it succeed.
class MemoryFile final : public HistoryFile {
public:
    explicit MemoryFile(Bytes bytes) : bytes(std::move(bytes)) {}

    kv::Expected<std::uint64_t, HistoryError> length() override { return bytes.size(); }
    kv::Expected<Bytes, HistoryError> read(std::uint64_t offset, std::size_t size) override
    {
        ++reads;
        if (gone || offset + size > bytes.size())
            return kv::unexpected(HistoryError{HistoryErrorKind::ReadFailed, {}, {}, {}, true, {}});
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    kv::Expected<Bytes, HistoryError> readAll() override { return read(0, bytes.size()); }
    kv::Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) override
    {
        for (const Patch& patch : patches) {
            if (failAt && writes++ == *failAt)
                return kv::unexpected(HistoryError{HistoryErrorKind::WriteFailed, {}, std::make_error_code(std::errc::no_space_on_device), {}, true, {}});
            if (bytes.size() < patch.offset + patch.bytes.size())
                bytes.resize(patch.offset + patch.bytes.size());
            std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        }
        if (bytes.size() > length)
            bytes.resize(length);
        return {};
    }
    kv::Expected<void, HistoryError> replaceAll(std::span<const std::byte> whole) override
    {
        if (failAt && writes++ == *failAt)
            return kv::unexpected(HistoryError{HistoryErrorKind::WriteFailed, {}, {}, u"disk full", true, {}});
        bytes.assign(whole.begin(), whole.end());
        return {};
    }

    Bytes bytes;
    std::optional<int> failAt;
    int writes = 0;
    int reads = 0;
    bool gone = false;
};

Bytes randomBytes(std::mt19937& random, std::size_t size)
{
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::byte>(random() & 0xff);
    return out;
}

// An in-place write of a few fields, sometimes over the same place as an earlier one and
// sometimes past the end (the file grows, the gap reading as zeros), applied to file.
WriteStep randomInPlaceWrite(std::mt19937& random, Bytes& file)
{
    std::vector<ChangedBytes> changes;
    const std::uint64_t lengthBefore = file.size();
    const bool grow = random() % 8 == 0;
    const int count = 1 + static_cast<int>(random() % 4);
    std::uint64_t at = grow ? file.size() + random() % 20 : random() % (file.size() - 40);
    for (int i = 0; i < count; ++i) {
        const std::size_t width = std::size_t{1} << (random() % 3);
        ChangedBytes change{at, {}, randomBytes(random, width)};
        if (at < file.size())
            change.before.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                                 file.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(at + width, file.size())));
        if (file.size() < at + width)
            file.resize(at + width);
        std::copy(change.after.begin(), change.after.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        changes.push_back(std::move(change));
        at += width + random() % 6;
    }
    return kv::history::inPlaceStep(std::move(changes), lengthBefore, file.size());
}

// A rewrite as the text database makes: a span cut out and another put in somewhere.
Bytes randomRewrite(std::mt19937& random, const Bytes& file)
{
    Bytes out = file;
    const std::size_t at = random() % out.size();
    const std::size_t cut = std::min<std::size_t>(random() % 30, out.size() - at);
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + cut));
    const Bytes put = randomBytes(random, random() % 40);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(at, out.size())), put.begin(), put.end());
    return out;
}

struct Session {
    MemoryFile file;
    WriteHistory history;
    std::vector<Bytes> states; // states[k]: the file after k steps
};

Session inPlaceSession(int steps, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Session s{MemoryFile(randomBytes(random, 400)), WriteHistory(), {}};
    s.states.push_back(s.file.bytes);
    for (int i = 0; i < steps; ++i) {
        s.history.record(randomInPlaceWrite(random, s.file.bytes));
        s.states.push_back(s.file.bytes);
    }
    return s;
}

Session replacedSession(int steps, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Session s{MemoryFile(randomBytes(random, 400)), WriteHistory(), {}};
    s.states.push_back(s.file.bytes);
    for (int i = 0; i < steps; ++i) {
        const Bytes after = randomRewrite(random, s.file.bytes);
        s.history.record(kv::history::replacedStep(s.file.bytes, after));
        s.file.bytes = after;
        s.states.push_back(after);
    }
    return s;
}

using SessionMaker = Session (*)(int, std::uint32_t);
struct Kind {
    const char* name;
    SessionMaker make;
};
const Kind Kinds[] = {{"in place", inPlaceSession}, {"replaced", replacedSession}};

TEST(WriteHistory, UndoOfEveryStepGivesTheOriginalAndRedoTheLastWrite)
{
    for (const Kind& kind : Kinds) {
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(std::string(kind.name) + " seed " + std::to_string(seed));
            Session s = kind.make(60, seed);
            for (std::size_t k = s.states.size() - 1; k-- > 0;) {
                ASSERT_TRUE(s.history.undo(s.file));
                ASSERT_EQ(s.file.bytes, s.states[k]) << "after undo to " << k;
            }
            EXPECT_FALSE(s.history.canUndo());
            for (std::size_t k = 1; k < s.states.size(); ++k) {
                const auto redone = s.history.redo(s.file);
                ASSERT_TRUE(redone) << "redo to " << k << ": " << static_cast<int>(redone.error().kind);
                ASSERT_EQ(s.file.bytes, s.states[k]) << "after redo to " << k;
            }
            EXPECT_FALSE(s.history.canRedo());
        }
    }
}

TEST(WriteHistory, GoingToAnyStepInOneCommandGivesTheFileAsItWasThen)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        Session s = kind.make(40, 7);
        std::mt19937 random(99);
        for (int i = 0; i < 60; ++i) {
            const std::size_t target = random() % s.states.size();
            ASSERT_TRUE(s.history.goTo(target, s.file));
            ASSERT_EQ(s.history.applied(), target);
            ASSERT_EQ(s.file.bytes, s.states[target]) << "at " << target;
        }
    }
}

TEST(WriteHistory, ANewWriteAfterAnUndoDropsTheUndoneSteps)
{
    Session s = inPlaceSession(5, 3);
    ASSERT_TRUE(s.history.goTo(2, s.file));
    std::mt19937 random(5);
    s.history.record(randomInPlaceWrite(random, s.file.bytes));
    EXPECT_EQ(s.history.steps().size(), 3u);
    EXPECT_FALSE(s.history.canRedo());
    ASSERT_TRUE(s.history.goTo(0, s.file));
    EXPECT_EQ(s.file.bytes, s.states[0]);
}

// A byte changed outside the program, in the area of a step to be taken back (in place) or
// anywhere (replaced): nothing is written, the history stays where it was. A multi-step command
// checks every step before the first write, so a change in the area of the oldest step stops it
// before the newest is written.
TEST(WriteHistory, FileChangedOutsideIsRefusedAndNothingIsWritten)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        Session s = kind.make(10, 11);
        const WriteStep& oldest = s.history.steps().front();
        const ChangedBytes& area = oldest.changes.front();
        std::uint64_t at = area.offset;
        if (kind.make == replacedSession) {
            at = s.file.bytes.size() - 1; // anywhere: the last byte
        } else {
            // A byte of the oldest step's area that no later step wrote.
            bool found = false;
            for (std::uint64_t i = area.offset; i < area.offset + area.after.size() && !found; ++i) {
                bool later = false;
                for (std::size_t k = 1; k < s.history.steps().size(); ++k)
                    for (const ChangedBytes& c : s.history.steps()[k].changes)
                        later = later || (i >= c.offset && i < c.offset + c.after.size());
                if (!later) {
                    at = i;
                    found = true;
                }
            }
            ASSERT_TRUE(found);
        }
        s.file.bytes[at] ^= std::byte{0x5a};
        const Bytes changed = s.file.bytes;
        const auto refused = s.history.goTo(0, s.file);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, HistoryErrorKind::ChangedOutside);
        EXPECT_EQ(s.file.bytes, changed);
        EXPECT_EQ(s.file.writes, 0);
        EXPECT_EQ(s.history.applied(), s.history.steps().size());
        if (kind.make == replacedSession) {
            EXPECT_FALSE(s.history.undo(s.file)) << "the newest step as well";
            EXPECT_EQ(s.file.bytes, changed);
        } else {
            // The newest step's own area is untouched: it can still be taken back.
            EXPECT_TRUE(s.history.undo(s.file));
        }
    }
}

TEST(WriteHistory, InPlaceAByteOutsideTheStepsAreaDoesNotStopTheUndo)
{
    std::mt19937 random(4);
    MemoryFile file(randomBytes(random, 100));
    const Bytes original = file.bytes;
    WriteHistory history;
    history.record(kv::history::inPlaceStep({{10, Bytes(original.begin() + 10, original.begin() + 14), Bytes(4, std::byte{1})}}, 100, 100));
    std::fill(file.bytes.begin() + 10, file.bytes.begin() + 14, std::byte{1});
    file.bytes[50] = ~file.bytes[50];
    Bytes expected = original;
    expected[50] = file.bytes[50];
    ASSERT_TRUE(history.undo(file));
    EXPECT_EQ(file.bytes, expected);
}

// A step that names no change of length (both lengths given alike, as a field save gives them)
// neither checks nor changes the file's length.
TEST(WriteHistory, InPlaceStepOfUnchangedLengthKeepsTheFileLong)
{
    MemoryFile file(Bytes(64, std::byte{9}));
    WriteHistory history;
    history.record(kv::history::inPlaceStep({{20, Bytes(2, std::byte{9}), Bytes(2, std::byte{1})}}, 0, 0));
    file.bytes[20] = file.bytes[21] = std::byte{1};
    ASSERT_TRUE(history.undo(file));
    EXPECT_EQ(file.bytes, Bytes(64, std::byte{9}));
    ASSERT_TRUE(history.redo(file));
    EXPECT_EQ(file.bytes.size(), 64u);
}

// The write fails part way through a command of many steps: what was written is restored, the
// history stays where it was, and the same command succeeds once the disk lets it.
TEST(WriteHistory, FailedWritePartWayIsRestoredAndTheHistoryStays)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        Session s = kind.make(12, 21);
        ASSERT_TRUE(s.history.goTo(6, s.file));
        // A rewrite is one replace of the whole file; in place, every patch is a write.
        const std::vector<int> failures = kind.make == replacedSession ? std::vector<int>{0} : std::vector<int>{0, 1, 3, 7};
        for (int failAt : failures) {
            s.file.writes = 0;
            s.file.failAt = failAt;
            const auto failed = s.history.goTo(0, s.file);
            ASSERT_FALSE(failed);
            EXPECT_EQ(failed.error().kind, HistoryErrorKind::WriteFailed);
            EXPECT_TRUE(failed.error().restored);
            EXPECT_EQ(s.file.bytes, s.states[6]) << "fail at " << failAt;
            EXPECT_EQ(s.history.applied(), 6u);
        }
        s.file.failAt.reset();
        ASSERT_TRUE(s.history.goTo(12, s.file));
        EXPECT_EQ(s.file.bytes, s.states[12]);
    }
}

TEST(WriteHistory, AFileThatCannotBeReadIsRefusedBeforeAnyWrite)
{
    for (const Kind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        Session s = kind.make(3, 2);
        s.file.gone = true;
        const auto refused = s.history.undo(s.file);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, HistoryErrorKind::ReadFailed);
        EXPECT_EQ(s.file.writes, 0);
        EXPECT_EQ(s.history.applied(), 3u);
    }
}

// The replaced step keeps exactly the bytes between the longest common head and tail, wherever
// the difference lies: at either end, on both sides of 4 KiB boundaries, or nowhere.
TEST(WriteHistory, ReplacedStepKeepsOnlyTheDifferingSpan)
{
    std::mt19937 random(11);
    const Bytes file = randomBytes(random, 3 * 4096 + 17);
    struct Case {
        std::size_t at;     // where bytes are replaced
        std::size_t erase;  // how many
        Bytes insert;       // by these
    };
    const Case cases[] = {{0, 1, {}},        {4095, 1, {}},       {4096, 0, {std::byte{1}}}, {8191, 2, {std::byte{2}}},
                          {file.size() - 1, 1, {}}, {file.size(), 0, {std::byte{3}, std::byte{4}}}, {5000, 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        Bytes after = file;
        after.erase(after.begin() + static_cast<std::ptrdiff_t>(c.at), after.begin() + static_cast<std::ptrdiff_t>(c.at + c.erase));
        after.insert(after.begin() + static_cast<std::ptrdiff_t>(c.at), c.insert.begin(), c.insert.end());
        const WriteStep step = kv::history::replacedStep(file, after);
        ASSERT_EQ(step.changes.size(), 1u);
        const ChangedBytes& span = step.changes.front();
        // The kept span is as short as can be: its ends differ unless one side is empty.
        const std::size_t head = std::mismatch(file.begin(), file.end(), after.begin(), after.end()).first - file.begin();
        EXPECT_EQ(span.offset, head);
        EXPECT_LE(span.before.size(), c.erase);
        EXPECT_LE(span.after.size(), c.insert.size());
        EXPECT_EQ(span.before.size() + after.size(), span.after.size() + file.size());
        Bytes rebuilt = file;
        rebuilt.erase(rebuilt.begin() + static_cast<std::ptrdiff_t>(span.offset),
                      rebuilt.begin() + static_cast<std::ptrdiff_t>(span.offset + span.before.size()));
        rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(span.offset), span.after.begin(), span.after.end());
        EXPECT_EQ(rebuilt, after);
        EXPECT_EQ(step.fingerprintBefore == step.fingerprintAfter, file == after);
    }
}

// A rewrite keeps only the span between the unchanged head and tail, so a small change of a
// large file costs little memory; the memory limit drops the oldest steps, and what is kept
// still goes back to the oldest state kept.
TEST(WriteHistory, MemoryStaysBoundedAndTheOldestStepsAreDropped)
{
    std::mt19937 random(8);
    const Bytes large = randomBytes(random, 1 << 20);
    Bytes changed = large;
    changed[500000] = ~changed[500000];
    changed.insert(changed.begin() + 500001, std::byte{7});
    const WriteStep small = kv::history::replacedStep(large, changed);
    EXPECT_LT(kv::history::stepBytes(small), 1000u);

    MemoryFile file(large);
    WriteHistory history(64 * 1024);
    std::vector<Bytes> states{file.bytes};
    std::size_t dropped = 0;
    for (int i = 0; i < 30; ++i) {
        Bytes after = file.bytes;
        const std::size_t at = random() % (after.size() - 20000);
        for (std::size_t k = 0; k < 10000; ++k)
            after[at + k] = static_cast<std::byte>(random() & 0xff);
        dropped += history.record(kv::history::replacedStep(file.bytes, after));
        file.bytes = after;
        states.push_back(after);
    }
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(history.droppedTotal(), dropped);
    EXPECT_EQ(history.steps().size() + dropped, 30u);
    std::size_t held = 0;
    for (const WriteStep& step : history.steps())
        held += kv::history::stepBytes(step);
    EXPECT_LE(held, 64u * 1024u);
    ASSERT_TRUE(history.goTo(0, file));
    EXPECT_EQ(file.bytes, states[dropped]);
}

} // namespace
