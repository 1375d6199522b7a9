// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "filecommit/system_calls.h"

#include "common/application.h"
#include "common/dialogs.h"
#include "common/history_window.h"
#include "common/keyboard.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "common/style.h"
#include "controls.h"
#include "cut_text_tooltip.h"
#include "editor_pane.h"
#include "klz/load.h"
#include "klz/object_search.h"
#include "klz/past_end.h"
#include "klz/select.h"
#include "messages.h"
#include "picture_label.h"
#include "plan_window.h"
#include "text/int_text.h"
#include "tree_comparison.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <optional>
#include <span>

// Resources are compiled into the static window library; the linker keeps them only when named.
static void initKolvexResources() { Q_INIT_RESOURCE(kolvex); }

namespace kolvex {
namespace {

using kv::klz::PrimitiveKind;

const QColor ToolbarColour(224, 224, 224);
const QColor OpenButtonColour(236, 233, 219);
const QColor ToolButtonColour(192, 192, 255);
const QColor ObjectListColour(255, 240, 240);
const QColor PlaceholderColour(236, 233, 219);
const QColor PlaceholderTextColour(36, 72, 179);
const QColor PathColour(4, 0, 176);
const QColor CountColour(0, 0, 192);
const QColor KindEnabledColour(50, 250, 50);
const QColor KindDisabledColour(220, 220, 220);

struct KindButtonSpec {
    PrimitiveKind kind;
    const char* name;
    int left;
    int width;
};

// Left to right along the strip, Command4 to Command9: the order in which startup disables and
// greys them.
constexpr std::array<KindButtonSpec, 6> KindButtons = {{
    {PrimitiveKind::Face, "Command4", 120, 1455},
    {PrimitiveKind::RotatedBox, "Command5", 1680, 975},
    {PrimitiveKind::Box, "Command6", 2760, 735},
    {PrimitiveKind::Sphere, "Command7", 3600, 855},
    {PrimitiveKind::Plane, "Command8", 4560, 1215},
    {PrimitiveKind::Cylinder, "Command9", 5880, 975},
}};

// The order in which a selection hides the panes and a kind button sets their visibility.
constexpr std::array<PrimitiveKind, 6> PaneVisibilityOrder = {
    PrimitiveKind::RotatedBox, PrimitiveKind::Box, PrimitiveKind::Plane,
    PrimitiveKind::Cylinder, PrimitiveKind::Sphere, PrimitiveKind::Face,
};
// The order in which a selection empties the panes' text boxes (Text7 first, Text2 last).
constexpr std::array<PrimitiveKind, 6> FieldClearOrder = {
    PrimitiveKind::Cylinder, PrimitiveKind::Plane, PrimitiveKind::Sphere,
    PrimitiveKind::Box, PrimitiveKind::RotatedBox, PrimitiveKind::Face,
};
// The order in which a load and a selection empty the kind lists: List2 to List7.
constexpr std::array<PrimitiveKind, 6> ListClearOrder = {
    PrimitiveKind::Face, PrimitiveKind::Box, PrimitiveKind::RotatedBox,
    PrimitiveKind::Cylinder, PrimitiveKind::Plane, PrimitiveKind::Sphere,
};
// The order in which a selection enables and colours the kind buttons (Command9 first).
constexpr std::array<PrimitiveKind, 6> KindButtonUpdateOrder = {
    PrimitiveKind::Cylinder, PrimitiveKind::Plane, PrimitiveKind::Sphere,
    PrimitiveKind::Box, PrimitiveKind::Face, PrimitiveKind::RotatedBox,
};

// The information pane's count captions, top to bottom; kind is empty for the object count.
struct CountCaption {
    const char* name;
    int top;
    const char16_t* before; // until the first load
    const char16_t* after;  // followed by the number
    std::optional<PrimitiveKind> kind;
};

constexpr std::array<CountCaption, 7> CountCaptions = {{
    {"Label3", 480, u"Всего объектов:", u"Всего объектов: ", std::nullopt},
    {"Label01", 960, u"Кол-во объектов из scene.4ds:", u"Кол-во объектов из scene.4ds: ", PrimitiveKind::Face},
    {"Label02", 1200, u"Кол-во объектов - Ротационный куб:", u"Кол-во объектов - Ротационный куб: ",
     PrimitiveKind::RotatedBox},
    {"Label03", 1440, u"Кол-во объектов - Куб:", u"Кол-во объектов - Куб: ", PrimitiveKind::Box},
    {"Label04", 1680, u"Кол-во объектов - Сфера:", u"Кол-во объектов - Сфера: ", PrimitiveKind::Sphere},
    {"Label05", 1920, u"Кол-во объектов - Двусторонняя плоскость:", u"Кол-во объектов - Двусторонняя плоскость: ",
     PrimitiveKind::Plane},
    {"Label06", 2160, u"Кол-во объектов Цилиндр:", u"Кол-во объектов - Цилиндр: ", PrimitiveKind::Cylinder},
}};

QString text(const char16_t* s) { return QString::fromUtf16(s); }

} // namespace

MainWindow::MainWindow(kvapp::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    initKolvexResources();
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(712, 496); // 10680 x 7440 twips
    setFont(kvapp::windowFont(8.25));
    kvapp::setToolIcon(this, QStringLiteral("kolvex"));

    buildToolbar();
    buildObjectPanel();
    buildKindStrip();
    buildPlaceholder();
    buildPathLine();
    buildOverlays();
    buildHistory();
    buildPanes();
    buildPlan();
    addHistoryToMenus();
    buildComparison();
    for (QFrame* overlay : {Frame01, pro, Frame2})
        overlay->raise();
    // The keyboard's way to the close pictures.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &MainWindow::CloseOpenOverlay);
    // The keyboard's way to the open button.
    connect(new QShortcut(QKeySequence::Open, this), &QShortcut::activated, this, &MainWindow::Command1_Click);
    kvapp::pressFocusedButtonOnEnter(this);

    Form_Load();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildToolbar()
{
    QFrame* strip = frame(this, "Frame3", -120, -240, 10815, 735);
    kvapp::setBackground(strip, ToolbarColour);

    QPushButton* open = button(strip, "Command1", QString(), 240, 320, 320, 320);
    open->setIcon(QIcon(QStringLiteral(":/kolvex/open.svg")));
    open->setIconSize(QSize(16, 16));
    open->setToolTip(QStringLiteral("Открыть файл"));
    open->setAccessibleName(open->toolTip());
    kvapp::setButtonFace(open, OpenButtonColour);
    connect(open, &QPushButton::clicked, this, &MainWindow::Command1_Click);

    QPushButton* info = button(strip, "Command2", QStringLiteral("Инфа о файле"), 600, 320, 1455, 320);
    QPushButton* authors = button(strip, "Command11", QStringLiteral("Авторы"), 2040, 320, 855, 320);
    QPushButton* more = button(strip, "Command10", QStringLiteral("Дополн."), 2040, 320, 855, 320);
    more->setVisible(false); // nothing makes it visible
    for (QPushButton* b : {info, authors, more})
        kvapp::setButtonFace(b, ToolButtonColour);
    connect(info, &QPushButton::clicked, this, &MainWindow::Command2_Click);
    connect(authors, &QPushButton::clicked, this, &MainWindow::Command11_Click);
    connect(more, &QPushButton::clicked, this, &MainWindow::Command10_Click);
}

void MainWindow::buildObjectPanel()
{
    QFrame* panel = frame(this, "Frame1", 0, 480, 3615, 6495);
    Label1 = label(panel, "Label1", QStringLiteral("Объект №"), 240, 240, 3135, 255);

    List1 = kvapp::placeTwips(new QListWidget(panel), "List1", 120, 480, 3255, 5325);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setUniformItemSizes(true);
    kvapp::setBackground(List1, ObjectListColour);
    List1->setAccessibleName(QStringLiteral("Объекты")); // Label1 above it names the selection, not the list
    showCutTextsInToolTips(List1);  // a name too long for the list shows whole in a tooltip
    List1Click = new kvapp::ListClick(List1, [this](int row) { List1_Click(row); });

    Text1 = kvapp::placeTwips(new QLineEdit(panel), "Text1", 120, 6000, 2415, 300);
    Text1->setAccessibleName(QStringLiteral("Поиск объекта по имени"));
    connect(Text1, &QLineEdit::textChanged, this, &MainWindow::Text1_Change);
    connect(Text1, &QLineEdit::returnPressed, this, &MainWindow::Command3_Click);

    QPushButton* find = button(panel, "Command3", QStringLiteral("Найти"), 2640, 6000, 735, 300);
    kvapp::setButtonFace(find, ToolButtonColour);
    connect(find, &QPushButton::clicked, this, &MainWindow::Command3_Click);
}

void MainWindow::buildKindStrip()
{
    QFrame* strip = frame(this, "Frame5", 3720, 480, 6975, 615);
    for (const KindButtonSpec& entry : KindButtons) {
        QPushButton* b = button(strip, entry.name, kvapp::toQString(kindCaption(entry.kind)), entry.left, 200, entry.width, 300);
        kindButtons_[kv::klz::kindIndex(entry.kind)] = b;
        connect(b, &QPushButton::clicked, this, [this, kind = entry.kind] { ShowKindPane(kind); });
    }
}

void MainWindow::buildPlaceholder()
{
    Frame0 = frame(this, "Frame0", 3720, 1080, 6975, 5895);
    kvapp::setBackground(Frame0, PlaceholderColour);
    QLabel* caption = label(Frame0, "Label68", QStringLiteral("- Объекты и их характеристики -"), 600, 2520, 5895, 375);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(kvapp::windowFont(13.5));
    kvapp::setTextColour(caption, PlaceholderTextColour);
}

void MainWindow::buildPathLine()
{
    QFrame* strip = frame(this, "Frame4", 0, 6960, 10695, 495);
    LabelP = label(strip, "LabelP", QString(), 120, 160, 10455, 255);
    kvapp::setTextColour(LabelP, PathColour);
}

void MainWindow::buildOverlays()
{
    const QString close = QStringLiteral("Закрыть");

    Frame01 = overlayPane(this, "Frame01", 5760, 2925, QStringLiteral("Инфа о файле"));
    connect(closePicture(Frame01, "Image2", 5420, 50, close), &PictureLabel::clicked, this, &MainWindow::Image2_Click);
    for (std::size_t i = 0; i < CountCaptions.size(); ++i) {
        const CountCaption& entry = CountCaptions[i];
        QLabel* caption = label(Frame01, entry.name, text(entry.before), 360, entry.top, 5160, 255);
        kvapp::setTextColour(caption, CountColour);
        countCaptions_[i] = caption;
    }

    pro = overlayPane(this, "pro", 3960, 1890, QStringLiteral("Авторы"));
    // Two pictures one over the other; the upper one carries the tooltip.
    connect(closePicture(pro, "Image1", 3620, 60, QString()), &PictureLabel::clicked, this, &MainWindow::Image1_Click);
    connect(closePicture(pro, "Image3", 3620, 60, close), &PictureLabel::clicked, this, &MainWindow::Image3_Click);
    label(pro, {}, QStringLiteral("Программирование: Dorran"), 240, 720, 3600, 255);
    label(pro, {}, QStringLiteral("Расшифровка файла tree.klz: Velisk"), 240, 960, 3600, 255);
    label(pro, {}, QStringLiteral("Апрель, 2006 год"), 1800, 1440, 1935, 255)->setAlignment(Qt::AlignRight |
                                                                                              Qt::AlignVCenter);

    Frame2 = overlayPane(this, "Frame2", 3720, 1650, QStringLiteral("Дополнительно"));
    connect(closePicture(Frame2, "Image5", 3360, 60, close), &PictureLabel::clicked, this, &MainWindow::Image5_Click);
    QLabel* offsetLabel = label(Frame2, {}, QStringLiteral("Байт до объекта"), 1080, 600, 2175, 255);
    Text8 = kvapp::placeTwips(new QLineEdit(Frame2), "Text8", 480, 960, 2775, 285);
    kvapp::setBackground(Text8, Qt::white);
    offsetLabel->setBuddy(Text8);
}

void MainWindow::buildPanes()
{
    const PaneContext context{Document, dialogs_, Text8, history_, Label1, &shownFile_, [this] {
                                  const QString path = kvapp::toQString(Document.Path.u16string());
                                  LoadDocument(path);
                              }};
    for (const PaneDescriptor& descriptor : paneDescriptors()) {
        auto* editor = new EditorPane(descriptor, context, this);
        editor->hide();
        panes_[kv::klz::kindIndex(descriptor.kind)] = editor;
    }
}

// The plan window opens from a context menu of the object list and the kind lists, from its
// shortcut and by a double-click on an object; a click does what it did before.
void MainWindow::buildPlan()
{
    plan_ = new PlanWindow(Document, dialogs_, this);
    auto* open = new QAction(QStringLiteral("План объекта"), this);
    open->setObjectName(QStringLiteral("PlanAction"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    open->setShortcutContext(Qt::WindowShortcut);
    addAction(open);
    connect(open, &QAction::triggered, this, &MainWindow::OpenPlan);

    List1->addAction(open);
    List1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(List1, &QListWidget::itemDoubleClicked, this, &MainWindow::OpenPlan);
    for (EditorPane* editor : panes_) {
        editor->list()->addAction(open);
        editor->list()->setContextMenuPolicy(Qt::ActionsContextMenu);
        const PrimitiveKind kind = editor->kind();
        connect(editor, &EditorPane::recordShown, plan_,
                [this, kind](int row) { plan_->setHighlight(PlanRecordRef{kind, row}); });
        connect(editor, &EditorPane::recordSaved, plan_,
                [this, kind](int row) { plan_->recordSaved(PlanRecordRef{kind, row}); });
    }
    connect(plan_, &PlanWindow::recordClicked, this, &MainWindow::SelectPlanRecord);
}

void MainWindow::Form_Load()
{
    for (const KindButtonSpec& entry : KindButtons)
        kindButton(entry.kind)->setEnabled(false);
    for (const KindButtonSpec& entry : KindButtons)
        kvapp::setButtonFace(kindButton(entry.kind), KindDisabledColour);
    setWindowTitle(QStringLiteral("Kolvex 0.9 - Beta версия"));
    Frame2->move(kvapp::twips(5400), kvapp::twips(3120));
    pro->move(kvapp::twips(3600), kvapp::twips(3000));
    Frame01->move(kvapp::twips(2640), kvapp::twips(2400));
}

void MainWindow::Command1_Click()
{
    const std::optional<QString> chosen = dialogs_.openFile(
        this, {QStringLiteral("Загрузить файл Tree.klz"), QStringLiteral("(Tree.klz)"), QStringLiteral("*.klz")});
    if (!chosen)
        return;
    LabelP->setText(kvapp::displayPath(*chosen));
    LoadDocument(*chosen);
}

// A failure ends the load: the names read so far stay listed, the count captions keep the
// previous load's texts, and one message says what was wrong where. A file that loads but is
// shorter than its sections is told as well.
void MainWindow::LoadDocument(const QString& path)
{
    history_->reset();
    shownFile_.reset();
    endComparison();
    updateCompareCommands(false);
    plan_->objectChanged(std::nullopt, {});
    List1->clear();
    for (PrimitiveKind kind : ListClearOrder)
        pane(kind)->clearList();

    // The names go into the list in one call after the load: one insertion per name would
    // relayout the list 30 000 times on a large file. A failed load lists the names read so far.
    QStringList names;
    const auto loaded = kv::klz::loadDocument(Document, kvapp::toPath(path),
                                              [&names](std::u16string_view name) {
                                                  names.push_back(kvapp::toQString(kv::klz::objectListText(name)));
                                              });
    List1->addItems(names);
    const QFileInfo file(path);
    if (!loaded) {
        const Report report = loadFailureReport(
            loaded.error(), file.isFile() ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(file.size()))
                                          : std::nullopt);
        dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Critical);
        return;
    }
    updateCompareCommands(true);

    for (std::size_t i = 0; i < CountCaptions.size(); ++i) {
        const CountCaption& entry = CountCaptions[i];
        const std::int32_t count = entry.kind ? kv::klz::recordCount(Document, *entry.kind) : Document.ObjectCount;
        countCaptions_[i]->setText(text(entry.after) + kvapp::toQString(kv::intToText(count)));
    }
    if (auto shown = kv::history::identify(kv::filecommit::systemCalls(), Document.Path))
        shownFile_ = std::move(*shown);
    const auto size = static_cast<std::uint64_t>(file.size());
    if (const kv::klz::RecordsPastEnd past = kv::klz::recordsPastEnd(Document, size); past.any()) {
        const Report report = pastEndReport(path, size, past);
        dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Exclamation);
    }
}

void MainWindow::List1_Click(int row)
{
    Text8->clear();
    for (PrimitiveKind kind : PaneVisibilityOrder)
        pane(kind)->hide();
    Frame0->show();
    ClearEditorFields();

    Label1->setText(QStringLiteral("Объект № ") + kvapp::toQString(kv::intToText(static_cast<std::int32_t>(row))));
    for (PrimitiveKind kind : ListClearOrder)
        pane(kind)->clearList();
    const auto selected = kv::klz::selectObject(Document, row);
    for (PrimitiveKind kind : kv::klz::SelectionScanOrder)
        pane(kind)->fillList(kv::klz::positions(Document, kind).size());
    UpdateKindButtons();
    if (!selected) {
        const Report report = fileErrorReport(FileAction::Select, selected.error());
        dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Critical);
    }
    plan_->objectChanged(row, Label1->text() + QStringLiteral(": ") + List1->item(row)->text());
    paintKindLists();
}

