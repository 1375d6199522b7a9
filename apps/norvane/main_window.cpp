#include "main_window.h"

namespace norvane {

MainWindow::MainWindow(kvapp::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Norvane 1.0"));
    setFixedSize(344, 288);
}

} // namespace norvane
