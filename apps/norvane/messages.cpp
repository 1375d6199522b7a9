#include "messages.h"

#include <QDir>

namespace norvane {

namespace {

QString systemReason(const kv::textdb::TextDbError& error)
{
    if (!error.reason.empty())
        return QString::fromStdU16String(error.reason);
    if (error.system)
        return QString::fromLocal8Bit(error.system.message());
    return QStringLiteral("unknown reason");
}

} // namespace

QString insertFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = QDir::toNativeSeparators(QString::fromStdU16String(error.path.u16string()));
    const QString value = QString::number(error.value);
    QString what;
    switch (error.kind) {
    case Kind::OpenFailed:
        what = QStringLiteral("the database %1 cannot be opened for reading and writing (%2).").arg(path, systemReason(error));
        break;
    case Kind::ReadFailed:
        what = QStringLiteral("the database %1 cannot be read (%2).").arg(path, systemReason(error));
        break;
    case Kind::CommitFailed:
        what = QStringLiteral("writing the database %1 failed (%2).").arg(path, systemReason(error));
        break;
    case Kind::NoAnchor:
        what = QStringLiteral("the database %1 has no end-marker entry 6000 after its first entry.").arg(path);
        break;
    case Kind::TextOffsetOutsideFile:
        what = QStringLiteral("the end-marker entry 6000 of the database %1 gives the text offset %2, "
                              "which lies outside the file.").arg(path, value);
        break;
    case Kind::TextOffsetInIndex:
        what = QStringLiteral("the end-marker entry 6000 of the database %1 gives the text offset %2, "
                              "which points into the index.").arg(path, value);
        break;
    case Kind::IndexOutsideFile:
    case Kind::NegativeEntryCount:
        what = QStringLiteral("the database %1 is damaged: its header gives %2 index entries, "
                              "which the file cannot hold.").arg(path, value);
        break;
    case Kind::NegativeTextOffset:
    case Kind::TooManyMissions:
        what = QStringLiteral("the database %1 is damaged.").arg(path);
        break;
    }
    return QStringLiteral("The text was not inserted: %1\nNothing was changed.").arg(what);
}

} // namespace norvane
