// SPDX-License-Identifier: MIT
#include "main_window.h"

#include "about_pane.h"
#include "atomic_commit.h"
#include "common/application.h"
#include "common/dialogs.h"
#include "common/history_window.h"
#include "common/keyboard.h"
#include "common/list_click.h"
#include "common/placement.h"
#include "common/qt_text.h"
#include "common/style.h"
#include "lost_characters.h"
#include "messages.h"
#include "text_change.h"
#include "translation_files.h"
#include "textdb/insert_text.h"
#include "textdb/mission_scan.h"
#include "window_look.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>
#include <filesystem>
#include <optional>

// The resources of a static library are registered explicitly.
static void initNorvaneResources() { Q_INIT_RESOURCE(norvane); }

namespace norvane {

namespace {

// The limit of the insertion box Text1 only. EditTextDialog sets none, so a text changed there may
// be longer.
constexpr int TextMaxLength = 45;

// A list box keeps the system's window colour inside the grey frame.
void keepSystemBase(QWidget* widget)
{
    // A changed copy of the widget's own palette is set back, so its other colours stay as they
    // were.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    widget->setPalette(palette);
}

// The captions carry no "&", so the buddy adds no shortcut here; it lets Qt's accessibility name
// the box by its label. Text1 and Text2 have no label and get an accessible name of their own
// instead.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& rect, QPoint origin,
                  QWidget* buddy)
{
    auto* label = kvapp::placePixels(new QLabel(caption, parent), name, rect, origin);
    kvapp::setBackground(label, WindowGrey);
    label->setFont(kvapp::windowFont(SmallPoints));
    label->setBuddy(buddy);
    return label;
}

} // namespace

// Builds the window and wires its controls to the handlers below. They share DatabasePath, the
// file that is open, shown_, its content as last read, and MissionIds and MissionEntries, which
// run parallel to the rows of List1. Choosing a file sets the path and calls LoadMissionList(),
// which refills the rest; a successful insertion or edit calls it again, so that the list and the
// check of the next write start from the file as it now is. The dialogs write through
// databaseWrite(), and failed writes end in tellWriteFailure().
MainWindow::MainWindow(kvapp::Dialogs& dialogs, QWidget* parent) : QMainWindow(parent), dialogs_(dialogs)
{
    // Comes before the icon is asked for by name on the lines below.
    initNorvaneResources();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Norvane 1.0"));
    kvapp::setToolIcon(this, QStringLiteral("norvane"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    // The panes are placed by fixed pixels, so the area must not stretch; SetFixedSize on the
    // layout below holds the whole window to it. Frames 345 px wide lose their last column to the
    // clipping at 344.
    client->setFixedSize(344, 288);
    kvapp::setBackground(client, WindowGrey);
    setCentralWidget(client);

    buildMenus();
    // Needs the window icon set above, since the about pane is given windowIcon() when it is made.
    buildControls(client);
    buildHistory();
    buildComparison();
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    kvapp::pressFocusedButtonOnEnter(this);
    // Escape closes the about pane as its OK button does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, [this] {
        // The shortcut works in the whole window, so without this check Escape would move the
        // focus to lastFocus_ even with no pane to close.
        if (Frame1->isVisible())
            Command2_Click();
    });
}

