// SPDX-License-Identifier: MIT
// Changing a mission's text from the window: the dialog that a double-click or the list's context
// menu opens, what OK, Return, Escape and Cancel do, the warning for characters that Windows-1251
// lacks, and the reports of failures.
#include "norvane/edit_text_dialog.h"

#include "support/norvane_window_fixture.h"
#include "io/little_endian.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using kvapp::MessageIcon;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::DbEntry;

namespace {

// The text is 89 bytes long and its first 70 end with the word "shows", so the list's cut-off text
// and the stored text can't be mistaken for each other.
const std::string LongText = "A mission text that runs on past the seventy bytes that the list shows of it, to its end.";
// Missions at entries 2, 3 and 4; the last one is followed by the end marker and other entries.
const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First mission"}, {5001, LongText}, {5002, "Third"},
                                       {6000, "end"}, {6001, "after"}};

// Builds the expected database for a change. The entry number counts from 1, as in the program's
// messages: 3 changes index 2, mission 5001. It must not be 0, which would wrap around. The vector
// is taken by value, so Database itself stays as it is for the next comparison.
std::vector<DbEntry> withText(std::vector<DbEntry> entries, std::size_t entry, std::string text)
{
    entries[entry - 1].text = std::move(text);
    return entries;
}

class TextChangeTest : public ::testing::Test, public kvtest::NorvaneWindow {
protected:
    // What the system sends for a double-click: press, release, double-click, release.
    void doubleClick(int row)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, rowCentre(row));
    }

    // The open edit dialog, or null.
    norvane::EditTextDialog* dialog()
    {
        return window->findChild<norvane::EditTextDialog*>(QStringLiteral("EditTextDialog"));
    }
    norvane::EditTextDialog* openByDoubleClick(int row)
    {
        doubleClick(row);
        auto* d = dialog();
        EXPECT_TRUE(d && d->isVisible());
        return d;
    }
    QPlainTextEdit* textBox(norvane::EditTextDialog* d) { return find<QPlainTextEdit>(d, "TextBox"); }
    // Typed where the test keyboard has the keys; pasted otherwise.
    void replaceText(norvane::EditTextDialog* d, const QString& text)
    {
        textBox(d)->selectAll();
        bool ascii = true;
        for (const QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(textBox(d), text);
        else
            textBox(d)->insertPlainText(text);
    }
    // Closed dialogs are deleted once the event loop gets to it.
    bool dialogGone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return dialog() == nullptr;
    }
};

TEST_F(TextChangeTest, DoubleClickShowsTheMissionAndItsWholeText)
{
    openDatabase(buildDb(Database));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(dialog(), nullptr) << "a single click only shows the mission";
    expectShown("5001", "shot001.bmp");

    auto* d = openByDoubleClick(0);
    ASSERT_NE(d, nullptr);
    expectShown("5000", "shot000.bmp");
    EXPECT_TRUE(d->isModal());
    EXPECT_EQ(find<QLineEdit>(d, "IdBox")->text(), "5000");
    EXPECT_EQ(find<QLineEdit>(d, "ImageBox")->text(), "shot000.bmp");
    EXPECT_TRUE(find<QLineEdit>(d, "IdBox")->isReadOnly());
    EXPECT_EQ(textBox(d)->toPlainText(), "First mission");
    EXPECT_EQ(find<QPushButton>(d, "OkButton")->text(), "OK");
    EXPECT_EQ(find<QPushButton>(d, "CancelButton")->text(), "Cancel");
    QTest::mouseClick(find<QPushButton>(d, "CancelButton"), Qt::LeftButton);
    EXPECT_TRUE(dialogGone());

    // The whole stored text, not the 70 bytes of the list.
    d = openByDoubleClick(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textBox(d)->toPlainText(), QString::fromStdString(LongText));
    EXPECT_EQ(list()->item(1)->text(), QString::fromStdString(LongText.substr(0, 70)));
}

TEST_F(TextChangeTest, ReturnWritesReloadsSelectsTheMissionAndConfirms)
{
    openDatabase(buildDb(Database));
    ASSERT_EQ(list()->currentRow(), 2);
    auto* d = openByDoubleClick(1);
    ASSERT_NE(d, nullptr);
    replaceText(d, "Shorter now");
    QTest::keyClick(textBox(d), Qt::Key_Return);

    EXPECT_EQ(kvtest::readFile(path), buildDb(withText(Database, 3, "Shorter now")));
    EXPECT_TRUE(dialogGone());
    EXPECT_TRUE(dialogs.confirms.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Text changed.");
    EXPECT_TRUE(dialogs.messages[0].title.isEmpty());
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(list()->item(1)->text(), "Shorter now");
    EXPECT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->currentRow(), 1);
    EXPECT_TRUE(list()->item(1)->isSelected());
    expectShown("5001", "shot001.bmp");
    EXPECT_TRUE(list()->isEnabled());
}