void MainWindow::ClearEditorFields()
{
    for (PrimitiveKind kind : FieldClearOrder)
        pane(kind)->clearFields();
}

void MainWindow::UpdateKindButtons()
{
    for (PrimitiveKind kind : KindButtonUpdateOrder) {
        const bool hasItems = pane(kind)->list()->count() > 0;
        QPushButton* b = kindButton(kind);
        // The face goes with the enabled state (here and in Form_Load). A new style sheet
        // repolishes the button even when it is the same text, so set it only on a change.
        if (b->testAttribute(Qt::WA_Disabled) != hasItems)
            continue;
        b->setEnabled(hasItems);
        kvapp::setButtonFace(b, hasItems ? KindEnabledColour : KindDisabledColour);
    }
}

void MainWindow::ShowKindPane(PrimitiveKind shown)
{
    for (PrimitiveKind kind : PaneVisibilityOrder)
        pane(kind)->setVisible(kind == shown);
    Frame0->hide();
}

void MainWindow::Command2_Click()
{
    Frame01->show();
    pro->hide();
    Frame2->hide();
    dialogs_.beep();
}

void MainWindow::Command11_Click()
{
    pro->show();
    Frame01->hide();
    Frame2->hide();
    dialogs_.beep();
}

void MainWindow::Command10_Click()
{
    pro->hide();
    Frame01->hide();
    Frame2->show();
    dialogs_.beep();
}

