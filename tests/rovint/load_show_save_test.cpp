// SPDX-License-Identifier: MIT
// Load, show and save through the real window, checked against the file byte by byte.
#include "common/file_errors.h"
#include "common/qt_text.h"
#include "car_file_fixture.h"

#include "rovint/startup.h"
#include "support/file_size_limit.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// The eight records 83 to 90 have no list entry, so the whole-file comparisons below also show
// that a save leaves the tail of the file alone.
constexpr int Records = 90;  // longer than the 82 the editor works with

// Types text key by key, as a keyboard does (QTest::keyClicks takes ASCII only).
void type(QWidget* box, const QString& text)
{
    // Each event carries its character as text with no real key code, and the box inserts that
    // text. The loop goes by UTF-16 unit, so a character outside the basic plane, such as an
    // emoji, would arrive as two halves; pass only letters that fit in one unit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// What the four boxes show for record n of carFile().
void expectShows(const Editor& editor, int n)
{
    // The boxes are not in the order of the file. Box 1 is the car name at byte 96 of a record,
    // box 2 the system name at 0, box 3 the model at 32 and box 4 the shadow model at 64. The
    // slice() offsets in the tests follow from this.
    EXPECT_EQ(editor.text(1)->text(), carNameOf(n)) << "record " << n;
    EXPECT_EQ(editor.text(2)->text(), QString::fromStdString(systemNameOf(n))) << "record " << n;
    EXPECT_EQ(editor.text(3)->text(), QString::fromStdString(modelOf(n))) << "record " << n;
    EXPECT_EQ(editor.text(4)->text(), QString::fromStdString(shadowModelOf(n))) << "record " << n;
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with a freshly loaded file
// of 90 records and record 2 selected, whatever another test saved.
struct RovintEditor : ::testing::Test {
    Editor editor;
    // The reference for the byte comparisons: tests compare the file with it after a save and must
    // not change it.
    Bytes original = carFile(Records);
    void SetUp() override { editor.start(original); }
    void press() const { QTest::mouseClick(editor.save(), Qt::LeftButton); }
};

} // namespace

// Row r of the list stands for record r + 2, since record 1 is left out: row 0 is record 2 and row
// 80 is record 82. All row and record numbers in these tests are converted this way.
TEST_F(RovintEditor, LoadListsRecords2To82AndShowsRecord2)
{
    QListWidget* list = editor.list();
    // An ASSERT, because the loops below dereference item(row), which is null for a row the list
    // does not have.
    ASSERT_EQ(list->count(), 81);
    for (int row = 0; row < list->count(); ++row)
        EXPECT_EQ(list->item(row)->text(), carNameOf(row + 2)) << row;
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->selectedItems().size(), 1);
    expectShows(editor, 2);

    // Record 1 has a name of its own in the file, so an off-by-one in the list or in the boxes
    // would bring it up here.
    for (int row = 0; row < list->count(); ++row)
        EXPECT_NE(list->item(row)->text(), FirstRecordName);
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(editor.text(i)->text(), FirstRecordName);
    // Loading and selecting must not write, not even to bring the padding into another form.
    EXPECT_EQ(kvtest::readFile(editor.path), original);
    EXPECT_TRUE(editor.dialogs.messages.empty());
}

// No row is clicked before the save, so the selection made by the load itself has to be enough to
// aim the write. If it were not, record 1 at offset 0 would be the likely victim.
TEST_F(RovintEditor, SaveRightAfterLoadWritesRecord2AndNeverRecord1)
{
    editor.text(1)->setText("renamed");
    press();
    const Bytes after = kvtest::readFile(editor.path);
    // Record 2 starts at byte 168 and its car name at 168 + 96 = 264.
    EXPECT_EQ(slice(after, RecordSize + 96, 32), zeroPadded("renamed", 32));
    // Changed bytes may lie only in 168 to 335, the span of record 2. One below 168 would mean
    // that record 1 was touched.
    for (const auto offset : kvtest::differingOffsets(original, after)) {
        EXPECT_GE(offset, RecordSize);
        EXPECT_LT(offset, 2 * RecordSize);
    }
    EXPECT_EQ(editor.list()->item(0)->text(), "renamed");
}