TEST_F(TextChangeTest, ContextMenuItemEditsTheSelectedMission)
{
    QAction* edit = action("EditText");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Edit text\u2026"));
    EXPECT_EQ(list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(list()->actions().contains(edit));
    EXPECT_FALSE(edit->isEnabled()) << "no mission is selected yet";

    openDatabase(buildDb(Database));
    EXPECT_TRUE(edit->isEnabled());
    // A right click selects and shows the mission under it, whose text the menu item then edits.
    QTest::mousePress(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    QTest::mouseRelease(list()->viewport(), Qt::RightButton, {}, rowCentre(0));
    expectShown("5000", "shot000.bmp");
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(2));
    expectShown("5002", "shot002.bmp");
    edit->trigger();
    auto* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<QLineEdit>(d, "IdBox")->text(), "5002");
    replaceText(d, "The third mission, longer");
    QTest::mouseClick(find<QPushButton>(d, "OkButton"), Qt::LeftButton);
    EXPECT_EQ(kvtest::readFile(path), buildDb(withText(Database, 4, "The third mission, longer")));
    EXPECT_EQ(list()->currentRow(), 2);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Text changed.");
}

TEST_F(TextChangeTest, ReturnOnTheSelectedMissionOpensTheDialog)
{
    openDatabase(buildDb(Database));
    ASSERT_TRUE(activate());
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Up);
    expectShown("5001", "shot001.bmp");
    EXPECT_EQ(dialog(), nullptr);

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::KeyboardModifiers{}},
                                         std::pair{Qt::Key_Enter, Qt::KeyboardModifiers{Qt::KeypadModifier}}}) {
        QTest::keyClick(list(), key, modifiers);
        auto* d = dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(find<QLineEdit>(d, "IdBox")->text(), "5001");
        EXPECT_EQ(textBox(d)->toPlainText(), QString::fromStdString(LongText));
        QTest::keyClick(textBox(d), Qt::Key_Escape);
        EXPECT_TRUE(dialogGone());
    }
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));

    // With no mission selected, Return on the list does nothing.
    openDatabase(buildDb({{100, "a"}, {6000, "e"}}));
    ASSERT_EQ(list()->count(), 0);
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TextChangeTest, AnEntryWhoseTextLiesPartlyInTheMissionsIsNamed)
{
    // Entry 6 points inside the second mission's text; entry 1 shares the first mission's start.
    Bytes db = buildDb(Database);
    const std::int32_t second = kvtest::int32At(db, 8 * 3 + 4), first = kvtest::int32At(db, 8 * 2 + 4);
    kv::storeLE<std::int32_t>(db.data() + 8 * 6 + 4, second + 10);
    kv::storeLE<std::int32_t>(db.data() + 8 * 1 + 4, first);
    openDatabase(db);

    // No dialog opens for the second mission: the message names the entry and its id.
    doubleClick(1);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString& text = dialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith("The text of mission 5001 was not changed: entry 6 (id 6001) ")) << text.toStdString();
    EXPECT_TRUE(text.contains("would change that entry's text too")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Nothing was changed."));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(kvtest::readFile(path), db);

    // The first mission's text changes, and entry 1, which shares it, with it.
    dialogs.messages.clear();
    auto* d = openByDoubleClick(0);
    ASSERT_NE(d, nullptr);
    replaceText(d, "Both");
    QTest::keyClick(textBox(d), Qt::Key_Return);
    EXPECT_TRUE(dialogGone());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Text changed.");
    const auto entries = kvtest::readEntries(kvtest::readFile(path));
    EXPECT_EQ(entries[0].text, "Both");
    EXPECT_EQ(entries[1].text, "Both");
    EXPECT_EQ(entries[2].text, LongText);
    EXPECT_EQ(entries[5].text, LongText.substr(10));
}

TEST_F(TextChangeTest, EscapeAndCancelWriteNothing)
{
    const Bytes db = buildDb(Database);
    openDatabase(db);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        auto* d = openByDoubleClick(0);
        ASSERT_NE(d, nullptr);
        replaceText(d, "typed, then dropped");
        if (escape)
            QTest::keyClick(textBox(d), Qt::Key_Escape);
        else
            QTest::mouseClick(find<QPushButton>(d, "CancelButton"), Qt::LeftButton);
        EXPECT_TRUE(dialogGone());
        EXPECT_EQ(kvtest::readFile(path), db);
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(list()->item(0)->text(), "First mission");
    }
}

