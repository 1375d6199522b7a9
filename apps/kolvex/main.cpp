// SPDX-License-Identifier: MIT
#include "common/application.h"
#include "common/dialogs.h"
#include "main_window.h"

#include <QApplication>

// Widgets need the QApplication, so it comes first; locals die in reverse order, the window before
// its dialogs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvapp::setUpApplication(QStringLiteral("kolvex"), kvapp::Language::Russian);
    kvapp::QtDialogs dialogs;
    kolvex::MainWindow window(dialogs);
    window.show();
    return app.exec();
}
