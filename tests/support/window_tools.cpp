// SPDX-License-Identifier: MIT
#include "support/window_tools.h"

#include "kolvex/window_driver.h"
#include "rovint/car_file_fixture.h"
#include "rovint/startup.h"
#include "support/norvane_window_fixture.h"
#include "support/tree_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace kvtest {

namespace fs = std::filesystem;

// Waits for the window to become active before sending the key, so undo() and redo() go to a text
// box when that box has the focus. A failed wait is only recorded as a test failure; the key is
// sent all the same.
void Tool::keys(int key, Qt::KeyboardModifiers modifiers)
{
    // A dialog that closed hands the keyboard back to the window.
    window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
    // With no focus widget in the application this is null, and the window itself takes the key.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : window(), static_cast<Qt::Key>(key), modifiers);
}

void Tool::undo() { keys(Qt::Key_Z, Qt::ControlModifier); }

void Tool::redo(bool y) { y ? keys(Qt::Key_Y, Qt::ControlModifier) : keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

// Questions and messages lie in two lists with no common order, so the sizes decide: one question
// and one message give the question's text, one question and two messages give the last message.
// Two empty lists give a null QString.
QString Tool::lastTold()
{
    auto& d = dialogs();
    if (!d.confirms.empty() && (d.messages.empty() || d.confirms.size() >= d.messages.size()))
        return d.confirms.back().text;
    return d.messages.empty() ? QString() : d.messages.back().text;
}

// Matching is by substring and case-sensitive, and one hit is enough. An empty part, as in "a|",
// would match any text, because QString::contains() is true for an empty string.
bool toldOneOf(const QString& text, const char* words)
{
    if (!*words)
        return true;
    for (const QString& word : QString::fromUtf8(words).split(QLatin1Char('|')))
        if (text.contains(word))
            return true;
    return false;
}

namespace {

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
        reselect();
    }
    void write() override
    {
        // value_ starts at 40 and is raised before use, so successive calls type 41, 42 and so on,
        // and no write repeats the one before it.
        ui_.type(QStringLiteral("Text7(0)"), QString::number(++value_));
        ui_.click(QStringLiteral("Command12"));
    }
    // open() ends with this as well, so that shownOffset(), which reads the shown cylinder's
    // Text8, has a selection behind it.
    void reselect() override
    {
        ui_.clickItem(QStringLiteral("List1"), 0);
        ui_.click(QStringLiteral("Command9")); // the cylinders
        ui_.clickItem(QStringLiteral("List5"), 0);
    }
    // The shown cylinder's X (record offset 8), a field the save writes.
    std::size_t shownOffset() const override { return ui_.text(QStringLiteral("Text8")).toULongLong() + 8; }
    QLineEdit* typingBox() override { return ui_.box(QStringLiteral("Text7(1)")); }
    QWidget* window() override { return &ui_.window(); }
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
        // Startup takes the folder, which is why the name passed in is ignored. The ASSERTs return
        // from open() before the click could use a window that is null or not exposed.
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
    void reselect() override { editor_.clickRow(2); }
    // Record 4 starts after three whole records. open() and reselect() reach it through row 2, so
    // row and offset must change together.
    std::size_t shownOffset() const override { return 3 * RecordSize + 96; }
    QLineEdit* typingBox() override { return editor_.text(2); }
    QWidget* window() override { return editor_.window.get(); }
    ScriptedDialogs& dialogs() override { return editor_.dialogs; }

private:
    // Borrowed from Desk, which declares tool ahead of editor: the editor is destroyed first, so
    // this class's destructor must not use the reference.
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
    void reselect() override {}
    // The text offset field of entry 2, mission 5000: index entries take 8 bytes each from byte 8,
    // so it lies at 8 * 2 + 4 = 20.
    std::size_t shownOffset() const override { return 20; }
    QLineEdit* typingBox() override { return window_.box("Text1"); }
    QWidget* window() override { return window_.window.get(); }
    ScriptedDialogs& dialogs() override { return window_.dialogs; }

private:
    NorvaneWindow window_;
    int value_ = 0;
};

} // namespace

// Defined here, where Editor is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
Desk::Desk() = default;
Desk::~Desk() = default;

// Creates the tool and names its file, but neither writes nor opens it: the caller puts fixture()
// at d.file before calling open(). Values of which other than 0 and 1 give norvane.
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

} // namespace kvtest