// The controls are child widgets, deleted by the base class destructors after MainWindow's own
// members are gone. Whatever calls back into those members, such as the focusChanged lambda that
// sets lastFocus_, must therefore be cut off in this body.
MainWindow::~MainWindow()
{
    // The click wiring filters the list's viewport events; it goes before the list is torn down,
    // so that no event of the dying viewport reaches it.
    delete List1Click;
    // An open dialog that goes with the window moves the focus while the controls are torn down.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void MainWindow::buildMenus()
{
    QMenu* opp = menuBar()->addMenu(QStringLiteral("Open"));
    opp->setObjectName(QStringLiteral("opp"));
    QAction* tb = opp->addAction(QStringLiteral("textdb_XX.def"));
    tb->setObjectName(QStringLiteral("tb"));
    tb->setShortcut(QKeySequence::Open);
    connect(tb, &QAction::triggered, this, &MainWindow::tb_Click);

    // An action placed directly on the menu bar: a click runs ooo_Click at once, with no menu to
    // open.
    QAction* ooo = menuBar()->addAction(QStringLiteral("Help..."));
    ooo->setObjectName(QStringLiteral("ooo"));
    connect(ooo, &QAction::triggered, this, &MainWindow::ooo_Click);
}

// Rectangles are given in client-area coordinates, and a control inside a pane is passed the
// pane's top-left corner as origin, since it is a child of that pane. List1 at y = 8 in a pane
// whose top is at y = -8 thus lies 16 px below the pane's top; Text3 at y = 219 lies 11 px below
// the top of its pane at 208.
void MainWindow::buildControls(QWidget* client)
{
    const QColor darkRed(128, 0, 0);

    // Upper pane: its top edge lies 8 px above the client area, which clips it.
    const QRect upperRect(0, -8, 345, 217);
    auto* upper = kvapp::placePixels(makeFrame(client), QStringLiteral("Frame3"), upperRect, QPoint());
    const QPoint upperOrigin = upperRect.topLeft();

    List1 = kvapp::placePixels(new QListWidget(upper), QStringLiteral("List1"), QRect(8, 8, 329, 134), upperOrigin);
    List1->setSelectionMode(QAbstractItemView::SingleSelection);
    List1->setSortingEnabled(false);
    List1->setFont(kvapp::windowFont(SmallPoints));
    keepSystemBase(List1);
    kvapp::setTextColour(List1, QColor(0, 0, 128));
    List1->setAccessibleName(QStringLiteral("Missions"));
    List1Click = new kvapp::ListClick(List1, [this](int row) { List1_Click(row); });
    // row() gives -1 for an item that is not in the list, which EditMissionText refuses.
    connect(List1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { List1_DblClick(List1->row(item)); });
    // The context menu of the list: a right click selects the mission under it first.
    EditText = new QAction(QStringLiteral("Edit text\u2026"), List1);
    EditText->setObjectName(QStringLiteral("EditText"));
    // Disabled until a mission is selected; the itemSelectionChanged handler below keeps it in
    // step from then on.
    EditText->setEnabled(false);
    List1->addAction(EditText);
    List1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(EditText, &QAction::triggered, this, &MainWindow::EditText_Click);
    connect(List1, &QListWidget::itemSelectionChanged, this,
            [this] { EditText->setEnabled(!List1->selectedItems().isEmpty()); });
    // Return or Enter on a selected mission edits its text, as a double-click does.
    kvapp::onReturnKey(List1, [this] {
        if (List1->selectedItems().isEmpty())
            return false;
        EditText_Click();
        return true;
    });
    // Translating the whole database: in the list's context menu and, from anywhere in the window,
    // by their shortcuts; usable once a database has loaded.
    auto* separator = new QAction(List1);
    separator->setSeparator(true);
    List1->addAction(separator);
    ExportTexts = new QAction(QStringLiteral("Export texts\u2026"), List1);
    ExportTexts->setObjectName(QStringLiteral("ExportTexts"));
    ExportTexts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ImportTexts = new QAction(QStringLiteral("Import texts\u2026"), List1);
    ImportTexts->setObjectName(QStringLiteral("ImportTexts"));
    ImportTexts->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    // The same QAction sits in the list, for the context menu, and in the window, for the
    // shortcut, so one setEnabled in setInsertionEnabled switches both.
    for (QAction* action : {ExportTexts, ImportTexts}) {
        action->setEnabled(false);
        action->setShortcutContext(Qt::WindowShortcut);
        List1->addAction(action);
        addAction(action);
    }
    connect(ExportTexts, &QAction::triggered, this, &MainWindow::ExportTexts_Click);
    connect(ImportTexts, &QAction::triggered, this, &MainWindow::ImportTexts_Click);

    Text1 = kvapp::placePixels(new QLineEdit(upper), QStringLiteral("Text1"), QRect(8, 152, 329, 21), upperOrigin);
    kvapp::setBackground(Text1, Qt::white);
    kvapp::setTextColour(Text1, darkRed);
    Text1->setFont(kvapp::windowFont(SmallPoints));
    Text1->setMaxLength(TextMaxLength);
    Text1->setAccessibleName(QStringLiteral("Text to insert"));

    Command1 = kvapp::placePixels(new QPushButton(QStringLiteral("Insert"), upper), QStringLiteral("Command1"),
                      QRect(8, 176, 329, 25), upperOrigin);
    kvapp::setButtonFace(Command1, QColor(192, 192, 192));
    Command1->setFont(kvapp::windowFont(LargePoints));
    connect(Command1, &QPushButton::clicked, this, &MainWindow::Command1_Click);

    // Mission pane.
    const QRect missionRect(0, 208, 345, 49);
    auto* mission = kvapp::placePixels(makeFrame(client), QStringLiteral("Frame2"), missionRect, QPoint());
    const QPoint missionOrigin = missionRect.topLeft();
    Text3 = kvapp::placePixels(makeTextBox(mission, darkRed, SmallPoints), QStringLiteral("Text3"), QRect(48, 219, 121, 19),
                   missionOrigin);
    Text4 = kvapp::placePixels(makeTextBox(mission, darkRed, SmallPoints), QStringLiteral("Text4"), QRect(48, 235, 129, 19),
                   missionOrigin);
    makeLabel(mission, QStringLiteral("Label3"), QStringLiteral("Image:"), QRect(8, 219, 41, 17), missionOrigin, Text3);
    makeLabel(mission, QStringLiteral("Label5"), QStringLiteral("ID:"), QRect(8, 235, 41, 17), missionOrigin, Text4);

    // Bottom strip with the database path.
    const QRect bottomRect(0, 256, 345, 33);
    auto* bottom = kvapp::placePixels(makeFrame(client), QStringLiteral("Frame4"), bottomRect, QPoint());
    Text2 = kvapp::placePixels(makeTextBox(bottom, QColor(0, 0, 255), SmallPoints), QStringLiteral("Text2"),
                   QRect(8, 268, 329, 17), bottomRect.topLeft());
    Text2->setReadOnly(true);
    Text2->setAccessibleName(QStringLiteral("Database path"));

    // Tab passes over these boxes, which only show values, while a click still reaches them so
    // that their text can be copied. The tab order is then List1, Text1, Command1.
    for (QWidget* noTabStop : {static_cast<QWidget*>(Text2), static_cast<QWidget*>(Text3), static_cast<QWidget*>(Text4)})
        noTabStop->setFocusPolicy(Qt::ClickFocus);
    setTabOrder(List1, Text1);
    setTabOrder(Text1, Command1);

    Frame1 = new AboutPane(windowIcon(), client);
    connect(Frame1->okButton(), &QPushButton::clicked, this, &MainWindow::Command2_Click);
    // Remembers the last control used outside the about pane. now is null when the application
    // loses the focus; isAncestorOf(nullptr) is false, so the control remembered before is kept.
    // The pane's own OK button is left out, or closing the pane would try to give the focus back
    // to a hidden button.
    connect(qApp, &QApplication::focusChanged, this, [this, client](QWidget*, QWidget* now) {
        if (client->isAncestorOf(now) && !Frame1->isAncestorOf(now))
            lastFocus_ = now;
    });
}

void MainWindow::tb_Click()
{
    OpenTextDb();
}

// The pane covers every other control, so the keyboard goes to its OK button while it is shown
// and back to the control it was in last when OK hides it.
void MainWindow::ooo_Click()
{
    Frame1->show();
    Frame1->raise();
    Frame1->okButton()->setFocus();
}

void MainWindow::Command2_Click()
{
    // Taken first: hiding the focused OK button moves the keyboard on by itself.
    const QPointer<QWidget> back = lastFocus_;
    Frame1->hide();
    // back is null when no control had the focus before or that control has been deleted; the
    // focus then stays where hide() left it.
    if (back)
        back->setFocus();
}

// Shows the id and image name of the mission in this row. A row of -1, or one past the ids, leaves
// both boxes as they are.
void MainWindow::List1_Click(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= MissionIds.size())
        return;
    const std::int32_t id = MissionIds[static_cast<std::size_t>(row)];
    Text4->setText(kvapp::toQString(kv::textdb::missionIdText(id)));
    Text3->setText(kvapp::toQString(kv::textdb::missionImageName(id)));
}

