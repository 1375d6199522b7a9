// SPDX-License-Identifier: MIT
// The session history of one window on its own: over a file in memory, undo, redo and the
// history's jump write through the file it is given and tell the window what moved; what refuses
// or fails is told in the window's words and leaves the history where it stood; the backup before
// the first write is made once, and a backup that cannot be made asks first.
#include "common/history_texts.h"
#include "common/history_window.h"

#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using kv::history::HistoryError;
using kv::history::HistoryErrorKind;
using kv::history::HistoryFile;
using Bytes = std::vector<std::byte>;

// The file's bytes, shared by every HistoryFile the session asks for; refusal makes each of them
// fail as the write step does.
struct Disk {
    Bytes bytes = Bytes(8, std::byte{0});
    std::optional<HistoryError> refusal;
    int opened = 0;
};

class DiskFile final : public HistoryFile {
public:
    explicit DiskFile(Disk& disk) : disk_(disk) {}
    kv::Expected<std::uint64_t, HistoryError> length() override
    {
        if (disk_.refusal)
            return kv::unexpected(*disk_.refusal);
        return disk_.bytes.size();
    }
    kv::Expected<Bytes, HistoryError> read(std::uint64_t offset, std::size_t size) override
    {
        if (disk_.refusal)
            return kv::unexpected(*disk_.refusal);
        return Bytes(disk_.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                     disk_.bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
    }
    kv::Expected<Bytes, HistoryError> readAll() override { return read(0, disk_.bytes.size()); }
    kv::Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t) override
    {
        if (disk_.refusal)
            return kv::unexpected(*disk_.refusal);
        for (const Patch& patch : patches)
            std::copy(patch.bytes.begin(), patch.bytes.end(), disk_.bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
        return {};
    }
    kv::Expected<void, HistoryError> replaceAll(std::span<const std::byte>) override
    {
        return kv::unexpected(HistoryError{HistoryErrorKind::WriteFailed, {}, {}, {}, true, {}});
    }

private:
    Disk& disk_;
};

struct Session {
    QWidget window;
    kvtest::ScriptedDialogs dialogs;
    Disk disk;
    std::vector<std::size_t> moved; // the steps each reload was told of
    kvapp::SessionHistory history{&window, dialogs, kvapp::englishHistoryTexts(),
                                  [this]() -> std::unique_ptr<HistoryFile> {
                                      ++disk.opened;
                                      return std::make_unique<DiskFile>(disk);
                                  },
                                  [this](std::span<const kv::history::WriteStep> steps) { moved.push_back(steps.size()); }};

    QAction* action(const char* name) { return window.findChild<QAction*>(QLatin1String(name)); }

