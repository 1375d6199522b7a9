/*
 * Turns the error of a refused text change into the message for the user. Failures that
 * databaseFailureText knows are worded there; the others are worded here by their kind. Either way
 * the cause ends up in one frame that names the mission and says that nothing was changed.
 */
#include "change_report.h"

#include "insert_report.h"

namespace norvane {

QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    // What the number means depends on the kind: an entry number for EntryOutsideIndex, the id
    // found for EntryIdChanged, a text offset for the two offset kinds.
    const QString value = QString::number(error.value);
    // Whole division turns a byte offset into an entry number, so 24 to 31 all give 3. Only the
    // EntryIdChanged message uses it; for TextNotTerminated the offset is shown as it is.
    const QString entry = QString::number(error.offset / 8);
    QString what;
    // This test must stay first, since the final else calls any kind not handled before it a
    // damaged database.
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
