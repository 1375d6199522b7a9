/*
 * Starts the Qt application, shows the one window and runs the event loop, whose result becomes
 * the exit code.
 */
#include "common/dialogs.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("kolvex");
    QApplication::setStyle("Fusion");
    kvapp::QtDialogs dialogs;
    kolvex::MainWindow window(dialogs);
    QApplication::setWindowIcon(window.windowIcon());
    window.show();
    return app.exec();
}