TEST_F(TextChangeTest, CharactersOutsideWindows1251AreAskedAbout)
{
    openDatabase(buildDb(Database));
    auto* d = openByDoubleClick(0);
    ASSERT_NE(d, nullptr);
    const QString typed = QStringLiteral("Go \u2713 now \u2713 \U0001F600 \u0416");
    replaceText(d, typed);

    // Cancel: nothing is written and the dialog keeps the text.
    dialogs.answerConfirm(false);
    QTest::keyClick(textBox(d), Qt::Key_Return);
    ASSERT_EQ(dialogs.confirms.size(), 1u);
    EXPECT_TRUE(dialogs.confirms[0].text.contains(QStringLiteral("\u2713 \U0001F600"))) << dialogs.confirms[0].text.toStdString();
    EXPECT_FALSE(dialogs.confirms[0].text.contains(QStringLiteral("\u0416")));
    EXPECT_TRUE(dialogs.confirms[0].text.contains("\"?\""));
    EXPECT_EQ(dialogs.confirms[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
    ASSERT_EQ(dialog(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(textBox(d)->toPlainText(), typed);
    EXPECT_TRUE(dialogs.messages.empty());

    // OK: stored with "?" in their places.
    dialogs.answerConfirm(true);
    QTest::keyClick(textBox(d), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(kvtest::readFile(path), buildDb(withText(Database, 2, "Go ? now ? ? \xC6")));
    EXPECT_TRUE(dialogGone());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Text changed.");
}

TEST_F(TextChangeTest, LineBreaksAndEveryByteSurviveTheBox)
{
    // Every byte value but zero, with a CR LF among them; 0xA0 is a no-break space.
    std::string every;
    for (int b = 1; b < 256; ++b)
        if (b != '\r' && b != '\n')
            every.push_back(static_cast<char>(b));
    const std::string stored = "first line\r\nsecond\nthird\rfourth " + every;
    const Bytes db = buildDb(withText(Database, 3, stored));
    openDatabase(db);

    // OK on the text as shown writes nothing, whatever its line breaks.
    auto* d = openByDoubleClick(1);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(textBox(d)->document()->blockCount(), 4);
    QTest::mouseClick(find<QPushButton>(d, "OkButton"), Qt::LeftButton);
    EXPECT_TRUE(dialogGone());
    EXPECT_EQ(kvtest::readFile(path), db);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.confirms.empty());

    // Edited: the lines left as they were keep their breaks, Shift+Return adds a line with the
    // text's first break (CR LF), and every other byte stays.
    d = openByDoubleClick(1);
    ASSERT_NE(d, nullptr);
    textBox(d)->moveCursor(QTextCursor::End);
    QTest::keyClick(textBox(d), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(textBox(d), "added");
    QTest::keyClick(textBox(d), Qt::Key_Return);
    EXPECT_TRUE(dialogGone());
    const std::string added = "first line\r\nsecond\nthird\rfourth " + every + "\r\nadded";
    EXPECT_EQ(kvtest::readFile(path), buildDb(withText(Database, 3, added)));
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // A line typed over takes the usual break; the lines around it keep theirs.
    d = openByDoubleClick(1);
    ASSERT_NE(d, nullptr);
    QTextCursor line(textBox(d)->document()->findBlockByNumber(1));
    line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    textBox(d)->setTextCursor(line);
    QTest::keyClicks(textBox(d), "2nd");
    QTest::keyClick(textBox(d), Qt::Key_Return);
    EXPECT_TRUE(dialogGone());
    EXPECT_EQ(kvtest::readFile(path),
              buildDb(withText(Database, 3, "first line\r\n2nd\r\nthird\rfourth " + every + "\r\nadded")));
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(TextChangeTest, FailuresSayWhatFailedAndChangeNothing)
{
    openDatabase(buildDb(Database));

    // The database changed since it was listed: no dialog opens, and the window offers to show the
    // database as it is now.
    const Bytes other = buildDb({{100, "abcd"}, {5000, "one"}, {4000, "not a mission"}, {6000, "end"}});
    kvtest::writeFile(path, other);
    dialogs.answerConfirm(true);
    doubleClick(1);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_EQ(dialogs.confirms.size(), 1u);
    EXPECT_EQ(dialogs.confirms[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(dialogs.confirms[0].text.startsWith("The text of mission 5001 was not changed: "))
        << dialogs.confirms[0].text.toStdString();
    EXPECT_TRUE(dialogs.confirms[0].text.contains("has changed since it was listed: entry 3 now has the id 4000"))
        << dialogs.confirms[0].text.toStdString();
    EXPECT_TRUE(dialogs.confirms[0].text.endsWith("Nothing was changed.\n\nShow the database as it is now?"));
    EXPECT_EQ(kvtest::readFile(path), other);
    EXPECT_EQ(items(), QStringList{"one"}) << "shown again";

    // The file removed while the dialog is open: the write fails, the dialog keeps the text.
    kvtest::writeFile(path, buildDb(Database));
    dialogs.messages.clear();
    auto* d = openByDoubleClick(0);
    ASSERT_NE(d, nullptr);
    replaceText(d, "kept in the box");
    fs::remove(path);
    QTest::keyClick(textBox(d), Qt::Key_Return);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains("cannot be opened for reading and writing"))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.endsWith("Nothing was changed."));
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(dialog(), d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(textBox(d)->toPlainText(), "kept in the box");
    EXPECT_EQ(items(), QStringList{"one"}) << "the list as it was";
    EXPECT_EQ(dialogs.confirms.size(), 1u) << "a file that is not there is not offered to be shown again";
}

TEST_F(TextChangeTest, TheWindowClosesWithTheDialogOpen)
{
    openDatabase(buildDb(Database));
    const QPointer<norvane::EditTextDialog> d = openByDoubleClick(0);
    ASSERT_TRUE(d);
    replaceText(d, "never written");
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    window.reset();
    EXPECT_FALSE(d);
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
