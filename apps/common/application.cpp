// SPDX-License-Identifier: MIT
#include "common/application.h"

#include "common/qt_translation.h"
#include "common/style.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace kvapp {

// Applies process-wide Qt settings, and loads a tool's icon by name for both one window and the
// whole application, where the last call wins.
void setUpApplication(const QString& tool, Language language)
{
    QCoreApplication::setApplicationName(tool);
    QApplication::setStyle(QStringLiteral("Fusion"));
    useBundledFont();
    useQtTranslation(language);
}

QIcon toolIcon(const QString& tool)
{
    // A name without a matching resource gives an icon that draws nothing, not an error.
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(tool));
}

void setToolIcon(QWidget* window, const QString& tool)
{
    const QIcon icon = toolIcon(tool);
    window->setWindowIcon(icon);
    QApplication::setWindowIcon(icon);
}

} // namespace kvapp
