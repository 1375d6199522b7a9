// SPDX-License-Identifier: MIT
// The plan window, rendered offscreen and checked pixel by pixel at a known scale: where a box
// and a sphere are drawn in both views, the highlighted record, records that cannot be drawn,
// a click on a shape, a save that redraws, and how the plan follows selections and loads.
#include "kolvex/plan_canvas.h"
#include "kolvex/plan_drawing.h"
#include "kolvex/plan_window.h"
#include "support/tree_fixture.h"
#include "window_driver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QImage>
#include <QTest>

#include <cmath>
#include <limits>

namespace kvtest {
namespace {

using kv::klz::PlanView;
using kv::klz::PrimitiveKind;
using kolvex::PlanCanvas;
using kolvex::PlanWindow;

QString q(const char* s) { return QString::fromUtf8(s); }

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr double Scale = 8; // pixels per world unit in every test view

// The x of each pixel of the colour along row y of the view, and the y of each along column x.
std::vector<int> alongRow(const QImage& image, const QRectF& view, int y, const QColor& colour)
{
    std::vector<int> out;
    for (int x = int(view.left()); x <= int(view.right()); ++x)
        if (image.pixelColor(x, y) == colour)
            out.push_back(x);
    return out;
}

std::vector<int> alongColumn(const QImage& image, const QRectF& view, int x, const QColor& colour)
{
    std::vector<int> out;
    for (int y = int(view.top()); y <= int(view.bottom()); ++y)
        if (image.pixelColor(x, y) == colour)
            out.push_back(y);
    return out;
}

// Object 0 ("obj"): box 0 from (0, 0, 0) to (10, 5, 20); sphere 0 at (40, 2, 10) radius 3;
// sphere 1 at (-30, 2, 10) radius 2. Object 1 ("other"): box 1 with a NaN corner, sphere 2 with a
// negative radius, cylinder 0 with a NaN radius.
struct PlanFixture {
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");
    WindowDriver ui;

    PlanFixture()
    {
        tree.names = {"obj", "other"};
        tree.of(PrimitiveKind::Box) = {0, 1};
        tree.of(PrimitiveKind::Sphere) = {0, 0, 1};
        tree.of(PrimitiveKind::Cylinder) = {1};
        ByteBuilder file = tree.build();
        fields(file, PrimitiveKind::Box, 0, {0, 0, 0, 10, 5, 20});
        fields(file, PrimitiveKind::Box, 1, {0, NaN, 0, 1, 1, 1});
        fields(file, PrimitiveKind::Sphere, 0, {40, 2, 10, 3});
        fields(file, PrimitiveKind::Sphere, 1, {-30, 2, 10, 2});
        fields(file, PrimitiveKind::Sphere, 2, {0, 0, 0, -1});
        fields(file, PrimitiveKind::Cylinder, 0, {0, 0, NaN});
        writeFile(path, file.bytes());
        ui.open(path);
    }

    // The singles from record offset 8 on.
    void fields(ByteBuilder& file, PrimitiveKind kind, std::size_t j, std::initializer_list<float> values)
    {
        std::size_t at = tree.recordOffset(kind, j) + 8;
        for (float v : values) {
            file.f32(at, v);
            at += 4;
        }
    }

    PlanWindow* plan() { return ui.window().findChild<PlanWindow*>(q("PlanWindow")); }
    PlanCanvas* canvas() { return plan()->canvas(); }

    // Selects the object and opens its plan by the action of List1's context menu.
    void openPlan(int object)
    {
        ui.clickItem(q("List1"), object);
        auto* action = ui.get<QAction>(q("PlanAction"));
        ASSERT_TRUE(action);
        action->trigger();
        ASSERT_TRUE(plan()->isVisible());
    }