void MainWindow::List1_DblClick(int row)
{
    EditMissionText(row);
}

void MainWindow::EditText_Click()
{
    // The current row and the selection are separate in Qt: a row can stay current with nothing
    // selected, so currentRow() alone would not do.
    if (!List1->selectedItems().isEmpty())
        EditMissionText(List1->currentRow());
}

// Edits the mission in this row through the dialog; rows outside the list are ignored.
void MainWindow::EditMissionText(int row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= MissionEntries.size())
        return;
    // The mission is held by its entry and id, not by its row, because the reload in the callback
    // replaces both vectors. The lambda copies ref for the same reason. LoadMissionList first
    // selects the last mission, and the edited one is then looked up by its entry and selected
    // instead; if it is not found, the last one stays selected.
    const kv::textdb::EntryRef ref{MissionEntries[static_cast<std::size_t>(row)], MissionIds[static_cast<std::size_t>(row)]};
    editMissionText(this, dialogs_, DatabasePath, ref, [this, ref] {
        if (!LoadMissionList())
            return;
        const auto edited = std::find(MissionEntries.begin(), MissionEntries.end(), ref.entry);
        if (edited != MissionEntries.end())
            List1Click->selectRow(static_cast<int>(edited - MissionEntries.begin()));
    }, databaseWrite());
}

