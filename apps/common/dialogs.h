// SPDX-License-Identifier: MIT
#pragma once
// The seam for everything modal: the open-file dialog, message boxes, OK/Cancel questions and the beep.
// Windows call these; tests install a scripted implementation that answers without a screen.
#include <QString>

#include <optional>
#include <vector>

class QFileDialog;
class QMessageBox;
class QWidget;

namespace kvapp {

struct OpenFileRequest {
    QString title;
    QString filterDescription;  // e.g. "(Tree.klz)"
    QString filterPattern;      // e.g. "*.klz", matched case-insensitively
};

struct SaveFileRequest {
    QString title;
    QString filterDescription;  // e.g. "PNG"
    QString suffix;             // e.g. "png": the pattern is "*." suffix, and a name without it gets it
    QString suggestedName;      // file name offered first
};

// One file type of a save dialog that offers several.
struct FileType {
    QString description; // e.g. "gettext PO"
    QString suffix;      // e.g. "po": the pattern is "*." suffix
};

struct SaveTypedFileRequest {
    QString title;
    std::vector<FileType> types; // the first is chosen at first
    QString suggestedName;       // file name (or path) offered first, with the first type's suffix
};

// The path to write and the index of the type chosen; a name typed without a suffix gets the type's.
struct SavedFile {
    QString path;
    int type = 0;
};

enum class MessageIcon { None, Information, Exclamation, Critical };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen existing file, or nullopt when the user cancels.
    virtual std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) = 0;
    // The path to write, chosen by the user (asked before replacing a file), or nullopt on cancel.
    virtual std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    // The same with a choice of file types. By default the first type's plain save dialog.
    virtual std::optional<SavedFile> saveTypedFile(QWidget* parent, const SaveTypedFileRequest& request);
    // A modal box with one OK button.
    virtual void message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) = 0;
    // A modal box with OK and Cancel (OK the default, Escape cancels); true when the user chose OK.
    virtual bool confirm(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) = 0;
    virtual void beep() = 0;
};

// Sets up Qt's own open dialog (not the desktop's native one) for an existing file of the
// request's type; its name filter ignores case, so TREE.KLZ shows beside tree.klz, and its
// file-type box shows the description alone, without the pattern.
void configureOpenDialog(QFileDialog& dialog, const OpenFileRequest& request);

// Sets up a message box with one OK button, at least wide enough for its whole title to show in
// the title bar, even when its text is short or empty.
void configureMessageBox(QMessageBox& box, const QString& title, const QString& text, MessageIcon icon);

// Qt's own dialogs.
class QtDialogs final : public Dialogs {
public:
    std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;
    std::optional<SavedFile> saveTypedFile(QWidget* parent, const SaveTypedFileRequest& request) override;
    void message(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    bool confirm(QWidget* parent, const QString& title, const QString& text, MessageIcon icon) override;
    void beep() override;
};

} // namespace kvapp