    // The picture at Scale, X = 5 at the views' centres, Z = 10 from above and Y = 2.5 from the side.
    QImage picture()
    {
        canvas()->layout().setView(Scale, 5, 10, 2.5);
        return canvas()->image();
    }
    QRectF view(PlanView which) { return canvas()->layout().viewRect(which); }
    QPointF centre(PlanView which) { return view(which).center(); }
    // The pixels of the colour across the middle of the view from above.
    std::vector<int> acrossTop(const QImage& image, const QColor& colour)
    {
        return alongRow(image, view(PlanView::Top), int(centre(PlanView::Top).y()), colour);
    }
};

bool near(int a, double b) { return std::abs(a - b) <= 1; }

// The line along which the colour lies exactly at the two given places (one pixel either way).
void expectEdges(const std::vector<int>& found, double first, double last, const char* what)
{
    ASSERT_FALSE(found.empty()) << what;
    EXPECT_TRUE(near(found.front(), first)) << what << ": first at " << found.front() << ", expected " << first;
    EXPECT_TRUE(near(found.back(), last)) << what << ": last at " << found.back() << ", expected " << last;
    for (int at : found)
        EXPECT_TRUE(std::abs(at - first) <= 2 || std::abs(at - last) <= 2) << what << ": stray pixel at " << at;
}

// The box from X 0 to 10 at scale 8 around X = 5: from 40 pixels left of the centre to 40 right.
void expectBox(PlanFixture& f, const QImage& image, const QColor& colour, double maxX = 10)
{
    const QPointF top = f.centre(PlanView::Top), side = f.centre(PlanView::Side);
    const double left = top.x() - 5 * Scale, right = top.x() + (maxX - 5) * Scale;
    // From above: Z 0 to 20 around Z = 10; from the side: Y 0 to 5 around Y = 2.5.
    const QRectF topView = f.view(PlanView::Top), sideView = f.view(PlanView::Side);
    expectEdges(alongRow(image, topView, int(top.y()), colour), left, right, "top view, across");
    expectEdges(alongColumn(image, topView, int(top.x()), colour), top.y() - 10 * Scale, top.y() + 10 * Scale,
                "top view, down");
    expectEdges(alongRow(image, sideView, int(side.y()), colour), left, right, "side view, across");
    expectEdges(alongColumn(image, sideView, int(side.x()), colour), side.y() - 2.5 * Scale,
                side.y() + 2.5 * Scale, "side view, down");
}

TEST(KolvexPlan, BoxAndSphereLieWhereTheirFieldsPlaceThemInBothViews)
{
    PlanFixture f;
    f.openPlan(0);
    const QImage image = f.picture();
    expectBox(f, image, kolvex::planKindColour(PrimitiveKind::Box));

    // Sphere 0: radius 3 is 24 pixels, around X = 40, that is 280 pixels right of the centre.
    const QColor sphere = kolvex::planKindColour(PrimitiveKind::Sphere);
    for (PlanView view : {PlanView::Top, PlanView::Side}) {
        const QPointF c = f.centre(view);
        const double cy = view == PlanView::Top ? c.y() : c.y() + (2.5 - 2) * Scale;
        std::vector<int> across = alongRow(image, f.view(view), int(std::lround(cy)), sphere);
        std::erase_if(across, [&](int x) { return x < c.x() + 200; }); // sphere 1 lies to the left
        expectEdges(across, c.x() + 280 - 24, c.x() + 280 + 24, "sphere's diameter");
    }
    EXPECT_TRUE(f.ui.dialogs.messages.empty());
}

TEST(KolvexPlan, TheRecordShownInItsPaneIsDrawnInTheHighlightColour)
{
    PlanFixture f;
    f.openPlan(0);
    EXPECT_TRUE(f.acrossTop(f.picture(), kolvex::planHighlightColour()).empty());

    f.ui.click(q("Command6"));
    f.ui.clickItem(q("List3"), 0);
    const QImage image = f.picture();
    expectBox(f, image, kolvex::planHighlightColour());
    EXPECT_TRUE(f.acrossTop(image, kolvex::planKindColour(PrimitiveKind::Box)).empty());
}

TEST(KolvexPlan, RecordsWithNonFiniteValuesOrNegativeRadiiAreListedAndNotDrawn)
{
    PlanFixture f;
    f.openPlan(1);
    EXPECT_EQ(f.ui.items(q("PlanNotDrawn")),
              QStringList({q("Куб, Клиппинг № 1"), q("Цилиндр, Клиппинг № 1"), q("Сфера, Клиппинг № 1")}));
    // Chosen from the list, a record that cannot be drawn opens in its pane.
    f.ui.clickItem(q("PlanNotDrawn"), 2);
    EXPECT_TRUE(f.ui.get(q("FrameSF"))->isVisible());
    EXPECT_TRUE(f.ui.list(q("List7"))->item(0)->isSelected());
    EXPECT_EQ(f.ui.text(q("Text5(4)")), q("-1"));

    f.canvas()->fitToPlan();
    const QImage image = f.canvas()->image();
    const QRectF side = f.view(PlanView::Side);
    for (PrimitiveKind kind : {PrimitiveKind::Box, PrimitiveKind::Cylinder, PrimitiveKind::Sphere})
        for (int y = int(side.top()); y <= int(side.bottom()); ++y)
            ASSERT_TRUE(alongRow(image, side, y, kolvex::planKindColour(kind)).empty()) << int(kind) << " at " << y;
}

TEST(KolvexPlan, AClickOnAShapeSelectsItsRecordAsTheKindButtonAndListWould)
{
    PlanFixture f;
    f.openPlan(0);
    (void)f.picture();
    // Sphere 1 at X = -30, Z = 10: 280 pixels left of the top view's centre.
    const QPoint sphere1 = (f.centre(PlanView::Top) + QPointF(-35 * Scale, 0)).toPoint();
    const QSize before = f.canvas()->size();
    QTest::mouseMove(f.canvas(), sphere1);
    QApplication::processEvents();
    EXPECT_EQ(f.canvas()->size(), before); // the hover's text moves nothing under the pointer
    EXPECT_TRUE(f.ui.text(q("PlanHover")).startsWith(q("Сфера, Клиппинг № 2: X центра = -30; Y центра = 2")))
        << f.ui.text(q("PlanHover")).toStdString();
    EXPECT_EQ(f.canvas()->toolTip(), f.ui.text(q("PlanHover")));

    QTest::mouseClick(f.canvas(), Qt::LeftButton, Qt::NoModifier, sphere1);
    EXPECT_TRUE(f.ui.get(q("FrameSF"))->isVisible());
    EXPECT_FALSE(f.ui.get(q("Frame0"))->isVisible());
    EXPECT_EQ(f.ui.list(q("List7"))->currentRow(), 1);
    EXPECT_TRUE(f.ui.list(q("List7"))->item(1)->isSelected());
    EXPECT_EQ(f.ui.text(q("Text5(1)")), q("-30"));
    EXPECT_EQ(f.ui.text(q("Text5(4)")), q("2"));
    EXPECT_EQ(f.ui.text(q("Text8")), QString::number(f.tree.recordOffset(PrimitiveKind::Sphere, 1)));
    EXPECT_EQ(f.canvas()->highlight(), (kolvex::PlanRecordRef{PrimitiveKind::Sphere, 1}));

    // A drag pans and selects nothing.
    f.ui.click(q("Command6"));
    QTest::mousePress(f.canvas(), Qt::LeftButton, Qt::NoModifier, f.centre(PlanView::Top).toPoint());
    QTest::mouseMove(f.canvas(), f.centre(PlanView::Top).toPoint() + QPoint(60, 0));
    QTest::mouseRelease(f.canvas(), Qt::LeftButton, Qt::NoModifier, f.centre(PlanView::Top).toPoint() + QPoint(60, 0));
    EXPECT_TRUE(f.ui.get(q("FrameKUB"))->isVisible());
    EXPECT_TRUE(f.ui.list(q("List3"))->selectedItems().isEmpty());
}

TEST(KolvexPlan, ASaveRedrawsTheSavedShapeFromTheFile)
{
    PlanFixture f;
    f.openPlan(0);
    f.ui.click(q("Command6"));
    f.ui.clickItem(q("List3"), 0);
    f.ui.type(q("Text4(4)"), q("15")); // maxX
    expectBox(f, f.picture(), kolvex::planHighlightColour(), 10); // typed, not saved
    f.ui.click(q("Command19"));
    expectBox(f, f.picture(), kolvex::planHighlightColour(), 15);
}

TEST(KolvexPlan, FollowsTheSelectionAndEmptiesOnALoad)
{
    PlanFixture f;
    f.openPlan(0);
    EXPECT_EQ(f.ui.text(q("PlanObject")), q("Объект № 0: obj"));
    EXPECT_EQ(f.plan()->plan()->entries.size(), 3u);

    f.ui.clickItem(q("List1"), 1);
    EXPECT_EQ(f.ui.text(q("PlanObject")), q("Объект № 1: other"));
    EXPECT_EQ(f.ui.items(q("PlanNotDrawn")).size(), 3);

    f.ui.open(f.path);
    EXPECT_EQ(f.plan()->plan(), nullptr);
    EXPECT_TRUE(f.ui.items(q("PlanNotDrawn")).isEmpty());
    EXPECT_TRUE(f.ui.text(q("PlanObject")).startsWith(q("Объект не выбран")));
    EXPECT_TRUE(f.acrossTop(f.picture(), kolvex::planKindColour(PrimitiveKind::Box)).empty());
}

TEST(KolvexPlan, OpensFromEveryListsContextMenuTheShortcutAndADoubleClick)
{
    PlanFixture f;
    auto* action = f.ui.get<QAction>(q("PlanAction"));
    ASSERT_TRUE(action);
    for (const char* list : {"List1", "List2", "List3", "List4", "List5", "List6", "List7"}) {
        EXPECT_TRUE(f.ui.list(q(list))->actions().contains(action)) << list;
        EXPECT_EQ(f.ui.list(q(list))->contextMenuPolicy(), Qt::ActionsContextMenu) << list;
    }
    EXPECT_EQ(action->text(), q("План объекта"));
    EXPECT_EQ(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    f.ui.window().activateWindow(); // shortcuts go to the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.ui.window()));
    QTest::keyClick(f.ui.list(q("List1")), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(f.plan()->isVisible());
    f.plan()->close();

    // A double-click: the first click selects, the second opens the plan.
    const QListWidget* objects = f.ui.list(q("List1"));
    const QPoint item = objects->visualItemRect(objects->item(1)).center();
    QTest::mouseClick(objects->viewport(), Qt::LeftButton, Qt::NoModifier, item);
    QTest::mouseDClick(objects->viewport(), Qt::LeftButton, Qt::NoModifier, item);
    EXPECT_TRUE(f.plan()->isVisible());
    EXPECT_EQ(f.ui.text(q("Label1")), q("Объект № 1")); // the click's selection ran as before
    EXPECT_EQ(f.ui.text(q("PlanObject")), q("Объект № 1: other"));
    EXPECT_EQ(f.plan()->windowTitle(), q("План объекта"));
    EXPECT_FALSE(f.plan()->isModal());
}

TEST(KolvexPlan, SavesThePictureAsPngAndSvg)
{
    PlanFixture f;
    f.openPlan(0);
    const QImage image = f.picture();
    const QString png = qpath(f.dir.file("plan.png")), svg = qpath(f.dir.file("plan.svg"));
    f.ui.dialogs.answerSave(png);
    f.ui.click(q("PlanSavePng"));
    f.ui.dialogs.answerSave(svg);
    f.ui.click(q("PlanSaveSvg"));
    EXPECT_TRUE(f.ui.dialogs.messages.empty());
    ASSERT_EQ(f.ui.dialogs.saveRequests.size(), 2u);
    EXPECT_EQ(f.ui.dialogs.saveRequests[1].suffix, q("svg"));
    // Both suggest the object's name.
    EXPECT_EQ(f.ui.dialogs.saveRequests[0].suggestedName, q("obj.png"));
    EXPECT_EQ(f.ui.dialogs.saveRequests[1].suggestedName, q("obj.svg"));

    EXPECT_EQ(QImage(png).convertToFormat(image.format()), image);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(q("<?xml"))) << text.left(80).toStdString();
    EXPECT_TRUE(text.trimmed().endsWith(q("</svg>")));
    QXmlStreamReader xml(text);
    int elements = 0;
    while (!xml.atEnd())
        elements += xml.readNext() == QXmlStreamReader::StartElement ? 1 : 0;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(elements, 20);
    // The box from above, 80 by 160 pixels, in the box's colour.
    const QPointF top = f.centre(PlanView::Top);
    const QString rect = QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"80.00\" height=\"160.00\" fill=\"none\" stroke=\"%3\"")
                             .arg(top.x() - 40, 0, 'f', 2)
                             .arg(top.y() - 80, 0, 'f', 2)
                             .arg(kolvex::planKindColour(PrimitiveKind::Box).name());
    EXPECT_TRUE(text.contains(rect)) << rect.toStdString();
}

TEST(KolvexPlan, ExportNamesAreTheObjectsNameMadeFitForEveryFileSystem)
{
    struct Case {
        std::u16string object;
        const char* name;
    };
    const Case cases[] = {
        {u"дом_кирпичный", "дом_кирпичный.png"},
        {std::u16string(u"obj\0\0\0junk", 10), "obj.png"},
        {u"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j.png"},
        {u" \ttabs\tand\x01 ends. .\t ", "tabs_and_ ends.png"},
        {u"", "объект_7.png"},
        {std::u16string(30, u'\0'), "объект_7.png"},
        {u" . ", "объект_7.png"},
        {u"CON", "_CON.png"},
        {u"lpt1.txt", "_lpt1.txt.png"},
        {u"COM10", "COM10.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kolvex::planExportName(c.object, 7, q("png")), q(c.name)) << c.name;
    }
}

TEST(KolvexPlan, ThePictureCarriesATitleLineWithTheObjectAndTheFile)
{
    PlanFixture f;
    f.openPlan(0);
    const QString title = q("Объект № 0: obj — tree.klz");
    // The PNG: text in the title line above the views' own titles; none without an object.
    const auto inked = [&](const QImage& image) {
        const QRectF top = f.view(PlanView::Top);
        int pixels = 0;
        for (int y = 0; y < int(top.top()) - 20; ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixelColor(x, y) != kolvex::planBackgroundColour() ? 1 : 0;
        return pixels;
    };
    const QString png = qpath(f.dir.file("plan.png")), svg = qpath(f.dir.file("plan.svg"));
    f.ui.dialogs.answerSave(png);
    f.ui.click(q("PlanSavePng"));
    EXPECT_GT(inked(QImage(png)), 50);
    f.ui.dialogs.answerSave(svg);
    f.ui.click(q("PlanSaveSvg"));
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(file.readAll());
    QStringList texts, titles;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == q("text"))
            texts << xml.readElementText();
        else if (xml.name() == q("title"))
            titles << xml.readElementText();
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(titles, QStringList{title});
    EXPECT_TRUE(texts.contains(title)) << texts.join(u'|').toStdString();
    // The legend names the kinds the object has, and only those.
    EXPECT_TRUE(texts.contains(q("Куб")));
    EXPECT_TRUE(texts.contains(q("Сфера")));
    for (const char* kind : {"Рот. куб", "Цилиндр", "Плоскость"})
        EXPECT_FALSE(texts.contains(q(kind))) << kind;

    f.ui.open(f.path); // no object selected: no title line, and nothing to name an export after
    EXPECT_EQ(inked(f.canvas()->image()), 0);
    for (const char* button : {"PlanSavePng", "PlanSaveSvg", "PlanSaveGltf"})
        EXPECT_FALSE(f.ui.get<QPushButton>(q(button))->isEnabled()) << button;
}

TEST(KolvexPlan, TheLegendListsTheObjectsKindsOutsideTheViews)
{
    PlanFixture f;
    f.openPlan(1); // a box, a cylinder and a sphere, none of them drawn
    const auto& legend = f.canvas()->layout().viewport().legend();
    std::vector<PrimitiveKind> kinds;
    for (const auto& entry : legend) {
        kinds.push_back(entry.kind);
        EXPECT_FALSE(f.canvas()->layout().viewAt(kolvex::toQt(entry.at))) << int(entry.kind);
        EXPECT_GT(entry.at.y, f.view(PlanView::Side).bottom());
        EXPECT_LT(entry.at.y, f.canvas()->height());
    }
    EXPECT_EQ(kinds, (std::vector<PrimitiveKind>{PrimitiveKind::Box, PrimitiveKind::Cylinder, PrimitiveKind::Sphere}));
    // The legend's lines are drawn below the views, where no shape is: its colours are there.
    const QImage image = f.canvas()->image();
    const int y = int(std::lround(legend[0].at.y));
    EXPECT_FALSE(alongRow(image, QRectF(0, y, image.width() - 1, 1), y, kolvex::planKindColour(PrimitiveKind::Box)).empty());

    f.ui.open(f.path);
    EXPECT_TRUE(f.canvas()->layout().viewport().legend().empty()) << "no object, no legend";
}

TEST(KolvexPlan, CtrlPWithTheFileGoneOrUnreadableSaysWhy)
{
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory in its place" : "the file removed");
        PlanFixture f;
        f.openPlan(0);
        f.plan()->close();
        std::filesystem::remove(f.path);
        if (directory)
            std::filesystem::create_directory(f.path);
        f.ui.window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.ui.window()));
        QTest::keyClick(f.ui.list(q("List1")), Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(f.ui.dialogs.messages.size(), 1u);
        const auto& m = f.ui.dialogs.messages[0];
        EXPECT_EQ(m.icon, kvapp::MessageIcon::Critical);
        EXPECT_TRUE(m.text.contains(QDir::toNativeSeparators(qpath(f.path)))) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(q("для плана"))) << m.text.toStdString();
        if (!directory) {
            EXPECT_TRUE(m.text.contains(q("Файл не найден"))) << m.text.toStdString();
        }
        EXPECT_EQ(f.plan()->plan(), nullptr) << "nothing stale is drawn";
    }
}