// Bundles the window's commit step with its way of telling failures, so that a dialog's write is
// handled as the window's own. The lambda holds this, so the result must not be used after the
// window is gone.
DatabaseWrite MainWindow::databaseWrite()
{
    return {commit_, [this](QWidget* parent, const QString& failure, bool changedSinceShown) {
                return tellWriteFailure(parent, failure, changedSinceShown);
            }};
}

bool MainWindow::tellWriteFailure(QWidget* parent, const QString& failure, bool changedSinceShown)
{
    // A change from outside is known in two ways: the caller found it, or the commit step left its
    // refusal in refused_. An empty refused_ compares unequal, so it counts as no such change.
    const bool changedOutside = changedSinceShown || refused_ == kv::history::WriteErrorKind::ChangedOutside;
    // Cleared whatever follows, or a later failure of another kind would be taken for a change
    // from outside and answered with the offer to reload.
    refused_.reset();
    if (!changedOutside) {
        dialogs_.message(parent, QString(), failure, kvapp::MessageIcon::Exclamation);
        return false;
    }
    if (!dialogs_.confirm(parent, QString(), showAgainQuestion(failure), kvapp::MessageIcon::Exclamation))
        return false;
    // The offer was taken: the list is read again before true tells the dialog that it can close.
    listKeepingSelection();
    return true;
}

// Reloads the list and selects the same mission again where it still exists. Entry and id are
// copied out first, because LoadMissionList clears the list and replaces both vectors.
void MainWindow::listKeepingSelection()
{
    const int row = List1->selectedItems().isEmpty() ? -1 : List1->currentRow();
    const bool had = row >= 0 && static_cast<std::size_t>(row) < MissionEntries.size();
    const std::uint32_t entry = had ? MissionEntries[static_cast<std::size_t>(row)] : 0;
    const std::int32_t id = had ? MissionIds[static_cast<std::size_t>(row)] : 0;
    // After a failed load there is nothing to select; without an earlier selection, the last
    // mission, chosen by LoadMissionList, stays selected.
    if (!LoadMissionList() || !had)
        return;
    for (std::size_t i = 0; i < MissionEntries.size(); ++i)
        if (MissionEntries[i] == entry && MissionIds[i] == id)
            List1Click->selectRow(static_cast<int>(i));
}

void MainWindow::ExportTexts_Click()
{
    if (!DatabasePath.isEmpty())
        exportTranslation(this, dialogs_, DatabasePath);
}

void MainWindow::ImportTexts_Click()
{
    if (DatabasePath.isEmpty())
        return;
    // Tries again when the content is not held, for instance because the last read failed.
    if (!shown_)
        readShown();
    // A copy of its own for the import, since a reload while the dialog is open replaces shown_.
    // It is null when the file still cannot be read.
    auto shown = shown_ ? std::make_shared<const std::vector<std::byte>>(shown_->bytes) : nullptr;
    importTranslation(this, dialogs_, DatabasePath, std::move(shown), [this](std::size_t) { listKeepingSelection(); },
                      databaseWrite());
}

// Asks for a database and lists it. Cancelling keeps the database that was open, though the about
// pane is already hidden by then.
void MainWindow::OpenTextDb()
{
    Frame1->hide();
    const auto chosen = dialogs_.openFile(
        this, {QStringLiteral("Открыть textdb_XX.def файл"), QStringLiteral("*.def"), QStringLiteral("*.def")});
    if (!chosen)
        return;
    // Made absolute so that it still names the same file if the working directory changes.
    DatabasePath = QFileInfo(*chosen).absoluteFilePath();
    history_->reset();
    Text2->setText(kvapp::displayPath(DatabasePath));
    // Must come after DatabasePath is set, which it checks, and before LoadMissionList, which
    // disables the controls again when the load fails; the other way round a failed load would
    // leave them enabled.
    setInsertionEnabled(true);
    LoadMissionList();
}

