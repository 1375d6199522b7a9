// SPDX-License-Identifier: MIT
// Translating the whole database from the window: the two commands in the list's context menu and
// their shortcuts, the save dialog's types and name, the plan dialog and its choices, the write,
// the reload that keeps the selection, and the refusals that change nothing.
#include "norvane/import_plan_dialog.h"

#include "interchange/csv.h"
#include "interchange/format_of_name.h"
#include "interchange/po.h"
#include "support/norvane_window_fixture.h"
#include "textdb_fixture.h"
#include "workbook/translation_workbook.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using kvapp::MessageIcon;
using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::qtPath;
using kvtest::DbEntry;

namespace {

// Runs the window's export and import commands with scripted dialog answers and judges the outcome
// mainly by the messages shown and the files on disk. An answer must be queued in dialogs before
// the command that asks for it. An import goes from a written file through startImport() to the
// plan dialog, whose controls are found by object name. Expected files are rebuilt from a copy of
// Database with some texts replaced, so indexes there are positions in this list: 1 to 3 are ids
// 5000 to 5002, and 4 is id 6000.
const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First"}, {5001, "Second\r\nline"}, {5002, "Third"},
                                       {6000, "end"}};

// Binary mode keeps "\r\n" as it was written. A file that cannot be opened gives an empty string,
// not an error.
std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TranslationWindowTest : public ::testing::Test, public kvtest::NorvaneWindow {
protected:
    // Qt matches a window's shortcuts only while that window is active, and press() relies on
    // them. A failed ASSERT here keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(activate()); }
    // A shortcut pressed wherever the keyboard is.
    void press(Qt::Key key)
    {
        // focusWidget() is null when nothing has the focus; the window itself then takes the key.
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : window.get(), key, Qt::ControlModifier);
    }
    norvane::ImportPlanDialog* planDialog()
    {
        // A dialog released with deleteLater() stays a child of the window until its deferred
        // delete is handled. Without this call findChild() could still return a dialog that was
        // already closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChild<norvane::ImportPlanDialog*>(QStringLiteral("ImportPlanDialog"));
    }
    // A PO file with these translations of the database's texts, keyed as the export keys them.
    fs::path translatedPo(const std::vector<std::pair<std::string, std::string>>& translations, const char* name = "in.po")
    {
        std::vector<kv::interchange::TranslationUnit> units;
        for (const auto& [key, translation] : translations) {
            kv::interchange::TranslationUnit u;
            u.key = key;
            u.translation = translation;
            // The key is the decimal id, so "5000" finds the entry with id 5000 and takes "First"
            // as its source.
            for (std::size_t i = 0; i < Database.size(); ++i)
                if (std::to_string(Database[i].id) == key)
                    u.source = Database[i].text;
            // A key that is not in Database, such as "4242", found no text above. It still gets a
            // source, since PO uses the empty msgid for its header.
            if (u.source.empty())
                u.source = "stale";
            units.push_back(u);
        }
        const auto file = dir.file(name);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before an import opens it.
        std::ofstream(file, std::ios::binary) << kv::interchange::writePo(units, {"textdb_en.def"});
        return file;
    }
    norvane::ImportPlanDialog* startImport(const fs::path& file)
    {
        dialogs.answerOpen(qtPath(file));
        press(Qt::Key_I);
        auto* d = planDialog();
        EXPECT_TRUE(d && d->isVisible());
        return d;
    }
};

} // namespace

