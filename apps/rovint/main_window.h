#pragma once
#include <QWidget>

namespace kvapp { class Dialogs; }

namespace rovint {

// The car index editor window, Form1.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(kvapp::Dialogs& dialogs, QWidget* parent = nullptr);

private:
    kvapp::Dialogs& dialogs_;
};

} // namespace rovint
