// SPDX-License-Identifier: MIT
#include "common/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace kvapp {

// Builds each dialog on the stack, runs it modally with exec and turns the outcome into a plain
// value: a path, a path with a type index, or a bool. A cancelled file dialog and one that returns
// no file both give nullopt, so callers have one case to handle. The two configure functions only
// set up a dialog owned by the caller and do not run it. The base class's saveTypedFile falls back
// on the virtual saveFile, while QtDialogs shows a real choice of types.
void configureOpenDialog(QFileDialog& dialog, const OpenFileRequest& request)
{
    dialog.setWindowTitle(request.title);
    // Windows' own dialog matches names in any case; elsewhere Qt's dialog is told to below.
#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Only the case flag is cleared; the other entry filters the dialog came with stay in force.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // "(Tree.klz)" and "*.klz" give "(Tree.klz) (*.klz)"; Qt takes the pattern from the last
    // parentheses.
    dialog.setNameFilter(request.filterDescription + " (" + request.filterPattern + ")");
}

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    }
    // The switch has no default label, so a compiler can warn when a new MessageIcon lacks a case;
    // a value outside the enumeration ends here.
    return QMessageBox::NoIcon;
}

// The title bar's font is the desktop's, larger and bolder than the box's own on most desktops,
// and the bar also holds the window icon and the close button.
int titleBarWidth(const QMessageBox& box, const QString& title)
{
    constexpr int IconAndButtons = 160;
    QFont font = box.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    // A 10-point box font is measured as bold 12.5-point; a title 200 pixels wide in that font
    // gives 360.
    return QFontMetrics(font).horizontalAdvance(title) + IconAndButtons;
}

} // namespace

// The spacer goes in last because Qt can rebuild the box's grid while its contents are being set,
// and the spacer would be lost with the old grid. It takes a new row of no height across the whole
// grid, so it only forces a minimum width. If the layout is not a grid, the box keeps its natural
// width.
void configureMessageBox(QMessageBox& box, const QString& title, const QString& text, MessageIcon icon)
{
    box.setWindowTitle(title);
    box.setText(text);
    box.setIcon(boxIcon(icon));
    box.setStandardButtons(QMessageBox::Ok);
    // The box sizes itself to its text and buttons; a spacer across its grid keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box, title), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

std::optional<QString> QtDialogs::openFile(QWidget* parent, const OpenFileRequest& request)
{
    QFileDialog dialog(parent);
    configureOpenDialog(dialog, request);
    // An accepted dialog with an empty selection counts as a cancel, which keeps constFirst below
    // from reading an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const SaveFileRequest& request)
{
    QFileDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    // The system's own save dialog on Windows, Qt's elsewhere, as the open dialog.
#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filterDescription + " (*." + request.suffix + ")");
    // Qt adds this only to a name that has no suffix: with "png", "plot" comes back as "plot.png",
    // while "plot.jpg" stays as typed.
    dialog.setDefaultSuffix(request.suffix);
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Offers the first type alone, so the index returned is 0 and the other types are not shown. An
// implementation that only provides saveFile can rely on this. An empty list of types gives
// nullopt without opening a dialog.
std::optional<SavedFile> Dialogs::saveTypedFile(QWidget* parent, const SaveTypedFileRequest& request)
{
    if (request.types.empty())
        return std::nullopt;
    const FileType& first = request.types.front();
    const auto path = saveFile(parent, {request.title, first.description, first.suffix, request.suggestedName});
    if (!path)
        return std::nullopt;
    return SavedFile{*path, 0};
}

std::optional<SavedFile> QtDialogs::saveTypedFile(QWidget* parent, const SaveTypedFileRequest& request)
{
    if (request.types.empty())
        return std::nullopt;
    QFileDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    // The system's own save dialog on Windows, Qt's elsewhere, as the other dialogs.
#ifndef Q_OS_WIN
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FileType& type : request.types)
        filters << type.description + " (*." + type.suffix + ")";
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.types.front().suffix);
    // The suffix a bare name gets, and the one the offered name shows, follow the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        const auto at = filters.indexOf(filter);
        if (at < 0)
            return;
        const QString suffix = request.types[static_cast<std::size_t>(at)].suffix;
        dialog.setDefaultSuffix(suffix);
    });
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const auto type = std::max<qsizetype>(0, filters.indexOf(dialog.selectedNameFilter()));
    return SavedFile{dialog.selectedFiles().constFirst(), static_cast<int>(type)};
}

void QtDialogs::message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(parent);
    configureMessageBox(box, title, text, icon);
    box.exec();
}

// Escape and the title bar's close button both count as Cancel, so only a press of OK returns
// true.
bool QtDialogs::confirm(QWidget* parent, const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace kvapp
