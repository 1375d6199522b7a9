// SPDX-License-Identifier: MIT
#pragma once
// A car index built in code and the editor window started on it, with helpers to find controls.
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include "rovint/main_window.h"

#include <QString>

#include <memory>
#include <string>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvtest {

using kvtest::Bytes;
using kvtest::slice;

inline constexpr std::size_t RecordSize = 168;

// Fields of record n of carFile(): every record differs, the models of even records are padded
// with spaces, the rest with zeros; carName is Cyrillic ("Машина n"), extra a non-zero pattern.
std::string systemNameOf(int n);
std::string modelOf(int n);
std::string shadowModelOf(int n);
QString carNameOf(int n);
std::string carNameBytesOf(int n);  // Windows-1251
inline const QString FirstRecordName = QStringLiteral("Первая");

Bytes carFile(int records);
// text in 1 byte a character, zero-padded to width.
Bytes zeroPadded(std::string_view text, std::size_t width);

struct Editor {
    kvtest::TempDir dir;
    std::filesystem::path path = dir.file("carindex.def");
    kvtest::ScriptedDialogs dialogs;
    std::unique_ptr<rovint::MainWindow> window;

    // Writes file as carindex.def, starts the window on the directory and shows it.
    void start(const Bytes& file);
    QLineEdit* text(int i) const;  // Text1 .. Text4
    QListWidget* list() const;
    QPushButton* save() const;
    // Clicks entry row of List1 with the mouse.
    void clickRow(int row) const;
};

} // namespace kvtest
