// SPDX-License-Identifier: MIT
#include "common/dialogs.h"

#include "support/caption_fit.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

int shownWidth(const QString& title, const QString& text)
{
    QMessageBox box;
    kvapp::configureMessageBox(box, title, text, kvapp::MessageIcon::None);
    box.show();
    return box.width();
}

} // namespace

// A box with an empty text and one OK button would be as narrow as the button; its title must
// still show whole in the title bar, with room for the bar's icon and close button.
TEST(MessageBox, WideEnoughForItsWholeTitle)
{
    for (const QString& title : {QStringLiteral("Поиск закончен."), QStringLiteral("Ошибка файла"),
                                QStringLiteral("A rather long title of a message box with a short text")}) {
        SCOPED_TRACE(title.toStdString());
        QMessageBox plain;
        const int titleWidth = QFontMetrics(plain.font()).horizontalAdvance(title);
        EXPECT_GE(shownWidth(title, QString()), titleWidth + 100);
        EXPECT_GE(shownWidth(title, QStringLiteral("x")), titleWidth + 100);
    }
    // A long text keeps the box as wide as the text needs.
    const QString longText(120, u'w');
    EXPECT_GE(shownWidth(QStringLiteral("t"), longText), shownWidth(QStringLiteral("t"), QString()));
}

TEST(MessageBox, OneOkButtonAndTheIcon)
{
    struct Case {
        kvapp::MessageIcon icon;
        QMessageBox::Icon shown;
    };
    for (const Case c : {Case{kvapp::MessageIcon::None, QMessageBox::NoIcon},
                         Case{kvapp::MessageIcon::Information, QMessageBox::Information},
                         Case{kvapp::MessageIcon::Exclamation, QMessageBox::Warning},
                         Case{kvapp::MessageIcon::Critical, QMessageBox::Critical}}) {
        QMessageBox box;
        kvapp::configureMessageBox(box, QStringLiteral("Title"), QStringLiteral("Text"), c.icon);
        EXPECT_EQ(box.icon(), c.shown);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Title"));
        EXPECT_EQ(box.text(), QStringLiteral("Text"));
        EXPECT_EQ(box.buttons().size(), 1);
        EXPECT_EQ(box.standardButtons(), QMessageBox::Ok);
    }
}

// A message box's text and buttons, in the bundled font and whole, whatever faces the theme
// gives message boxes and labels.
TEST(MessageBox, CaptionsFitInTheBundledFont)
{
    struct Case {
        QString title;
        QString text;
        kvapp::MessageIcon icon;
    };
    for (const Case& c : {Case{QString(), QStringLiteral("All Right!"), kvapp::MessageIcon::Information},
                          Case{QStringLiteral("Поиск закончен."), QString(), kvapp::MessageIcon::None},
                          Case{QStringLiteral("Kolvex"),
                               QStringLiteral("Файл открыт только для чтения: изменения не сохранены.\n"
                                              "Снимите атрибут «Только чтение» и сохраните снова."),
                               kvapp::MessageIcon::Exclamation}}) {
        SCOPED_TRACE(c.text.toStdString());
        QMessageBox box;
        kvapp::configureMessageBox(box, c.title, c.text, c.icon);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        const QStringList faults = kvtest::captionsThatDoNotFit(&box);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}
