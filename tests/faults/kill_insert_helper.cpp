// One text insertion through the mission tool's atomic commit, for the kill test:
//   kill_insert_helper <database> <text>
// Writes one byte to standard output right before the insertion starts, so that the parent
// can time its kill from there. Exits 0 when the text was inserted.
#include "atomic_commit.h"

#include "textdb/insert_text.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string_view ascii = argv[2];
    const std::u16string text(ascii.begin(), ascii.end());
    std::fputc('R', stdout);
    std::fflush(stdout);
    const auto inserted = kv::textdb::insertMissionText(argv[1], text, norvane::commitAtomically);
    return inserted && *inserted == kv::textdb::InsertOutcome::Inserted ? 0 : 1;
}
