#include "common/dialogs.h"
#include "startup.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("rovint");
    QApplication::setStyle("Fusion");
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/rovint.svg")));
    kvapp::QtDialogs dialogs;
    // The car index is always the one beside the executable.
    return rovint::runRovint(QCoreApplication::applicationDirPath(), dialogs, [] { return QApplication::exec(); });
}
