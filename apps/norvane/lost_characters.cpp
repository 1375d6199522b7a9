// SPDX-License-Identifier: MIT
#include "lost_characters.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "messages.h"
#include "text/cp1251.h"

#include <string>

namespace norvane {

// The user is asked only when the list of characters outside Windows-1251 is not empty; otherwise
// the text passes without a dialog.
bool acceptLostCharacters(QWidget* parent, kvapp::Dialogs& dialogs, std::u16string_view text)
{
    // The listing function takes several texts, hence the array of one.
    const std::u16string_view texts[] = {text};
    const std::u16string listed = kv::listCharactersOutsideCp1251(texts);
    if (listed.empty())
        return true;
    return dialogs.confirm(parent, QString(), lostCharactersText(kvapp::toQString(listed)),
                           kvapp::MessageIcon::Exclamation);
}

} // namespace norvane