TEST_F(TranslationWindowTest, TheCommandsLiveInTheListsContextMenuWithTheirShortcuts)
{
    // The menu bar stays as it was: "Open" holding only "textdb_XX.def", and "Help...".
    QStringList bar;
    for (QAction* a : window->menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("Open"), QStringLiteral("Help...")}));
    EXPECT_EQ(find<QMenu>("opp")->actions().size(), 1);

    QStringList menu;
    for (QAction* a : list()->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{QStringLiteral("Edit text\u2026"), QStringLiteral("Export texts\u2026"),
                                 QStringLiteral("Import texts\u2026"), QStringLiteral("History\u2026"),
                                 QStringLiteral("Сравнить с оригиналом\u2026"), QStringLiteral("Compare with a file\u2026"),
                                 QStringLiteral("Next difference"), QStringLiteral("Previous difference"),
                                 QStringLiteral("Вернуть оригинал"), QStringLiteral("Сохранить изменения как патч\u2026"),
                                 QStringLiteral("End the comparison")}));
    EXPECT_EQ(action("ExportTexts")->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_EQ(action("ImportTexts")->shortcut(), QKeySequence(QStringLiteral("Ctrl+I")));
    // No other command of the window has these keys.
    QList<QKeySequence> keys;
    // Two actions with one shortcut in the same window make it ambiguous in Qt, and the key then
    // triggers neither. Hence the count over all the window's actions, not just the list's.
    for (QAction* a : window->findChildren<QAction*>())
        if (!a->shortcut().isEmpty())
            keys << a->shortcut();
    EXPECT_EQ(keys.count(QKeySequence(QStringLiteral("Ctrl+E"))), 1);
    EXPECT_EQ(keys.count(QKeySequence(QStringLiteral("Ctrl+I"))), 1);

    // Before a database has loaded they do nothing; after a failed load neither.
    EXPECT_FALSE(action("ExportTexts")->isEnabled());
    // An export that ran would have asked for a file name, so the empty request list shows that
    // the key did nothing.
    press(Qt::Key_E);
    EXPECT_TRUE(dialogs.saveTypedRequests.empty());
    openDatabase(buildDb(Database));
    EXPECT_TRUE(action("ExportTexts")->isEnabled());
    EXPECT_TRUE(action("ImportTexts")->isEnabled());
    // The file is replaced while the window still shows the good database; the commands go off
    // once the Open command has tried to load the new one.
    kvtest::writeFile(path, buildDb(Database, -1));
    dialogs.answerOpen(qtPath(path));
    action("tb")->trigger();
    EXPECT_FALSE(action("ExportTexts")->isEnabled());
    EXPECT_FALSE(action("ImportTexts")->isEnabled());
}

