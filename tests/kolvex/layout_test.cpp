// SPDX-License-Identifier: MIT
// The window as it opens: every named control in its container at its rectangle with its text,
// the startup state, pictures, colours and fonts.
#include "common/style.h"
#include "window_driver.h"
#include "support/caption_fit.h"

#include <QIcon>
#include <QPixmap>

#include <cmath>
#include <vector>

namespace kvtest {
namespace {

// Expected place of one control. The numbers are twips, measured from the top left corner of the
// parent and not of the window. A width of -1 means that only the position is checked.
struct Placed {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* text; // nullptr: not checked
};

// A rectangle may reach past the window: Frame3 starts at (-120, -240), which is (-8, -16) in
// pixels, and is 721 pixels wide in a window of 712. Command10 and Command11 share one rectangle,
// as do Image1 and Image3, so equal entries here are intended.
const std::vector<Placed> Controls = {
    {"Frame3", "Form1", -120, -240, 10815, 735, nullptr},
    {"Command1", "Frame3", 240, 320, 320, 320, ""},
    {"Command2", "Frame3", 600, 320, 1455, 320, "Инфа о файле"},
    {"Command11", "Frame3", 2040, 320, 855, 320, "Авторы"},
    {"Command10", "Frame3", 2040, 320, 855, 320, "Дополн."},
    {"Frame1", "Form1", 0, 480, 3615, 6495, nullptr},
    {"Label1", "Frame1", 240, 240, 3135, 255, "Объект №"},
    {"List1", "Frame1", 120, 480, 3255, 5325, nullptr},
    {"Text1", "Frame1", 120, 6000, 2415, 300, ""},
    {"Command3", "Frame1", 2640, 6000, 735, 300, "Найти"},
    {"Frame5", "Form1", 3720, 480, 6975, 615, nullptr},
    {"Command4", "Frame5", 120, 200, 1455, 300, "Из scene.4ds"},
    {"Command5", "Frame5", 1680, 200, 975, 300, "Рот. куб"},
    {"Command6", "Frame5", 2760, 200, 735, 300, "Куб"},
    {"Command7", "Frame5", 3600, 200, 855, 300, "Сфера"},
    {"Command8", "Frame5", 4560, 200, 1215, 300, "Плоскость"},
    {"Command9", "Frame5", 5880, 200, 975, 300, "Цилиндр"},
    {"Frame0", "Form1", 3720, 1080, 6975, 5895, nullptr},
    {"Label68", "Frame0", 600, 2520, 5895, 375, "- Объекты и их характеристики -"},
    {"Frame4", "Form1", 0, 6960, 10695, 495, nullptr},
    {"LabelP", "Frame4", 120, 160, 10455, 255, ""},
    {"Frame01", "Form1", 2640, 2400, 5760, 2925, nullptr},
    {"Image2", "Frame01", 5420, 50, 270, 270, nullptr},
    {"Label3", "Frame01", 360, 480, -1, -1, "Всего объектов:"},
    {"Label01", "Frame01", 360, 960, -1, -1, "Кол-во объектов из scene.4ds:"},
    {"Label02", "Frame01", 360, 1200, -1, -1, "Кол-во объектов - Ротационный куб:"},
    {"Label03", "Frame01", 360, 1440, -1, -1, "Кол-во объектов - Куб:"},
    {"Label04", "Frame01", 360, 1680, -1, -1, "Кол-во объектов - Сфера:"},
    {"Label05", "Frame01", 360, 1920, -1, -1, "Кол-во объектов - Двусторонняя плоскость:"},
    {"Label06", "Frame01", 360, 2160, -1, -1, "Кол-во объектов Цилиндр:"},
    {"pro", "Form1", 3600, 3000, 3960, 1890, nullptr},
    {"Image1", "pro", 3620, 60, 270, 270, nullptr},
    {"Image3", "pro", 3620, 60, 270, 270, nullptr},
    {"Frame2", "Form1", 5400, 3120, 3720, 1650, nullptr},
    {"Image5", "Frame2", 3360, 60, 270, 270, nullptr},
    {"Text8", "Frame2", 480, 960, 2775, 285, ""},
};

// One kind pane. The position of a label in the list is also the index of its box, so the third
// label belongs to box 2, and the length of the list is the number of boxes the pane must have.
struct PaneLayout {
    const char* frame;
    const char* title;
    const char* titleName;
    const char* list;
    const char* boxes;
    const char* zero;
    const char* save;
    // A label's row comes from its position here, never from the digits in its name.
    std::vector<std::pair<const char*, const char*>> labels; // name, caption, by row
};

// Names do not follow the screen order: in FrameRB Label19 stands in row 2 and Label18 in row 3,
// and the titles skip from Label9(3) to Label9(5). Sorting these entries by name would tie
// captions to the wrong boxes.
const std::vector<PaneLayout> Panes = {
    {"FrameSCEN", "- Клиппинг scene.4ds -", "Label9(0)", "List2", "Text2", "Command22", "Command23",
     {{"Label5", "Свойство"}, {"Label6", "Вершина1 данного фейса"}, {"Label8", "Вершина2 данного фейса"},
      {"Label11", "Вершина3 данного фейса"}, {"Label12", "Клипп-пуш-фактор по X"},
      {"Label13", "Клипп-пуш-фактор по Y"}, {"Label14", "Клипп-пуш-фактор по Z"},
      {"Label15", "Коорд.\\дист.\\расстояние?"}}},
    {"FrameRB", "- Клиппинг Рот. Куб -", "Label9(1)", "List4", "Text3", "Command21", "Command20",
     {{"Label16", "Свойство"}, {"Label17", "Минимальная X"}, {"Label19", "Минимальная Z"},
      {"Label18", "Минимальная Y"}, {"Label20", "Максимальная X"}, {"Label21", "Максимальная Y"},
      {"Label22", "Максимальная Z"}, {"Label23", "-смещ. от центра вдоль  X"},
      {"Label24", "-смещ. от центра вдоль Z"}, {"Label25", "-смещ. от центра вдоль Y"},
      {"Label26", "+смещ. от центра вдоль X"}, {"Label27", "+смещ. от центра вдоль Z"},
      {"Label28", "+смещ. от центра вдоль Y"}, {"Label29", "X центра куба"}, {"Label30", "Y центра куба"},
      {"Label31", "Z центра куба"}, {"Label32", "?"}, {"Label33", "?"}, {"Label34", "?"},
      {"Label35", "+\\-Y центра куба"}, {"Label36", "?"}}},
    {"FrameKUB", "- Клиппинг Куб -", "Label9(6)", "List3", "Text4", "Command18", "Command19",
     {{"Label37", "Свойство"}, {"Label38", "X точки1(наименьшая X)"}, {"Label39", "Y точки1(наименьшая Y)"},
      {"Label40", "Z точки1(наименьшая Z)"}, {"Label41", "X точки2(наибольшая X)"},
      {"Label42", "Y точки2(наибольшая Y)"}, {"Label43", "Z точки2(наибольшая Z)"}}},
    {"FrameSF", "- Клиппинг Сфера -", "Label9(2)", "List7", "Text5", "Command16", "Command17",
     {{"Label44", "Свойство"}, {"Label45", "X центра"}, {"Label46", "Y центра"}, {"Label47", "Z центра"},
      {"Label48", "Радиус сферы"}}},
    {"FrameRES", "- Клиппинг Рестанга -", "Label9(5)", "List6", "Text6", "Command14", "Command15",
     {{"Label49", "Свойство"}, {"Label50", "-смещение по X"}, {"Label51", "-смещение по Z"},
      {"Label52", "-смещение по Y"}, {"Label53", "+смещение по X"}, {"Label54", "+смещение по Z"},
      {"Label55", "+смещение по Y"}, {"Label56", "X центра клипа"}, {"Label57", "Y центра клипа "},
      {"Label58", "Z центра клипа"}, {"Label59", "?"}, {"Label60", "-X центра клипа"},
      {"Label61", "Z центра клипа"}, {"Label62", "-Y центра клипа"}, {"Label63", "?"}}},
    {"FrameCIL", "- Клиппинг Цилиндр -", "Label9(3)", "List5", "Text7", "Command13", "Command12",
     {{"Label64", "Свойство"}, {"Label65", "X"}, {"Label66", "Z"}, {"Label67", "Радиус"}}},
};

// The tables hold Cyrillic captions as plain char strings; decoding them as UTF-8 makes them
// comparable with the widgets' texts.
QString q(const char* s) { return QString::fromUtf8(s); }

// Twips to pixels at 96 dpi (15 twips a pixel), to the nearest pixel.
int px(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }
// Position and size are rounded separately, not the far edges: (5420, 50, 270, 270) becomes (361,
// 3, 18, 18). A width of -1 rounds to 0, so such a rectangle is good for its corner only.
QRect pxRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

// Checks the container and then the rectangle. The ASSERT leaves only this helper, so after a
// missing widget the caller still goes on with its next step.
void expectPlaced(WindowDriver& ui, const char* name, const char* parent, int left, int top, int width, int height)
{
    QWidget* widget = ui.get(q(name));
    ASSERT_NE(widget, nullptr) << name;
    // Geometry is relative to the parent, so matching numbers in the wrong container would still
    // be a different place on the screen.
    EXPECT_EQ(widget->parentWidget(), ui.get(q(parent))) << name;
    const QRect expected = pxRect(left, top, width, height);
    if (width < 0) {
        EXPECT_EQ(widget->pos(), expected.topLeft()) << name;
    } else {
        EXPECT_EQ(widget->geometry(), expected) << name;
    }
}

// Reads the role in the widget's present colour group, so a disabled button gives its disabled
// colour. It tells what the palette holds, not which pixels are drawn.
QColor paletteColour(QWidget* widget, QPalette::ColorRole role) { return widget->palette().color(role); }

TEST(KolvexLayout, EveryControlIsInItsContainerAtItsRectangleWithItsText)
{
    WindowDriver ui;
    // One pixel less each way than the far corner of Frame4, which ends at 713 across (10695 / 15)
    // and 497 down (464 + 33).
    EXPECT_EQ(ui.window().size(), QSize(712, 496));
    for (const Placed& c : Controls) {
        expectPlaced(ui, c.name, c.parent, c.left, c.top, c.width, c.height);
        // Frames, lists and pictures have a null text in the table and are skipped; an empty
        // string is a real expectation that the control shows nothing.
        if (c.text) {
            EXPECT_EQ(ui.text(q(c.name)), q(c.text)) << c.name;
        }
    }
}

TEST(KolvexLayout, EachPaneHoldsTitleListRowsAndButtons)
{
    WindowDriver ui;
    for (const PaneLayout& pane : Panes) {
        SCOPED_TRACE(pane.frame);
        // All six panes have the same rectangle as Frame0: they lie on top of one another, and
        // visibility decides which is seen.
        expectPlaced(ui, pane.frame, "Form1", 3720, 1080, 6975, 5895);
        QLabel* title = ui.get<QLabel>(q(pane.titleName));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->parentWidget(), ui.get(q(pane.frame)));
        EXPECT_EQ(title->text(), q(pane.title));
        // Only the height of the title is fixed here; its horizontal place is left open.
        EXPECT_EQ(title->y(), px(240));
        EXPECT_TRUE(title->font().bold());
        EXPECT_DOUBLE_EQ(title->font().pointSizeF(), 13.5);
        EXPECT_EQ(paletteColour(title, QPalette::WindowText), QColor(128, 0, 0));

        expectPlaced(ui, pane.list, pane.frame, 4560, 720, 2115, 3960);
        EXPECT_EQ(paletteColour(ui.get(q(pane.list)), QPalette::Base), QColor(242, 242, 255));
        expectPlaced(ui, pane.zero, pane.frame, 4560, 4800, 2175, 375);
        expectPlaced(ui, pane.save, pane.frame, 4560, 5280, 2175, 375);
        EXPECT_EQ(ui.text(q(pane.zero)), q("Все значения = 0"));
        EXPECT_EQ(ui.text(q(pane.save)), q("Сохранить"));

        for (std::size_t row = 0; row < pane.labels.size(); ++row) {
            const QString boxName = QStringLiteral("%1(%2)").arg(q(pane.boxes)).arg(row);
            // Rows are 240 twips (16 pixels) apart but a box is 285 (19 pixels) high, so
            // neighbouring boxes overlap by 3 pixels. The last row of the longest pane, row 20,
            // starts at 5520 twips, or 368 pixels, and still ends inside the frame's 393.
            const int top = 720 + 240 * static_cast<int>(row);
            // The temporary byte array lives until the end of the full expression, so the pointer
            // stays valid for the whole call.
            expectPlaced(ui, boxName.toUtf8().constData(), pane.frame, 2280, top, 2055, 285);
            QLabel* label = ui.get<QLabel>(q(pane.labels[row].first));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), q(pane.labels[row].second)) << pane.labels[row].first;
            // The buddy ties the caption to its box; a caption in the right place but tied to
            // another row would fail here.
            EXPECT_EQ(label->buddy(), ui.get(boxName)) << pane.labels[row].first;
            // A caption that does not fit is drawn shortened; its tooltip holds it whole.
            EXPECT_EQ(label->toolTip(), label->text()) << pane.labels[row].first;
            // Label and box may differ in height, so their middles are compared instead of their
            // tops.
            EXPECT_EQ(label->geometry().center().y(), ui.get(boxName)->geometry().center().y());
            // The caption must end to the left of the box, or the two would cover each other.
            EXPECT_LT(label->geometry().right(), ui.get(boxName)->x());
            // No record is selected, so a new window has nothing to show in the boxes.
            EXPECT_TRUE(ui.box(boxName)->text().isEmpty());
        }
        // No box beyond the table.
        EXPECT_EQ(ui.window().findChild<QWidget*>(QStringLiteral("%1(%2)").arg(q(pane.boxes)).arg(pane.labels.size())),
                  nullptr);
    }
}

