// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "filecommit/system_calls.h"

#include "common/application.h"
#include "common/dialogs.h"
#include "common/history_window.h"
#include "common/keyboard.h"
#include "common/list_click.h"
#include "common/placement.h"
#include "common/qt_text.h"
#include "common/refused_write.h"
#include "common/style.h"
#include "messages.h"

#include "carindex/car_field.h"
#include "text/cp1251.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>

// Resources are compiled into the static window library; the linker keeps them only when named.
static void initRovintResources() { Q_INIT_RESOURCE(rovint); }

namespace rovint {

namespace {

using namespace kv::carindex;

constexpr int BoxMaxLength = static_cast<int>(CarFieldWidth);

// List entry i stands for record i + 2: record 1 is never listed.
constexpr std::int32_t recordOfRow(int row) { return row + 2; }
constexpr int rowOfRecord(std::int32_t record) { return record - 2; }

// The four boxes, top to bottom, each with its label to the right.
struct BoxRow {
    const char* box;
    int top;
    const char* label;
    const char16_t* caption;
    int labelWidth;
};
constexpr BoxRow BoxRows[] = {
    {"Text1", 24, "Label1", u"Название машины", 105},
    {"Text2", 48, "Label2", u"Системное имя", 81},
    {"Text3", 72, "Label3", u"3d модель", 81},
    {"Text4", 96, "Label4", u"3d модель тени", 89},
};

// 8 points, or less where the platform's face is wider, until every label's caption fits its width.
QFont fittingFont()
{
    QFont font = kvapp::windowFont(8, false);
    const auto fits = [&font] {
        const QFontMetrics metrics(font);
        return std::all_of(std::begin(BoxRows), std::end(BoxRows), [&metrics](const BoxRow& row) {
            return metrics.horizontalAdvance(QString::fromUtf16(row.caption)) <= row.labelWidth;
        });
    };
    while (!fits() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

QString shownText(const CarField& field)
{
    return kvapp::toQString(decodeCarField(field));
}

// A frame and everything inside it keep the system colours over the window's own background.
void keepSystemColours(QWidget* frame)
{
    const QPalette system = QApplication::palette();
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, system.color(QPalette::Window));
    palette.setColor(QPalette::Base, system.color(QPalette::Base));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
}

QGroupBox* makeFrame(QWidget* window, const char* name, const QString& caption, const QRect& clientRect)
{
    auto* frame = new QGroupBox(caption, window);
    frame->setObjectName(name);
    kvapp::placePixels(frame, {}, clientRect);
    keepSystemColours(frame);
    return frame;
}

} // namespace

MainWindow::MainWindow(kvapp::Dialogs& dialogs, CarIndex index, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), Index(std::move(index))
{
    initRovintResources();
    setObjectName("Form1");
    setWindowTitle(formCaption());
    kvapp::setToolIcon(this, QStringLiteral("rovint"));
    setFixedSize(620, 447);
    setFont(fittingFont());
    buildControls();
    buildHistory();
    buildComparison();
    kvapp::pressFocusedButtonOnEnter(this);
    if (auto shown = kv::history::identify(kv::filecommit::systemCalls(), Index.File.path()))
        shownFile_ = std::move(*shown);
    Form_Load();
}

void MainWindow::reload()
{
    auto index = openCarIndex(Index.File.path().parent_path());
    if (!index) {
        dialogs_.message(this, formCaption(), openFailureText(index.error()), kvapp::MessageIcon::Critical);
        return;
    }
    Index = std::move(*index);
    shownFile_.reset();
    if (auto shown = kv::history::identify(kv::filecommit::systemCalls(), Index.File.path()))
        shownFile_ = std::move(*shown);
    history_->reset();
    const int row = List1->currentRow();
    List1->clear();
    Form_Load();
    if (row >= 0 && row < List1->count())
        List1Click->selectRow(row);
}

MainWindow::~MainWindow()
{
    // The click wiring filters the list's viewport events; it goes before the list is torn down,
    // which would otherwise still call into it from its viewport's last events.
    delete List1Click;
}

void MainWindow::buildControls()
{
    Frame2 = makeFrame(this, "Frame2", QStringLiteral("Список названий"), QRect(8, 8, 377, 433));
    const std::array boxes{&Text1, &Text2, &Text3, &Text4};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const BoxRow& row = BoxRows[i];
        auto* box = new QLineEdit(Frame2);
        box->setObjectName(row.box);
        box->setMaxLength(BoxMaxLength);
        kvapp::placePixels(box, {}, QRect(16, row.top, 233, 19));
        auto* label = new QLabel(QString::fromUtf16(row.caption), Frame2);
        label->setObjectName(row.label);
        label->setBuddy(box);
        kvapp::placePixels(label, {}, QRect(256, row.top, row.labelWidth, 17));
        *boxes[i] = box;
    }