TEST_F(TranslationWindowTest, ExportOffersPoOrCsvBesideTheDatabase)
{
    openDatabase(buildDb(Database));
    const auto po = dir.file("chosen.po");
    const auto csv = dir.file("chosen.csv");
    // The number is the index of the chosen file type, 0 for PO and 1 for CSV. Answers are used in
    // order: Ctrl+E gets the first, the triggered action the second.
    dialogs.answerSaveTyped(kvapp::SavedFile{qtPath(po), 0});
    dialogs.answerSaveTyped(kvapp::SavedFile{qtPath(csv), 1});
    press(Qt::Key_E);
    action("ExportTexts")->trigger();

    ASSERT_EQ(dialogs.saveTypedRequests.size(), 2u);
    const auto& request = dialogs.saveTypedRequests[0];
    ASSERT_EQ(request.types.size(), 3u);
    EXPECT_EQ(request.types[0].suffix, QStringLiteral("po"));
    EXPECT_EQ(request.types[1].suffix, QStringLiteral("csv"));
    EXPECT_EQ(request.types[2].suffix, QStringLiteral("xlsx"));
    EXPECT_EQ(fs::path(request.suggestedName.toStdString()), dir.file("textdb_en.po"));

    const auto fromPo = kv::interchange::readPo(readText(po));
    ASSERT_TRUE(fromPo);
    // The whole database is exported, ids 100 and 6000 included, although the list's first row is
    // id 5000.
    ASSERT_EQ(fromPo->size(), Database.size());
    // Index 2 is id 5001, whose line break must come back from the PO file as "\r\n".
    EXPECT_EQ((*fromPo)[2].source, "Second\r\nline");
    EXPECT_EQ((*fromPo)[1].image, "shot000.bmp");
    const auto fromCsv = kv::interchange::readCsv(readText(csv));
    ASSERT_TRUE(fromCsv);
    // Both formats must read back to equal units, so neither may lose something the other keeps.
    EXPECT_EQ(*fromCsv, *fromPo);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("5 texts exported to")));

    // Cancel writes nothing and says nothing.
    action("ExportTexts")->trigger();
    // No answer is queued now, which the scripted dialog treats as Cancel, so the count stays at
    // the two messages of the exports above.
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(TranslationWindowTest, TheTypedExtensionDecidesTheFormatAndABareNameGetsTheChosenTypes)
{
    openDatabase(buildDb(Database));
    // typed is the name entered in the dialog and written the file that must appear; format picks
    // the reader that checks its content.
    struct Case {
        const char* typed;
        int type; // the chosen filter: 0 PO, 1 CSV, 2 workbook
        const char* written;
        kv::interchange::ExchangeFormat format;
    };
    using enum kv::interchange::ExchangeFormat;
    // A known extension wins over the chosen type in either letter case, so "typed.PO" stays PO
    // with CSV chosen. ".v2" names no format, so "other.v2" with type 1 becomes "other.v2.csv".
    const Case cases[] = {
        {"typed.csv", 0, "typed.csv", Csv},
        {"typed.PO", 1, "typed.PO", Po},
        {"bare", 1, "bare.csv", Csv},
        {"bare", 0, "bare.po", Po},
        {"other.v2", 1, "other.v2.csv", Csv},
        {"book.xlsx", 0, "book.xlsx", Workbook},
        {"book", 2, "book.xlsx", Workbook},
    };
    for (const auto& c : cases) {
        const auto written = dir.file(c.written);
        // The last two cases both write book.xlsx; without the removal the earlier file would
        // satisfy the exists() check of the later case.
        fs::remove(written);
        dialogs.answerSaveTyped(kvapp::SavedFile{qtPath(dir.file(c.typed)), c.type});
        action("ExportTexts")->trigger();
        ASSERT_TRUE(fs::exists(written)) << c.typed;
        const std::string text = readText(written);
        const auto units = c.format == Csv        ? kv::interchange::readCsv(text)
                           : c.format == Workbook ? kv::workbook::readWorkbookUnits(text)
                                                  : kv::interchange::readPo(text);
        ASSERT_TRUE(units) << c.typed;
        EXPECT_EQ(units->size(), Database.size()) << c.typed;
        // The message must name the file really written, with any added extension, not the name as
        // typed.
        EXPECT_TRUE(dialogs.messages.back().text.endsWith(QDir::toNativeSeparators(qtPath(written)) + '.'))
            << dialogs.messages.back().text.toStdString();
    }
    EXPECT_FALSE(fs::exists(dir.file("typed.csv.po")));

    // An import goes by the name too: a name that says no format is refused.
    const auto unnamed = dir.file("texts.doc");
    // The content is well-formed CSV with a key and source that match the database, so the refusal
    // can come only from the name.
    std::ofstream(unnamed, std::ios::binary) << "key,source,translation\r\n5000,First,Erste\r\n";
    dialogs.answerOpen(qtPath(unnamed));
    action("ImportTexts")->trigger();
    EXPECT_EQ(planDialog(), nullptr);
    EXPECT_TRUE(dialogs.messages.back().text.contains(QStringLiteral("does not say its format")))
        << dialogs.messages.back().text.toStdString();
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database));
}