TEST_F(RovintEditor, EveryWayOfSelectingShowsThatRecord)
{
    // Row 5 is record 7. Down gives record 8, and the two Ups then pass 7 and end at 6.
    QListWidget* list = editor.list();
    editor.clickRow(5);
    expectShows(editor, 7);

    QTest::keyClick(list, Qt::Key_Down);
    expectShows(editor, 8);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    expectShows(editor, 6);

    // End stops at row 80, record 82, although the file goes on to record 90.
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentRow(), 80);
    expectShows(editor, 82);

    // A click on the entry already selected shows its record again, over unsaved typing.
    editor.text(2)->setText("typed");
    // The current row does not change here, so Qt sends no row-change signal; the window has to
    // answer the click itself for the typed text to give way to the record.
    editor.clickRow(80);
    expectShows(editor, 82);
    EXPECT_EQ(kvtest::readFile(editor.path), original);
}

// Box 3 is left as it was, which checks that a save writes back an unedited field with the same
// bytes while the three edited ones change.
TEST_F(RovintEditor, SaveWritesThatRecordOnlyWithExtraUnchangedAndRenamesTheEntry)
{
    editor.clickRow(3);  // record 5, bytes 672 to 839
    editor.text(1)->setText(QStringLiteral("Новое имя"));
    editor.text(2)->setText("newsys");
    editor.text(4)->setText(QStringLiteral("тень"));
    press();

    const Bytes after = kvtest::readFile(editor.path);
    // The sizes are checked first: a save inside the file must neither lengthen nor cut it.
    ASSERT_EQ(after.size(), original.size());
    for (const auto offset : kvtest::differingOffsets(original, after)) {
        EXPECT_GE(offset, 672u);
        EXPECT_LE(offset, 839u);
    }
    EXPECT_EQ(slice(after, 672, 32), zeroPadded("newsys", 32));
    EXPECT_EQ(slice(after, 704, 32), zeroPadded(modelOf(5), 32));
    // The expected bytes are the Windows-1251 codes, one byte per letter, written out so that the
    // test does not lean on the program's own conversion.
    EXPECT_EQ(slice(after, 736, 32), zeroPadded("\xF2\xE5\xED\xFC", 32));
    EXPECT_EQ(slice(after, 768, 32), zeroPadded("\xCD\xEE\xE2\xEE\xE5 \xE8\xEC\xFF", 32));
    // The last 40 bytes of the record, from 672 + 128 = 800, are shown in no box, so a save has to
    // carry them over from the file.
    EXPECT_EQ(slice(after, 800, 40), slice(original, 800, 40));

    QListWidget* list = editor.list();
    EXPECT_EQ(list->item(3)->text(), QStringLiteral("Новое имя"));
    EXPECT_EQ(list->currentRow(), 3);
    EXPECT_EQ(list->count(), 81);
    EXPECT_EQ(editor.text(2)->text(), "newsys");
    EXPECT_TRUE(editor.dialogs.messages.empty());

    // Going to another row and back fills the boxes anew, so what they show next is the saved
    // record and not text left over from typing.
    editor.clickRow(4);
    editor.clickRow(3);
    EXPECT_EQ(editor.text(1)->text(), QStringLiteral("Новое имя"));
    EXPECT_EQ(editor.text(4)->text(), QStringLiteral("тень"));
}

