// SPDX-License-Identifier: MIT
#include "history_window.h"

#include "dialogs.h"
#include "qt_text.h"

#include "history/backup.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace kvapp {

namespace {

// Keeps the undo history of one window and shows it as a list. A caller asks beforeWrite, writes
// only if it returned true, then hands the finished step to recorded; reset starts afresh for
// another file. Undo, redo and a chosen row all lead to goTo, which moves the history through a
// file object, refreshes the list and the actions, and passes the moved steps to the reload
// callback. An event filter on the application decides whether the undo keys belong to a text box
// or to the window.
QString shownPath(const std::filesystem::path& path) { return QDir::toNativeSeparators(toQString(path.u16string())); }

// A step at "Tree" whose field "name" went from "a" to "b" reads "Tree: name: a → b" with the
// default arrow. Further lines follow after "; ", a line with an empty field leaves out the name,
// and a step without lines shows its place alone.
QString stepText(const kv::history::WriteStep& step, const HistoryTexts& texts)
{
    QString text = toQString(step.where);
    QStringList lines;
    for (const kv::history::StepLine& line : step.lines) {
        QString shown = line.field.empty() ? QString() : toQString(line.field) + QStringLiteral(": ");
        shown += toQString(line.oldValue) + texts.arrow + toQString(line.newValue);
        lines << shown;
    }
    if (!lines.isEmpty())
        text += QStringLiteral(": ") + lines.join(QStringLiteral("; "));
    return text;
}

enum class EditKey { None, Undo, Redo };

// The whole combination is compared, so Ctrl+Alt+Z is not an undo key. These keys must match the
// shortcuts registered in SessionHistory's constructor, or text boxes and the window would
// disagree about them.
EditKey editKey(const QKeyEvent* key)
{
    const QKeyCombination combination = key->keyCombination();
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Z))
        return EditKey::Undo;
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z))
        return EditKey::Redo;
    return EditKey::None;
}

// Whether the text box has typing of its own to take back (or make again); when it has, does it.
bool textBoxStep(QObject* watched, EditKey key, bool perform)
{
    // A line edit keeps its own undo stack, while the two multi-line boxes keep theirs in their
    // document, so they are handled separately.
    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
        if (line->isReadOnly())
            return false;
        const bool available = key == EditKey::Undo ? line->isUndoAvailable() : line->isRedoAvailable();
        if (available && perform)
            key == EditKey::Undo ? line->undo() : line->redo();
        return available;
    }
    QTextDocument* document = nullptr;
    bool readOnly = true;
    if (auto* text = qobject_cast<QTextEdit*>(watched)) {
        document = text->document();
        readOnly = text->isReadOnly();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(watched)) {
        document = plain->document();
        readOnly = plain->isReadOnly();
    }
    // Any other widget leaves document null. A read-only box does not claim the keys, so the
    // window's undo works while the box has the focus.
    if (!document || readOnly)
        return false;
    const bool available = key == EditKey::Undo ? document->isUndoAvailable() : document->isRedoAvailable();
    if (available && perform)
        key == EditKey::Undo ? document->undo() : document->redo();
    return available;
}

} // namespace

