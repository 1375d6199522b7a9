// SPDX-License-Identifier: MIT
#include "messages.h"

#include "common/file_errors.h"
#include "common/qt_text.h"

#include <optional>

namespace norvane {

namespace {

QString systemReason(const kv::textdb::TextDbError& error)
{
    if (!error.reason.empty())
        return QString::fromStdU16String(error.reason);
    if (error.system)
        return kvapp::failureCause(error.system, kvapp::Language::English);
    return QStringLiteral("unknown reason");
}

// The database's path as the user's system writes it.
QString nativePath(const kv::textdb::TextDbError& error)
{
    return kvapp::displayPath(error.path);
}

// What failed in opening, reading or writing the database, or in its header; nothing for a
// refusal that belongs to one operation.
std::optional<QString> databaseFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    switch (error.kind) {
    case Kind::OpenFailed:
        return QStringLiteral("the database %1 cannot be opened for reading and writing (%2).").arg(path, systemReason(error));
    case Kind::ReadFailed:
        return QStringLiteral("the database %1 cannot be read (%2).").arg(path, systemReason(error));
    case Kind::CommitFailed:
        return QStringLiteral("writing the database %1 failed (%2).").arg(path, systemReason(error));
    case Kind::IndexOutsideFile:
    case Kind::NegativeEntryCount:
        return QStringLiteral("the database %1 is damaged: its header gives %2 index entries, "
                              "which the file cannot hold.").arg(path, QString::number(error.value));
    default:
        return std::nullopt;
    }
}

} // namespace

QString insertFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    const QString value = QString::number(error.value);
    QString what;
    if (const auto file = databaseFailureText(error))
        what = *file;
    else if (error.kind == Kind::NoAnchor)
        what = QStringLiteral("the database %1 has no end-marker entry 6000 after its first entry.").arg(path);
    else if (error.kind == Kind::TextOffsetOutsideFile)
        what = QStringLiteral("the end-marker entry 6000 of the database %1 gives the text offset %2, "
                              "which lies outside the file.").arg(path, value);
    else if (error.kind == Kind::TextOffsetInIndex)
        what = QStringLiteral("the end-marker entry 6000 of the database %1 gives the text offset %2, "
                              "which points into the index.").arg(path, value);
    else
        what = QStringLiteral("the database %1 is damaged.").arg(path);
    return QStringLiteral("The text was not inserted: %1\nNothing was changed.").arg(what);
}

QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    const QString value = QString::number(error.value);
    const QString entry = QString::number(error.offset / 8);
    QString what;
    if (const auto file = databaseFailureText(error))
        what = *file;
    else if (error.kind == Kind::EntryOutsideIndex)
        what = QStringLiteral("it is entry %1 of the database %2, which lies beyond the index that the header gives.")
                   .arg(value, path);
    else if (error.kind == Kind::EntryIdChanged)
        what = QStringLiteral("the database %1 has changed since it was listed: entry %2 now has the id %3. "
                              "Open the database again.").arg(path, entry, value);
    else if (error.kind == Kind::TextOffsetOutsideFile)
        what = QStringLiteral("its entry in the database %1 gives the text offset %2, which lies outside the file.")
                   .arg(path, value);
    else if (error.kind == Kind::TextOffsetInIndex)
        what = QStringLiteral("its entry in the database %1 gives the text offset %2, which points into the index.")
                   .arg(path, value);
    else if (error.kind == Kind::TextNotTerminated)
        what = QStringLiteral("its text at offset %1 of the database %2 has no zero byte that ends it before the "
                              "end of the file.").arg(QString::number(error.offset), path);
    else if (error.kind == Kind::ZeroInText)
        what = QStringLiteral("the new text holds a zero character, which cannot be stored inside a text.");
    else
        what = QStringLiteral("the database %1 is damaged.").arg(path);
    return QStringLiteral("The text of mission %1 was not changed: %2\nNothing was changed.")
        .arg(QString::number(missionId), what);
}

} // namespace norvane