// Tab runs in a ring of six stops: the list, the save button, four more ending at box 4, and the
// list again. A change of the tab order, or a new widget that takes focus, breaks the counts
// below.
TEST_F(RovintEditor, KeyboardAloneSelectsEditsAndSaves)
{
    // Without an active window QApplication::focusWidget() is null, and the key clicks aimed at it
    // would have no target.
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get()));
    editor.list()->setFocus();
    QTest::keyClick(editor.list(), Qt::Key_Down);  // record 3
    QTest::keyClick(editor.list(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor.save());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Checked before typing, since the keys below are sent to box 4 directly and would land there
    // even if Tab had led elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), editor.text(4));
    // The box still holds the old shadow model; selecting it all makes the first typed letter
    // replace it.
    editor.text(4)->selectAll();
    type(editor.text(4), QStringLiteral("тень"));
    QTest::keyClick(editor.text(4), Qt::Key_Tab);
    QTest::keyClick(editor.list(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor.save());
    QTest::keyClick(editor.save(), Qt::Key_Space);

    const Bytes after = kvtest::readFile(editor.path);
    // Record 3 starts at 2 * 168 = 336, and its shadow model at 336 + 64 = 400.
    EXPECT_EQ(slice(after, 2 * RecordSize + 64, 32), zeroPadded("\xF2\xE5\xED\xFC", 32));
    for (const auto offset : kvtest::differingOffsets(original, after)) {
        EXPECT_GE(offset, 2 * RecordSize);
        EXPECT_LT(offset, 3 * RecordSize);
    }
}

// Only the padding of the model may change. The spaces after it are not part of the name shown, so
// the save writes zeros in their place and the text reads the same before and after.
TEST_F(RovintEditor, SpacePaddedRecordSavedUnchangedIsStoredZeroPaddedAndReadsTheSame)
{
    editor.clickRow(4);  // record 6: its model is padded with spaces
    press();
    const Bytes after = kvtest::readFile(editor.path);
    const std::size_t base = 5 * RecordSize;
    EXPECT_EQ(slice(after, base + 32, 32), zeroPadded(modelOf(6), 32));
    // The system name, the car name and the 40 extra bytes come back bit for bit.
    EXPECT_EQ(slice(after, base, 32), slice(original, base, 32));
    EXPECT_EQ(slice(after, base + 96, 72), slice(original, base + 96, 72));
    // Row 4 is left and selected again so that the check sees the record as it is now stored.
    editor.clickRow(0);
    editor.clickRow(4);
    expectShows(editor, 6);
}

TEST_F(RovintEditor, AnyEmptyBoxRefusesTheSaveWritesNothingAndSaysWhichBox)
{
    // Indexed by box number minus one: the message has to name the box by the label the user sees.
    const char16_t* labels[] = {u"Название машины", u"Системное имя", u"3d модель", u"3d модель тени"};
    // The focus check at the end of each round needs an active window.
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get()));
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        editor.dialogs.messages.clear();
        // Selects record 12 again, which also refills the box emptied in the round before, so that
        // just one box is empty each time.
        editor.clickRow(10);
        // For boxes 2 to 4 this leaves a valid change in box 1, which must reach neither the file
        // nor the list entry. For box 1 the clear() below takes it away at once.
        editor.text(1)->setText("renamed");
        editor.text(i)->clear();
        press();
        EXPECT_EQ(kvtest::readFile(editor.path), original);
        EXPECT_EQ(editor.list()->item(10)->text(), carNameOf(12));
        // An ASSERT, as front() on an empty list of messages is undefined.
        ASSERT_EQ(editor.dialogs.messages.size(), 1u);
        const auto& m = editor.dialogs.messages.front();
        EXPECT_EQ(m.title, QStringLiteral("Редактор файла carindex.def"));
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Exclamation);
        EXPECT_TRUE(m.text.contains(QStringLiteral("Поле «%1» пустое").arg(QString::fromUtf16(labels[i - 1]))))
            << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QStringLiteral("изменения не сохранены"))) << m.text.toStdString();
        EXPECT_EQ(QApplication::focusWidget(), editor.text(i)) << "the empty box takes the keyboard";
    }
}

