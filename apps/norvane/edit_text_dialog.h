// SPDX-License-Identifier: MIT
#pragma once
// The dialog that changes a mission's text, EditTextDialog: the mission's id and image name, its
// whole stored text in an editable box (IdBox, ImageBox, TextBox), and OK and Cancel (OkButton,
// CancelButton).
//
// Stored texts may hold line breaks, so the box has several lines and wraps long ones. Return and
// Enter confirm, as in any dialog; Shift+Return or Ctrl+Return starts a new line. Escape cancels.
// OK does not close the dialog by itself: its owner closes it once the text is written, so that a
// failed write leaves the typed text in the box.
#include "textdb/change_text.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace norvane {

class EditTextDialog : public QDialog {
    Q_OBJECT
public:
    EditTextDialog(std::int32_t id, const kv::textdb::StoredText& stored, QWidget* parent);

    // The text to store: the box's lines, each one left as it was followed by its stored line break,
    // the others by the stored text's usual one (StoredText::lineBreak). While the box still shows
    // the stored text, that text exactly.
    std::u16string text() const;

signals:
    // OK, Return or Enter.
    void confirmed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::u16string stored_;
    std::u16string lineBreak_;
    QString shown_;  // the box's raw text right after it was filled
    QPlainTextEdit* box_;
    QPushButton* ok_;
};

} // namespace norvane
