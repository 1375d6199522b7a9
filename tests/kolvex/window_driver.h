// SPDX-License-Identifier: MIT
#pragma once
// Drives a real Form1 through its controls: finds them by objectName, clicks and types as a user
// does, and answers its dialogs through the scripted seam.
#include "kolvex/main_window.h"
#include "support/scripted_dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>

namespace kvtest {

class WindowDriver {
public:
    WindowDriver();

    template <class T = QWidget>
    T* get(const QString& name) const
    {
        T* widget = name == QStringLiteral("Form1") ? qobject_cast<T*>(window_.get())
                                                    : window_->findChild<T*>(name);
        if (!widget)
            ADD_FAILURE() << "no control " << name.toStdString();
        return widget;
    }
    QLineEdit* box(const QString& name) const { return get<QLineEdit>(name); }
    QListWidget* list(const QString& name) const { return get<QListWidget>(name); }

    kolvex::MainWindow& window() { return *window_; }
    ScriptedDialogs dialogs;

    // The open button with the dialog answering path.
    void open(const std::filesystem::path& path);
    void click(const QString& name);
    // A mouse click on the item's rectangle in the list's viewport.
    void clickItem(const QString& listName, int row);
    // Replaces a box's text as typing does.
    void type(const QString& boxName, const QString& text);
    QString text(const QString& name) const;
    QStringList items(const QString& listName) const;

private:
    std::unique_ptr<kolvex::MainWindow> window_;
};

QString qpath(const std::filesystem::path& path);

} // namespace kvtest