TEST_F(RovintEditor, SaveShowsWhatWasStored)
{
    // "€" and "Ж" are in Windows-1251; "ẞ", "→" and "😀" are not and are stored as "?".
    editor.clickRow(7); // record 9
    editor.text(1)->setText(QStringLiteral("Машина → 9 😀"));
    editor.text(2)->setText(QStringLiteral("sysẞ"));
    editor.text(3)->setText(QStringLiteral("€Ж"));
    // Has to be set before the save: the question comes up during the click, and without this
    // answer it counts as Cancel.
    editor.dialogs.answerConfirm(true);
    press();
    EXPECT_TRUE(editor.dialogs.messages.empty());
    ASSERT_EQ(editor.dialogs.confirms.size(), 1u);
    // The characters come in the order of the boxes, then of the text: the arrow and the emoji
    // from box 1, then the letter from box 2. The line break after them shows that nothing else is
    // listed, so the two that Windows-1251 has are not reported.
    EXPECT_TRUE(editor.dialogs.confirms[0].text.contains(QStringLiteral(": → 😀 ẞ\n")))
        << editor.dialogs.confirms[0].text.toStdString();

    const Bytes after = kvtest::readFile(editor.path);
    const std::size_t base = 8 * RecordSize;
    // The emoji is one character of its own but two UTF-16 units: it becomes one "?".
    EXPECT_EQ(slice(after, base + 96, 32), zeroPadded("\xCC\xE0\xF8\xE8\xED\xE0 ? 9 ?", 32));
    EXPECT_EQ(slice(after, base, 32), zeroPadded("sys?", 32));
    // The euro sign is 0x88 and the letter 0xC6 in Windows-1251, so both are stored as themselves.
    EXPECT_EQ(slice(after, base + 32, 32), zeroPadded("\x88\xC6", 32));

    // After the save the boxes take the stored text, so the user sees the question marks at once
    // and not only at the next load.
    EXPECT_EQ(editor.text(1)->text(), QStringLiteral("Машина ? 9 ?"));
    EXPECT_EQ(editor.text(2)->text(), QStringLiteral("sys?"));
    EXPECT_EQ(editor.text(3)->text(), QStringLiteral("€Ж"));
    EXPECT_EQ(editor.text(4)->text(), QString::fromStdString(shadowModelOf(9)));
    EXPECT_EQ(editor.list()->item(7)->text(), QStringLiteral("Машина ? 9 ?"));

    // What a new start shows.
    editor.clickRow(0);
    editor.clickRow(7);
    EXPECT_EQ(editor.text(1)->text(), QStringLiteral("Машина ? 9 ?"));
    EXPECT_EQ(editor.text(2)->text(), QStringLiteral("sys?"));
}

TEST_F(RovintEditor, SaveAsksBeforeStoringCharactersAsQuestionMarks)
{
    editor.clickRow(7); // record 9
    // The arrow is put in two boxes on purpose: the question has to list it once.
    editor.text(2)->setText(QStringLiteral("sys→"));
    editor.text(4)->setText(QStringLiteral("тень ✓ →"));

    // Cancel: nothing is written, the boxes and the entry keep what they show.
    press();
    ASSERT_EQ(editor.dialogs.confirms.size(), 1u);
    // A reference into the recorded questions. Finish with it before the next press(), which adds
    // another.
    const auto& asked = editor.dialogs.confirms[0];
    EXPECT_EQ(asked.title, QStringLiteral("Редактор файла carindex.def"));
    EXPECT_EQ(asked.icon, kvapp::MessageIcon::Exclamation);
    // Box 2 gives the arrow and box 4 the check mark; the arrow of box 4 is not repeated.
    EXPECT_TRUE(asked.text.contains(QStringLiteral("нет в кодировке Windows-1251: → ✓\n"))) << asked.text.toStdString();
    EXPECT_TRUE(asked.text.contains(QStringLiteral("как «?»"))) << asked.text.toStdString();
    EXPECT_EQ(kvtest::readFile(editor.path), original);
    EXPECT_EQ(editor.text(2)->text(), QStringLiteral("sys→"));
    EXPECT_EQ(editor.text(4)->text(), QStringLiteral("тень ✓ →"));
    EXPECT_EQ(editor.list()->item(7)->text(), carNameOf(9));
    EXPECT_TRUE(editor.dialogs.messages.empty());

    // OK: stored with "?" in their places.
    editor.dialogs.answerConfirm(true);
    press();
    const Bytes after = kvtest::readFile(editor.path);
    EXPECT_EQ(slice(after, 8 * RecordSize, 32), zeroPadded("sys?", 32));
    EXPECT_EQ(slice(after, 8 * RecordSize + 64, 32), zeroPadded("\xF2\xE5\xED\xFC ? ?", 32));
    EXPECT_EQ(editor.text(4)->text(), QStringLiteral("тень ? ?"));

    // Boxes the code page holds whole save without a question.
    press();
    // Two questions in all, one cancelled and one accepted. The third press adds none, because the
    // boxes now hold real question marks, which the code page has.
    EXPECT_EQ(editor.dialogs.confirms.size(), 2u);
    EXPECT_EQ(kvtest::readFile(editor.path), after);
}

