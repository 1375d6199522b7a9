// SPDX-License-Identifier: MIT
// One rewrite of a text database through the mission tool's atomic commit, for the kill test:
//   kill_rewrite_helper <database> <text>                 inserts the text
//   kill_rewrite_helper <database> <text> <entry> <id>    changes the text of that entry
//   kill_rewrite_helper <database> <text> undo            inserts it, takes the insertion back
//                                                         and makes it again, as the window does
//   kill_rewrite_helper <file> - fields <count>           writes count 4-byte fields in place
//                                                         (each byte + 1), takes the write back
//                                                         and makes it again
//   kill_rewrite_helper <database> <text> import <po>     imports the translations of a PO file
// Writes one byte to standard output right before the operation starts, so that the parent can
// time its kill from there. Exits 0 when the file ends rewritten.
#include "norvane/atomic_commit.h"

#include "history/file_target.h"
#include "history/write_history.h"
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "textdb/translation.h"
#include "interchange/po.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

kv::Expected<void, std::u16string> commit(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    auto done = norvane::commitAtomically(path, bytes);
    if (!done)
        return kv::unexpected(done.error().reason);
    return {};
}

int insertUndoRedo(const std::filesystem::path& path, const std::u16string& text)
{
    kv::history::WriteHistory history;
    const auto inserted = kv::textdb::insertMissionText(
        path, text, [&history](const std::filesystem::path& p, std::span<const std::byte> bytes) -> kv::Expected<void, kv::textdb::CommitError> {
            auto before = kv::history::readWholeFile(p);
            if (!before)
                return kv::unexpected(kv::textdb::CommitError{u"unreadable"});
            auto done = norvane::commitAtomically(p, bytes);
            if (done)
                history.record(kv::history::replacedStep(*before, bytes));
            return done;
        });
    if (!inserted || *inserted != kv::textdb::InsertOutcome::Inserted)
        return 1;
    kv::history::ReplacedFile file(path, commit);
    return history.undo(file) && history.redo(file) ? 0 : 1;
}

int fieldsUndoRedo(const std::filesystem::path& path, int count)
{
    auto before = kv::history::readWholeFile(path);
    if (!before || before->size() < static_cast<std::size_t>(count) * 8)
        return 2;
    std::vector<kv::history::ChangedBytes> changes;
    std::vector<kv::history::HistoryFile::Patch> patches;
    for (int i = 0; i < count; ++i) {
        const std::size_t at = static_cast<std::size_t>(i) * 8;
        kv::history::ChangedBytes change{at, {before->begin() + static_cast<std::ptrdiff_t>(at), before->begin() + static_cast<std::ptrdiff_t>(at + 4)}, {}};
        change.after = change.before;
        for (auto& b : change.after)
            b = static_cast<std::byte>(static_cast<unsigned>(b) + 1);
        changes.push_back(std::move(change));
    }
    kv::history::InPlaceFile file(path);
    for (const auto& change : changes)
        patches.push_back({change.offset, change.after});
    if (!file.writeInPlace(patches, before->size()))
        return 1;
    kv::history::WriteHistory history;
    history.record(kv::history::inPlaceStep(std::move(changes), before->size(), before->size()));
    return history.undo(file) && history.redo(file) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4 && argc != 5)
        return 2;
    const std::string_view ascii = argv[2];
    const std::u16string text(ascii.begin(), ascii.end());
    const std::string_view mode = argc >= 4 ? argv[3] : "";
    std::fputc('R', stdout);
    std::fflush(stdout);
    if (argc == 3) {
        const auto inserted = kv::textdb::insertMissionText(argv[1], text, norvane::commitAtomically);
        return inserted && *inserted == kv::textdb::InsertOutcome::Inserted ? 0 : 1;
    }
    if (argc == 4 && mode == "undo")
        return insertUndoRedo(argv[1], text);
    if (argc == 5 && mode == "fields")
        return fieldsUndoRedo(argv[1], std::stoi(argv[4]));
    if (argc == 5 && mode == "import") {
        std::ifstream in(argv[4], std::ios::binary);
        const std::string po((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto units = kv::interchange::readPo(po);
        if (!units)
            return 1;
        const auto imported = kv::textdb::importTexts(argv[1], *units, {}, kv::textdb::ImportWrite::WithoutProblems,
                                                      norvane::commitAtomically);
        return imported && imported->written ? 0 : 1;
    }
    if (argc != 5)
        return 2;
    const kv::textdb::EntryRef ref{static_cast<std::uint32_t>(std::stoul(argv[3])),
                                   static_cast<std::int32_t>(std::stol(argv[4]))};
    const auto changed = kv::textdb::changeMissionText(argv[1], ref, text, norvane::commitAtomically);
    return changed && *changed == kv::textdb::ChangeOutcome::Changed ? 0 : 1;
}
