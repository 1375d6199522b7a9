// SPDX-License-Identifier: MIT
#include "plan_window.h"

#include "common/dialogs.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "messages.h"
#include "gltf/object_gltf.h"
#include "plan_canvas.h"
#include "plan_paint.h"
#include "text/int_text.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QShortcut>
#include <QVBoxLayout>

#include <string_view>

namespace kolvex {
namespace {

using kv::klz::PlanStatus;

// Names a record the way the hover line and the list of undrawn records both show it: the kind's
// caption, then the record's number counted from one.
QString recordName(kv::klz::PrimitiveKind kind, std::int32_t item)
{
    // The index counts from zero, so item 0 reads as № 1. Widening to 64 bits before the addition
    // keeps the largest 32-bit index from overflowing: 2147483647 becomes 2147483648.
    return kvapp::toQString(kv::klz::kindCaption(kind)) + QStringLiteral(", Клиппинг № ") +
           kvapp::toQString(kv::intToText(std::int64_t{item} + 1));
}

// Characters that a Windows file name cannot hold, besides the control characters.
constexpr char16_t NotInFileNames[] = u"<>:\"/\\|?*";

QString noObjectCaption() { return QStringLiteral("Объект не выбран: выберите объект в списке объектов."); }
QString hoverHint() { return QStringLiteral("Наведите указатель на фигуру, чтобы увидеть её значения; щелчок открывает её запись."); }

} // namespace

// Builds the suggested file name in a fixed order: trim the ends, replace forbidden characters,
// fall back to a numbered name, then guard device names. The device test comes last because it has
// to see the name as it will be written. A cleaned name of "a/b" with suffix "svg" gives
// "a_b.svg".
QString planExportName(std::u16string_view objectName, std::int32_t object, const QString& suffix)
{
    QString name = kvapp::toQString(kv::klz::objectListText(objectName));
    // Windows drops blanks and periods at the end of a name; blanks at the start are easily missed.
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Blanks and periods go in one loop because they can alternate: "wall. ." needs all four
    // trailing characters removed, which two separate passes would not manage.
    while (!name.isEmpty() && (blank(name.back()) || name.back() == u'.'))
        name.chop(1);
    while (!name.isEmpty() && blank(name.front()))
        name.remove(0, 1);
    // Each bad character is replaced by one underscore, so the length stays the same. Tabs at the
    // ends are already gone by now; one inside the name counts as a control character and is
    // replaced here.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || std::u16string_view(NotInFileNames).find(c.unicode()) != std::u16string_view::npos)
            c = u'_';
    // Reached when the name was empty or held nothing but blanks and periods. The number is the
    // object's index as passed in, without the added one that record names get.
    if (name.isEmpty())
        name = QStringLiteral("объект_%1").arg(object);
    // The names of devices, with or without an extension, are no file names on Windows.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The match ignores case and covers a name with an extension too: "nul.txt" becomes
    // "_nul.txt", while "console" is left alone because the pattern must match the whole name.
    if (device.match(name).hasMatch())
        name.prepend(u'_');
    return name + u'.' + suffix;
}

// Formats one record as "name: label = value; label = value". The rows select which of the kind's
// fields are shown and in what order.
QString planHoverText(const kv::klz::PlanEntry& entry, char16_t decimalSeparator)
{
    const auto table = kv::klz::fieldTable(entry.kind);
    const auto rows = kv::klz::planFieldRows(entry.kind);
    QStringList values;
    // Two indexes are at work: i walks the rows and the entry's placing values in step, while
    // rows[i] is the position in the kind's full field table. With rows 4 and 7, placing[1] is
    // labelled and typed by table[7]. Using i for the table would put wrong labels on the values.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const kv::klz::FieldSpec& field = table[static_cast<std::size_t>(rows[i])];
        values << kvapp::toQString(field.label).trimmed() + QStringLiteral(" = ") +
                      kvapp::toQString(kv::toFieldText(entry.placing[i], field.type, decimalSeparator));
    }
    return recordName(entry.kind, entry.item) + QStringLiteral(": ") + values.join(QStringLiteral("; "));
}

