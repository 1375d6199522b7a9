// SPDX-License-Identifier: MIT
#pragma once
// The three windows behind one small driver each, for the tests that run one table over all of
// them: a window on one file, opened through a name, its one edit-and-write, undo and redo.
#include "support/fixture.h"
#include "support/scripted_dialogs.h"

#include <QString>
#include <QtCore/qnamespace.h>

#include <cstddef>
#include <filesystem>
#include <memory>

class QLineEdit;
class QWidget;

namespace kvtest {

struct Editor;

class Tool {
public:
    virtual ~Tool() = default;
    virtual const char* name() const = 0;
    // True when the window writes by replacing the file (a hard link would be split).
    virtual bool replaces() const = 0;
    // The bytes the test writes as the file before the window opens it.
    virtual Bytes fixture() const = 0;
    // Opens the file through name (written already) and shows what the write will change.
    virtual void open(const std::filesystem::path& name) = 0;
    // Edits and writes (each call another value); then what the window told, question or message.
    virtual void write() = 0;
    // Selects again what open() selected (after the window showed the file anew).
    virtual void reselect() = 0;
    // The offset of bytes that the next write depends on.
    virtual std::size_t shownOffset() const = 0;
    // A box of the window with typing of its own, which the write does not fill.
    virtual QLineEdit* typingBox() = 0;
    virtual QWidget* window() = 0;
    virtual ScriptedDialogs& dialogs() = 0;

    // The window's keys, pressed where the keyboard is, with the window active.
    void keys(int key, Qt::KeyboardModifiers modifiers);
    void undo();
    // Ctrl+Y, or Ctrl+Shift+Z.
    void redo(bool y);

    std::size_t told() { return dialogs().messages.size() + dialogs().confirms.size(); }
    QString lastTold();
};

// A tool's window with its folder: the file is d.file, opened through the name open() is given.
struct Desk {
    std::unique_ptr<Tool> tool;
    std::unique_ptr<Editor> editor; // rovint's folder and window
    TempDir own;
    std::filesystem::path folder;
    std::filesystem::path file;

    Desk();
    ~Desk();
};

// Whether text holds one of the words, given as "one|other" (the windows' two languages); "" is any.
bool toldOneOf(const QString& text, const char* words);

inline constexpr int ToolCount = 3;
// 0 kolvex, 1 rovint, 2 norvane.
void setUp(Desk& d, int which);

} // namespace kvtest
