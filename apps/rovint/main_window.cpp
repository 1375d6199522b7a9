#include "main_window.h"

namespace rovint {

MainWindow::MainWindow(kvapp::Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    setObjectName("Form1");
    setWindowTitle(QStringLiteral("Редактор файла carindex.def"));
    setFixedSize(620, 447);
}

} // namespace rovint