TEST(KolvexLayout, StartupState)
{
    WindowDriver ui;
    EXPECT_EQ(ui.window().windowTitle(), q("Kolvex 0.9 - Beta версия"));
    EXPECT_FALSE(ui.window().windowIcon().isNull());
    // isVisible() is true only when every ancestor is shown as well, so this also proves that the
    // window itself is on the screen; the checks for hidden panes below would mean little
    // otherwise.
    EXPECT_TRUE(ui.get(q("Frame0"))->isVisible());
    for (const PaneLayout& pane : Panes)
        EXPECT_FALSE(ui.get(q(pane.frame))->isVisible()) << pane.frame;
    for (const char* overlay : {"Frame01", "pro", "Frame2"})
        EXPECT_FALSE(ui.get(q(overlay))->isVisible()) << overlay;
    EXPECT_FALSE(ui.get(q("Command10"))->isVisible());
    // Without a selected object the six kind buttons can be neither pressed nor mistaken for
    // active ones.
    for (const char* name : {"Command4", "Command5", "Command6", "Command7", "Command8", "Command9"}) {
        QWidget* button = ui.get(q(name));
        EXPECT_FALSE(button->isEnabled()) << name;
        EXPECT_EQ(paletteColour(button, QPalette::Button), QColor(220, 220, 220)) << name;
        // The grey must be in the style sheet as well as in the palette. QColor::name() gives it
        // as hex text, here #dcdcdc, since 220 is 0xdc.
        EXPECT_TRUE(button->styleSheet().contains(QColor(220, 220, 220).name())) << name;
    }
    for (const char* name : {"List1", "List2", "List3", "List4", "List5", "List6", "List7"})
        EXPECT_EQ(ui.list(q(name))->count(), 0) << name;
    // The offset box stays empty rather than showing 0, which could be read as a real offset.
    EXPECT_EQ(ui.text(q("Text8")), QString());
}