TEST_F(RovintEditor, ReturnOnTheFocusedSaveButtonSaves)
{
    editor.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.window.get()));
    editor.clickRow(2); // record 4
    editor.text(2)->setText("entered");
    editor.save()->setFocus();
    QTest::keyClick(editor.save(), Qt::Key_Return);
    EXPECT_EQ(slice(kvtest::readFile(editor.path), 3 * RecordSize, 32), zeroPadded("entered", 32));
    // A second, different text, so that the check after the keypad key cannot pass on what Return
    // saved.
    editor.text(2)->setText("keypad");
    // The keypad's Enter is a key code of its own in Qt, apart from Key_Return, and has to be
    // handled too.
    QTest::keyClick(editor.save(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(slice(kvtest::readFile(editor.path), 3 * RecordSize, 32), zeroPadded("keypad", 32));
    EXPECT_TRUE(editor.dialogs.messages.empty());
}

// A field is 32 bytes and each letter takes one byte in Windows-1251, so 32 characters just fill
// it. A longer text would run into the next field.
TEST_F(RovintEditor, BoxesTakeAtMost32Characters)
{
    const QString typed = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ!");  // 33
    for (int i = 1; i <= 4; ++i) {
        QLineEdit* box = editor.text(i);
        EXPECT_EQ(box->maxLength(), 32);
        // Emptied first, since old text would count towards the limit and let fewer typed letters
        // in.
        box->clear();
        box->setFocus();
        type(box, typed);
        EXPECT_EQ(box->text(), typed.left(32)) << "Text" << i;
    }
    editor.text(3)->setText("m");
    press();
    const Bytes record2 = slice(kvtest::readFile(editor.path), RecordSize, RecordSize);
    // bytesOf and not zeroPadded: the name takes all 32 bytes, with no zero to end it. A reader of
    // the field therefore has to stop at its width.
    EXPECT_EQ(slice(record2, 96, 32), kvtest::bytesOf("\xC9\xD6\xD3\xCA\xC5\xCD\xC3\xD8\xD9\xC7\xD5\xDA\xD4\xDB\xC2\xC0"
                                                      "\xCF\xD0\xCE\xCB\xC4\xC6\xDD\xDF\xD7\xD1\xCC\xC8\xD2\xDC\xC1\xDE"));
    EXPECT_EQ(editor.list()->item(0)->text(), typed.left(32));
}

// The file holds records 1 to 3. Record 1 is not listed, so 2 of the 81 cars are there, which is
// the count in the message.
TEST(RovintShortFile, RecordsBeyondTheEndShowEmptyAndSaveLengthensTheFile)
{
    Editor editor;
    const Bytes original = carFile(3);
    editor.start(original);
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    EXPECT_TRUE(editor.dialogs.messages[0].text.contains(QStringLiteral("записаны 2 из 81 машин")))
        << editor.dialogs.messages[0].text.toStdString();
    QListWidget* list = editor.list();
    ASSERT_EQ(list->count(), 81);
    // Row 1 is record 3, the last one in the file; row 2 is the first entry past the end and stays
    // in the list with an empty name.
    EXPECT_EQ(list->item(1)->text(), carNameOf(3));
    EXPECT_EQ(list->item(2)->text(), QString());

    editor.clickRow(5);  // record 7, past the end
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(editor.text(i)->text(), QString());
    // All four boxes are filled, as one empty box would refuse the save.
    for (int i = 1; i <= 4; ++i)
        editor.text(i)->setText(QStringLiteral("n%1").arg(i));
    QTest::mouseClick(editor.save(), Qt::LeftButton);

    // Built by hand in file order. The 504 bytes of three records are filled with zeros up to 6 *
    // 168 = 1008, where record 7 starts. Then come its system name, model, shadow model and car
    // name, and zeros for the extra 40 bytes, up to 1176.
    Bytes expected = original;
    expected.resize(6 * RecordSize, std::byte{0});
    for (const char* field : {"n2", "n3", "n4", "n1"}) {
        const Bytes b = zeroPadded(field, 32);
        expected.insert(expected.end(), b.begin(), b.end());
    }
    expected.resize(7 * RecordSize, std::byte{0});
    EXPECT_EQ(kvtest::readFile(editor.path), expected);
    EXPECT_EQ(list->item(5)->text(), "n1");
    EXPECT_EQ(editor.dialogs.messages.size(), 1u) << "said once, when the file loaded";
}

TEST(RovintFailedSave, IsReportedWithPathAndReasonAndChangesNothing)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    Editor editor;
    const Bytes original = carFile(1);  // record 2, the one shown, lies past the end
    editor.start(original);
    ASSERT_EQ(editor.dialogs.messages.size(), 1u) << "the short file is told when it loads";
    // Drops the message about the short file, so that the count after the save covers the save
    // alone.
    editor.dialogs.messages.clear();
    for (int i = 1; i <= 4; ++i)
        editor.text(i)->setText("x");
    {
        // The limit equals the present size of 168 bytes, so the first byte of record 2 already
        // does not fit. It holds only to the end of the block, which is what lets the later save
        // succeed.
        kvtest::FileSizeLimit full(original.size());
        QTest::mouseClick(editor.save(), Qt::LeftButton);
    }
    ASSERT_EQ(editor.dialogs.messages.size(), 1u);
    const auto& message = editor.dialogs.messages.front();
    EXPECT_EQ(message.title, QStringLiteral("Редактор файла carindex.def"));
    EXPECT_EQ(message.icon, kvapp::MessageIcon::Critical);
    EXPECT_TRUE(message.text.contains(QStringLiteral("Не удалось записать"))) << message.text.toStdString();
    EXPECT_TRUE(message.text.contains(qtPath(editor.path))) << message.text.toStdString();
    // Record 2 starts at 168, the offset at which the write was tried.
    EXPECT_TRUE(message.text.contains(QStringLiteral("Смещение: 168"))) << message.text.toStdString();
    // Taken from the same helper the program can use for system errors, so the check is on the
    // cause, file too large, and not on one fixed wording.
    const QString reason =
        kvapp::failureCause(std::make_error_code(std::errc::file_too_large), kvapp::Language::Russian);
    EXPECT_TRUE(message.text.contains(reason)) << message.text.toStdString();

    // The list entry follows the file and stays empty, while the box keeps the typed text so that
    // the user can try again.
    EXPECT_EQ(editor.list()->item(0)->text(), QString());
    EXPECT_EQ(editor.text(1)->text(), "x");
    EXPECT_EQ(kvtest::readFile(editor.path), original);

    // With room again the same save goes through; nothing of the failed one turns up.
    QTest::mouseClick(editor.save(), Qt::LeftButton);
    EXPECT_EQ(editor.dialogs.messages.size(), 1u);
    EXPECT_EQ(editor.list()->item(0)->text(), "x");
    // The window goes before the file is read, so anything still written on closing would show up
    // in the comparison.
    editor.window.reset();
    const Bytes after = kvtest::readFile(editor.path);
    ASSERT_EQ(after.size(), 2 * RecordSize);
    EXPECT_EQ(slice(after, 0, RecordSize), original);
    EXPECT_EQ(slice(after, RecordSize + 96, 32), zeroPadded("x", 32));
}

