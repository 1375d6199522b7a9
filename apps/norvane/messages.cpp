// SPDX-License-Identifier: MIT
#include "messages.h"

#include "common/file_errors.h"
#include "common/qt_text.h"

#include <optional>

namespace norvane {

namespace {

// The most specific cause wins: a reason already in words, then the system's error, then a fixed
// phrase, so the brackets in the messages are never left empty.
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
    // Each sentence starts in lower case because the callers place it after a colon in their own
    // message.
    const QString path = nativePath(error);
    switch (error.kind) {
    case Kind::OpenFailed:
        // Both arguments go into one arg call, which replaces the markers in a single pass. A path
        // that itself contains "%2" is therefore left as it is, where chained calls would fill it
        // in.
        return QStringLiteral("the database %1 cannot be opened for reading and writing (%2).").arg(path, systemReason(error));
    case Kind::ReadFailed:
        return QStringLiteral("the database %1 cannot be read (%2).").arg(path, systemReason(error));
    case Kind::CommitFailed:
        return QStringLiteral("writing the database %1 failed (%2).").arg(path, systemReason(error));
    // Both kinds carry the header's entry count in value, so a negative count and one too large
    // for the file share a sentence.
    case Kind::IndexOutsideFile:
    case Kind::NegativeEntryCount:
        return QStringLiteral("the database %1 is damaged: its header gives %2 index entries, "
                              "which the file cannot hold.").arg(path, QString::number(error.value));
    // An empty result tells the caller to word the error itself, since kinds such as
    // TextOffsetOutsideFile mean something different in each operation.
    default:
        return std::nullopt;
    }
}

// Gives whole sentences, unlike databaseFailureText, because loadFailureText sets the cause after
// a full stop.
QString loadCause(const kv::textdb::TextDbError& error, std::optional<std::uint64_t> fileSize)
{
    using Kind = kv::textdb::TextDbErrorKind;
    // What value means depends on the kind: the header's entry count for the count errors and for
    // TooManyMissions, the text offset for the two text offset errors.
    const QString value = QString::number(error.value);
    const QString at = QString::number(error.offset);
    const QString entry = QString::number(error.entry);
    // The leading space belongs to this piece, so the sentence closes up when the size is unknown:
    // "than the file holds (60 bytes)." or just "than the file holds."
    const QString length = fileSize ? QStringLiteral(" (%1 bytes)").arg(*fileSize) : QString();
    switch (error.kind) {
    case Kind::OpenFailed: return QStringLiteral("It cannot be opened (%1).").arg(systemReason(error));
    case Kind::ReadFailed:
        // A negative offset means that the place of the failure is not known, so it is left out of
        // the sentence.
        return error.offset >= 0 ? QStringLiteral("Reading it failed at offset %1 (%2).").arg(at, systemReason(error))
                                 : QStringLiteral("Reading it failed (%1).").arg(systemReason(error));
    case Kind::NegativeEntryCount:
        return QStringLiteral("Its header gives %1 index entries at offset 0, a negative number.").arg(value);
    case Kind::IndexOutsideFile:
        // The bytes needed are 8 for each entry and 8 more: a header that gives 10 entries needs 8
        // * (10 + 1) = 88 bytes.
        return QStringLiteral("Its header gives %1 index entries at offset 0, which need %2 bytes, more than the "
                              "file holds%3. It is no text database, or it is damaged or cut short.")
            .arg(value, QString::number(8 * (error.value + 1)), length);
    case Kind::NegativeTextOffset:
        // Two offsets appear here: value is the one the entry gives for its text, while the one in
        // brackets is the place in the file that the error points to.
        return QStringLiteral("Index entry %1 gives its text the offset %2 (at offset %3), a negative number.")
            .arg(entry, value, at);
    case Kind::TextOffsetOutsideFile:
        return QStringLiteral("Index entry %1 gives its text the offset %2 (at offset %3), which lies at or past "
                              "the end of the file%4. The file is damaged or cut short.")
            .arg(entry, value, at, length);
    case Kind::TooManyMissions:
        return QStringLiteral("Index entry %1 (at offset %2) is one mission more than its header's %3 index "
                              "entries leave room for.").arg(entry, at, value);
    // Catches the kinds that loading has no wording for, so a new kind still gives a complete
    // message.
    default: return QStringLiteral("It is damaged.");
    }
}

} // namespace

QString loadFailureText(const kv::textdb::TextDbError& error, std::optional<std::uint64_t> fileSize)
{
    // The path and the cause are filled in together, so percent signs in the path cannot be taken
    // for the marker of the cause.
    return QStringLiteral("ERROR!\n\nThe database %1 was not loaded. %2").arg(nativePath(error), loadCause(error, fileSize));
}

// The text offset errors are worded for the end-marker entry 6000, because here they concern that
// entry and not a mission's.
QString insertFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    const QString value = QString::number(error.value);
    QString what;
    // Failures of the file or its header are tried first. The branches after it handle only kinds
    // for which databaseFailureText returns nothing, and the last one covers whatever remains.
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

