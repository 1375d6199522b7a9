// SPDX-License-Identifier: MIT
// gtest main for window tests: one QApplication in the Fusion style and the bundled font, as the
// programs use, over a theme that gives widget classes fonts of their own as Windows' does.
#include "common/style.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    // Windows' theme gives menus, message boxes, tooltips and item views the system's faces; the
    // programs' one font must replace those as well.
    const QFont themeFace(QStringLiteral("DejaVu Sans"), 11);
    for (const char* widgetClass : {"QMenu", "QMenuBar", "QMessageBox", "QTipLabel", "QAbstractItemView", "QLabel"})
        QApplication::setFont(themeFace, widgetClass);
    kvapp::useBundledFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