// A record that cannot be read when it is selected: the selection still makes it the current
// record, the boxes keep the names of the last record read, and a save then writes nothing at all
// (not those names into the selected record, nor into the record read last) and says why.
// Every read of /proc/self/mem at these small offsets fails: no memory is mapped there.
TEST(RovintFailedRead, SaveAfterAFailedReadWritesNothingAndSaysWhy)
{
    auto file = kv::BinaryFile::open("/proc/self/mem", kv::BinaryFile::Mode::ReadWrite);
    if (!file)
        GTEST_SKIP() << "no /proc/self/mem";
    kvtest::ScriptedDialogs dialogs;
    // The index is put together by hand around the open file. Access is ReadWrite, so that the
    // refusal below can come only from the failed read and not from a read-only file.
    rovint::MainWindow window(dialogs, kv::carindex::CarIndex{std::move(*file), 82, false, kv::carindex::CarIndexAccess::ReadWrite, {}});
    window.show();
    auto* list = window.findChild<QListWidget*>(QStringLiteral("List1"));
    auto* save = window.findChild<QPushButton*>(QStringLiteral("Command2"));
    ASSERT_TRUE(list && save);
    ASSERT_EQ(list->count(), 81);
    // The boxes must not be empty, or the save would be refused for that and the failed read would
    // never be tested.
    for (int i = 1; i <= 4; ++i)
        window.findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i))->setText(QStringLiteral("typed"));

    // Row 0 is the row a load selects; row 5 is one chosen later.
    for (const int row : {0, 5}) {
        SCOPED_TRACE(row);
        dialogs.messages.clear();
        list->setCurrentRow(row);
        QTest::mouseClick(save, Qt::LeftButton);
        // Selecting the row and pressing save together give one message, as nothing is cleared
        // between them.
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const auto& m = dialogs.messages.front();
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Exclamation);
        EXPECT_TRUE(m.text.contains(QStringLiteral("Запись %1 не удалось прочитать").arg(row + 2))) << m.text.toStdString();
        EXPECT_FALSE(m.text.contains(QStringLiteral("Не удалось записать"))) << "no write was tried";
        // An entry that took the text of box 1 would claim a save that did not happen.
        EXPECT_EQ(list->item(row)->text(), QString());
    }
}

