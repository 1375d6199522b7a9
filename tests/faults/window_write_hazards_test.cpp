// SPDX-License-Identifier: MIT
// The three windows' writes against the hazards of an ordinary desk: the file replaced under the
// window (same bytes, a new file renamed over it), changed in place since it was shown, marked
// read-only, reached through a symbolic link, given a second name; and an undo after the file was
// replaced. One table over a small driver per tool; each row states what the window told and the
// bytes of every file involved.
#include "kolvex/window_driver.h"
#include "rovint/car_file_fixture.h"
#include "rovint/startup.h"
#include "support/fixture.h"
#include "support/norvane_window_fixture.h"
#include "support/tree_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string_view>

namespace kvtest {
namespace {

namespace fs = std::filesystem;

// A window on one file, opened through a name, and its one edit-and-write.
class Tool {
public:
    virtual ~Tool() = default;
    virtual const char* name() const = 0;
    // True when the window writes by replacing the file (a hard link would be split).
    virtual bool replaces() const = 0;
    // The bytes the test writes as the file before the window opens it.
    virtual Bytes fixture() const = 0;
    // Opens the file through name (written already) and shows what the write will change.
    virtual void open(const fs::path& name) = 0;
    // Edits and writes; then what the window told, question or message.
    virtual void write() = 0;
    virtual void undo() = 0;
    // Selects again what open() selected (after the window showed the file anew).
    virtual void reselect() = 0;
    // The offset of bytes that the next write depends on.
    virtual std::size_t shownOffset() const = 0;
    virtual ScriptedDialogs& dialogs() = 0;

    std::size_t told() { return dialogs().messages.size() + dialogs().confirms.size(); }
    QString lastTold()
    {
        auto& d = dialogs();
        if (!d.confirms.empty() && (d.messages.empty() || d.confirms.size() >= d.messages.size()))
            return d.confirms.back().text;
        return d.messages.empty() ? QString() : d.messages.back().text;
    }
};

// The window's Undo, as its menu or key starts it.
void pressUndo(QWidget* window)
{
    auto* undo = window->findChild<QAction*>(QStringLiteral("UndoAction"));
    ASSERT_NE(undo, nullptr);
    undo->trigger();
}

class KolvexTool final : public Tool {
public:
    const char* name() const override { return "kolvex"; }
    bool replaces() const override { return false; }
    Bytes fixture() const override
    {
        TreeFixture tree;
        tree.names = {"obj"};
        for (PrimitiveKind k : kv::klz::AllKinds)
            tree.of(k) = {0};
        return tree.build().bytes();
    }
    void open(const fs::path& name) override
    {
        ui_.window().activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&ui_.window()));
        ui_.open(name);
        ui_.clickItem(QStringLiteral("List1"), 0);
        ui_.click(QStringLiteral("Command9")); // the cylinders
        ui_.clickItem(QStringLiteral("List5"), 0);
    }
    void write() override
    {
        ui_.type(QStringLiteral("Text7(0)"), QString::number(++value_));
        ui_.click(QStringLiteral("Command12"));
    }
    void undo() override { pressUndo(&ui_.window()); }
    void reselect() override
    {
        ui_.clickItem(QStringLiteral("List1"), 0);
        ui_.click(QStringLiteral("Command9"));
        ui_.clickItem(QStringLiteral("List5"), 0);
    }
    // The shown cylinder's X (record offset 8), a field the save writes.
    std::size_t shownOffset() const override { return ui_.text(QStringLiteral("Text8")).toULongLong() + 8; }
    ScriptedDialogs& dialogs() override { return ui_.dialogs; }

private:
    WindowDriver ui_;
    int value_ = 40;
};

class RovintTool final : public Tool {
public:
    explicit RovintTool(Editor& editor) : editor_(editor) {}
    const char* name() const override { return "rovint"; }
    bool replaces() const override { return false; }
    Bytes fixture() const override { return carFile(82); }
    // The window always opens carindex.def of its folder: name is that file.
    void open(const fs::path&) override
    {
        editor_.window = rovint::startRovint(qtPath(editor_.dir.path()), editor_.dialogs);
        ASSERT_TRUE(editor_.window);
        editor_.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.window.get()));
        editor_.clickRow(2); // record 4
    }
    void write() override
    {
        editor_.text(3)->setText(QStringLiteral("model%1").arg(++value_));
        QTest::mouseClick(editor_.save(), Qt::LeftButton);
    }
    void undo() override { pressUndo(editor_.window.get()); }
    void reselect() override { editor_.clickRow(2); }
    std::size_t shownOffset() const override { return 3 * RecordSize + 96; }
    ScriptedDialogs& dialogs() override { return editor_.dialogs; }

private:
    Editor& editor_;
    int value_ = 0;
};

class NorvaneTool final : public Tool {
public:
    const char* name() const override { return "norvane"; }
    bool replaces() const override { return true; }
    Bytes fixture() const override
    {
        return buildDb({{100, "abcd"}, {5000, "First mission"}, {5001, "Second mission"}, {6000, "end"}, {6001, "after"}});
    }
    void open(const fs::path& name) override
    {
        ASSERT_TRUE(window_.activate());
        window_.open(name);
    }
    void write() override { window_.insert(QStringLiteral("text %1").arg(++value_)); }
    void undo() override { pressUndo(window_.window.get()); }
    void reselect() override {}
    std::size_t shownOffset() const override { return 20; }
    ScriptedDialogs& dialogs() override { return window_.dialogs; }

private:
    NorvaneWindow window_;
    int value_ = 0;
};

// A tool's window with its folder: the file is real/NAME, opened through name.
struct Desk {
    std::unique_ptr<Tool> tool;
    std::unique_ptr<Editor> editor; // rovint's folder and window
    TempDir own;
    fs::path folder;
    fs::path file;
};

void setUp(Desk& d, int which)
{
    if (which == 0) {
        d.tool = std::make_unique<KolvexTool>();
        d.folder = d.own.path();
        d.file = d.folder / "tree.klz";
    } else if (which == 1) {
        d.editor = std::make_unique<Editor>();
        d.tool = std::make_unique<RovintTool>(*d.editor);
        d.folder = d.editor->dir.path();
        d.file = d.editor->path;
    } else {
        d.tool = std::make_unique<NorvaneTool>();
        d.folder = d.own.path();
        d.file = d.folder / "textdb_en.def";
    }
}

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

bool toldOneOf(const QString& text, const char* words)
{
    if (!*words)
        return true;
    for (const QString& word : QString::fromUtf8(words).split(QLatin1Char('|')))
        if (text.contains(word))
            return true;
    return false;
}

TEST(WindowWriteHazards, EveryWindowAgainstEveryHazard)
{
    for (int which = 0; which < 3; ++which)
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
    for (int which = 0; which < 3; ++which) {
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
    for (int which = 0; which < 3; ++which) {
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
