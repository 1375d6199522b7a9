// SPDX-License-Identifier: MIT
// Undo and redo of the saves, and the history window: opened with Ctrl+H and from the car
// list's context menu.
#include "main_window.h"

#include "carindex/car_field.h"
#include "common/history_texts.h"
#include "common/history_window.h"
#include "common/list_click.h"
#include "common/qt_text.h"

#include <QLabel>
#include <QListWidget>

#include <algorithm>
#include <array>

namespace rovint {

using namespace kv::carindex;

void MainWindow::buildHistory()
{
    history_ = new kvapp::SessionHistory(
        this, dialogs_, kvapp::russianHistoryTexts(),
        [this] { return std::make_unique<CarIndexHistoryFile>(Index); },
        [this](std::span<const kv::history::WriteStep> moved) {
            // The list entries of the records written, and the boxes when they show one of them.
            bool shownWritten = false;
            for (const kv::history::WriteStep& step : moved)
                for (const kv::history::ChangedBytes& change : step.changes) {
                    const auto n = static_cast<std::int32_t>(change.offset / CarRecordSize + 1);
                    const auto record = readCarIndexRecord(Index, n);
                    if (QListWidgetItem* entry = List1->item(n - 2); entry && record)
                        entry->setText(kvapp::toQString(decodeCarField(record->carName)));
                    shownWritten = shownWritten || n == CurrentRecord;
                }
            if (shownWritten)
                List1Click->selectRow(CurrentRecord - 2);
            refreshComparison();
        });
    List1->addAction(history_->historyAction());
    List1->setContextMenuPolicy(Qt::ActionsContextMenu);
}

// "Машина № 5 (запись 6)", and each of the four names that changed, as the boxes show them.
kv::history::WriteStep MainWindow::saveStep(const RecordBefore& before, const CarIndexRecord& after) const
{
    kv::history::WriteStep step = carSaveStep(CurrentRecord, before, after);
    step.where = kvapp::toU16(QStringLiteral("Машина № %1 (запись %2)").arg(CurrentRecord - 1).arg(CurrentRecord));
    CarRecordBytes bytes{};
    std::copy(before.bytes.begin(), before.bytes.end(), bytes.begin());
    const CarIndexRecord old = recordFromBytes(bytes);
    const std::array<std::pair<const CarField CarIndexRecord::*, const char*>, 4> fields{{
        {&CarIndexRecord::carName, "Label1"},
        {&CarIndexRecord::systemName, "Label2"},
        {&CarIndexRecord::model, "Label3"},
        {&CarIndexRecord::shadowModel, "Label4"},
    }};
    for (const auto& [field, labelName] : fields) {
        if (old.*field == after.*field)
            continue;
        const auto* label = findChild<QLabel*>(QLatin1String(labelName));
        step.lines.push_back({label ? kvapp::toU16(label->text()) : std::u16string(), decodeCarField(old.*field),
                              decodeCarField(after.*field)});
    }
    return step;
}

} // namespace rovint
