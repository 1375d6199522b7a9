// SPDX-License-Identifier: MIT
#include "klz_common.h"

#include "klz/load.h"
#include "klz/past_end.h"
#include "values.h"


namespace kvtool {

using namespace kv::klz;

namespace {

// The system's message in brackets after a space, or an empty string for a zero code, so klzReason
// can append it without testing the code itself.
std::string systemReason(const std::error_code& code)
{
    return code ? " (" + code.message() + ")" : std::string();
}

} // namespace

// Every word is a whole string literal, so its data ends in a zero.
const char* kindName(PrimitiveKind kind) { return kindWord(kind).data(); }

std::vector<std::string> kindWords()
{
    std::vector<std::string> words;
    for (PrimitiveKind kind : AllKinds)
        words.emplace_back(kindWord(kind));
    return words;
}

std::string kindWordList()
{
    const std::vector<std::string> words = kindWords();
    std::string list;
    // The first test wins, so a single word stands alone and "or" goes only before the last of
    // several: Face, Box, Plane gives "Face, Box or Plane".
    for (std::size_t i = 0; i < words.size(); ++i)
        list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return list;
}

std::string objectNameText(std::u16string_view name)
{
    // The empty test must come first, because back() on an empty view is undefined; a name of
    // nothing but zeros ends here as "". A zero in the middle of the name is kept.
    while (!name.empty() && name.back() == u'\0')
        name.remove_suffix(1);
    return utf8(name);
}

std::string klzWhere(const KlzError& error)
{
    // A negative offset marks an error with no place in the file, such as a failed open; zero is a
    // real offset and is printed.
    return error.offset >= 0 ? "offset " + std::to_string(error.offset) : std::string();
}

std::string klzReason(const KlzError& error)
{
    // The kind is optional in the error, and its leading space and brackets are part of the text,
    // so the messages below read the same with or without it.
    const std::string kind = error.primitive ? std::string(" (") + kindName(*error.primitive) + ")" : std::string();
    switch (error.kind) {
    case KlzErrorKind::OpenFailed: return "cannot open the file" + systemReason(error.system);
    case KlzErrorKind::ReadFailed:
        return "cannot read" + kind + ": the file ends before the bytes it needs" + systemReason(error.system);
    case KlzErrorKind::WriteFailed: return "cannot write" + systemReason(error.system);
    case KlzErrorKind::PositionOverflow: return "a position does not fit 32 bits" + kind;
    case KlzErrorKind::NegativeObjectCount: return "ObjectCount is negative";
    case KlzErrorKind::BadKindCount: return "a record count below -1" + kind;
    case KlzErrorKind::RecordOutsideFile: return "the record does not lie wholly inside the file";
    case KlzErrorKind::ReadOnlyFile: return "the file is read-only: make it writable to change it";
    }
    // Reached only by a value that no case names. The switch has no default, so compilers can warn
    // when a new kind of error gets no text.
    return "failed";
}

namespace {

// Both loadTree overloads end here, so a failed load gives the same message and status whether the
// tree came from a path or from bytes in memory.
bool toldLoad(Console& console, const std::filesystem::path& path, const kv::Expected<void, KlzError>& loaded)
{
    if (loaded)
        return true;
    console.fail(Exit::Unusable, path, klzWhere(loaded.error()), "not a readable collision tree: " + klzReason(loaded.error()));
    return false;
}

} // namespace

bool loadTree(Console& console, const std::filesystem::path& path, KlzDocument& document)
{
    return toldLoad(console, path, loadDocument(document, path, {}));
}

bool loadTree(Console& console, const std::filesystem::path& path, kv::ByteSource& bytes, KlzDocument& document)
{
    // A byte source is passed without a path, so it is set here; checkWhole reports its findings
    // under document.Path.
    document.Path = path;
    return toldLoad(console, path, loadDocument(document, bytes, {}));
}

bool checkWhole(Console& console, const KlzDocument& document, std::uint64_t fileSize)
{
    const RecordsPastEnd past = recordsPastEnd(document, fileSize);
    if (!past.any())
        return true;
    // The loop goes on after a kind that is cut short, so one run tells all of them.
    for (PrimitiveKind kind : AllKinds) {
        const std::int64_t missing = past.of(kind);
        if (missing == 0)
            continue;
        // The missing records are the last ones of their kind: with 10 counted and 3 missing, the
        // first missing one is record 7, counted from 0.
        const std::int64_t firstMissing = recordCount(document, kind) - missing;
        const std::int64_t offset = recordPosition(document, kind, firstMissing) - 1;
        console.fail(Exit::Unusable, document.Path, "offset " + std::to_string(offset),
                     "truncated: " + std::to_string(missing) + " of the " + std::to_string(recordCount(document, kind)) +
                         " " + kindName(kind) + " records the header counts lie past the end of the file (" +
                         std::to_string(fileSize) + " bytes)");
    }
    return false;
}

} // namespace kvtool
