#include "messages.h"

#include "common/qt_text.h"

namespace rovint {

namespace {

QString whatFailed(kv::FileErrorKind kind)
{
    switch (kind) {
    case kv::FileErrorKind::OpenFailed: return QStringLiteral("Не удалось открыть файл для чтения и записи.");
    case kv::FileErrorKind::ReadFailed: return QStringLiteral("Не удалось прочитать файл.");
    case kv::FileErrorKind::WriteFailed: return QStringLiteral("Не удалось записать в файл.");
    case kv::FileErrorKind::SizeFailed: return QStringLiteral("Не удалось определить длину файла.");
    }
    return {};
}

// What failed, the file, where in it, and the system's reason.
QString describe(const kv::FileError& error)
{
    QString text = whatFailed(error.kind) + QStringLiteral("\n\nФайл: ") + kvapp::toQString(error.path.u16string());
    if (error.offset >= 0)
        text += QStringLiteral("\nСмещение: ") + QString::number(error.offset);
    text += QStringLiteral("\nПричина: ")
        + (error.system ? QString::fromLocal8Bit(error.system.message()) : QStringLiteral("неизвестна"));
    return text;
}

} // namespace

QString formCaption()
{
    return QStringLiteral("Редактор файла carindex.def");
}

QString openFailureText(const kv::FileError& error)
{
    return describe(error) + QStringLiteral("\n\nБез этого файла редактор работать не может и будет закрыт.");
}

QString saveFailureText(const kv::FileError& error)
{
    return describe(error) + QStringLiteral("\n\nИзменения не сохранены.");
}

} // namespace rovint
