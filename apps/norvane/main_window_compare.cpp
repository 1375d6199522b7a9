// SPDX-License-Identifier: MIT
// "Compare with the original": the missions whose text differs from the original's (NAME.bak, or a
// database chosen in the open dialog), or that the original lacks, are marked in the list until the
// comparison ends or another database is opened; F8 and Shift+F8 go to the next and previous one,
// "Вернуть оригинал" writes the original text of the selected mission back as one step of the
// history, and the changed texts can be saved as a patch.
#include "main_window.h"

#include "common/dialogs.h"
#include "common/list_click.h"
#include "common/qt_text.h"
#include "interchange/utf8.h"
#include "messages.h"
#include "textdb/change_text.h"
#include "textdb/text_patch_text.h"

#include <QListWidget>

#include <algorithm>
#include <unordered_map>

namespace norvane {

using kv::textdb::TextDiff;
using kv::textdb::TextDiffKind;

namespace {

QString shown(const std::filesystem::path& path) { return kvapp::displayPath(path); }

} // namespace

// Needs List1 and List1Click to exist already: List1 is handed on as it is, and List1Click is
// dereferenced here. The actions kept in compareActions_ are the ones that refreshComparison and
// endComparison later hand on with the list.
void MainWindow::buildComparison()
{
    compareActions_ = kvapp::addCompareActions(this, List1, kvapp::englishCompareTexts());
    // Both compare actions start disabled because there is no database to compare yet.
    // Compare_Click checks the path again for itself.
    compareActions_.compare->setEnabled(false);
    compareActions_.compareFile->setEnabled(false);
    kvapp::connectListCompareActions(compareActions_, List1, *List1Click, dialogs_,
                                     {.compare = [this](bool chooseFile) { Compare_Click(chooseFile); },
                                      .revert = [this] { RevertOriginal_Click(); },
                                      .savePatch = [this] { SavePatch_Click(); },
                                      .end = [this] { endComparison(); }});
}

void MainWindow::Compare_Click(bool chooseFile)
{
    if (DatabasePath.isEmpty())
        return;
    // When no original comes back, compareWith is not called, so a comparison already running
    // keeps its marks.
    if (const auto original = kvapp::chooseOriginal(this, dialogs_, kvapp::englishCompareTexts(), QString(),
                                                    kvapp::toPath(DatabasePath), chooseFile))
        compareWith(*original);
}

// The original's texts are read once here and held in comparison_, so later refreshes read only
// the database again and compare it with these held texts.
void MainWindow::compareWith(const std::filesystem::path& original)
{
    auto texts = kv::textdb::exportTexts(original);
    if (!texts) {
        dialogs_.message(this, QString(), compareFailureText(texts.error()), kvapp::MessageIcon::Exclamation);
        // Leaving before comparison_ is assigned keeps an earlier comparison intact when the new
        // original cannot be read.
        return;
    }
    // The list of differences starts empty, and refreshComparison fills it. The database path is
    // stored with it so that a later refresh can tell whether another database has been opened.
    comparison_ = Comparison{kvapp::toPath(DatabasePath), original, std::move(*texts), {}};
    refreshComparison();
    // refreshComparison ends the comparison when the database cannot be read, and the optional is
    // then empty. Going on would dereference nothing.
    if (!comparison_)
        return;
    // Matches by index entry number, not by mission ID or row: a difference is listed when its
    // entry number in the database is among MissionEntries.
    const auto listed = [this](const TextDiff& diff) {
        return std::find(MissionEntries.begin(), MissionEntries.end(), diff.toEntry) != MissionEntries.end();
    };
    const auto& diffs = comparison_->diffs;
    // A message appears only when the list has no mark to show. With 2 differing entries, neither
    // of them in MissionEntries, the user is told the number 2; if either one is listed, the marks
    // speak for themselves.
    if (diffs.empty())
        dialogs_.message(this, QString(), kvapp::englishCompareTexts().identical.arg(shown(original)),
                         kvapp::MessageIcon::Information);
    else if (std::none_of(diffs.begin(), diffs.end(), listed))
        dialogs_.message(this, QString(),
                         QStringLiteral("Entries that differ from the original %1: %2. None of them is a listed mission.")
                             .arg(shown(original))
                             .arg(diffs.size()),
                         kvapp::MessageIcon::Information);
}

void MainWindow::refreshComparison()
{
    if (!comparison_)
        return;
    // Paths are compared as written, without asking the file system, so the same file reached by
    // another spelling of its path also ends the comparison.
    if (kvapp::toPath(DatabasePath) != comparison_->database) {
        endComparison();
        return;
    }
    const auto current = kv::textdb::exportTexts(comparison_->database);
    if (!current) {
        // A load that failed has said so already.
        if (List1->isEnabled())
            dialogs_.message(this, QString(), compareFailureText(current.error()), kvapp::MessageIcon::Exclamation);
        // Without the current texts the old marks could no longer be trusted to match the list, so
        // they are removed. compareWith relies on the optional being empty after this.
        endComparison();
        return;
    }
    // The original goes first: that makes "from" the original's text, which RevertOriginal_Click
    // writes back, and toEntry the entry number in the current database.
    comparison_->diffs = kv::textdb::diffTexts(comparison_->texts, *current);
    // Serves as a set of entry numbers for the row test below. Differences whose toEntry is 0 are
    // left out and so mark no row.
    std::unordered_map<std::uint32_t, bool> changed;
    for (const TextDiff& diff : comparison_->diffs)
        if (diff.toEntry != 0)
            changed.emplace(diff.toEntry, true);
    // A row is marked through its entry number: if MissionEntries[2] is 7, row 2 is marked when
    // some difference has toEntry 7. Rows past the end of MissionEntries stay unmarked.
    kvapp::showListComparison(List1, compareActions_, comparison_->original, [&](int row) {
        return row < static_cast<int>(MissionEntries.size()) &&
               changed.contains(MissionEntries[static_cast<std::size_t>(row)]);
    });
}

void MainWindow::endComparison()
{
    // Resetting an empty optional does nothing, so this may be called with no comparison running;
    // the list and the actions are put back either way.
    comparison_.reset();
    kvapp::endListComparison(List1, compareActions_);
}

void MainWindow::RevertOriginal_Click()
{
    const int row = List1->currentRow();
    if (!comparison_ || !kvapp::isMarked(List1->currentItem()) || row < 0 ||
        static_cast<std::size_t>(row) >= MissionEntries.size())
        return;
    // Holds copies of the number and ID, so it outlives the reload below. Only MissionEntries was
    // checked against the row, so MissionIds must be just as long.
    const kv::textdb::EntryRef ref{MissionEntries[static_cast<std::size_t>(row)], MissionIds[static_cast<std::size_t>(row)]};
    // The iterator points into comparison_->diffs, which a reload replaces through
    // refreshComparison, so it must not be used after LoadMissionList.
    const auto diff = std::find_if(comparison_->diffs.begin(), comparison_->diffs.end(),
                                   [&ref](const TextDiff& d) { return d.toEntry == ref.entry; });
    if (diff == comparison_->diffs.end())
        return;
    if (diff->kind == TextDiffKind::Added) {
        dialogs_.message(this, QString(),
                         QStringLiteral("Mission %1 is not in the original, so it has no original text to take back. "
                                        "Nothing was changed.")
                             .arg(ref.id),
                         kvapp::MessageIcon::Exclamation);
        return;
    }
    // Passing commit_ sends the write through writeDatabase as a new write, which brings the
    // backup, the check against the bytes last shown and the history step.
    const auto done =
        kv::textdb::changeMissionText(kvapp::toPath(DatabasePath), ref, kv::interchange::toUtf16(diff->from), commit_);
    if (!done) {
        dialogs_.message(this, QString(), changeFailureText(ref.id, done.error()), kvapp::MessageIcon::Exclamation);
        return;
    }
    if (!LoadMissionList())
        return;
    // The row is looked up again by entry number, since the list has been loaded anew. If the
    // entry is no longer listed, the selection is left alone.
    const auto reverted = std::find(MissionEntries.begin(), MissionEntries.end(), ref.entry);
    if (reverted != MissionEntries.end())
        List1Click->selectRow(static_cast<int>(reverted - MissionEntries.begin()));
}

void MainWindow::SavePatch_Click()
{
    if (!comparison_)
        return;
    const auto text = kv::textdb::textDbPatchText(comparison_->diffs, comparison_->original, comparison_->database);
    if (!text) {
        // The error is the difference that a patch cannot hold. Added means an entry only the
        // database has; any other kind is worded as an entry missing from it.
        const TextDiff& entry = text.error();
        const QString what = entry.kind == TextDiffKind::Added ? QStringLiteral("has the entry %1, which the original lacks")
                                                               : QStringLiteral("lacks the original's entry %1");
        dialogs_.message(this, QString(),
                         QStringLiteral("No patch was written: the database %1. A patch holds changed texts only.")
                             .arg(what.arg(QString::fromStdString(entry.key))),
                         kvapp::MessageIcon::Exclamation);
        return;
    }
    kvapp::savePatchFile(this, dialogs_, kvapp::englishCompareTexts(), QString(), comparison_->database, *text,
                         comparison_->diffs.size());
}

} // namespace norvane
