// SPDX-License-Identifier: MIT
#include "common/dialogs.h"

#include "support/fixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

// The names the dialog's file list shows in its directory, once the model has read it.
QStringList listedNames(QFileDialog& dialog, int expected)
{
    auto* view = dialog.findChild<QListView*>("listView");
    if (!view)
        return {};
    QStringList names;
    (void)QTest::qWaitFor([&] {
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        return names.size() >= expected;
    }, 5000);
    names.sort();
    return names;
}

} // namespace

// The open dialog's filter matches names whatever their case, and only its pattern.
TEST(OpenDialog, FilterIgnoresTheCaseOfNames)
{
    kvtest::TempDir dir;
#ifdef _WIN32
    // Names that differ in case only are one file on Windows.
    const auto names = {"tree.klz", "BACKUP.KLZ", "Old.Klz", "notes.txt"};
    const QStringList listed{"BACKUP.KLZ", "Old.Klz", "tree.klz"};
#else
    const auto names = {"tree.klz", "TREE.KLZ", "Tree.Klz", "notes.txt"};
    const QStringList listed{"TREE.KLZ", "Tree.Klz", "tree.klz"};
#endif
    for (const char* name : names)
        kvtest::writeFile(dir.file(name), kvtest::bytesOf("x"));
    QFileDialog dialog;
    kvapp::configureOpenDialog(dialog, {"Загрузить файл Tree.klz", "(Tree.klz)", "*.klz"});
    dialog.setDirectory(QString::fromStdU16String(dir.path().u16string()));
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Загрузить файл Tree.klz"));
    EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
    // The system's own dialog on Windows, Qt's elsewhere.
#ifdef _WIN32
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontUseNativeDialog));
#else
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
#endif
    EXPECT_EQ(listedNames(dialog, 3), listed);
}

// The file-type box shows the description as given, without the pattern appended to it.
TEST(OpenDialog, FileTypeBoxShowsTheDescriptionAlone)
{
    struct Case {
        kvapp::OpenFileRequest request;
        QString shown;
    };
    const Case cases[] = {
        {{"Загрузить файл Tree.klz", "(Tree.klz)", "*.klz"}, "(Tree.klz)"},
        {{"Открыть textdb_XX.def файл", "*.def", "*.def"}, "*.def"},
    };
    for (const Case& c : cases) {
        QFileDialog dialog;
        kvapp::configureOpenDialog(dialog, c.request);
        dialog.show();
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 1);
        EXPECT_EQ(types->itemText(0), c.shown);
        EXPECT_TRUE(dialog.testOption(QFileDialog::HideNameFilterDetails));
    }
}

// The save dialogs, of one file type and of several, are the system's own on Windows and Qt's
// elsewhere, as the open dialog.
TEST(SaveDialog, IsTheSystemsOnWindowsAndQtsElsewhere)
{
#ifdef _WIN32
    constexpr bool qtsOwn = false;
#else
    constexpr bool qtsOwn = true;
#endif
    kvapp::QtDialogs dialogs;
    const std::function<void()> saves[] = {
        [&] { (void)dialogs.saveFile(nullptr, {"Сохранить PNG", "PNG", "png", "plan.png"}); },
        [&] { (void)dialogs.saveTypedFile(nullptr, {"Export texts", {{"gettext PO", "po"}, {"CSV", "csv"}}, "textdb_en.po"}); },
    };
    for (const auto& save : saves) {
        std::optional<bool> qtsDialog;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer.stop();
            qtsDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            dialog->reject();
        });
        timer.start();
        save();
        ASSERT_TRUE(qtsDialog.has_value());
        EXPECT_EQ(*qtsDialog, qtsOwn);
    }
}
