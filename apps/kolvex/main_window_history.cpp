// SPDX-License-Identifier: MIT
// Undo and redo of the panes' saves, and the history window: opened with Ctrl+H and from the
// context menus of the object list and the kind lists.
#include "main_window.h"

#include "common/history_texts.h"
#include "common/history_window.h"
#include "editor_pane.h"
#include "history/file_target.h"
#include "plan_window.h"

#include <QListWidget>

namespace kolvex {

void MainWindow::buildHistory()
{
    history_ = new kvapp::SessionHistory(
        this, dialogs_, kvapp::russianHistoryTexts(),
        [this]() -> std::unique_ptr<kv::history::HistoryFile> {
            if (Document.Path.empty())
                return nullptr;
            return std::make_unique<kv::history::InPlaceFile>(Document.Path);
        },
        [this](std::span<const kv::history::WriteStep> moved) {
            // The records the steps wrote: shown again where a pane shows them, redrawn in the plan.
            for (EditorPane* editor : panes_) {
                editor->reloadIfWritten(moved);
                const kv::klz::PrimitiveKind kind = editor->kind();
                const auto& positions = kv::klz::positions(Document, kind);
                const auto size = static_cast<std::uint64_t>(kv::klz::recordSize(kind));
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    const auto begin = static_cast<std::uint64_t>(positions[i] - 1);
                    for (const kv::history::WriteStep& step : moved)
                        for (const kv::history::ChangedBytes& change : step.changes)
                            if (change.offset < begin + size && change.offset + change.after.size() > begin)
                                plan_->recordSaved(PlanRecordRef{kind, static_cast<int>(i)});
                }
            }
            recompareWritten(moved);
        });
}

void MainWindow::addHistoryToMenus()
{
    List1->addAction(history_->historyAction());
    for (EditorPane* editor : panes_)
        editor->list()->addAction(history_->historyAction());
}

} // namespace kolvex