TEST_F(TranslationWindowTest, ImportShowsThePlanWritesOnImportAndKeepsTheSelection)
{
    openDatabase(buildDb(Database));
    list()->setCurrentRow(1); // mission 5001
    auto* d = startImport(translatedPo({{"5000", "Erste"}, {"5001", "Zweite\nZeile"}, {"5002", ""}}));
    ASSERT_NE(d, nullptr);
    // 5000 and 5001 change, and 5002 has an empty translation, so it is untranslated. Ids 100 and
    // 6000 are not in the file and are not counted.
    EXPECT_EQ(find<QLabel>(d, "PlanCounts")->text(),
              QStringLiteral("2 texts to change, 0 unchanged, 1 untranslated, 0 fuzzy, 0 with problems."));
    // The preview: each change's key, its text now and after the import, in a table that scrolls.
    auto* preview = find<QTableWidget>(d, "PlanPreview");
    ASSERT_EQ(preview->rowCount(), 2);
    EXPECT_EQ(preview->item(0, 0)->text(), QStringLiteral("5000"));
    EXPECT_EQ(preview->item(0, 1)->text(), QStringLiteral("First"));
    EXPECT_EQ(preview->item(0, 2)->text(), QStringLiteral("Erste"));
    EXPECT_EQ(preview->item(1, 1)->text(), QStringLiteral("Second\r\nline"));
    // The file had a bare "\n" here; the plan turns it into the "\r\n" that the stored text uses.
    EXPECT_EQ(preview->item(1, 2)->text(), QStringLiteral("Zweite\r\nZeile"));
    EXPECT_NE(qobject_cast<QAbstractScrollArea*>(preview), nullptr);
    EXPECT_EQ(kvtest::readFile(path), buildDb(Database)); // nothing is written before Import
    find<QPushButton>(d, "ImportButton")->click();

    std::vector<DbEntry> expected = Database;
    expected[1].text = "Erste";
    expected[2].text = "Zweite\r\nZeile";
    // Comparing the whole file also proves that the entries outside the plan kept their texts.
    EXPECT_EQ(kvtest::readFile(path), buildDb(expected));
    EXPECT_EQ(planDialog(), nullptr);
    EXPECT_EQ(list()->item(0)->text(), QStringLiteral("Erste"));
    // The selected entry, 5001, had its own text changed, so the selection must outlast a change
    // of the row's text.
    EXPECT_EQ(list()->currentRow(), 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("2 texts changed."));
    EXPECT_EQ(dialogs.messages[0].icon, MessageIcon::Information);
}

TEST_F(TranslationWindowTest, ProblemsAreListedByKeyAndStopTheWriteUntilLeftOut)
{
    openDatabase(buildDb(Database));
    // 5000 and 5002 are good. 4242 is not in the database, and the bytes E2 9C 93 are the UTF-8
    // form of U+2713, a character the plan reports as a problem for 6000.
    auto* d = startImport(translatedPo({{"5000", "Erste"}, {"4242", "x"}, {"6000", "\xE2\x9C\x93"}, {"5002", "Dritte"}}));
    ASSERT_NE(d, nullptr);
    auto* problems = find<QListWidget>(d, "PlanProblems");
    QStringList shown;
    for (int i = 0; i < problems->count(); ++i)
        shown << problems->item(i)->text();
    EXPECT_EQ(shown.size(), 2) << shown.join('\n').toStdString();
    EXPECT_TRUE(find<QLabel>(d, "PlanCounts")->text().endsWith(QStringLiteral("2 with problems.")));
    EXPECT_TRUE(shown.join('\n').contains(QStringLiteral("4242: unknown key")));
    EXPECT_TRUE(shown.join('\n').contains(QStringLiteral("6000: character \"\u2713\" (U+2713)")));
    auto* importButton = find<QPushButton>(d, "ImportButton");
    // One problem is enough to block the whole import, the good texts included, until the box
    // below leaves the problems out.
    EXPECT_FALSE(importButton->isEnabled());
    find<QCheckBox>(d, "SkipProblems")->setChecked(true);
    EXPECT_TRUE(importButton->isEnabled());
    importButton->click();
    // Only the two good translations arrive; 6000 keeps "end".
    std::vector<DbEntry> expected = Database;
    expected[1].text = "Erste";
    expected[3].text = "Dritte";
    EXPECT_EQ(kvtest::readFile(path), buildDb(expected));
}

TEST_F(TranslationWindowTest, FuzzyTextsAreNamedAndASingleProblemIsWordedSo)
{
    openDatabase(buildDb(Database));
    // Written by hand because translatedPo() sets no fuzzy flag.
    std::ofstream(dir.file("fuzzy.po"), std::ios::binary)
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "#, fuzzy\nmsgctxt \"5000\"\nmsgid \"First\"\nmsgstr \"Erste\"\n\n"
           "msgctxt \"4242\"\nmsgid \"x\"\nmsgstr \"y\"\n\n"
           "msgctxt \"5002\"\nmsgid \"Third\"\nmsgstr \"Dritte\"\n";
    auto* d = startImport(dir.file("fuzzy.po"));
    ASSERT_NE(d, nullptr);
    // 5002 is the change, 5000 the fuzzy text and 4242 the problem. With a count of one the
    // wording is "1 text" and "with a problem".
    EXPECT_EQ(find<QLabel>(d, "PlanCounts")->text(),
              QStringLiteral("1 text to change, 0 unchanged, 0 untranslated, 1 fuzzy, 1 with a problem."));
    QStringList shown;
    auto* problems = find<QListWidget>(d, "PlanProblems");
    for (int i = 0; i < problems->count(); ++i)
        shown << problems->item(i)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("5000: marked fuzzy, left out (line 5)"))) << shown.join('\n').toStdString();
    EXPECT_EQ(find<QTableWidget>(d, "PlanPreview")->rowCount(), 1);
}