TEST(KolvexLayout, PicturesColoursAndFonts)
{
    WindowDriver ui;
    auto* open = ui.get<QPushButton>(q("Command1"));
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_EQ(open->iconSize(), QSize(16, 16));
    // A QIcon that is not null may still fail to produce a picture, so one is actually rendered.
    EXPECT_FALSE(open->icon().pixmap(16, 16).isNull());
    for (const char* name : {"Image1", "Image2", "Image3", "Image5"}) {
        QPixmap picture = ui.get<QLabel>(q(name))->pixmap();
        EXPECT_FALSE(picture.isNull()) << name;
        // The size is independent of the screen scale: at a ratio of 2 the bitmap has 36 pixels a
        // side and still counts as 18, which matches the 270 twips of the picture's rectangle.
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(18, 18)) << name;
        // The bitmap must be made for the window's own ratio, or it would be scaled when drawn.
        EXPECT_EQ(picture.devicePixelRatio(), ui.window().devicePixelRatioF()) << name;
    }
    EXPECT_EQ(ui.get(q("Image2"))->toolTip(), q("Закрыть"));
    EXPECT_EQ(ui.get(q("Image3"))->toolTip(), q("Закрыть"));
    // Image1 and Image3 lie at the same place in the same pane, but only Image3 carries the
    // tooltip.
    EXPECT_EQ(ui.get(q("Image1"))->toolTip(), QString());

    EXPECT_EQ(paletteColour(ui.get(q("Frame3")), QPalette::Window), QColor(224, 224, 224));
    EXPECT_EQ(paletteColour(ui.get(q("Command1")), QPalette::Button), QColor(236, 233, 219));
    for (const char* name : {"Command2", "Command10", "Command11", "Command3"})
        EXPECT_EQ(paletteColour(ui.get(q(name)), QPalette::Button), QColor(192, 192, 255)) << name;
    EXPECT_EQ(paletteColour(ui.get(q("List1")), QPalette::Base), QColor(255, 240, 240));
    EXPECT_EQ(paletteColour(ui.get(q("Frame0")), QPalette::Window), QColor(236, 233, 219));
    EXPECT_EQ(paletteColour(ui.get(q("Label68")), QPalette::WindowText), QColor(36, 72, 179));
    // At 96 dpi 13.5 points are 18 pixels, and the 8.25 points of the lists are 11.
    EXPECT_DOUBLE_EQ(ui.get(q("Label68"))->font().pointSizeF(), 13.5);
    EXPECT_EQ(paletteColour(ui.get(q("LabelP")), QPalette::WindowText), QColor(4, 0, 176));
    EXPECT_EQ(paletteColour(ui.get(q("Label01")), QPalette::WindowText), QColor(0, 0, 192));
    EXPECT_EQ(paletteColour(ui.get(q("Text8")), QPalette::Base), QColor(Qt::white));
    for (const char* overlay : {"Frame01", "pro", "Frame2"})
        EXPECT_EQ(paletteColour(ui.get(q(overlay)), QPalette::Window), QColor(247, 247, 247)) << overlay;

    const QFont font = ui.get(q("List1"))->font();
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
    EXPECT_TRUE(ui.get(q("Command4"))->font().bold());
}

