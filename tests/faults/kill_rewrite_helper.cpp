// SPDX-License-Identifier: MIT
// One rewrite of a text database through the mission tool's atomic commit, for the kill test:
//   kill_rewrite_helper <database> <text>                 inserts the text
//   kill_rewrite_helper <database> <text> <entry> <id>    changes the text of that entry
//   kill_rewrite_helper <database> <text> import <po>     imports the translations of a PO file
// Writes one byte to standard output right before the operation starts, so that the parent can
// time its kill from there. Exits 0 when the database was rewritten.
#include "atomic_commit.h"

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

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return 2;
    const std::string_view ascii = argv[2];
    const std::u16string text(ascii.begin(), ascii.end());
    std::fputc('R', stdout);
    std::fflush(stdout);
    if (argc == 3) {
        const auto inserted = kv::textdb::insertMissionText(argv[1], text, norvane::commitAtomically);
        return inserted && *inserted == kv::textdb::InsertOutcome::Inserted ? 0 : 1;
    }
    if (std::string_view(argv[3]) == "import") {
        std::ifstream in(argv[4], std::ios::binary);
        const std::string po((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto units = kv::interchange::readPo(po);
        if (!units)
            return 1;
        const auto imported = kv::textdb::importTexts(argv[1], *units, {}, kv::textdb::ImportWrite::WithoutProblems,
                                                      norvane::commitAtomically);
        return imported && imported->written ? 0 : 1;
    }
    const kv::textdb::EntryRef ref{static_cast<std::uint32_t>(std::stoul(argv[3])),
                                   static_cast<std::int32_t>(std::stol(argv[4]))};
    const auto changed = kv::textdb::changeMissionText(argv[1], ref, text, norvane::commitAtomically);
    return changed && *changed == kv::textdb::ChangeOutcome::Changed ? 0 : 1;
}
