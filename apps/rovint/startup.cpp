// SPDX-License-Identifier: MIT
#include "startup.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "main_window.h"
#include "messages.h"

#include "carindex/car_index_file.h"
#include "carindex/cars_in_file.h"

#include <cstdlib>
#include <filesystem>

namespace rovint {

namespace {

// A file that ends before record 82 is said once, when it is loaded.
void tellShortFile(kv::carindex::CarIndex& index, kvapp::Dialogs& dialogs)
{
    const auto length = index.File.size();
    // When the length cannot be determined the notice is skipped without a message, and start-up
    // goes on.
    if (!length)
        return;
    const auto cars = kv::carindex::carsInFile(*length);
    // The dialog has no parent because the main window is not built yet.
    if (!cars.complete)
        dialogs.message(nullptr, formCaption(),
                        shortFileText(QString::fromStdU16String(index.File.path().u16string()), *length, cars),
                        kvapp::MessageIcon::Information);
}

} // namespace

std::unique_ptr<MainWindow> startRovint(const QString& directory, kvapp::Dialogs& dialogs)
{
    auto index = kv::carindex::openCarIndex(kvapp::toPath(directory));
    if (!index) {
        dialogs.message(nullptr, formCaption(), openFailureText(index.error()), kvapp::MessageIcon::Critical);
        return nullptr;
    }
    // A newly created file is also a short one, so the else keeps the user from getting two
    // messages about the same empty file.
    if (index->Created)
        dialogs.message(nullptr, formCaption(),
                        createdEmptyText(kvapp::toQString(index->File.path().u16string())),
                        kvapp::MessageIcon::Information);
    else
        tellShortFile(*index, dialogs);
    // Ownership of the open index passes to the window here. The checks above must come first,
    // since they still read from index.
    return std::make_unique<MainWindow>(dialogs, std::move(*index));
}

int runRovint(const QString& directory, kvapp::Dialogs& dialogs, const std::function<int()>& exec)
{
    // The window is owned by this function, so it outlives the event loop run by exec and is
    // destroyed on return.
    const auto window = startRovint(directory, dialogs);
    if (!window)
        return EXIT_FAILURE;
    window->show();
    return exec();
}

} // namespace rovint
