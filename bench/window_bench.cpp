// SPDX-License-Identifier: MIT
#include "window_bench.h"

#include "bench_main.h"
#include "common/application.h"
#include "common/qt_text.h"

#include <QApplication>

namespace kvbench {

// Answers open dialogs with one fixed file and runs the benchmarks inside a Qt application.
std::optional<QString> FileDialogs::openFile(QWidget*, const kvapp::OpenFileRequest&)
{
    return kvapp::toQString(file_.u16string());
}

int runWindowBenchmarks(int argc, char** argv)
{
    // QApplication picks its platform when constructed, so the default is set before; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvapp::setUpApplication(QStringLiteral("kolvex"), kvapp::Language::Russian);
    return runBenchmarks(argc, argv);
}

} // namespace kvbench
