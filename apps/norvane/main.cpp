#include "common/dialogs.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("norvane");
    QApplication::setStyle("Fusion");
    kvapp::QtDialogs dialogs;
    norvane::MainWindow window(dialogs);
    window.show();
    return app.exec();
}
