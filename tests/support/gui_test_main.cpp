// SPDX-License-Identifier: MIT
// gtest main for window tests: one QApplication in the Fusion style and the bundled font, as the
// programs use.
#include "common/style.h"

#include <QApplication>
#include <QStyle>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    kvapp::useBundledFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