// Reads the database at DatabasePath again and rebuilds the list, the ids and the entries
// together, so that one row index fits all three. Returns false after telling the user why when
// the scan fails, with the controls disabled; on success the last mission is selected.
bool MainWindow::LoadMissionList()
{
    List1->clear();
    MissionIds.clear();
    // The list comes from the very bytes every write is checked against; a file that cannot be
    // read whole is scanned by its name, for the cause.
    readShown();
    const auto path = kvapp::toPath(DatabasePath);
    auto scan = shown_ ? kv::textdb::scanMissions(std::span<const std::byte>(shown_->bytes)) : kv::textdb::scanMissions(path);
    // A scan of bytes knows no file name, so the path is added here for the message to name the
    // file.
    if (scan.failure && scan.failure->path.empty())
        scan.failure = kv::textdb::atPath(std::move(*scan.failure), path);
    // One row and one id are added for each mission, in the same order. Missions found before a
    // failure are listed as well, but the list is then disabled.
    for (const auto& mission : scan.missions) {
        List1->addItem(kvapp::toQString(mission.listText));
        MissionIds.push_back(mission.id);
    }
    MissionEntries = scan.entries;
    if (!scan.ok()) {
        List1->setCurrentRow(-1);
        // No mission is selected: the boxes no longer show one of the database before.
        Text3->clear();
        Text4->clear();
        const QFileInfo file(DatabasePath);
        // The size is passed on only for an existing regular file; a missing file or a folder
        // gives an empty optional.
        const auto size = file.isFile() ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(file.size())) : std::nullopt;
        dialogs_.message(this, QString(), loadFailureText(*scan.failure, size), kvapp::MessageIcon::Exclamation);
        setInsertionEnabled(false);
        refreshComparison();
        return false;
    }
    // An empty database loads successfully too, with no row to select.
    if (List1->count() > 0)
        List1Click->selectRow(List1->count() - 1);
    refreshComparison();
    return true;
}

// Inserts the text of Text1 as a new mission. The question about lost characters comes before any
// write, so cancelling it leaves the file and the box untouched.
void MainWindow::Command1_Click()
{
    if (!DatabasePath.isEmpty() && !acceptLostCharacters(this, dialogs_, kvapp::toU16(Text1->text())))
        return;
    const auto inserted = kv::textdb::insertMissionText(kvapp::toPath(DatabasePath), kvapp::toU16(Text1->text()),
                                                        commit_);
    if (!inserted) {
        // The flag is false because this handler makes no check of its own; a change from outside
        // is recognised by what the commit step left in refused_.
        tellWriteFailure(this, insertFailureText(inserted.error()), false);
        return;
    }
    // Nothing was written, so there is neither a reload nor a message of success.
    if (*inserted == kv::textdb::InsertOutcome::NothingToDo)
        return;
    // The file has just changed, so it is read again before anything else: the next write is
    // checked against the bytes held here, and old ones would make it look changed from outside.
    LoadMissionList();
    dialogs_.message(this, QString(), QStringLiteral("All Right!"), kvapp::MessageIcon::Information);
    // The text stays in its box; the keyboard goes to the list, on the new mission, so that only
    // a deliberate press of Insert inserts the text again.
    List1->setFocus();
}

// Switches everything that works on the open database. Export, import and the comparisons also
// need a path, so they stay disabled before the first file is chosen even when enabled is true.
// The Open menu is not touched, which leaves a way to choose another file after a failed load.
void MainWindow::setInsertionEnabled(bool enabled)
{
    List1->setEnabled(enabled);
    Text1->setEnabled(enabled);
    Command1->setEnabled(enabled);
    ExportTexts->setEnabled(enabled && !DatabasePath.isEmpty());
    ImportTexts->setEnabled(enabled && !DatabasePath.isEmpty());
    compareActions_.compare->setEnabled(enabled && !DatabasePath.isEmpty());
    compareActions_.compareFile->setEnabled(enabled && !DatabasePath.isEmpty());
}

} // namespace norvane
