// SPDX-License-Identifier: MIT
// The window's fixed layout, captions, names, tab order and colours.
#include "car_file_fixture.h"
#include "support/caption_fit.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace kvtest;

namespace {

// Checks the editor window against literal sizes, captions, tab order and colours. Each test
// starts a fresh window on a car file and finds its controls by object name, then compares what
// the widgets report, or what a grab of the window paints, with fixed tables. captionOf gives
// frames, labels and buttons one common way to hand over their text, so a single loop can check
// every control; for any other widget it returns a null string, which equals the empty captions in
// the table.
QString captionOf(const QWidget* w)
{
    if (auto* frame = qobject_cast<const QGroupBox*>(w))
        return frame->title();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    return {};
}

struct RovintLayout : ::testing::Test {
    Editor editor;
    void SetUp() override { editor.start(carFile(82)); }
    // Throws rather than returning null, so a renamed or missing control fails the test with its
    // name instead of crashing at the first dereference.
    QWidget* control(const char* name) const
    {
        auto* w = editor.window->findChild<QWidget*>(QString::fromLatin1(name));
        if (!w)
            throw std::runtime_error(std::string("no control ") + name);
        return w;
    }
};

} // namespace

TEST_F(RovintLayout, EveryControlAtItsClientRectangleWithItsCaption)
{
    QWidget* form = editor.window.get();
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Редактор файла carindex.def"));
    EXPECT_EQ(form->size(), QSize(620, 447));
    EXPECT_EQ(form->minimumSize(), QSize(620, 447));
    EXPECT_EQ(form->maximumSize(), QSize(620, 447));

    struct Expected {
        const char* name;
        QRect rect;
        QString caption;
        const char* parent;
    };
    const Expected controls[] = {
        {"Frame2", {8, 8, 377, 433}, QStringLiteral("Список названий"), "Form1"},
        {"Text1", {16, 24, 233, 19}, {}, "Frame2"},
        {"Text2", {16, 48, 233, 19}, {}, "Frame2"},
        {"Text3", {16, 72, 233, 19}, {}, "Frame2"},
        {"Text4", {16, 96, 233, 19}, {}, "Frame2"},
        {"Label1", {256, 24, 105, 17}, QStringLiteral("Название машины"), "Frame2"},
        {"Label2", {256, 48, 81, 17}, QStringLiteral("Системное имя"), "Frame2"},
        {"Label3", {256, 72, 81, 17}, QStringLiteral("3d модель"), "Frame2"},
        {"Label4", {256, 96, 89, 17}, QStringLiteral("3d модель тени"), "Frame2"},
        {"Frame1", {392, 8, 225, 433}, QStringLiteral("Автомобиль"), "Form1"},
        {"List1", {400, 24, 209, 379}, {}, "Frame1"},
        {"Command2", {408, 408, 193, 25}, QStringLiteral("Сохранить изменения"), "Frame1"},
    };
    for (const auto& c : controls) {
        QWidget* w = control(c.name);
        // The table holds positions in the window, not in the parent frame, hence mapTo. Text1 is
        // expected at (16, 24); inside Frame2, which starts at (8, 8), that is position (8, 16).
        EXPECT_EQ(QRect(w->mapTo(form, QPoint(0, 0)), w->size()), c.rect) << c.name;
        EXPECT_EQ(captionOf(w), c.caption) << c.name;
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent) << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;
        // The string_view makes this compare characters rather than pointers. Command2 alone must
        // be bold.
        EXPECT_EQ(w->font().bold(), std::string_view(c.name) == "Command2") << c.name;
    }
    // The label widths are fixed, so a wider font would cut the text without changing any
    // rectangle checked above.
    for (const char* name : {"Label1", "Label2", "Label3", "Label4"}) {
        auto* label = static_cast<QLabel*>(control(name));
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width()) << name << " is cut off";
    }
    // Rows stand for records by position (row 0 is record 2), so sorting the list would break that
    // link.
    auto* list = static_cast<QListWidget*>(control("List1"));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(list->isSortingEnabled());
}

