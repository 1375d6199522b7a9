// SPDX-License-Identifier: MIT
#include "edit_text_dialog.h"

#include "common/keyboard.h"
#include "common/qt_text.h"
#include "common/style.h"
#include "text/line_breaks.h"
#include "textdb/mission_scan.h"
#include "window_look.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <string_view>
#include <vector>

namespace norvane {

namespace {

// The text document ends each paragraph with U+2029 and a soft line break with U+2028.
bool isBoxLineBreak(QChar c) { return c == QChar::ParagraphSeparator || c == QChar::LineSeparator; }

// The box's text as the document holds it. toPlainText() would turn no-break spaces, which
// Windows-1251 has (0xA0), into plain spaces.
QString rawText(const QPlainTextEdit& box) { return box.document()->toRawText(); }

// Read-only rather than disabled, so that the text can still be selected and copied. The parent
// owns the box.
QLineEdit* readOnlyBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

// Fills the box, keeps what the box made of the text in shown_, and wires OK to confirmed() and
// Cancel to reject(). The button box's accepted() is left unconnected, because QDialog::accept
// would close the dialog before the owner had written the text.
EditTextDialog::EditTextDialog(std::int32_t id, const kv::textdb::StoredText& stored, QWidget* parent)
    : QDialog(parent), stored_(stored.text), lineBreak_(stored.lineBreak)
{
    setObjectName(QStringLiteral("EditTextDialog"));
    setWindowTitle(QStringLiteral("Edit text"));
    setFont(kvapp::windowFont(SmallPoints));

    auto* idBox = readOnlyBox(QStringLiteral("IdBox"), kvapp::toQString(kv::textdb::missionIdText(id)), this);
    auto* imageBox =
        readOnlyBox(QStringLiteral("ImageBox"), kvapp::toQString(kv::textdb::missionImageName(id)), this);

    box_ = new QPlainTextEdit(this);
    box_->setObjectName(QStringLiteral("TextBox"));
    // Tab moves on to the buttons instead of typing a tab character.
    box_->setTabChangesFocus(true);
    box_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // "\r\n", "\n" and "\r" each become one line of the box.
    box_->setPlainText(kvapp::toQString(stored_));
    box_->installEventFilter(this);
    // Must follow setPlainText and come before any edit: text() compares against it to tell
    // whether the user changed anything.
    shown_ = rawText(*box_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID:"), idBox);
    form->addRow(QStringLiteral("Image:"), imageBox);
    form->addRow(QStringLiteral("Text:"), box_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("OkButton"));
    ok_->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(ok_, &QPushButton::clicked, this, &EditTextDialog::confirmed);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(420, 240);
    box_->setFocus();
    box_->moveCursor(QTextCursor::End);
}

std::u16string EditTextDialog::text() const
{
    const QString raw = rawText(*box_);
    // Compared in the box's own form: the box turns "\r\n" and its like into U+2029, so a
    // comparison with stored_ would see an edit where there was none.
    if (raw == shown_)
        return stored_;
    // The box's lines; each one the edit left as it was keeps its stored break.
    const std::u16string edited = raw.toStdU16String();
    // Views into edited, which must stay alive and unchanged until joinEditedLines returns.
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    // Runs one step past the last character so that the last line, which no break closes, is added
    // too. "ab", U+2029, "c" has size 4: i = 2 adds "ab" and sets start to 3, i = 4 adds "c". An
    // empty box gives one empty line.
    for (std::size_t i = 0; i <= edited.size(); ++i) {
        if (i == edited.size() || isBoxLineBreak(QChar(edited[i]))) {
            lines.emplace_back(std::u16string_view(edited).substr(start, i - start));
            start = i + 1;
        }
    }
    return kv::joinEditedLines(stored_, lines, lineBreak_);
}

bool EditTextDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the box's keys before the box does; otherwise Return would start a new line
    // there and never reach OK.
    if (watched == box_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (kvapp::isReturnKey(*key)) {
            // Enter on the number pad carries KeypadModifier, which must not make it differ from
            // Return.
            const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::NoModifier)
                ok_->click();
            else if (modifiers == Qt::ShiftModifier || modifiers == Qt::ControlModifier)
                box_->insertPlainText(QStringLiteral("\n"));
            // Other combinations, such as Alt+Return, are swallowed too, without effect.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace norvane