// The Qt::Window flag makes this a separate top-level window even though it has a parent; the
// parent still owns and deletes it.
PlanWindow::PlanWindow(const kv::klz::KlzDocument& document, kvapp::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), document_(document), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("PlanWindow"));
    setWindowTitle(QStringLiteral("План объекта"));
    // Closing the main window ends the program even while the plan is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(780, 680);

    caption_ = new QLabel(noObjectCaption(), this);
    caption_->setObjectName(QStringLiteral("PlanObject"));
    auto* fit = new QPushButton(QStringLiteral("Вписать (Home)"), this);
    fit->setObjectName(QStringLiteral("PlanFit"));
    png_ = new QPushButton(QStringLiteral("Сохранить PNG…"), this);
    png_->setObjectName(QStringLiteral("PlanSavePng"));
    svg_ = new QPushButton(QStringLiteral("Сохранить SVG…"), this);
    svg_->setObjectName(QStringLiteral("PlanSaveSvg"));
    gltf_ = new QPushButton(QStringLiteral("Сохранить glTF…"), this);
    gltf_->setObjectName(QStringLiteral("PlanSaveGltf"));
    gltf_->setToolTip(QStringLiteral("Фигуры объекта как сцена glTF 2.0 (для Blender и других программ)"));

    canvas_ = new PlanCanvas(this);
    hover_ = new QLabel(hoverHint(), this);
    hover_->setObjectName(QStringLiteral("PlanHover"));
    hover_->setWordWrap(true);
    hover_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hover_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest hover (a rotated box's nine values), so that the picture above keeps
    // its size while the pointer moves over it.
    hover_->setFixedHeight(3 * hover_->fontMetrics().lineSpacing() + 4);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("PlanSummary"));
    summary_->setWordWrap(true);
    notDrawn_ = new QListWidget(this);
    notDrawn_->setObjectName(QStringLiteral("PlanNotDrawn"));
    notDrawn_->setUniformItemSizes(true);
    notDrawn_->setMaximumHeight(72);
    notDrawn_->setAccessibleName(QStringLiteral("Не нарисованы"));
    // A record that cannot be drawn is chosen here instead, as a shape is clicked.
    new kvapp::ListClick(notDrawn_, [this](int row) {
        // A list row is also the index into notDrawnRecords_, which showPlan fills in step with
        // the list. The test covers a row of -1 as well as one past the end.
        if (row >= 0 && static_cast<std::size_t>(row) < notDrawnRecords_.size())
            emit recordClicked(notDrawnRecords_[static_cast<std::size_t>(row)]);
    });

    auto* tools = new QHBoxLayout;
    tools->addWidget(caption_, 1);
    tools->addWidget(fit);
    tools->addWidget(png_);
    tools->addWidget(svg_);
    tools->addWidget(gltf_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(tools);
    // Only the canvas has a stretch factor here, so it takes the extra height when the window
    // grows.
    column->addWidget(canvas_, 1);
    column->addWidget(hover_);
    column->addWidget(summary_);
    column->addWidget(notDrawn_);

    connect(fit, &QPushButton::clicked, canvas_, &PlanCanvas::fitToPlan);
    connect(png_, &QPushButton::clicked, this, [this] { savePicture(false); });
    connect(svg_, &QPushButton::clicked, this, [this] { savePicture(true); });
    connect(gltf_, &QPushButton::clicked, this, &PlanWindow::saveGltf);
    connect(canvas_, &PlanCanvas::shapeHovered, this, &PlanWindow::showHover);
    // Signal to signal: a clicked shape leaves the window through the same recordClicked that the
    // list of undrawn records emits.
    connect(canvas_, &PlanCanvas::shapeClicked, this, &PlanWindow::recordClicked);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // No plan is loaded yet, so this sets the empty state: exports disabled, summary blank, list
    // hidden.
    showPlan(true);
}

// Every open reads the object's records again, so that a file gone or changed since is told.
void PlanWindow::open()
{
    // Must come before show(), since readPlan picks the parent of its error message by whether
    // this window is visible. The window opens even if the read fails, with no plan in it.
    readPlan();
    show();
    raise();
    activateWindow();
    canvas_->setFocus(Qt::OtherFocusReason);
}