// Several of the causes begin with "it" or "its", meaning the mission named in the closing
// sentence, so they make sense only inside that sentence.
QString changeFailureText(std::int32_t missionId, const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    const QString path = nativePath(error);
    // For EntryIdChanged this is the ID found now: entry 12 with value 305 reads "entry 12 now has
    // the id 305". For OtherEntryInText it is the other entry's ID, and for the text offset errors
    // it is the offset.
    const QString value = QString::number(error.value);
    // Usually the mission's own entry, but for OtherEntryInText it is the entry whose text
    // overlaps this mission's.
    const QString entry = QString::number(error.entry);
    QString what;
    if (const auto file = databaseFailureText(error))
        what = *file;
    else if (error.kind == Kind::EntryOutsideIndex)
        what = QStringLiteral("it is entry %1 of the database %2, which lies beyond the index that the header gives.")
                   .arg(entry, path);
    else if (error.kind == Kind::EntryIdChanged)
        what = QStringLiteral("the database %1 has changed since it was listed: entry %2 now has the id %3.")
                   .arg(path, entry, value);
    else if (error.kind == Kind::TextOffsetOutsideFile)
        what = QStringLiteral("its entry in the database %1 gives the text offset %2, which lies outside the file.")
                   .arg(path, value);
    else if (error.kind == Kind::TextOffsetInIndex)
        what = QStringLiteral("its entry in the database %1 gives the text offset %2, which points into the index.")
                   .arg(path, value);
    else if (error.kind == Kind::TextNotTerminated)
        what = QStringLiteral("its text at offset %1 of the database %2 has no zero byte that ends it before the "
                              "end of the file.").arg(QString::number(error.offset), path);
    else if (error.kind == Kind::OtherEntryInText)
        what = QStringLiteral("entry %1 (id %2) of the database %3 starts inside this mission's text or runs on "
                              "into it, so the change would change that entry's text too.").arg(entry, value, path);
    else if (error.kind == Kind::ZeroInText)
        what = QStringLiteral("the new text holds a zero character, which cannot be stored inside a text.");
    else
        what = QStringLiteral("the database %1 is damaged.").arg(path);
    // The mission number is turned into a string first because the arg form that fills several
    // markers in one pass takes strings only.
    return QStringLiteral("The text of mission %1 was not changed: %2\nNothing was changed.")
        .arg(QString::number(missionId), what);
}

namespace {

// What is wrong with a database whose every entry is read.
QString entriesFailureText(const kv::textdb::TextDbError& error)
{
    using Kind = kv::textdb::TextDbErrorKind;
    // Shared by the translation and comparison messages. Those operations go through all entries,
    // so each sentence about a text names the entry that failed.
    const QString path = nativePath(error);
    const QString value = QString::number(error.value);
    const QString entry = QString::number(error.entry);
    QString what;
    if (const auto file = databaseFailureText(error))
        what = *file;
    else if (error.kind == Kind::TextOffsetOutsideFile)
        what = QStringLiteral("entry %1 of the database %2 gives the text offset %3, which lies outside the file.")
                   .arg(entry, path, value);
    else if (error.kind == Kind::TextOffsetInIndex)
        what = QStringLiteral("entry %1 of the database %2 gives the text offset %3, which points into the index.")
                   .arg(entry, path, value);
    else if (error.kind == Kind::TextNotTerminated)
        what = QStringLiteral("the text of entry %1 at offset %2 of the database %3 has no zero byte that ends it "
                              "before the end of the file.").arg(entry, QString::number(error.offset), path);
    else
        what = QStringLiteral("the database %1 is damaged.").arg(path);
    return what;
}

} // namespace

QString translationFailureText(TranslationStep step, const kv::textdb::TextDbError& error)
{
    const QString what = entriesFailureText(error);
    // Only the import message says that nothing was changed, since an export does not write to the
    // database. Any step other than Export gets the import wording.
    if (step == TranslationStep::Export)
        return QStringLiteral("The texts were not exported: %1").arg(what);
    return QStringLiteral("The texts were not imported: %1\nNothing was changed.").arg(what);
}

QString compareFailureText(const kv::textdb::TextDbError& error)
{
    // Opening is worded here because databaseFailureText speaks of opening for reading and
    // writing, while a comparison only reads. The path shows which side failed: compareWith
    // reports the original, refreshComparison the current database.
    const QString what = error.kind == kv::textdb::TextDbErrorKind::OpenFailed
                             ? QStringLiteral("the database %1 cannot be opened (%2).").arg(nativePath(error), systemReason(error))
                             : entriesFailureText(error);
    return QStringLiteral("The databases were not compared: %1").arg(what);
}

QString showAgainQuestion(const QString& failure)
{
    // The failure is joined on with plus and not through arg, so percent signs in its text stay as
    // they are.
    return failure + QStringLiteral("\n\nShow the database as it is now?");
}

QString lostCharactersText(const QString& listed)
{
    // The characters appear just as the caller has listed them; this function neither finds nor
    // separates them.
    return QStringLiteral("The text holds characters that Windows-1251 lacks: %1\nEach of them will be stored as \"?\".")
        .arg(listed);
}

} // namespace norvane
