/*
 * Turns an error of the text database into the sentence the user reads. Failures of the file
 * itself are worded in one function that gives nothing for other kinds, so that other operations
 * can share it; the insertion's message asks it first and then words the kinds of its own. The
 * functions keep no state and only read the error.
 */
#include "insert_report.h"

#include <QDir>

#include <optional>

namespace norvane {

namespace {

// The error's own reason wins over the system's message, and a fixed phrase stands in when it
// carries neither.
QString systemReason(const kv::textdb::TextDbError& error)
{
    if (!error.reason.empty())
        return QString::fromStdU16String(error.reason);
    if (error.system)
        return QString::fromLocal8Bit(error.system.message());
    return QStringLiteral("unknown reason");
}

} // namespace

// The path goes through UTF-16 so that letters outside the local code page survive; on Windows
// C:/data/a.def then becomes C:\data\a.def.
QString nativePath(const kv::textdb::TextDbError& error)
{
    return QDir::toNativeSeparators(QString::fromStdU16String(error.path.u16string()));
}

// The sentences start in lower case because the caller puts its own lead-in before them.
std::optional<QString> databaseFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    switch (error.kind) {
    case Kind::OpenFailed:
        // Both values go in with one arg() call, so a "%2" that happens to be in the path is not
        // taken for a marker.
        return QStringLiteral("the database %1 cannot be opened for reading and writing (%2).").arg(path, systemReason(error));
    case Kind::ReadFailed:
        return QStringLiteral("the database %1 cannot be read (%2).").arg(path, systemReason(error));
    case Kind::CommitFailed:
        return QStringLiteral("writing the database %1 failed (%2).").arg(path, systemReason(error));
    // For both kinds error.value is shown as the entry count: a value of -3 reads "its header
    // gives -3 index entries".
    case Kind::IndexOutsideFile:
    case Kind::NegativeEntryCount:
        return QStringLiteral("the database %1 is damaged: its header gives %2 index entries, "
                              "which the file cannot hold.").arg(path, QString::number(error.value));
    default:
        return std::nullopt;
    }
}

QString insertFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    const QString value = QString::number(error.value);
    QString what;
    // The last branch catches each kind not named before it, so a newly added kind gets the
    // general "damaged" text until it has a branch here.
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

} // namespace norvane
