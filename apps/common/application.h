// SPDX-License-Identifier: MIT
#pragma once
// What each program and each tool window sets up once: the program's name and style, and the
// tool's icon.
#include <QString>

class QIcon;
class QWidget;

namespace kvapp {

// The program's name (message-box titles stay what the code sets), the Fusion style and the
// bundled font, so the windows do not depend on the desktop theme or the system's fonts.
void setUpApplication(const QString& tool);

// The tool's icon, from the resource ":/icons/<tool>.svg".
QIcon toolIcon(const QString& tool);
// Gives the window the tool's icon, and the application too, for its message boxes.
void setToolIcon(QWidget* window, const QString& tool);

} // namespace kvapp
