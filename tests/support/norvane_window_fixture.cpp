// SPDX-License-Identifier: MIT
#include "support/norvane_window_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace kvtest {

NorvaneWindow::NorvaneWindow() : window(std::make_unique<norvane::MainWindow>(dialogs)) { window->show(); }

NorvaneWindow::~NorvaneWindow() = default;

QListWidget* NorvaneWindow::list() const { return find<QListWidget>("List1"); }
QLineEdit* NorvaneWindow::box(const char* name) const { return find<QLineEdit>(name); }
QPushButton* NorvaneWindow::button(const char* name) const { return find<QPushButton>(name); }
QAction* NorvaneWindow::action(const char* name) const { return find<QAction>(name); }

bool NorvaneWindow::activate()
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window.get());
}

void NorvaneWindow::open(const std::filesystem::path& file)
{
    dialogs.answerOpen(qtPath(file));
    action("tb")->trigger();
}

void NorvaneWindow::openDatabase(const Bytes& bytes)
{
    writeFile(path, bytes);
    const std::size_t before = dialogs.messages.size();
    open(path);
    EXPECT_EQ(dialogs.messages.size(), before) << dialogs.messages.back().text.toStdString();
}

QPoint NorvaneWindow::rowCentre(int row) const { return list()->visualItemRect(list()->item(row)).center(); }

void NorvaneWindow::clickRow(int row) const { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(row)); }

QStringList NorvaneWindow::items() const
{
    QStringList out;
    for (int i = 0; i < list()->count(); ++i)
        out << list()->item(i)->text();
    return out;
}

void NorvaneWindow::insert(const QString& text)
{
    box("Text1")->setText(text);
    QTest::mouseClick(button("Command1"), Qt::LeftButton);
}

void NorvaneWindow::expectShown(const char* id, const char* image) const
{
    EXPECT_EQ(box("Text4")->text(), QString::fromLatin1(id));
    EXPECT_EQ(box("Text3")->text(), QString::fromLatin1(image));
}

} // namespace kvtest
