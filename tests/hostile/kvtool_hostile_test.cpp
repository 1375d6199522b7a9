// SPDX-License-Identifier: MIT
// The hostile files through every kvtool command: the hostile tree cut at every few bytes and
// with its counts, base and object table made extreme; car indexes and databases cut short;
// a directory and a missing file in place of each. Every run ends with status 0, 1 or 2, tells
// a failure on standard error, prints valid JSON when it succeeds, and changes no file it refused.
#include "hostile_tree.h"
#include "kvtool_harness.h"
#include "textdb_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using kvtest::Bytes;
using kvtest::runKvtool;
namespace fs = std::filesystem;

// Writes the characters of the text as they are, without a terminating zero and without line-end
// conversion of its own. An existing file such as patch.json is written again on each round.
void writeText(const fs::path& path, const std::string& text)
{
    // The span only borrows the bytes of the string, which outlives the call.
    kvtest::writeFile(path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

// Runs the command on a file and checks the forms of its end.
kvtest::KvtoolRun checked(const std::vector<std::string>& arguments, const fs::path& changed, bool jsonOut)
{
    // The bytes are taken before the run, since the command may write to this file. A directory or
    // a missing path gives empty bytes. The arguments need at least two entries, because the
    // messages below read arguments[1].
    const Bytes before = fs::is_regular_file(changed) ? kvtest::readFile(changed) : Bytes{};
    const auto run = runKvtool(arguments);
    // These are EXPECT checks, so a bad status is recorded and the run still goes back to the
    // caller.
    EXPECT_TRUE(run.status == 0 || run.status == 1 || run.status == 2) << run.status;
    // A comparison's 1 says "different"; every other status but 0 is told.
    if (run.status == 2 || (run.status == 1 && arguments[1] != "diff")) {
        EXPECT_FALSE(run.err.empty()) << arguments[1] << " failed silently";
    }
    // Success with no output passes; only text that was printed has to parse. Callers pass false
    // for text dumps and for commands whose output is not held to be JSON.
    if (run.status == 0 && jsonOut && !run.out.empty()) {
        EXPECT_TRUE(nlohmann::json::accept(run.out)) << arguments[1] << ": " << run.out.substr(0, 200);
    }
    // If the file was missing before and a failed command left one with content, it differs from
    // the empty bytes and the check fails.
    if (run.status != 0 && fs::is_regular_file(changed)) {
        EXPECT_EQ(kvtest::readFile(changed), before) << arguments[1] << " wrote into a file it refused";
    }
    return run;
}

// Expects whole.klz and dump.json to be in the directory already. The tree is written once, before
// the first command, so a successful apply may leave a changed tree for the commands after it.
void everyTreeCommand(const fs::path& dir, const Bytes& tree, const std::string& patch)
{
    const fs::path path = dir / "tree.klz";
    kvtest::writeFile(path, tree);
    writeText(dir / "patch.json", patch);
    const std::string p = path.string();
    checked({"klz", "dump", p}, path, true);
    checked({"klz", "dump", "--format", "text", "--object", "1", p}, path, false);
    checked({"klz", "diff", p, (dir / "whole.klz").string()}, path, true);
    checked({"klz", "diff", "--format", "text", p, p}, path, false);
    checked({"klz", "apply", p, (dir / "patch.json").string()}, path, false);
    // The full dump of the whole tree serves as a second, much larger patch than the one passed
    // in.
    checked({"klz", "apply", p, (dir / "dump.json").string()}, path, false);
    checked({"klz", "gltf", p, (dir / "shapes.gltf").string(), "--object", "1"}, path, false);
    checked({"klz", "gltf", p, (dir / "shapes.gltf").string(), "--object", "0", "--bin"}, path, false);
}

TEST(KvtoolHostile, TreeCutAnywhereAndWithExtremeHeaderValues)
{
    kvtest::TempDir dir;
    const Bytes whole = kvtest::buildTree();
    kvtest::writeFile(dir.file("whole.klz"), whole);
    const auto dump = runKvtool({"klz", "dump", dir.file("whole.klz").string()});
    // Stops the test here, because without a good dump there is no dump.json for the apply runs to
    // read.
    ASSERT_EQ(dump.status, 0);
    writeText(dir.file("dump.json"), dump.out);
    const std::string patch =
        R"({"changes":[{"object":1,"kind":"Sphere","record":1,"field":"radius","value":-3.5},)"
        R"({"object":0,"kind":"Plane","record":0,"field":"property","value":9}]})";

    // Lengths 0 to 260 are tried one by one, then every 13th: 273, 286 and so on.
    for (std::size_t length = 0; length <= whole.size(); length += length < 260 ? 1 : 13) {
        // The checks sit in helper functions, so the trace is what ties a failure to its length.
        SCOPED_TRACE("cut at " + std::to_string(length));
        everyTreeCommand(dir.path(), kvtest::slice(whole, 0, length), patch);
    }
    // Ten million times a 4-byte element is 40,000,000 and still fits an int32, while the maximum
    // times 4 does not, so both large sizes and overflowing products are tried.
    const std::int32_t extremes[] = {std::numeric_limits<std::int32_t>::min(), -2, -1, 10'000'000,
                                     std::numeric_limits<std::int32_t>::max()};
    // CollisionBase, ObjectCount, the first object table entry, TableCountA, and each count.
    std::vector<std::size_t> fields = {8, 12, 24, kvtest::TreeBase + 24};
    // The layout offsets count from TreeBase, so it is added to get a position in the file.
    for (const auto& layout : kvtest::TreeLayout)
        fields.push_back(kvtest::TreeBase + static_cast<std::size_t>(layout.countOffset));
    for (std::size_t at : fields)
        for (std::int32_t value : extremes) {
            SCOPED_TRACE("int32 at " + std::to_string(at) + " = " + std::to_string(value));
            kvtest::ByteBuilder hostile;
            // The whole tree goes in first and the value then overwrites four bytes of it. Each
            // round starts from a fresh builder, so only one field is extreme at a time.
            hostile.raw(0, whole).i32(at, value);
            everyTreeCommand(dir.path(), hostile.bytes(), patch);
        }
}

TEST(KvtoolHostile, CarIndexAndDatabaseCutShortOrMissing)
{
    kvtest::TempDir dir;
    const Bytes db = kvtest::buildDb({{100, "Menu"}, {5000, "alpha"}, {5001, "beta"}, {6000, "end"}});
    writeText(dir.file("car.json"), R"({"records":[{"record":2,"carName":"New"}]})");
    // The full length is included, so the uncut database also passes through the same commands.
    for (std::size_t length = 0; length <= db.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const fs::path path = dir.file("db.def");
        kvtest::writeFile(path, kvtest::slice(db, 0, length));
        checked({"textdb", "dump", path.string()}, path, true);
        checked({"textdb", "diff", path.string(), path.string()}, path, true);
        // The same bytes are given to the car index commands, which have to end properly on them
        // too.
        checked({"carindex", "dump", path.string()}, path, true);
        checked({"carindex", "diff", "--format", "text", path.string(), dir.file("car.json").string()}, path, false);
    }
    kvtest::ByteBuilder huge;
    huge.raw(0, db).i32(0, std::numeric_limits<std::int32_t>::max());
    kvtest::writeFile(dir.file("huge.def"), huge.bytes());
    // Stricter than the cut files, where 0, 1 or 2 will do: this value at offset 0 has to be
    // refused with status 2.
    EXPECT_EQ(checked({"textdb", "dump", dir.file("huge.def").string()}, dir.file("huge.def"), true).status, 2);

    fs::create_directory(dir.file("folder"));
    // The first path exists but is a directory; the second is never created by the test.
    for (const std::string& missing : {dir.file("folder").string(), dir.file("none").string()}) {
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"klz", "dump", missing}, {"klz", "diff", missing, missing}, {"klz", "apply", missing, missing},
                 {"carindex", "dump", missing}, {"carindex", "apply", missing, dir.file("car.json").string()},
                 {"carindex", "diff", missing, missing}, {"textdb", "dump", missing}, {"textdb", "diff", missing, missing}}) {
            // A diff has to give 2 here, since its 1 would mean "different". The watched path is
            // "none" in both rounds, so a command that fails after writing content there is
            // caught.
            EXPECT_EQ(checked(arguments, dir.file("none"), true).status, 2) << arguments[0] << " " << arguments[1];
        }
    }
}

} // namespace
