// SPDX-License-Identifier: MIT
#include "messages.h"

#include "common/file_errors.h"
#include "common/qt_text.h"

namespace rovint {

namespace {

QString whatFailed(kv::FileErrorKind kind)
{
    // The switch has no default, so a compiler can warn when a new kind is added; the empty text
    // after it covers a value outside the enumeration.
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
    QString text = whatFailed(error.kind) + QStringLiteral("\n\nФайл: ") + kvapp::displayPath(error.path);
    // A negative offset means the failure has no position in the file, and the line is left out;
    // offset 0 is a real position and is shown.
    if (error.offset >= 0)
        text += QStringLiteral("\nСмещение: ") + QString::number(error.offset);
    text += QStringLiteral("\nПричина: ") + kvapp::failureCause(error.system, kvapp::Language::Russian) + QStringLiteral(".");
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

QString changedOutsideText(const QString& path)
{
    // Built as a refusal of kind ChangedOutside, so the wording stays the same as writeRefusalText
    // gives and already says that nothing was saved; only the question is added.
    return writeRefusalText({kv::history::WriteErrorKind::ChangedOutside, kvapp::toPath(path), {}, 0}) +
           QStringLiteral("\n\nПоказать файл заново?");
}

QString writeRefusalText(const kv::history::WriteError& error)
{
    QString text = kvapp::writeFailure(error, kvapp::Language::Russian);
    // The phrase opens the message here, so its first letter is raised; the indexing relies on the
    // phrase not being empty.
    text[0] = text[0].toUpper();
    return text + QStringLiteral(".\n\nИзменения не сохранены.");
}

QString createdEmptyText(const QString& path)
{
    return QStringLiteral("Файл carindex.def не найден в папке программы, поэтому создан новый пустой файл:\n%1\n\n"
                          "Все 81 машина в списке будут пустыми. Редактор всегда открывает carindex.def из папки, "
                          "в которой лежит сама программа: чтобы править машины игры, положите её carindex.def "
                          "в эту папку и запустите редактор снова.")
        .arg(kvapp::displayPath(path));
}

QString emptyBoxText(const QString& label)
{
    return QStringLiteral("Поле «%1» пустое: изменения не сохранены.\nЗаполните его и сохраните снова.").arg(label);
}

// The boxes still hold another record's names in this case, so saving them would put the wrong car
// into this record.
QString unreadRecordText(std::int32_t record)
{
    return QStringLiteral("Запись %1 не удалось прочитать, когда её выбрали в списке, и поля показывают не её: "
                          "изменения не сохранены.\nВыберите машину в списке снова.")
        .arg(record);
}

QString shortFileText(const QString& path, std::uint64_t fileLength, const kv::carindex::CarsInFile& cars)
{
    const QString saving = QStringLiteral("Сохранение любой из них удлинит файл до конца её записи, "
                                          "а промежуток до неё заполнится нулями.");
    // An empty file is answered from its length alone, without looking at cars.
    if (fileLength == 0)
        return QStringLiteral("Файл carindex.def пуст:\n%1\n\nВсе 81 машина в списке пустые. ").arg(kvapp::displayPath(path)) + saving;
    // The path is filled in last, so a percent sign and digit inside it cannot be taken for a
    // marker still to be replaced.
    QString text = QStringLiteral("Файл carindex.def короче 82 записей по 168 байт (его длина %1 байт):\n%2\n\n")
                       .arg(fileLength)
                       .arg(kvapp::displayPath(path));
    // cars.whole counts from record 2, so the last whole car is record whole + 1 and a cut one is
    // record whole + 2. In a file of 700 bytes, records 1 to 4 take 672: whole is 3, records 2 to
    // 4 are complete, and record 5 is cut after 28 bytes.
    if (cars.whole > 0)
        text += QStringLiteral("Целиком в нём записаны %1 из 81 машин списка: первые %1 (записи со 2-й по %2-ю).")
                    .arg(cars.whole)
                    .arg(cars.whole + 1);
    else
        text += QStringLiteral("В нём нет ни одной целой записи машины.");
    // This does not depend on the branch above: with no whole car, the cut one is record 2.
    if (cars.cut)
        text += QStringLiteral(" Запись %1 обрывается концом файла: её недостающие байты показаны нулями.")
                    .arg(cars.whole + 2);
    return text + QStringLiteral(" Остальные машины показаны пустыми. ") + saving;
}

QString lostCharactersText(const QString& listed)
{
    return QStringLiteral("В полях есть символы, которых нет в кодировке Windows-1251: %1\n"
                          "Каждый из них будет записан в файл как «?».").arg(listed);
}

QString readOnlySaveText(kv::carindex::CarIndexAccess access, const QString& path)
{
    QString text;
    // A file that is itself marked read-only can be released where it is; any other access value
    // gets the advice to copy the program elsewhere. A writable value is not told apart, so this
    // text fits only after a refused save.
    if (access == kv::carindex::CarIndexAccess::FileReadOnly) {
        text = QStringLiteral("Файл доступен только для чтения: изменения не сохранены.\n\nФайл: %1\n\n")
                   .arg(kvapp::displayPath(path));
#ifdef Q_OS_WIN
        // The way to allow writing is chosen by platform at compile time; either way the editor
        // has to be started again, because the access was settled when the file was opened.
        text += QStringLiteral("Снимите с файла отметку «Только чтение» (Свойства файла, вкладка «Общие») "
                               "и запустите редактор снова.");
#else
        text += QStringLiteral("Разрешите запись в файл в его правах доступа (например, chmod u+w carindex.def) "
                               "и запустите редактор снова.");
#endif
        return text;
    }
    return QStringLiteral("В этот файл нельзя писать: система не даёт открыть его для записи (у этой учётной записи "
                          "нет прав на запись в файл или в папку программы, например в Program Files): "
                          "изменения не сохранены.\n\nФайл: %1\n\nСкопируйте программу вместе с файлом "
                          "carindex.def в папку, в которую вы можете писать (например, в «Документы»), и запустите "
                          "её оттуда; потом скопируйте изменённый файл обратно.")
        .arg(kvapp::displayPath(path));
}

} // namespace rovint