// Takes the newly selected object, or none. A visible window reads the records at once; a hidden
// one only drops its plan and leaves the reading to open().
void PlanWindow::objectChanged(std::optional<int> object, const QString& caption)
{
    object_ = object;
    caption_->setText(object ? caption : noObjectCaption());
    const QString file = kvapp::toQString(document_.Path.filename().u16string());
    canvas_->setTitle(object ? caption + QStringLiteral(" — ") + file : QString());
    canvas_->setHighlight(std::nullopt);
    // Stays set while the window is hidden and is cleared by readPlan. Until then recordSaved
    // ignores saved records, as they would be merged into a plan that is out of date.
    stale_ = true;
    if (isVisible())
        readPlan();
    else
        plan_.reset();
}

// One open of the file for all the object's records.
void PlanWindow::readPlan()
{
    // Cleared even when there is no object or the read fails; plan_ is null in those cases, and
    // that alone keeps recordSaved out.
    stale_ = false;
    plan_.reset();
    if (object_) {
        auto read = kv::klz::readObjectPlan(document_);
        if (read) {
            plan_ = std::make_unique<kv::klz::ObjectPlan>(std::move(*read));
        } else {
            // Before the plan is on screen the message stands over the main window.
            const Report report = fileErrorReport(FileAction::Plan, read.error());
            dialogs_.message(isVisible() ? this : parentWidget(), report.title, report.text,
                             kvapp::MessageIcon::Critical);
        }
    }
    // Runs on every path, so a failed read or a missing object also resets the buttons, summary
    // and list.
    showPlan(true);
}

// Brings the canvas, export buttons, summary and list in line with plan_. Call it after any change
// to the plan or its entries; refit is true for a newly read plan and false when one record was
// updated.
void PlanWindow::showPlan(bool refit)
{
    canvas_->setPlan(plan_.get(), refit);
    // The list and its records are cleared together, before the early return below, so that no row
    // can point to a record of the previous plan.
    notDrawn_->clear();
    notDrawnRecords_.clear();
    hover_->setText(hoverHint());
    // The exports need an object, as their names do.
    for (QPushButton* button : {png_, svg_, gltf_})
        button->setEnabled(plan_ && object_);
    if (!plan_) {
        summary_->setText(QString());
        notDrawn_->hide();
        return;
    }
    QStringList items;
    std::size_t drawn = 0;
    for (const kv::klz::PlanEntry& entry : plan_->entries) {
        if (entry.shape.status == PlanStatus::Drawn)
            ++drawn;
        else {
            // Text and record are added as a pair, in the same order, which is what lets a clicked
            // row find its record.
            items << recordName(entry.kind, entry.item) +
                         (entry.inFile ? QString() : QStringLiteral(" (запись за концом файла)"));
            notDrawnRecords_.push_back({entry.kind, entry.item});
        }
    }
    // Drawn and undrawn entries add up to the plan's entries: 12 entries with 2 undrawn give 10
    // here and 2 in the last sentence. Faces are counted apart from both.
    QString text = QStringLiteral("Нарисовано фигур: %1.").arg(drawn);
    if (plan_->faceCount > 0)
        text += QStringLiteral(" Фейсов из scene.4ds: %1; они не рисуются: их вершины лежат в модели, "
                               "которую kolvex не читает.")
                    .arg(plan_->faceCount);
    text += items.isEmpty() ? QStringLiteral(" Не нарисованы: нет.")
                            : QStringLiteral(" Не нарисованы (значение не число или отрицательный радиус): %1.")
                                  .arg(items.size());
    summary_->setText(text);
    notDrawn_->addItems(items);
    notDrawn_->setVisible(!items.isEmpty());
}

// Rereads just the saved record and replaces its entry in place, instead of reading the whole
// object again. A record that is not in this plan is ignored.
void PlanWindow::recordSaved(PlanRecordRef record)
{
    if (!plan_ || stale_)
        return;
    kv::klz::PlanEntry* entry = plan_->find(record.kind, record.item);
    if (!entry)
        return;
    // Read into a local result first, so a failure leaves the old entry and the picture as they
    // were.
    auto read = kv::klz::readPlanEntry(document_, record.kind, record.item);
    if (!read) {
        const Report report = fileErrorReport(FileAction::Plan, read.error());
        dialogs_.message(this, report.title, report.text, kvapp::MessageIcon::Critical);
        return;
    }
    *entry = *read;
    showPlan(false);
    canvas_->setHighlight(record);
}

