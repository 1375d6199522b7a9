// SPDX-License-Identifier: MIT
#include "messages.h"

#include "common/file_errors.h"
#include "common/qt_text.h"


#include <filesystem>
#include <optional>
#include <system_error>

namespace kolvex {
namespace {

// Composes the Russian title and text of the window's reports from an error value plus a path,
// field or size. The public functions choose the title and join the parts, and the helpers in the
// unnamed namespace turn an enum value or an error code into a phrase. A failed load is worded by
// loadCause, a failure on a file already loaded by failureText, to which loadCause also hands the
// kinds it has no wording for. The functions share no state, and showing the Report is left to the
// caller.
QString shownPath(const std::filesystem::path& path) { return kvapp::displayPath(path); }

QString cause(const std::error_code& code) { return kvapp::failureCause(code, kvapp::Language::Russian); }

QString actionText(FileAction action)
{
    switch (action) {
    case FileAction::Select: return QStringLiteral("Не удалось найти примитивы объекта в файле");
    case FileAction::Show: return QStringLiteral("Не удалось прочитать запись из файла");
    case FileAction::Save: return QStringLiteral("Не удалось записать запись в файл");
    case FileAction::Plan: return QStringLiteral("Не удалось прочитать записи объекта для плана из файла");
    }
    return {};
}

// The system's part of a file error, as a sentence of its own. An empty result means there is
// nothing to add, and fileErrorReport then leaves the line out.
QString systemReason(const kv::klz::KlzError& error)
{
    const std::error_code& code = error.system;
    std::error_code ignored;
    // An OpenFailed error may come without a system code, so the path is looked up again here;
    // this test therefore has to precede the return for an empty code. The error_code overload of
    // exists reports through its argument instead of throwing.
    const bool missing = code == std::errc::no_such_file_or_directory ||
                         (error.kind == kv::klz::KlzErrorKind::OpenFailed && !std::filesystem::exists(error.path, ignored));
    if (missing)
        return QStringLiteral("Файл не найден: он удалён или перемещён после загрузки.");
    if (!code)
        return {};
    if (code == std::errc::permission_denied || code == std::errc::read_only_file_system)
        return QStringLiteral("Нет доступа к файлу (%1).").arg(cause(code));
    return QStringLiteral("Причина: %1.").arg(cause(code));
}

QString separatorName(char16_t separator)
{
    return separator == u',' ? QStringLiteral("запятая") : separator == u'.' ? QStringLiteral("точка") : QString();
}

// The text typed with the other of the two decimal separators, when it is then a number.
std::optional<QString> withLocaleSeparator(const QString& text, kv::FieldType type, char16_t separator)
{
    // Only comma and point have a counterpart. With another separator other stays 0 and no
    // suggestion is made.
    const char16_t other = separator == u',' ? u'.' : separator == u'.' ? u',' : 0;
    if (other == 0 || !text.contains(QChar(other)))
        return std::nullopt;
    // A refusal other than NotANumber, such as OutOfRange, still means that the text reads as a
    // number with the other separator, so the suggestion stands. With a point as separator, "5,5"
    // parses with a comma and comes back as "5.5".
    auto parsed = kv::parseFieldText(kvapp::toU16(text), type, other);
    if (!parsed && parsed.error().refusal == kv::FieldTextRefusal::NotANumber)
        return std::nullopt;
    QString fixed = text;
    fixed.replace(QChar(other), QChar(separator));
    return fixed;
}

// Says what failed, without the system's reason, which the callers add themselves. A negative
// offset stands for an unknown position in read and write errors, so those sentences then drop it.
QString failureText(const kv::klz::KlzError& error)
{
    using kv::klz::KlzErrorKind;
    const QString at = QString::number(error.offset);
    switch (error.kind) {
    case KlzErrorKind::OpenFailed: return QStringLiteral("Файл не открывается.");
    case KlzErrorKind::ReadFailed:
        return error.offset >= 0 ? QStringLiteral("Ошибка чтения по смещению %1.").arg(at)
                                 : QStringLiteral("Ошибка чтения.");
    case KlzErrorKind::WriteFailed:
        return error.offset >= 0 ? QStringLiteral("Ошибка записи по смещению %1.").arg(at)
                                 : QStringLiteral("Ошибка записи.");
    case KlzErrorKind::RecordOutsideFile:
        return QStringLiteral("Запись по смещению %1 выходит за конец файла: файл стал короче после загрузки.")
            .arg(at);
    case KlzErrorKind::ReadOnlyFile:
#ifdef Q_OS_WIN
        return QStringLiteral("Файл доступен только для чтения: снимите в его свойствах отметку «Только чтение», "
                              "чтобы сохранять.");
#else
        return QStringLiteral("Файл доступен только для чтения: разрешите запись в него в правах доступа файла "
                              "(например, chmod u+w), чтобы сохранять.");
#endif
    // One sentence is enough for damaged headers here; loadCause tells the three kinds apart and
    // names the field or section.
    case KlzErrorKind::PositionOverflow:
    case KlzErrorKind::NegativeObjectCount:
    case KlzErrorKind::BadKindCount: return QStringLiteral("Заголовок файла повреждён.");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new kind lacks its text.
    return {};
}

QString kindName(kv::klz::PrimitiveKind kind)
{
    using kv::klz::PrimitiveKind;
    switch (kind) {
    case PrimitiveKind::Face: return QStringLiteral("из scene.4ds");
    case PrimitiveKind::Box: return QStringLiteral("куб");
    case PrimitiveKind::RotatedBox: return QStringLiteral("ротационный куб");
    case PrimitiveKind::Cylinder: return QStringLiteral("цилиндр");
    case PrimitiveKind::Plane: return QStringLiteral("двусторонняя плоскость");
    case PrimitiveKind::Sphere: return QStringLiteral("сфера");
    }
    return {};
}

QString bytesText(std::uint64_t size) { return QStringLiteral("%1 байт").arg(size); }

// Words a failed load more closely than failureText: it can name the section at fault and the
// file's length. The system's reason is not included, since loadFailureReport appends it.
QString loadCause(const kv::klz::KlzError& error, std::optional<std::uint64_t> fileSize)
{
    using kv::klz::KlzErrorKind;
    const QString at = QString::number(error.offset);
    const QString kind = error.primitive ? kindName(*error.primitive) : QString();
    switch (error.kind) {
    case KlzErrorKind::OpenFailed: return QStringLiteral("Файл не открывается.");
    case KlzErrorKind::ReadFailed:
        // ReadFailed covers three cases, told apart in this order: a system code means the read
        // itself failed; without one, a negative offset means the object table points before the
        // file's start, and another offset means the data lies past the file's end.
        if (error.system)
            return error.offset >= 0 ? QStringLiteral("Ошибка чтения по смещению %1.").arg(at)
                                     : QStringLiteral("Ошибка чтения.");
        if (error.offset < 0)
            return QStringLiteral("Смещение объекта в таблице объектов указывает до начала файла (на %1): "
                                  "таблица объектов повреждена.").arg(at);
        // Without a known length the second marker becomes an empty string, so the sentence still
        // reads correctly. With 100 bytes it becomes " (длина файла 100 байт)".
        return QStringLiteral("Файл обрывается: данные по смещению %1 лежат за его концом%2. "
                              "Это не файл tree.klz, или он повреждён или обрезан.")
            .arg(at, fileSize ? QStringLiteral(" (длина файла %1)").arg(bytesText(*fileSize)) : QString());
    case KlzErrorKind::PositionOverflow:
        // With a primitive the section's start is what overflowed and its name is given; otherwise
        // the offset of the header field is shown.
        return error.primitive
                   ? QStringLiteral("Заголовок файла повреждён: начало секции «%1» не умещается в 32 бита.").arg(kind)
                   : QStringLiteral("Заголовок файла повреждён: позиция поля по смещению %1 не умещается в 32 бита.")
                         .arg(at);
    case KlzErrorKind::NegativeObjectCount:
        return QStringLiteral("Заголовок файла повреждён: число объектов (по смещению %1) отрицательно.").arg(at);
    case KlzErrorKind::BadKindCount:
        return QStringLiteral("Заголовок файла повреждён: число записей «%1» (по смещению %2) меньше -1.").arg(kind, at);
    case KlzErrorKind::WriteFailed:
    case KlzErrorKind::RecordOutsideFile:
    case KlzErrorKind::ReadOnlyFile: return failureText(error);
    }
    return {};
}

} // namespace

// Path first, then the cause, then the system's reason if the error carries a code. A file that
// merely ends too early has no code and gets no such line.
Report loadFailureReport(const kv::klz::KlzError& error, std::optional<std::uint64_t> fileSize)
{
    QString text = QStringLiteral("Не удалось загрузить файл:\n") + shownPath(error.path) +
                   QStringLiteral("\n\n") + loadCause(error, fileSize);
    if (error.system)
        text += QStringLiteral("\nПричина: %1.").arg(cause(error.system));
    return {QStringLiteral("Файл не загружен"), text};
}

Report pastEndReport(const QString& path, std::uint64_t fileSize, const kv::klz::RecordsPastEnd& past)
{
    // Both values go into one arg call, which fills the markers in a single pass. In chained calls
    // a "%1" within the path would be taken for a marker.
    QString text = QStringLiteral("Файл короче своих секций:\n%1\n\nДлина файла %2, и за его концом лежат записи, "
                                  "которых нет ни у одного объекта:")
                       .arg(kvapp::displayPath(path), bytesText(fileSize));
    // Kinds with no record past the end are left out of the list.
    for (kv::klz::PrimitiveKind kind : kv::klz::AllKinds)
        if (const std::int64_t n = past.of(kind); n > 0)
            text += QStringLiteral("\n  %1: %2").arg(kindName(kind)).arg(n);
    text += QStringLiteral("\n\nФайл, вероятно, обрезан. Записи внутри файла показываются и сохраняются как обычно.");
    return {QStringLiteral("Файл короче своих секций"), text};
}

Report refusalReport(const QString& label, const QString& text, const kv::FieldTextError& error,
                     char16_t decimalSeparator)
{
    // Spaces around the label would otherwise show up inside the quotation marks.
    const QString field = label.trimmed();
    QString reason;
    switch (error.refusal) {
    case kv::FieldTextRefusal::Empty: reason = QStringLiteral("поле пустое"); break;
    case kv::FieldTextRefusal::NotANumber: reason = QStringLiteral("это не число"); break;
    case kv::FieldTextRefusal::OutOfRange: reason = QStringLiteral("число вне допустимого диапазона"); break;
    }
    const QString range = kvapp::toQString(kv::fieldRangeText(error.type, decimalSeparator));
    QString hint;
    // The separator can only be to blame when the text was not read as a number. The hint brings
    // its own leading line break, so an empty hint leaves no blank line.
    if (error.refusal == kv::FieldTextRefusal::NotANumber) {
        if (const auto fixed = withLocaleSeparator(text, error.type, decimalSeparator))
            hint = QStringLiteral("\nДесятичный разделитель здесь — «%1» (%2): введите «%3».")
                       .arg(QChar(decimalSeparator), separatorName(decimalSeparator), *fixed);
    }
    // The typed text may itself contain "%" and a digit; a single arg call with all the strings
    // keeps it as typed.
    return {QStringLiteral("Значения не сохранены"),
            QStringLiteral("Поле «%1»: текст «%2» не принят: %3.%4\nДопустимый диапазон: %5.\n\nЗапись в файле не изменена.")
                .arg(field, text, reason, hint, range)};
}

Report fileErrorReport(FileAction action, const kv::klz::KlzError& error)
{
    QString text = actionText(action) + QStringLiteral(":\n") + shownPath(error.path) +
                   QStringLiteral("\n\n") + failureText(error);
    // For a read-only file failureText already gives the cause and what to do about it, so a
    // system reason would say it twice.
    const QString reason = error.kind == kv::klz::KlzErrorKind::ReadOnlyFile ? QString() : systemReason(error);
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    // These two kinds mean that the save was refused. A WriteFailed save gets no such line,
    // because the failure may have come after part of the record was written.
    if (action == FileAction::Save && (error.kind == kv::klz::KlzErrorKind::RecordOutsideFile ||
                                       error.kind == kv::klz::KlzErrorKind::ReadOnlyFile))
        text += QStringLiteral("\nНичего не записано.");
    return {QStringLiteral("Ошибка файла"), text};
}

Report changedOutsideReport(const std::filesystem::path& path)
{
    QString text = kvapp::writeFailure({kv::history::WriteErrorKind::ChangedOutside, path, {}, 0}, kvapp::Language::Russian);
    // The phrase now opens a sentence, hence the capital. Indexing needs a non-empty text, and the
    // full stop is added below, so writeFailure has to return a phrase without one.
    text[0] = text[0].toUpper();
    return {QStringLiteral("Ошибка файла"), text + QStringLiteral(".\nНичего не записано.\n\nПоказать запись заново?")};
}

// A read-only refusal is converted to a KlzError and worded by fileErrorReport, so it reads the
// same whichever error type reports it. The -1 and nullopt say that no offset and no primitive are
// known. Other refusals take writeFailure's phrase.
Report writeRefusalReport(const kv::history::WriteError& error)
{
    if (error.kind == kv::history::WriteErrorKind::ReadOnly)
        return fileErrorReport(FileAction::Save, kv::klz::KlzError{kv::klz::KlzErrorKind::ReadOnlyFile, error.path, -1,
                                                                  std::nullopt, error.system});
    QString text = kvapp::writeFailure(error, kvapp::Language::Russian);
    text[0] = text[0].toUpper();
    return {QStringLiteral("Ошибка файла"), text + QStringLiteral(".\nНичего не записано.")};
}

} // namespace kolvex