// The glTF file's JSON as Qt reads it.
QJsonObject readGltf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return json.object();
}

TEST(KolvexPlan, SavesTheObjectsShapesAsGltfNamedAfterTheObject)
{
    PlanFixture f;
    f.openPlan(0);
    const QString path = qpath(f.dir.file("shapes.gltf"));
    f.ui.dialogs.answerSave(std::nullopt); // cancelled: nothing is written
    f.ui.click(q("PlanSaveGltf"));
    EXPECT_FALSE(QFile::exists(path));
    f.ui.dialogs.answerSave(path);
    f.ui.click(q("PlanSaveGltf"));
    EXPECT_TRUE(f.ui.dialogs.messages.empty());
    ASSERT_EQ(f.ui.dialogs.saveRequests.size(), 2u);
    const kvapp::SaveFileRequest& request = f.ui.dialogs.saveRequests[1];
    EXPECT_EQ(request.suffix, q("gltf"));
    EXPECT_EQ(request.suggestedName, q("obj.gltf"));
    EXPECT_EQ(f.ui.get<QPushButton>(q("PlanSaveGltf"))->text(), q("Сохранить glTF…"));

    // The box and the two spheres at their places, named by kind and number.
    const QJsonObject gltf = readGltf(path);
    EXPECT_EQ(gltf[q("asset")][q("version")].toString(), q("2.0"));
    EXPECT_EQ(gltf[q("asset")][q("extras")][q("objectName")].toString(), q("obj"));
    QStringList nodes;
    for (const QJsonValue node : gltf[q("nodes")].toArray()) {
        const QJsonArray t = node[q("translation")].toArray();
        nodes << QStringLiteral("%1 (%2, %3, %4)").arg(node[q("name")].toString()).arg(t[0].toDouble())
                     .arg(t[1].toDouble()).arg(t[2].toDouble());
    }
    EXPECT_EQ(nodes, QStringList({q("Куб 1 (5, 2.5, 10)"), q("Сфера 1 (40, 2, 10)"), q("Сфера 2 (-30, 2, 10)")}));

    // Object 1 draws nothing: its records are listed as not drawn.
    f.ui.clickItem(q("List1"), 1);
    f.ui.dialogs.answerSave(path);
    f.ui.click(q("PlanSaveGltf"));
    EXPECT_EQ(f.ui.dialogs.saveRequests.back().suggestedName, q("other.gltf"));
    EXPECT_FALSE(readGltf(path).contains(q("nodes")));
    EXPECT_EQ(readGltf(path)[q("asset")][q("extras")][q("notDrawn")].toArray().size(), 3);

    // A file that cannot be written is told, naming it.
    const QString nowhere = qpath(f.dir.file("no/such/folder/shapes.gltf"));
    f.ui.dialogs.answerSave(nowhere);
    f.ui.click(q("PlanSaveGltf"));
    ASSERT_EQ(f.ui.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.ui.dialogs.messages[0].title, q("Фигуры не сохранены"));
    EXPECT_TRUE(f.ui.dialogs.messages[0].text.contains(QDir::toNativeSeparators(nowhere)));
    EXPECT_EQ(f.ui.dialogs.messages[0].icon, kvapp::MessageIcon::Critical);

    // Without a selected object there is nothing to save.
    f.ui.open(f.path);
    EXPECT_FALSE(f.ui.get<QPushButton>(q("PlanSaveGltf"))->isEnabled());
}