TEST_F(TranslationWindowTest, ByKeyAppliesTranslationsWhoseSourceDiffers)
{
    openDatabase(buildDb(Database));
    // A source that is no longer the stored text: "source changed" unless by key.
    std::ofstream(dir.file("stale.po"), std::ios::binary)
        << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
           "msgctxt \"6000\"\nmsgid \"the end\"\nmsgstr \"fin\"\n";
    auto* d = startImport(dir.file("stale.po"));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(find<QListWidget>(d, "PlanProblems")->item(0)->text().startsWith(QStringLiteral("6000: source changed")));
    EXPECT_FALSE(find<QPushButton>(d, "ImportButton")->isEnabled());
    // The open dialog makes its plan again at once. The entry stays in the list under other words
    // but no longer blocks the import.
    find<QCheckBox>(d, "ByKey")->setChecked(true);
    EXPECT_TRUE(find<QListWidget>(d, "PlanProblems")->item(0)->text().startsWith(QStringLiteral("6000: source differs")));
    // click() does nothing on a disabled button, so this is checked before the click.
    ASSERT_TRUE(find<QPushButton>(d, "ImportButton")->isEnabled());
    find<QPushButton>(d, "ImportButton")->click();
    std::vector<DbEntry> expected = Database;
    expected[4].text = "fin";
    EXPECT_EQ(kvtest::readFile(path), buildDb(expected));
}

TEST_F(TranslationWindowTest, RefusalsSayWhatFailedAndChangeNothing)
{
    openDatabase(buildDb(Database));
    const Bytes original = buildDb(Database);

    // A file that does not parse: its line and column.
    const auto broken = dir.file("broken.po");
    std::ofstream(broken, std::ios::binary) << "msgctxt \"5000\"\nmsgid \"First\nmsgstr \"\"\n";
    dialogs.answerOpen(qtPath(broken));
    action("ImportTexts")->trigger();
    EXPECT_EQ(planDialog(), nullptr);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral(", line 2, column"))) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(QStringLiteral("Nothing was changed.")));

    // Cancel in the plan dialog.
    auto* d = startImport(translatedPo({{"5000", "Erste"}}));
    ASSERT_NE(d, nullptr);
    find<QPushButton>(d, "CancelButton")->click();
    EXPECT_EQ(kvtest::readFile(path), original);

    // The database changed after the plan was made: nothing is written over it; the window offers
    // to show it again, and the plan stays open when the offer is declined.
    d = startImport(translatedPo({{"5000", "Erste"}}));
    ASSERT_NE(d, nullptr);
    std::vector<DbEntry> other = Database;
    // The change is to id 100, which the plan does not touch: any difference in the file stops the
    // write, not just one in a planned text.
    other[0].text = "changed elsewhere";
    kvtest::writeFile(path, buildDb(other));
    find<QPushButton>(d, "ImportButton")->click();
    EXPECT_EQ(kvtest::readFile(path), buildDb(other));
    // The one message is still that of broken.po; this refusal comes as a question instead, and
    // with no answer queued it counts as declined.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    ASSERT_EQ(dialogs.confirms.size(), 1u);
    EXPECT_TRUE(dialogs.confirms[0].text.contains(QStringLiteral("was changed or replaced by another program since it was shown")));
    EXPECT_TRUE(dialogs.confirms[0].text.contains(QStringLiteral("Nothing was changed.")));
    EXPECT_NE(planDialog(), nullptr); // the plan stays open
}
