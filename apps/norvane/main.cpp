// SPDX-License-Identifier: MIT
#include "common/application.h"
#include "common/dialogs.h"
#include "main_window.h"

#include <QApplication>

// Runs the norvane window until the application quits; dialogs is made before window, which uses
// it, and so is destroyed after it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvapp::setUpApplication(QStringLiteral("norvane"), kvapp::Language::English);
    kvapp::QtDialogs dialogs;
    norvane::MainWindow window(dialogs);
    window.show();
    return app.exec();
}
