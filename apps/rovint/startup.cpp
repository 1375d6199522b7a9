// SPDX-License-Identifier: MIT
#include "startup.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "main_window.h"
#include "messages.h"

#include "carindex/car_index_file.h"

#include <cstdlib>
#include <filesystem>

namespace rovint {

std::unique_ptr<MainWindow> startRovint(const QString& directory, kvapp::Dialogs& dialogs)
{
    auto index = kv::carindex::openCarIndex(kvapp::toPath(directory));
    if (!index) {
        dialogs.message(nullptr, formCaption(), openFailureText(index.error()), kvapp::MessageIcon::Critical);
        return nullptr;
    }
    if (index->Created)
        dialogs.message(nullptr, formCaption(),
                        createdEmptyText(kvapp::toQString(index->File.path().u16string())),
                        kvapp::MessageIcon::Information);
    return std::make_unique<MainWindow>(dialogs, std::move(*index));
}

int runRovint(const QString& directory, kvapp::Dialogs& dialogs, const std::function<int()>& exec)
{
    const auto window = startRovint(directory, dialogs);
    if (!window)
        return EXIT_FAILURE;
    window->show();
    return exec();
}

} // namespace rovint
