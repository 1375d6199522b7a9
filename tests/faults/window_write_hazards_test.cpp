// SPDX-License-Identifier: MIT
// The three windows' writes against the hazards of an ordinary desk: the file replaced under the
// window (same bytes, a new file renamed over it), changed in place since it was shown, marked
// read-only, reached through a symbolic link, given a second name; and an undo after the file was
// replaced. One table over a small driver per tool; each row states what the window told and the
// bytes of every file involved.
#include "support/fixture.h"
#include "support/window_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string_view>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// Replaces path with a new file of the same bytes, renamed over it, as editors do; false where
// the system refuses (Windows, while a window holds the file open without sharing its deletion).
bool replaceWithCopy(const fs::path& path)
{
    const Bytes bytes = readFile(path);
    const fs::path other = path.parent_path() / "new.tmp";
    writeFile(other, bytes);
    std::error_code refused;
    fs::rename(other, path, refused);
    if (refused) {
        std::error_code ignored; // a second code: the removal's success must not clear the refusal
        fs::remove(other, ignored);
    }
    return !refused;
}

enum class Expect { Written, Refused };

struct Hazard {
    const char* name;
    // What each kind of tool does: one writing in place, one replacing the file.
    Expect inPlace;
    Expect replacing;
    const char* told; // part of what the window tells on a refusal ("" for any)
    // Before the window opens: the file is written at d.file; returns the name it is opened through.
    std::function<fs::path(Desk&)> before;
    // After it showed the file and before the write; false when the system does not let it happen.
    std::function<bool(Desk&)> meanwhile;
};

const std::vector<Hazard>& hazards()
{
    static const std::vector<Hazard> rows = {
        {"replaced under the window", Expect::Refused, Expect::Refused, "заменён|replaced",
         [](Desk& d) { return d.file; }, [](Desk& d) { return replaceWithCopy(d.file); }},
        {"changed in place since shown", Expect::Refused, Expect::Refused, "изменён|changed",
         [](Desk& d) { return d.file; },
         [](Desk& d) {
             Bytes bytes = readFile(d.file);
             bytes[d.tool->shownOffset()] ^= std::byte{0x21};
             writeFile(d.file, bytes);
             return true;
         }},
        {"read-only file", Expect::Refused, Expect::Refused, "",
         [](Desk& d) { return d.file; },
         [](Desk& d) {
             fs::permissions(d.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return true;
         }},
#ifdef __unix__
        {"symbolic link", Expect::Written, Expect::Written, "",
         [](Desk& d) {
             // The file lives in real/, the window opens it through a link where it expects it.
             const fs::path real = d.folder / "real";
             fs::create_directory(real);
             const fs::path target = real / d.file.filename();
             fs::rename(d.file, target);
             fs::create_symlink(target, d.file);
             const fs::path name = d.file;
             d.file = target;
             return name;
         },
         [](Desk&) { return true; }},
        {"second hard link", Expect::Written, Expect::Refused, "жёстких ссылок|hard links",
         [](Desk& d) {
             fs::create_hard_link(d.file, d.folder / "second.name");
             return d.file;
         },
         [](Desk&) { return true; }},
#endif
    };
    return rows;
}

TEST(WindowWriteHazards, EveryWindowAgainstEveryHazard)
{
    for (int which = 0; which < ToolCount; ++which)
        for (const Hazard& hazard : hazards()) {
            Desk d;
            setUp(d, which);
            SCOPED_TRACE(std::string(d.tool->name()) + ", " + hazard.name);
            writeFile(d.file, d.tool->fixture());
            const fs::path name = hazard.before(d);
            d.tool->open(name);
            ASSERT_EQ(d.tool->told(), 0u) << d.tool->lastTold().toStdString();
            if (!hazard.meanwhile(d)) {
                std::cout << "skipped (the system does not let it happen): " << d.tool->name() << ", " << hazard.name << '\n';
                continue;
            }
            const Bytes before = readFile(d.file);
            const bool sharedName = fs::exists(d.folder / "second.name");
            d.tool->write();
            const Expect expected = d.tool->replaces() ? hazard.replacing : hazard.inPlace;
            if (expected == Expect::Written) {
                EXPECT_EQ(d.tool->told(), d.tool->replaces() ? 1u : 0u) << d.tool->lastTold().toStdString();
                EXPECT_NE(readFile(d.file), before);
                if (sharedName) {
                    EXPECT_EQ(readFile(d.folder / "second.name"), readFile(d.file)) << "every name sees the write";
                }
                if (name != d.file) {
                    EXPECT_TRUE(fs::is_symlink(name)) << "the link stays a link";
                }
            } else {
                EXPECT_EQ(d.tool->told(), 1u);
                if (std::string_view(hazard.name) != "read-only file" && std::string_view(hazard.name) != "second hard link") {
                    EXPECT_EQ(d.tool->dialogs().confirms.size(), 1u) << "a file changed outside is offered again";
                }
                EXPECT_TRUE(toldOneOf(d.tool->lastTold(), hazard.told)) << d.tool->lastTold().toStdString();
                EXPECT_EQ(readFile(d.file), before) << "nothing was written";
                if (sharedName) {
                    EXPECT_EQ(readFile(d.folder / "second.name"), before);
                }
            }
            fs::permissions(d.file, fs::perms::owner_read | fs::perms::owner_write);
        }
}

// An undo after another program replaced the file writes nothing, into neither file.
TEST(WindowWriteHazards, UndoAfterTheFileWasReplacedIsRefused)
{
    for (int which = 0; which < ToolCount; ++which) {
        Desk d;
        setUp(d, which);
        SCOPED_TRACE(d.tool->name());
        writeFile(d.file, d.tool->fixture());
        d.tool->open(d.file);
        d.tool->write();
        const std::size_t told = d.tool->told();
        const Bytes saved = readFile(d.file);
        if (!replaceWithCopy(d.file)) {
            std::cout << "skipped (the system does not let it happen): " << d.tool->name() << '\n';
            continue;
        }
        d.tool->undo();
        EXPECT_EQ(d.tool->told(), told + 1) << "the refusal is told";
        EXPECT_EQ(readFile(d.file), saved);
    }
}

// Reload, offered after a refused write, shows the file as it is now; the next write goes into it.
TEST(WindowWriteHazards, ReloadAfterAReplaceShowsTheNewFileAndTheNextWriteGoesIn)
{
    for (int which = 0; which < ToolCount; ++which) {
        Desk d;
        setUp(d, which);
        SCOPED_TRACE(d.tool->name());
        writeFile(d.file, d.tool->fixture());
        d.tool->open(d.file);
        if (!replaceWithCopy(d.file)) {
            std::cout << "skipped (the system does not let it happen): " << d.tool->name() << '\n';
            continue;
        }
        const Bytes replaced = readFile(d.file);
        d.tool->dialogs().answerConfirm(true); // Reload
        d.tool->write();
        ASSERT_EQ(d.tool->dialogs().confirms.size(), 1u) << d.tool->lastTold().toStdString();
        EXPECT_EQ(readFile(d.file), replaced) << "the refused write wrote nothing";
        d.tool->reselect();
        const std::size_t told = d.tool->told();
        d.tool->write();
        EXPECT_NE(readFile(d.file), replaced) << "after Reload the write goes into the file shown";
        EXPECT_EQ(d.tool->dialogs().confirms.size(), 1u) << d.tool->lastTold().toStdString();
        EXPECT_LE(d.tool->told(), told + 1);
    }
}

} // namespace
} // namespace kvtest