void MainWindow::Image2_Click() { Frame01->hide(); }
void MainWindow::Image1_Click() { pro->hide(); }
void MainWindow::Image3_Click() { pro->hide(); }
void MainWindow::Image5_Click() { Frame2->hide(); }

// Escape does what the open overlay pane's close picture does.
void MainWindow::CloseOpenOverlay()
{
    if (Frame01->isVisible())
        Image2_Click();
    if (pro->isVisible())
        Image3_Click();
    if (Frame2->isVisible())
        Image5_Click();
}

// Finds the next object whose name contains the search text. After a failed load the document
// counts more objects than were listed: the search ends at the last listed item.
void MainWindow::Command3_Click()
{
    const std::size_t listed = std::min(Document.ObjectNames.size(), static_cast<std::size_t>(List1->count()));
    const kv::klz::SearchStep step = Search.find(std::span(Document.ObjectNames).first(listed), Document.ObjectCount,
                                                 kvapp::toU16(Text1->text()));
    switch (step.outcome) {
    case kv::klz::SearchOutcome::Nothing: break;
    case kv::klz::SearchOutcome::Found: List1Click->selectRow(step.item); break;
    case kv::klz::SearchOutcome::Finished:
        dialogs_.message(this, QStringLiteral("Поиск закончен."), QString(), kvapp::MessageIcon::None);
        break;
    }
}

void MainWindow::Text1_Change() { Search.restart(); }

void MainWindow::OpenPlan() { plan_->open(); }

// As the user would: the kind button, then the record's item in its list.
void MainWindow::SelectPlanRecord(const PlanRecordRef& record)
{
    QPushButton* b = kindButton(record.kind);
    if (!b->isEnabled())
        return;
    b->click();
    pane(record.kind)->selectRecord(record.item);
}

} // namespace kolvex