// A file that may not be written shows its cars like any other; a save then says why it is
// refused and what to do, and writes nothing.
TEST(RovintReadOnly, CarsAreListedAndASaveSaysWhyAndWhatToDo)
{
    using std::filesystem::perms;
    // One way a file can refuse writing, with the reason and the advice the message must give for
    // it.
    struct Case {
        const char* name;
        bool marked;        // the file is marked read-only; else the system refuses to open it for writing
        QString why;
        QString whatToDo;
    };
#ifdef _WIN32
    const QString unmark = QStringLiteral("Снимите с файла отметку «Только чтение»");
#else
    // The advice depends on the platform: Windows has a read-only mark to take off, other systems
    // have access rights to grant.
    const QString unmark = QStringLiteral("Разрешите запись в файл в его правах доступа");
#endif
    const Case cases[] = {
        {"marked read-only", true, QStringLiteral("Файл доступен только для чтения"), unmark},
        {"not writable", false, QStringLiteral("система не даёт открыть его для записи"),
         QStringLiteral("Скопируйте программу вместе с файлом carindex.def в папку, в которую вы можете писать")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const auto path = dir.file("carindex.def");
        const Bytes file = carFile(82);
        kvtest::writeFile(path, file);
        kvtest::ScriptedDialogs dialogs;
        // Declared after dialogs, which it refers to, and so destroyed before it.
        std::unique_ptr<rovint::MainWindow> window;
        if (c.marked) {
            // The real path: write permission is taken from everyone and the normal start has to
            // find that out by itself.
            std::filesystem::permissions(path, perms::owner_read | perms::group_read | perms::others_read);
            window = rovint::startRovint(qtPath(dir.path()), dialogs);
        } else {
            // What the open gives when the system refuses writing (a folder under Program Files).
            auto read = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
            ASSERT_TRUE(read);
            // The file on disk stays writable here. The window learns of the refusal only from the
            // access value and the error code in the index.
            window = std::make_unique<rovint::MainWindow>(
                dialogs, kv::carindex::CarIndex{std::move(*read), 82, false, kv::carindex::CarIndexAccess::NotWritable,
                                                std::make_error_code(std::errc::permission_denied)});
        }
        ASSERT_TRUE(window);
        window->show();
        // Nothing is said at load; the user hears of the refusal when trying to save.
        EXPECT_TRUE(dialogs.messages.empty());
        auto* list = window->findChild<QListWidget*>(QStringLiteral("List1"));
        ASSERT_EQ(list->count(), 81);
        EXPECT_EQ(list->item(0)->text(), carNameOf(2));
        EXPECT_EQ(list->item(80)->text(), carNameOf(82));
        list->setCurrentRow(4);
        auto* name = window->findChild<QLineEdit*>(QStringLiteral("Text1"));
        EXPECT_EQ(name->text(), carNameOf(6));
        name->setText(QStringLiteral("Другая"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("Command2")), Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const auto& m = dialogs.messages.front();
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Exclamation);
        EXPECT_TRUE(m.text.contains(c.why)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(c.whatToDo)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(kvapp::displayPath(path))) << m.text.toStdString();
        // Case is ignored, so the words may start a sentence or stand inside one.
        EXPECT_TRUE(m.text.contains(QStringLiteral("Изменения не сохранены"), Qt::CaseInsensitive)) << m.text.toStdString();
        window.reset();
        // Windows does not delete a file marked read-only, so the rights are given back while dir
        // still exists, and after the window is gone.
        std::filesystem::permissions(path, perms::owner_all);
        EXPECT_EQ(kvtest::readFile(path), file);
    }
}