void PlanWindow::setHighlight(std::optional<PlanRecordRef> record) { canvas_->setHighlight(record); }

// Shows the record's values in the hover line and as the canvas tooltip. With no record, or one
// the plan does not hold, the line returns to the hint and the empty text removes the tooltip.
void PlanWindow::showHover(std::optional<PlanRecordRef> record)
{
    const kv::klz::PlanEntry* entry = record && plan_ ? plan_->find(record->kind, record->item) : nullptr;
    const QString text = entry ? planHoverText(*entry, kvapp::localeDecimalSeparator()) : QString();
    hover_->setText(entry ? text : hoverHint());
    canvas_->setToolTip(text);
}

// Both formats share exportPlan and differ in their captions and writer. The writer runs only
// after a path is chosen and the file is open, so the picture is made at that point and not at all
// on cancel.
void PlanWindow::savePicture(bool svg)
{
    if (svg)
        exportPlan({QStringLiteral("Сохранить план в SVG"), QStringLiteral("SVG"), QStringLiteral("svg"),
                    QStringLiteral("План не сохранён")},
                   [this](QIODevice& out) {
                       // QIODevice::write returns -1 on error, otherwise the number of bytes
                       // taken.
                       return out.write(planSvg(canvas_->layers(), canvas_->size(), canvas_->title())) >= 0;
                   });
    else
        exportPlan({QStringLiteral("Сохранить план в PNG"), QStringLiteral("PNG"), QStringLiteral("png"),
                    QStringLiteral("План не сохранён")},
                   [this](QIODevice& out) { return canvas_->image().save(&out, "PNG"); });
}

// Asks for a path, then opens, writes and commits, reporting a failure of any step in one message.
// Cancelling the dialog ends it silently.
void PlanWindow::exportPlan(const PlanExport& format, const std::function<bool(QIODevice&)>& write)
{
    if (!object_)
        return;
    const auto row = static_cast<std::size_t>(*object_);
    // An index beyond the list of names gives an empty name, which planExportName turns into the
    // numbered one.
    const std::u16string name = row < document_.ObjectNames.size() ? document_.ObjectNames[row] : std::u16string();
    const kvapp::SaveFileRequest request{format.title, format.filterDescription, format.suffix,
                                         planExportName(name, *object_, format.suffix)};
    const std::optional<QString> path = dialogs_.saveFile(this, request);
    if (!path)
        return;
    // Written whole or not at all: a failed save leaves any earlier file as it was.
    QSaveFile out(*path);
    bool written = out.open(QIODevice::WriteOnly);
    // Each step runs only if the one before succeeded. After a failed write commit() is never
    // reached, and QSaveFile discards its temporary file when destroyed.
    written = written && write(out);
    written = written && out.commit();
    if (!written)
        dialogs_.message(this, format.failureTitle,
                         QStringLiteral("Не удалось записать файл:\n%1\n\n%2")
                             .arg(kvapp::displayPath(*path), out.errorString()),
                         kvapp::MessageIcon::Critical);
}

// The object's shapes as shown, one glTF file with its buffer inside, named after the object.
void PlanWindow::saveGltf()
{
    // Both are dereferenced in the writer below, and exportPlan itself checks only the object.
    if (!plan_ || !object_)
        return;
    exportPlan({QStringLiteral("Сохранить фигуры объекта в glTF"), QStringLiteral("glTF"), QStringLiteral("gltf"),
                QStringLiteral("Фигуры не сохранены")},
               [this](QIODevice& out) {
                   const kv::gltf::GltfFile file =
                       kv::gltf::objectGltf(document_, *object_, *plan_, document_.Path.filename().u16string());
                   return out.write(file.json.data(), static_cast<qint64>(file.json.size())) >= 0;
               });
}

} // namespace kolvex