    // Writes value at offset as the tool would, and records the step.
    void write(std::size_t offset, std::byte value)
    {
        kv::history::ChangedBytes change{offset, {disk.bytes[offset]}, {value}};
        disk.bytes[offset] = value;
        history.recorded(kv::history::inPlaceStep({change}, disk.bytes.size(), disk.bytes.size()));
    }
};

TEST(SessionHistory, UndoRedoAndJumpWriteThroughTheFileAndTellWhatMoved)
{
    Session s;
    s.write(1, std::byte{7});
    s.write(2, std::byte{8});
    const Bytes second = s.disk.bytes;
    EXPECT_TRUE(s.action("UndoAction")->isEnabled());
    EXPECT_FALSE(s.action("RedoAction")->isEnabled());

    s.history.undo();
    EXPECT_EQ(s.disk.bytes[2], std::byte{0});
    EXPECT_EQ(s.disk.bytes[1], std::byte{7});
    EXPECT_TRUE(s.action("RedoAction")->isEnabled());
    s.history.goTo(0); // as opened
    EXPECT_EQ(s.disk.bytes, Bytes(8, std::byte{0}));
    EXPECT_FALSE(s.action("UndoAction")->isEnabled());
    s.history.goTo(2);
    EXPECT_EQ(s.disk.bytes, second);
    EXPECT_EQ(s.moved, (std::vector<std::size_t>{1, 1, 2})) << "each reload names the steps written";
    EXPECT_TRUE(s.dialogs.messages.empty());
    s.history.goTo(2); // where it stands: no file is opened
    EXPECT_EQ(s.disk.opened, 3);
}

// What refuses or fails is told once, in the window's words, and leaves file and history as they
// stood.
TEST(SessionHistory, RefusalsAndFailuresAreToldAndChangeNothing)
{
    using kv::history::WriteErrorKind;
    struct Case {
        const char* name;
        HistoryError error;
        const char* told;
    };
    const fs::path path = "/data/tree.klz";
    const std::vector<Case> cases = {
        {"changed outside", {HistoryErrorKind::ChangedOutside, path, {}, {}, true, {}}, "changed"},
        {"replaced since shown", {HistoryErrorKind::ChangedOutside, path, {}, {}, true, WriteErrorKind::ChangedOutside},
         "changed or replaced by another program"},
        {"read-only", {HistoryErrorKind::WriteFailed, path, std::make_error_code(std::errc::permission_denied), {}, true,
                       WriteErrorKind::ReadOnly},
         "read-only"},
        {"locked", {HistoryErrorKind::WriteFailed, path, {}, {}, true, WriteErrorKind::Locked}, "writing the file"},
        {"disk full", {HistoryErrorKind::WriteFailed, path, std::make_error_code(std::errc::no_space_on_device), {}, true, {}},
         "the disk is full"},
        {"unreadable", {HistoryErrorKind::ReadFailed, path, std::make_error_code(std::errc::no_such_file_or_directory), {},
                        true, {}},
         "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.write(3, std::byte{5});
        const Bytes saved = s.disk.bytes;
        s.disk.refusal = c.error;
        s.history.undo();
        ASSERT_EQ(s.dialogs.messages.size(), 1u);
        EXPECT_TRUE(s.dialogs.messages[0].text.contains(QString::fromUtf8(c.told))) << s.dialogs.messages[0].text.toStdString();
        EXPECT_EQ(s.disk.bytes, saved);
        EXPECT_EQ(s.history.history().applied(), 1u) << "the step stays applied";
        EXPECT_TRUE(s.moved.empty()) << "nothing is shown again";
        if (c.error.refusal) {
            EXPECT_TRUE(s.dialogs.messages[0].text.contains(QStringLiteral("Nothing was written")))
                << s.dialogs.messages[0].text.toStdString();
        }
    }
}

TEST(SessionHistory, TheBackupIsMadeOnceAndAFailedOneAsksFirst)
{
    kvtest::TempDir dir;
    const fs::path file = dir.file("data.def");
    kvtest::writeFile(file, kvtest::bytesOf("first"));
    Session s;
    EXPECT_TRUE(s.history.beforeWrite(file));
    kvtest::writeFile(file, kvtest::bytesOf("second"));
    EXPECT_TRUE(s.history.beforeWrite(file));
    EXPECT_EQ(kvtest::readFile(dir.file("data.def.bak")), kvtest::bytesOf("first")) << "made once, never overwritten";
    EXPECT_TRUE(s.dialogs.confirms.empty());

    // A backup that cannot be made (a folder in its place): the user is asked; no means no write.
    const fs::path other = dir.file("other.def");
    kvtest::writeFile(other, kvtest::bytesOf("x"));
    fs::create_directory(dir.file("other.def.bak.part"));
    fs::create_directory(dir.file("other.def.bak.part") / "inside"); // cannot be removed as a file
    EXPECT_FALSE(s.history.beforeWrite(other));
    ASSERT_EQ(s.dialogs.confirms.size(), 1u);
    s.dialogs.answerConfirm(true);
    EXPECT_TRUE(s.history.beforeWrite(other));
    EXPECT_TRUE(s.history.beforeWrite(other)) << "asked once: the answer holds for the file";
    EXPECT_EQ(s.dialogs.confirms.size(), 2u);
    s.history.reset();
    EXPECT_FALSE(s.history.beforeWrite(other)) << "another file opened: asked again, and refused";
    EXPECT_EQ(s.dialogs.confirms.size(), 3u);
}

} // namespace