// Where sphere 0's centre (X 40, Z 10) is drawn from above.
QPointF sphereCentre(PlanFixture& f)
{
    return f.canvas()->layout().toPixel(PlanView::Top, 40, 10);
}

TEST(KolvexPlan, WheelZoomsAboutThePointerDragAndKeysPanHomeFits)
{
    PlanFixture f;
    f.openPlan(0);
    PlanCanvas* canvas = f.canvas();
    // Opened fitted: every drawn shape inside its view.
    const QRectF top = f.view(PlanView::Top);
    for (double x : {-32.0, 43.0}) // the spheres' outer edges
        EXPECT_TRUE(top.contains(canvas->layout().toPixel(PlanView::Top, x, 10))) << x;
    const double fitted = canvas->layout().scale();

    // One notch of the wheel over sphere 0: it stays under the pointer, 1.25 times as large.
    const QPointF at = sphereCentre(f);
    QWheelEvent wheel(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &wheel);
    EXPECT_DOUBLE_EQ(canvas->layout().scale(), fitted * 1.25);
    EXPECT_NEAR(sphereCentre(f).x(), at.x(), 1e-9);
    EXPECT_NEAR(sphereCentre(f).y(), at.y(), 1e-9);

    // A drag moves the picture with the pointer; an arrow key and minus move and zoom out.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseMove(canvas, at.toPoint() + QPoint(30, 20));
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at.toPoint() + QPoint(30, 20));
    EXPECT_NEAR(sphereCentre(f).x(), at.toPoint().x() + 30 + (at.x() - at.toPoint().x()), 1e-9);
    EXPECT_NEAR(sphereCentre(f).y(), at.toPoint().y() + 20 + (at.y() - at.toPoint().y()), 1e-9);
    const QPointF dragged = sphereCentre(f);
    QTest::keyClick(canvas, Qt::Key_Left);
    EXPECT_GT(sphereCentre(f).x(), dragged.x());
    QTest::keyClick(canvas, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(canvas->layout().scale(), fitted);

    // Home fits again, as the window opened.
    const QPointF fittedAt = (canvas->fitToPlan(), sphereCentre(f));
    QTest::keyClick(canvas, Qt::Key_Plus);
    QTest::keyClick(canvas, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(canvas->layout().scale(), fitted);
    EXPECT_NEAR(sphereCentre(f).x(), fittedAt.x(), 1e-9);
}

TEST(KolvexPlan, ExtremeValuesDrawAtEveryZoomWithoutHarm)
{
    // Values at the ends of the single range: the fitted scale is about 1e-36 pixels a unit, and
    // zooming in takes the huge shapes' pixels far beyond any image.
    TempDir dir;
    TreeFixture tree;
    tree.names = {"huge"};
    tree.of(PrimitiveKind::Box) = {0};
    tree.of(PrimitiveKind::Sphere) = {0, 0};
    tree.of(PrimitiveKind::Cylinder) = {0};
    ByteBuilder file = tree.build();
    const auto singles = [&](PrimitiveKind kind, std::size_t j, std::initializer_list<float> values) {
        std::size_t at = tree.recordOffset(kind, j) + 8;
        for (float v : values)
            file.f32(at, v), at += 4;
    };
    singles(PrimitiveKind::Box, 0, {-3e38f, -3e38f, -3e38f, 3e38f, 3e38f, 3e38f});
    singles(PrimitiveKind::Sphere, 0, {0, 0, 0, 3.4e38f});
    singles(PrimitiveKind::Sphere, 1, {1, 1, 1, 0}); // a point
    singles(PrimitiveKind::Cylinder, 0, {-1e30f, 1e30f, 1e-30f});
    const auto path = dir.file("tree.klz");
    writeFile(path, file.bytes());
    WindowDriver ui;
    ui.open(path);
    ui.clickItem(QStringLiteral("List1"), 0);
    ui.get<QAction>(QStringLiteral("PlanAction"))->trigger();
    auto* canvas = ui.window().findChild<PlanCanvas*>(QStringLiteral("PlanCanvas"));
    ASSERT_TRUE(canvas);
    const QPointF centre = canvas->layout().viewRect(PlanView::Top).center();
    for (int step = 0; step < 80; ++step) {
        canvas->layout().zoomAt(PlanView::Top, centre + QPointF(step % 7, 0), step < 70 ? 4.0 : 0.25);
        const QImage image = canvas->image();
        ASSERT_EQ(image.size(), canvas->size());
    }
    EXPECT_TRUE(ui.dialogs.messages.empty());
}

} // namespace
} // namespace kvtest