HistoryWindow::HistoryWindow(const HistoryTexts& texts, QWidget* parent) : QWidget(parent, Qt::Window), texts_(texts)
{
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(texts.windowTitle);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(560, 320);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("HistoryList"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setAccessibleName(texts.windowTitle);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("HistoryNote"));
    note_->setWordWrap(true);
    note_->hide();
    goTo_ = new QPushButton(texts.goTo, this);
    goTo_->setObjectName(QStringLiteral("HistoryGoTo"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(note_);
    layout->addWidget(goTo_, 0, Qt::AlignRight);
    connect(list_, &QListWidget::itemActivated, this, &HistoryWindow::choose);
    connect(goTo_, &QPushButton::clicked, this, &HistoryWindow::choose);
    // Escape closes the window, as it closes the plan window and the panes.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

// Row 0 is the file as opened, row k the state after step k; the rows past the current state
// are the undone steps, shown greyed until a new write drops them.
void HistoryWindow::showSteps(const kv::history::WriteHistory& history)
{
    list_->clear();
    list_->addItem(texts_.asOpened);
    const auto& steps = history.steps();
    // Numbering goes on from the dropped steps: with 3 dropped, the first step kept is shown as
    // "4. ", though its row is 1. Rows count only the steps still held.
    for (std::size_t i = 0; i < steps.size(); ++i)
        list_->addItem(QStringLiteral("%1. ").arg(history.droppedTotal() + i + 1) + stepText(steps[i], texts_));
    const QColor undone = palette().color(QPalette::Disabled, QPalette::Text);
    // With 5 steps of which 3 are applied, rows 4 and 5 turn grey and row 3 becomes the bold
    // current one.
    for (int row = static_cast<int>(history.applied()) + 1; row < list_->count(); ++row)
        list_->item(row)->setForeground(undone);
    if (QListWidgetItem* current = list_->item(static_cast<int>(history.applied()))) {
        QFont bold = current->font();
        bold.setBold(true);
        current->setFont(bold);
        list_->setCurrentItem(current);
    }
    note_->setVisible(history.droppedTotal() > 0);
    note_->setText(texts_.dropped.arg(history.droppedTotal()));
}

// show alone does not bring forward a window that is already open behind others, hence raise and
// activateWindow.
void HistoryWindow::open()
{
    show();
    raise();
    activateWindow();
    list_->setFocus(Qt::OtherFocusReason);
}

void HistoryWindow::choose()
{
    const int row = list_->currentRow();
    // Without a current row currentRow gives -1, which the cast would turn into a huge count. A
    // row number needs no conversion, since row k stands for k applied steps.
    if (row >= 0)
        emit stateChosen(static_cast<std::size_t>(row));
}

// The dialogs are held by reference and must outlive this object, which the window owns as its
// parent. Both callbacks must be set, as goTo calls them without a check.
SessionHistory::SessionHistory(QWidget* window, Dialogs& dialogs, HistoryTexts texts,
                               std::function<std::unique_ptr<kv::history::HistoryFile>()> file, Reload reload)
    : QObject(window), owner_(window), dialogs_(dialogs), texts_(std::move(texts)), file_(std::move(file)),
      reload_(std::move(reload))
{
    const auto action = [this](const QString& text, const char* name, QList<QKeySequence> keys) {
        auto* a = new QAction(text, owner_);
        a->setObjectName(QLatin1String(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        owner_->addAction(a);
        return a;
    };
    undo_ = action(texts_.undo, "UndoAction", {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo_ = action(texts_.redo, "RedoAction",
                   {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    show_ = action(texts_.showHistory, "HistoryAction", {QKeySequence(Qt::CTRL | Qt::Key_H)});
    connect(undo_, &QAction::triggered, this, &SessionHistory::undo);
    connect(redo_, &QAction::triggered, this, &SessionHistory::redo);
    connect(show_, &QAction::triggered, this, &SessionHistory::openWindow);

    window_ = new HistoryWindow(texts_, owner_);
    // The history window is a window of its own, so shortcuts limited to the main window do not
    // work in it; sharing the two actions makes the undo and redo keys work there too.
    window_->addActions({undo_, redo_});
    connect(window_, &HistoryWindow::stateChosen, this, &SessionHistory::goTo);
    // Key events go to whichever box has the focus, so the filter sits on the application and
    // eventFilter sorts out the ones that matter.
    qApp->installEventFilter(this);
    // Needs the actions and the history window, so it comes after both are made; it disables undo
    // and redo as the still empty history requires.
    refresh();
}

// A text box of the window keeps Ctrl+Z and the redo keys while it has typing of its own to
// take back; otherwise they go to the window's undo and redo.
bool SessionHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The owner may be a widget inside a larger window, so top-level windows are compared. Keys
    // typed in other windows pass through untouched.
    if (!widget || (widget->window() != owner_->window() && widget->window() != window_))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const EditKey edit = editKey(key);
    if (edit == EditKey::None)
        return false;
    // Qt sends ShortcutOverride before it looks for a shortcut: accepting it delivers the key to
    // the box as a KeyPress, otherwise the shortcut can fire. At this stage textBoxStep only asks
    // and changes nothing.
    if (event->type() == QEvent::ShortcutOverride) {
        if (textBoxStep(watched, edit, false)) {
            event->accept(); // the box gets the key press
            return true;
        }
        // The box must not claim the key: the window's shortcut takes it.
        if (qobject_cast<QLineEdit*>(watched) || qobject_cast<QTextEdit*>(watched) ||
            qobject_cast<QPlainTextEdit*>(watched)) {
            event->ignore();
            return true;
        }
        return false;
    }
    // True stops the event here, so the box does not undo a second time; false lets the key press
    // go on to the widget.
    return textBoxStep(watched, edit, true);
}

kv::history::BackupStep SessionHistory::backupStep()
{
    return [this](const std::filesystem::path& target) -> kv::Expected<void, kv::history::WriteError> {
        if (!beforeWrite(target))
            return kv::unexpected(kv::history::WriteError{kv::history::WriteErrorKind::BackupFailed, target, {}, 0});
        return {};
    };
}

bool SessionHistory::beforeWrite(const std::filesystem::path& path)
{
    // Consent to write without a backup holds for this path until reset. A refusal is not
    // remembered, so the next write asks again.
    if (withoutBackup_.count(path))
        return true;
    const auto made = kv::history::ensureBackup(path);
    if (made)
        return true;
    const QString question = texts_.noBackup.arg(shownPath(made.error().path), texts_.reason(made.error().system));
    if (!dialogs_.confirm(owner_, texts_.messageTitle, question, MessageIcon::Exclamation))
        return false;
    withoutBackup_.insert(path);
    return true;
}

// The list is refreshed before the box opens, because the box blocks until it is closed. Only the
// first loss of steps in a session is announced this way; later ones show in the history window's
// note.
void SessionHistory::recorded(kv::history::WriteStep step)
{
    const std::size_t dropped = history_.record(std::move(step));
    refresh();
    if (dropped > 0 && !toldDropped_) {
        toldDropped_ = true;
        dialogs_.message(owner_, texts_.messageTitle, texts_.dropped.arg(history_.droppedTotal()),
                         MessageIcon::Information);
    }
}

void SessionHistory::reset()
{
    history_.clear();
    withoutBackup_.clear();
    toldDropped_ = false;
    refresh();
}

void SessionHistory::undo()
{
    // applied() is unsigned, so taking 1 from 0 would wrap round to a huge number; canUndo is
    // asked first.
    if (history_.canUndo())
        goTo(history_.applied() - 1);
}

void SessionHistory::redo()
{
    if (history_.canRedo())
        goTo(history_.applied() + 1);
}

void SessionHistory::goTo(std::size_t applied)
{
    // The state already reached and a number beyond the last step are ignored without a message.
    if (applied == history_.applied() || applied > history_.steps().size())
        return;
    // A file object is obtained for this move and freed when goTo returns; null ends the move
    // silently.
    std::unique_ptr<kv::history::HistoryFile> file = file_();
    if (!file)
        return;
    const std::size_t from = history_.applied();
    const auto done = history_.goTo(applied, *file);
    // Runs after a failure too, so the list and the actions show where the history really stands.
    // The reload callback is called only after success.
    refresh();
    if (!done) {
        report(done.error());
        return;
    }
    // The moved steps are the same in both directions: from 5 to 2 or from 2 to 5, low is 2 and
    // the length 3, giving indexes 2, 3 and 4. They come in list order even for an undo, and the
    // span points into history_, so it must not be kept past the next change.
    const std::size_t low = std::min(from, applied);
    reload_(std::span<const kv::history::WriteStep>(history_.steps()).subspan(low, std::max(from, applied) - low));
}

void SessionHistory::openWindow()
{
    refresh();
    window_->open();
}

// Each method here that changes history_ calls this afterwards, which keeps the actions and the
// list in step with it.
void SessionHistory::refresh()
{
    undo_->setEnabled(history_.canUndo());
    redo_->setEnabled(history_.canRedo());
    window_->showSteps(history_);
}

void SessionHistory::report(const kv::history::HistoryError& error)
{
    using kv::history::HistoryErrorKind;
    const QString path = shownPath(error.path);
    const QString reason = error.reason.empty() ? texts_.reason(error.system) : toQString(error.reason);
    QString text;
    if (error.refusal) {
        text = writeFailure(kv::history::WriteError{*error.refusal, error.path, error.system, 0}, texts_.language);
        text[0] = text[0].toUpper();
        dialogs_.message(owner_, texts_.messageTitle, text + QStringLiteral(".\n") + texts_.nothingWritten,
                         MessageIcon::Exclamation);
        return;
    }
    switch (error.kind) {
    case HistoryErrorKind::NothingToDo: return;
    case HistoryErrorKind::ChangedOutside: text = texts_.changedOutside; break;
    case HistoryErrorKind::ReadFailed: text = texts_.cannotRead.arg(path, reason); break;
    case HistoryErrorKind::WriteFailed:
        text = error.restored ? texts_.cannotWrite.arg(path, reason)
                              : texts_.leftMixed.arg(path, reason, shownPath(kv::history::backupPath(error.path)));
        break;
    }
    dialogs_.message(owner_, texts_.messageTitle, text,
                     error.kind == HistoryErrorKind::ChangedOutside ? MessageIcon::Exclamation : MessageIcon::Critical);
}

} // namespace kvapp