TEST_F(RovintLayout, TabOrderAndAccessibleNames)
{
    QStringList order;
    // The focus chain is a ring that also holds widgets Tab skips, so they are filtered out. The
    // condition comes last because the walk starts on Text1 and would otherwise end before its
    // first step.
    QWidget* w = control("Text1");
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(editor.window.get()))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != control("Text1"));
    EXPECT_EQ(order, QStringList({"Text1", "Text2", "Text3", "Text4", "List1", "Command2"}));

    const std::pair<const char*, QString> named[] = {
        {"Text1", QStringLiteral("Название машины")},
        {"Text2", QStringLiteral("Системное имя")},
        {"Text3", QStringLiteral("3d модель")},
        {"Text4", QStringLiteral("3d модель тени")},
        {"List1", QStringLiteral("Список автомобилей")},
        {"Command2", QStringLiteral("Сохранить изменения")},
    };
    for (const auto& [box, label] : named) {
        // Boxes and the list have no caption of their own, so a screen reader depends on the name
        // set for them.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control(box));
        ASSERT_NE(face, nullptr) << box;
        EXPECT_EQ(face->text(QAccessible::Name), label) << box;
    }
}

TEST_F(RovintLayout, DarkRedAroundTheFramesSystemColoursInside)
{
    // Taken from the application, because the window's own palette has its background replaced by
    // red.
    const QPalette system = QApplication::palette();
    const QColor red(155, 0, 0);
    // Also run at 200 %: the whole window scales, so every point lies at its place times the ratio.
    const QImage image = editor.window->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // At ratio 2 the image must be 1240 by 894. With any other size the scaled points below would
    // hit the wrong places, so the test stops here.
    ASSERT_EQ(image.size(), QSize(620, 447) * ratio);
    struct Pixel {
        QPoint at;
        QColor colour;
        int tolerance;  // Fusion shades a frame's panel a little
    };
    // The points follow from the rectangles: Frame2 ends at x = 385 and Frame1 starts at 392, so x
    // = 388 lies between them; Command2 ends at 601 and Frame1 at 617, so x = 605 is beside the
    // button.
    const Pixel pixels[] = {
        {{3, 3}, red, 0},                                  // top left margin
        {{388, 200}, red, 0},                              // between the frames
        {{618, 445}, red, 0},                              // bottom right margin
        {{200, 300}, system.color(QPalette::Window), 8},   // inside Frame2, below the boxes
        {{605, 420}, system.color(QPalette::Window), 8},   // inside Frame1, beside the button
        {{240, 33}, system.color(QPalette::Base), 0},      // inside Text1, right of its text
    };
    for (const auto& p : pixels) {
        const QColor got = image.pixelColor((QPointF(p.at) * ratio).toPoint());
        const std::string where = std::to_string(p.at.x()) + "," + std::to_string(p.at.y());
        EXPECT_LE(std::abs(got.red() - p.colour.red()), p.tolerance) << where;
        EXPECT_LE(std::abs(got.green() - p.colour.green()), p.tolerance) << where;
        EXPECT_LE(std::abs(got.blue() - p.colour.blue()), p.tolerance) << where;
    }

    // Child widgets inherit a parent's palette unless they get their own, so the red could spread
    // inwards. The checks below make sure that it stops at the frames.
    EXPECT_EQ(editor.window->palette().color(QPalette::Window), red);
    for (const char* name : {"Text1", "Text4", "List1"})
        EXPECT_EQ(control(name)->palette().color(QPalette::Base), system.color(QPalette::Base)) << name;
    for (const char* name : {"Frame1", "Frame2", "Label1", "Command2"})
        EXPECT_EQ(control(name)->palette().color(QPalette::Window), system.color(QPalette::Window)) << name;
    EXPECT_EQ(control("Command2")->palette().color(QPalette::Button), system.color(QPalette::Button));
}

// Every caption, label and button text fits its fixed rectangle in the bundled font.
TEST_F(RovintLayout, EveryCaptionFitsItsControlInTheBundledFont)
{
    const QStringList faults = captionsThatDoNotFit(editor.window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