TEST(KolvexLayout, OverlayPanesLieAboveEverything)
{
    WindowDriver ui;
    // Left visible through the whole loop, so each overlay in turn has to win against it.
    ui.get(q("FrameRB"))->show(); // a kind pane, created after the overlays, under each of them
    for (const char* overlay : {"Frame01", "pro", "Frame2"}) {
        QWidget* pane = ui.get(q(overlay));
        // childAt() passes over hidden widgets, so the overlay has to be shown before the window
        // is asked what lies at its centre.
        pane->show();
        const QPoint centre = pane->geometry().center();
        QWidget* top = ui.window().childAt(centre);
        ASSERT_NE(top, nullptr) << overlay;
        // childAt() returns the deepest widget at the point, so a label inside the overlay counts
        // as the overlay too.
        EXPECT_TRUE(top == pane || pane->isAncestorOf(top)) << overlay;
        // The overlays overlap one another; one left open could cover the centre of the next and
        // spoil its check.
        pane->hide();
    }
}

TEST(KolvexLayout, AuthorsPaneTexts)
{
    WindowDriver ui;
    // These labels have no names in the tables above, so they are found by their text among all
    // labels of the pane.
    QStringList texts;
    for (QLabel* label : ui.get(q("pro"))->findChildren<QLabel*>())
        texts << label->text();
    // If no label has this text the loop checks nothing; the search through the gathered texts
    // below is what catches a missing label.
    for (QLabel* label : ui.get(q("pro"))->findChildren<QLabel*>())
        if (label->text() == q("Апрель, 2006 год")) {
            EXPECT_EQ(label->geometry(), pxRect(1800, 1440, 1935, 255));
            // alignment() combines horizontal and vertical flags, so the one flag is tested with &
            // and not by equality.
            EXPECT_TRUE(label->alignment() & Qt::AlignRight);
        }

    for (const char* expected : {"Авторы", "Программирование: Dorran", "Расшифровка файла tree.klz: Velisk",
                                 "Апрель, 2006 год"})
        EXPECT_TRUE(texts.contains(q(expected))) << expected;
    QStringList info;
    for (QLabel* label : ui.get(q("Frame01"))->findChildren<QLabel*>())
        info << label->text();
    EXPECT_TRUE(info.contains(q("Инфа о файле")));
    QStringList more;
    for (QLabel* label : ui.get(q("Frame2"))->findChildren<QLabel*>())
        more << label->text();
    EXPECT_TRUE(more.contains(q("Дополнительно")));
    EXPECT_TRUE(more.contains(q("Байт до объекта")));
}

} // namespace
} // namespace kvtest

// Every caption, label and button text of the window and of its panes (hidden ones too) fits its
// fixed rectangle in the bundled font.
TEST(KolvexLayout, EveryCaptionFitsItsControlInTheBundledFont)
{
    // This test stands outside namespace kvtest, so its names are written in full.
    kvtest::WindowDriver ui;
    // Each caption that does not fit gives one entry, so a single failure lists all of them, one
    // to a line.
    const QStringList faults = kvtest::captionsThatDoNotFit(&ui.window());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