    Frame1 = makeFrame(this, "Frame1", QStringLiteral("Автомобиль"), QRect(392, 8, 225, 433));
    List1 = new QListWidget(Frame1);
    List1->setObjectName("List1");
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    // The list has no label of its own.
    List1->setAccessibleName(QStringLiteral("Список автомобилей"));
    kvapp::placePixels(List1, {}, QRect(400, 24, 209, 379));

    Command2 = new QPushButton(QStringLiteral("Сохранить изменения"), Frame1);
    Command2->setObjectName("Command2");
    QFont bold = Command2->font();
    bold.setBold(true);
    Command2->setFont(bold);
    kvapp::placePixels(Command2, {}, QRect(408, 408, 193, 25));

    QWidget::setTabOrder(Text1, Text2);
    QWidget::setTabOrder(Text2, Text3);
    QWidget::setTabOrder(Text3, Text4);
    QWidget::setTabOrder(Text4, List1);
    QWidget::setTabOrder(List1, Command2);

    List1Click = new kvapp::ListClick(List1, [this](int row) { List1_Click(row); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

// The file is already open (the window exists only then): fill the list with the names of
// records 1 to 82, drop record 1's, and show the first car.
void MainWindow::Form_Load()
{
    kvapp::setBackground(this, QColor(155, 0, 0));
    for (std::int32_t n = 1; n <= Index.CarRecordCount; ++n) {
        // An unreadable record keeps its place in the list, with no name.
        const auto record = readCarIndexRecord(Index, n);
        List1->addItem(record ? shownText(record->carName) : QString());
    }
    delete List1->takeItem(0);
    List1Click->selectRow(0);
}

void MainWindow::List1_Click(int row)
{
    CurrentRecord = recordOfRow(row);
    const auto record = readCarIndexRecord(Index, CurrentRecord);
    ShownRecordIsCurrent = record.has_value();
    if (!record)
        return;  // the boxes and ShownRecord stay with the last record read; a save is refused
    ShownRecord = *record;
    Text1->setText(shownText(ShownRecord.carName));
    Text2->setText(shownText(ShownRecord.systemName));
    Text3->setText(shownText(ShownRecord.model));
    Text4->setText(shownText(ShownRecord.shadowModel));
}

bool MainWindow::refuseReadOnly()
{
    if (Index.Access == CarIndexAccess::ReadWrite)
        return false;
    dialogs_.message(this, formCaption(), readOnlySaveText(Index.Access, kvapp::toQString(Index.File.path().u16string())),
                     kvapp::MessageIcon::Exclamation);
    return true;
}

void MainWindow::Command2_Click()
{
    if (refuseReadOnly())
        return;
    if (!ShownRecordIsCurrent) {
        dialogs_.message(this, formCaption(), unreadRecordText(CurrentRecord), kvapp::MessageIcon::Exclamation);
        return;
    }
    const std::array boxes{Text1, Text2, Text3, Text4};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (!boxes[i]->text().isEmpty())
            continue;
        dialogs_.message(this, formCaption(), emptyBoxText(QString::fromUtf16(BoxRows[i].caption)),
                         kvapp::MessageIcon::Exclamation);
        boxes[i]->setFocus();
        return;
    }

    // Characters that Windows-1251 lacks are stored as "?" only when the user agrees.
    const std::array<std::u16string, 4> typed{kvapp::toU16(Text1->text()), kvapp::toU16(Text2->text()),
                                              kvapp::toU16(Text3->text()), kvapp::toU16(Text4->text())};
    const std::array<std::u16string_view, 4> typedViews{typed[0], typed[1], typed[2], typed[3]};
    if (const auto lacking = kv::listCharactersOutsideCp1251(typedViews); !lacking.empty() &&
        !dialogs_.confirm(this, formCaption(), lostCharactersText(kvapp::toQString(lacking)),
                          kvapp::MessageIcon::Exclamation))
        return;

    CarIndexRecord record = ShownRecord;  // extra goes back as it was read
    record.carName = encodeCarField(kvapp::toU16(Text1->text()));
    record.systemName = encodeCarField(kvapp::toU16(Text2->text()));
    record.model = encodeCarField(kvapp::toU16(Text3->text()));
    record.shadowModel = encodeCarField(kvapp::toU16(Text4->text()));
    writeCar(record);
}

void MainWindow::tellRefused(const kv::history::WriteError& error)
{
    kvapp::tellRefusedSave(dialogs_, this, error,
                           {formCaption(), changedOutsideText(kvapp::toQString(Index.File.path().u16string())),
                            writeRefusalText(error)},
                           [this] { reload(); });
}

bool MainWindow::writeCar(const CarIndexRecord& record)
{
    // The one write step: the same file still, holding the record as shown, under the write's lock;
    // then the backup, then the record's 168 bytes in place.
    if (!shownFile_) {
        tellRefused({kv::history::WriteErrorKind::ChangedOutside, Index.File.path(), {}, 0});
        return false;
    }
    const auto offset = static_cast<std::uint64_t>(carRecordOffset(CurrentRecord));
    std::error_code ec;
    const std::uint64_t length = std::filesystem::file_size(Index.File.path(), ec);
    const CarRecordBytes shownBytes = recordBytes(ShownRecord);
    const std::size_t inside = ec || length <= offset ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(shownBytes.size(), length - offset));
    const CarRecordBytes afterBytes = recordBytes(record);
    std::vector<kv::history::ChangedBytes> places{{offset, std::vector<std::byte>(shownBytes.begin(), shownBytes.begin() + static_cast<std::ptrdiff_t>(inside)),
                                                   std::vector<std::byte>(afterBytes.begin(), afterBytes.end())}};
    std::optional<RecordBefore> before;
    std::optional<kv::FileError> failed;
    const auto done = kv::history::writeInPlace(
        kv::filecommit::systemCalls(), *shownFile_, std::move(places), history_->backupStep(),
        [&](const std::filesystem::path& target) -> kv::Expected<void, kv::history::WriteError> {
            auto held = recordBefore(Index, CurrentRecord);
            if (!held) {
                failed = held.error();
                return kv::unexpected(kv::history::WriteError{kv::history::WriteErrorKind::ReadFailed, target, {}, 0});
            }
            before = std::move(*held);
            if (auto written = writeCarIndexRecord(Index, CurrentRecord, record); !written) {
                failed = written.error();
                return kv::unexpected(kv::history::WriteError{kv::history::WriteErrorKind::WriteFailed, target, {}, 0});
            }
            return {};
        });
    if (!done) {
        if (failed)
            dialogs_.message(this, formCaption(), saveFailureText(*failed), kvapp::MessageIcon::Critical);
        else
            tellRefused(done.error());
        return false;
    }
    history_->recorded(saveStep(*before, record));
    ShownRecord = record;
    // The boxes and the entry show what was stored: a character that Windows-1251 lacks is a "?".
    Text1->setText(shownText(record.carName));
    Text2->setText(shownText(record.systemName));
    Text3->setText(shownText(record.model));
    Text4->setText(shownText(record.shadowModel));
    if (QListWidgetItem* entry = List1->item(rowOfRecord(CurrentRecord)))
        entry->setText(Text1->text());
    refreshComparison();
    return true;
}

} // namespace rovint
