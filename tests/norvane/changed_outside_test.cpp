// SPDX-License-Identifier: MIT
// Every write of the window into a database that another program changed since it was listed:
// the insertion, the text change and the import are refused, writing nothing, and the window
// offers to show the database again. Cancel keeps the dialog with what was typed or planned;
// Reload shows the database as it is now, the mission selected before still selected, and the
// same write then goes into it, keeping the other program's change. One table over the writes.
#include "norvane/edit_text_dialog.h"
#include "norvane/import_plan_dialog.h"

#include "interchange/po.h"
#include "support/norvane_window_fixture.h"
#include "textdb_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <vector>

namespace {

using kvtest::buildDb;
using kvtest::Bytes;
using kvtest::DbEntry;
using kvtest::NorvaneWindow;

const std::vector<DbEntry> Database = {{100, "abcd"}, {5000, "First mission"}, {5001, "Second mission"},
                                       {5002, "Third"}, {6000, "end"}, {6001, "after"}};

std::vector<DbEntry> with(std::vector<DbEntry> entries, std::size_t entry, DbEntry now)
{
    entries[entry - 1] = std::move(now);
    return entries;
}

// The other program's change: the last mission's text, in place (its length and every offset kept).
const std::vector<DbEntry> ChangedInPlace = with(Database, 4, {5002, "Thxrd"});
// The second mission's entry now holds another mission, and the last one's text changed too.
const std::vector<DbEntry> EntryTaken = with(ChangedInPlace, 3, {5003, "Second mission"});

QDialog* openDialog(NorvaneWindow& w)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (auto* edit = w.window->findChild<norvane::EditTextDialog*>(QStringLiteral("EditTextDialog")))
        return edit;
    return w.window->findChild<norvane::ImportPlanDialog*>(QStringLiteral("ImportPlanDialog"));
}

void editText(NorvaneWindow& w, int row)
{
    w.clickRow(row);
    w.action("EditText")->trigger();
    auto* dialog = w.window->findChild<norvane::EditTextDialog*>(QStringLiteral("EditTextDialog"));
    ASSERT_NE(dialog, nullptr);
    NorvaneWindow::find<QPlainTextEdit>(dialog, "TextBox")->setPlainText(QStringLiteral("Changed"));
}

void pressOk(NorvaneWindow& w)
{
    auto* dialog = openDialog(w);
    ASSERT_NE(dialog, nullptr);
    NorvaneWindow::find<QPushButton>(dialog, "OkButton")->click();
}

void startImport(NorvaneWindow& w)
{
    kv::interchange::TranslationUnit unit;
    unit.key = "5000";
    unit.source = "First mission";
    unit.translation = "Erste";
    const auto file = w.dir.file("in.po");
    std::ofstream(file, std::ios::binary) << kv::interchange::writePo(std::vector{unit}, {"textdb_en.def"});
    w.dialogs.answerOpen(kvtest::qtPath(file));
    w.action("ImportTexts")->trigger();
    ASSERT_NE(openDialog(w), nullptr);
}

void pressImport(NorvaneWindow& w)
{
    auto* dialog = openDialog(w);
    ASSERT_NE(dialog, nullptr);
    NorvaneWindow::find<QPushButton>(dialog, "ImportButton")->click();
}

struct Write {
    const char* name;
    // Up to the moment before the write: the dialog open and filled in, or the text typed.
    std::function<void(NorvaneWindow&)> start;
    std::function<void(NorvaneWindow&)> write;
    const std::vector<DbEntry>* outside; // the database as the other program leaves it
    const char* written;                 // the text the write lists
    bool dialog;                         // whether the write happens in a dialog
};

const std::vector<Write>& writes()
{
    static const std::vector<Write> rows = {
        {"insertion", [](NorvaneWindow& w) { w.box("Text1")->setText(QStringLiteral("Inserted")); },
         [](NorvaneWindow& w) { QTest::mouseClick(w.button("Command1"), Qt::LeftButton); }, &ChangedInPlace, "Inserted",
         false},
        // The write step finds the bytes changed.
        {"text change", [](NorvaneWindow& w) { editText(w, 0); }, pressOk, &ChangedInPlace, "Changed", true},
        // The change finds its entry holding another mission before it writes.
        {"text change of a mission whose entry changed", [](NorvaneWindow& w) { editText(w, 1); }, pressOk, &EntryTaken,
         "Changed", true},
        {"import", startImport, pressImport, &ChangedInPlace, "Erste", true},
    };
    return rows;
}

TEST(NorvaneChangedOutside, EveryWriteIsRefusedAndOffersToShowTheDatabaseAgain)
{
    for (const Write& row : writes())
        for (const bool reload : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (reload ? ", Reload" : ", Cancel"));
            NorvaneWindow w;
            w.openDatabase(buildDb(Database));
            row.start(w);
            const QStringList listed = w.items();
            const QString selected = w.box("Text4")->text();
            QDialog* dialog = openDialog(w);
            EXPECT_EQ(dialog != nullptr, row.dialog);
            const Bytes outside = buildDb(*row.outside);
            kvtest::writeFile(w.path, outside);

            w.dialogs.answerConfirm(reload);
            row.write(w);
            EXPECT_TRUE(w.dialogs.messages.empty()) << w.dialogs.messages.back().text.toStdString();
            ASSERT_EQ(w.dialogs.confirms.size(), 1u);
            const auto& asked = w.dialogs.confirms[0];
            EXPECT_TRUE(asked.text.contains(QStringLiteral("changed"))) << asked.text.toStdString();
            EXPECT_TRUE(asked.text.endsWith(QStringLiteral("Nothing was changed.\n\nShow the database as it is now?")))
                << asked.text.toStdString();
            EXPECT_EQ(asked.icon, kvapp::MessageIcon::Exclamation);
            EXPECT_EQ(kvtest::readFile(w.path), outside) << "nothing was written";

            if (!reload) {
                EXPECT_EQ(w.items(), listed) << "the list still shows what was listed";
                EXPECT_EQ(openDialog(w), dialog) << "the dialog stays open";
                if (auto* edit = qobject_cast<norvane::EditTextDialog*>(dialog)) {
                    EXPECT_EQ(NorvaneWindow::find<QPlainTextEdit>(edit, "TextBox")->toPlainText(), "Changed");
                }
                continue;
            }
            EXPECT_EQ(openDialog(w), nullptr) << "the dialog closed";
            EXPECT_TRUE(w.items().contains(QStringLiteral("Thxrd"))) << w.items().join('|').toStdString();
            if (row.outside == &ChangedInPlace) {
                EXPECT_EQ(w.box("Text4")->text(), selected) << "the mission selected before";
            }

            // The same write again goes into the database as it is now.
            row.start(w);
            row.write(w);
            EXPECT_EQ(w.dialogs.confirms.size(), 1u) << w.dialogs.confirms.back().text.toStdString();
            for (const auto& told : w.dialogs.messages)
                EXPECT_EQ(told.icon, kvapp::MessageIcon::Information) << told.text.toStdString();
            EXPECT_NE(kvtest::readFile(w.path), outside);
            EXPECT_TRUE(w.items().contains(QString::fromLatin1(row.written))) << w.items().join('|').toStdString();
            EXPECT_TRUE(w.items().contains(QStringLiteral("Thxrd"))) << "the other program's change is kept";
        }
}

} // namespace
