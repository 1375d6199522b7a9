// SPDX-License-Identifier: MIT
#include "common/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

#ifdef KV_QT_TRANSLATIONS_BUILT_IN
// Resources of a static library are linked in only when named; the macro names a global function.
static void initTranslationResources() { Q_INIT_RESOURCE(qt_translations); }
#endif

namespace kvapp {

bool useQtTranslation(Language language)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (language == Language::English)
        return true;
#ifdef KV_QT_TRANSLATIONS_BUILT_IN
    initTranslationResources();
#endif
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("qtbase_ru");
    if (!translator->load(name, QStringLiteral(":/qt_translations")) &&
        !translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace kvapp
