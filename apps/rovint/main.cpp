// SPDX-License-Identifier: MIT
#include "common/application.h"
#include "common/dialogs.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    kvapp::setUpApplication(QStringLiteral("rovint"), kvapp::Language::Russian);
    kvapp::QtDialogs dialogs;
    // The car index is always the one beside the executable.
    return rovint::runRovint(QCoreApplication::applicationDirPath(), dialogs, [] { return QApplication::exec(); });
}
