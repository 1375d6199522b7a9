// SPDX-License-Identifier: MIT
#pragma once
// The mission tool's window on scripted dialogs, shown, with a folder for its database, and the
// steps its tests share: find a control, open a database, click a row, insert a text.
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include "norvane/main_window.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvtest {

struct NorvaneWindow {
    NorvaneWindow();
    ~NorvaneWindow();

    // The named child of in; a missing one fails the test.
    template <class W>
    static W* find(QObject* in, const char* name)
    {
        auto* w = in->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    template <class W>
    W* find(const char* name) const
    {
        return find<W>(window.get(), name);
    }
    QListWidget* list() const;
    QLineEdit* box(const char* name) const;
    QPushButton* button(const char* name) const;
    QAction* action(const char* name) const;

    // Makes the window the active one, as a click on it does; false when it does not become so.
    bool activate();
    // Opens file through the menu item "textdb_XX.def", its dialog answered with file.
    void open(const std::filesystem::path& file);
    // Writes bytes as the database (path) and opens it; a message on the open fails the test.
    void openDatabase(const Bytes& bytes);
    QPoint rowCentre(int row) const;
    // A mouse click on the list's row.
    void clickRow(int row) const;
    // The list's texts, top to bottom.
    QStringList items() const;
    // Types text into Text1 and presses Insert.
    void insert(const QString& text);
    // The mission shown: its number (Text4) and its image name (Text3).
    void expectShown(const char* id, const char* image) const;

    TempDir dir;
    std::filesystem::path path = dir.file("textdb_en.def");
    ScriptedDialogs dialogs;
    std::unique_ptr<norvane::MainWindow> window;
};

} // namespace kvtest
