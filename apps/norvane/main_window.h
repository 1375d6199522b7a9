#pragma once
// The mission text tool window, Form1: the mission list of a text database, the box and button
// that insert a new text, the selected mission's image name and ID, the database path and the
// about pane.
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kvapp {
class Dialogs;
class ListClick;
} // namespace kvapp

namespace norvane {

class AboutPane;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(kvapp::Dialogs& dialogs, QWidget* parent = nullptr);
    ~MainWindow() override;

private:
    void buildMenus();
    void buildControls(QWidget* client);

    void tb_Click();
    void ooo_Click();
    void List1_Click(int row);
    void Command1_Click();
    void Command2_Click();

    void OpenTextDb();
    void LoadMissionList();
    void setInsertionEnabled(bool enabled);

    kvapp::Dialogs& dialogs_;
    QString DatabasePath;
    std::vector<std::int32_t> MissionIds;

    QListWidget* List1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    AboutPane* Frame1 = nullptr;
    kvapp::ListClick* List1Click = nullptr;
    QPointer<QWidget> lastFocus_;  // the control outside the about pane that had the keyboard last
};

} // namespace norvane
