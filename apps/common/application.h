// SPDX-License-Identifier: MIT
#pragma once
// What each program and each tool window sets up once: the program's name, style and language,
// and the tool's icon.
#include "common/file_errors.h"

#include <QString>

class QIcon;
class QWidget;

namespace kvapp {

// The program's name (message-box titles stay what the code sets), the Fusion style and the
// bundled font, so the windows do not depend on the desktop theme or the system's fonts, and
// Qt's own texts in the language of the tool's windows.
void setUpApplication(const QString& tool, Language language);

// The tool's icon, from the resource ":/icons/<tool>.svg".
QIcon toolIcon(const QString& tool);
// Gives the window the tool's icon, and the application too, for its message boxes.
void setToolIcon(QWidget* window, const QString& tool);

} // namespace kvapp
