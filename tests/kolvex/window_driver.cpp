// SPDX-License-Identifier: MIT
#include "window_driver.h"

#include <QAbstractButton>
#include <QTest>

namespace kvtest {

// dialogs is declared before window_, so it exists when the window receives it and outlives the
// window.
WindowDriver::WindowDriver() : window_(std::make_unique<kolvex::MainWindow>(dialogs))
{
    // Children count as visible only inside a shown window, and clickItem() and the pane checks
    // depend on that.
    window_->show();
}

QString qpath(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

void WindowDriver::open(const std::filesystem::path& path)
{
    // The answer must be in place before the click, because the dialog is asked for while the
    // click is handled.
    dialogs.answerOpen(qpath(path));
    click(QStringLiteral("Command1"));
}

void WindowDriver::click(const QString& name)
{
    if (QWidget* widget = get(name))
        QTest::mouseClick(widget, Qt::LeftButton);
}

void WindowDriver::clickItem(const QString& listName, int row)
{
    QListWidget* view = list(listName);
    // A failed ASSERT leaves only this function, and the calling test runs on.
    ASSERT_TRUE(view && view->isVisible()) << listName.toStdString();
    ASSERT_LT(row, view->count());
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect rect = view->visualItemRect(view->item(row));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void WindowDriver::type(const QString& boxName, const QString& text)
{
    QLineEdit* edit = box(boxName);
    // Clearing first lets an empty text simply leave the box empty.
    edit->selectAll();
    edit->del();
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}

QString WindowDriver::text(const QString& name) const
{
    QWidget* widget = get(name);
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    ADD_FAILURE() << name.toStdString() << " has no text";
    return {};
}

QStringList WindowDriver::items(const QString& listName) const
{
    QStringList out;
    if (QListWidget* view = list(listName))
        for (int i = 0; i < view->count(); ++i)
            out << view->item(i)->text();
    return out;
}

} // namespace kvtest
