#include "main_window.h"

namespace kolvex {

MainWindow::MainWindow(kvapp::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Kolvex 0.9 - Beta версия"));
    setFixedSize(712, 496);
}

} // namespace kolvex
