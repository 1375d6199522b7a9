// SPDX-License-Identifier: MIT
// A mod as a patch, over the three formats: a patch made by diff turns A into B byte for byte,
// applying it again changes nothing, a file holding a third value is a conflict and keeps every
// byte, --force writes over it, two patches combine or conflict (naming both), and revert takes
// the original's values back. Every file is built from its layout in the fixtures.
#include "kvtool_harness.h"
#include "support/tree_fixture.h"
#include "textdb_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::Bytes;
using kvtest::ByteBuilder;
using kvtest::KvtoolRun;
using kvtest::runKvtool;
using kvtest::TempDir;
using PK = kv::klz::PrimitiveKind;

// A, and A with two places changed: the first and the second alone, both (B), and the first at a
// third value.
struct Format {
    const char* command;
    const char* fileName;
    // The variants are whole files, so the tests can compare them byte for byte with what the
    // commands write.
    Bytes original;
    Bytes firstOnly;
    Bytes secondOnly;
    Bytes both;
    // The second place keeps its original value here, so a forced patch has both places to change
    // and must end at both.
    Bytes third;
    std::vector<std::string> revertFirst; // revert's options that name the first place alone
    std::string conflictTold;             // the first place's address and its three values
    std::string summary;                  // of applying both changes
};

Format treeFormat()
{
    kvtest::TreeFixture t;
    t.object("first").object("second");
    t.of(PK::Face) = {0, 0, 1};
    t.of(PK::Sphere) = {1, 0};
    // Record numbers start at 0 here, so record 1 is the second entry of each list above: it
    // belongs to object 0 in both. The offsets serve every variant, since the variants differ in
    // values and not in layout.
    const std::size_t face = t.recordOffset(PK::Face, 1) + 4; // vertex1, I16
    const std::size_t sphere = t.recordOffset(PK::Sphere, 1) + 20; // radius, F32
    // Both fields get their base values, 3 and 1.5, and an argument that is given then overwrites
    // its own. with(7, {}) therefore differs from the original in vertex1 alone.
    const auto with = [&](std::optional<std::int16_t> vertex, std::optional<float> radius) {
        ByteBuilder b = t.build();
        b.i16(face, 3).f32(sphere, 1.5f);
        if (vertex)
            b.i16(face, *vertex);
        if (radius)
            b.f32(sphere, *radius);
        return b.bytes();
    };
    // The order is original, firstOnly, secondOnly, both, third. -0.0f compares equal to 0.0f but
    // has its sign bit set, so a patch that lost the sign would fail the byte comparison.
    return {"klz", "tree.klz", with({}, {}), with(7, {}), with({}, -0.0f), with(7, -0.0f), with(9, {}),
            {"--object", "0", "--kind", "Face", "--record", "1", "--field", "vertex1"},
            "object 0, Face record 1, field vertex1: the tree holds 9, the patch changes it from 3 to 7",
            "changed 2 fields in 2 records\n"};
}

Format carFormat()
{
    constexpr std::size_t Record = 168;
    const auto with = [&](const char* name, std::uint8_t extraSeed) {
        ByteBuilder b(Record * 5);
        // n is the record number the command line uses, which starts at 1 for this format: record
        // 2 begins at byte 168.
        for (std::size_t n = 1; n <= 5; ++n) {
            const std::size_t at = Record * (n - 1);
            b.text(at, "sys" + std::to_string(n)).text(at + 32, "model" + std::to_string(n));
            // Only record 2 takes the name passed in; it is the first place, and --record 2
            // reverts it.
            b.text(at + 96, n == 2 ? std::string(name) : "Car " + std::to_string(n));
            // The pattern fills bytes 128 to 167, up to the end of the record. Record 3 is the
            // second place: seed 3 gives it what the common rule would, and 0x77 changes it. The
            // whole stretch counts as one field in the summary.
            b.pattern(at + 128, 40, static_cast<std::uint8_t>(n == 3 ? extraSeed : n));
        }
        return b.bytes();
    };
    return {"carindex", "carindex.def", with("Old", 3), with("New", 3), with("Old", 0x77), with("New", 0x77),
            with("Third", 3), {"--record", "2"},
            "record 2, carName: the file holds \"Third\", the patch changes it from \"Old\" to \"New\"",
            "changed 2 fields in 2 records\n"};
}

Format textFormat()
{
    // Both changed texts are longer than the ones they replace, and the second gains a CR LF, so
    // this format also tests a patch that changes text lengths.
    const auto with = [](const char* menu, const char* two) {
        return kvtest::buildDb({{100, menu}, {5000, "One"}, {5001, two}, {6000, "end"}});
    };
    return {"textdb", "textdb_en.def", with("Menu", "Two"), with("Main menu", "Two"), with("Menu", "Two\r\nlines"),
            with("Main menu", "Two\r\nlines"), with("Other", "Two"), {"--key", "100"},
            "key 100: the database holds \"Other\", the patch changes it from \"Menu\" to \"Main menu\"",
            "changed 2 texts\n"};
}

// The parameter is a function and not a Format, so the files are built in SetUp for each test,
// which also has a folder of its own.
class PatchWorkflow : public ::testing::TestWithParam<Format (*)()> {
protected:
    void SetUp() override { format = GetParam()(); }

    std::string path(const std::string& name) const { return dir.file(name).string(); }

    // A file of the format holding bytes, by name.
    std::string file(const std::string& name, const Bytes& bytes) const
    {
        kvtest::writeFile(dir.file(name), bytes);
        return path(name);
    }

    // diff --format patch of two such files, written to name.
    std::string patch(const std::string& name, const Bytes& a, const Bytes& b) const
    {
        // The inputs are named after the patch, so several patches in one test do not overwrite
        // each other's. diff exits with 1 when the files differ, which is the expected result
        // here. EXPECT is used because ASSERT cannot stand in a function that returns a value.
        const KvtoolRun run = runKvtool({format.command, "diff", "--format", "patch", file(name + ".a", a), file(name + ".b", b)});
        EXPECT_EQ(run.status, 1) << run.err;
        kvtest::writeFile(dir.file(name), std::span(reinterpret_cast<const std::byte*>(run.out.data()), run.out.size()));
        return path(name);
    }

    // The arguments are patch files and options in the order given; the command, apply and the
    // target go in front of them.
    KvtoolRun apply(const std::string& target, std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), {format.command, "apply", target});
        return runKvtool(arguments);
    }

    TempDir dir;
    Format format;
};

TEST_P(PatchWorkflow, PatchFromDiffTurnsAIntoBOnceAndOnlyOnce)
{
    const std::string p = patch("ab.json", format.original, format.both);
    const std::string target = file(format.fileName, format.original);
    const KvtoolRun applied = apply(target, {p});
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_NE(applied.out.find(format.summary), std::string::npos) << applied.out;
    EXPECT_EQ(kvtest::readFile(target), format.both);
    // The backup holds the bytes from before the write.
    EXPECT_EQ(kvtest::readFile(target + ".bak"), format.original);

    // The file now holds the patch's new values, which must count as done and not as a conflict
    // with the old ones.
    const KvtoolRun again = apply(target, {p});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("already applied"), std::string::npos) << again.out;
    EXPECT_EQ(kvtest::readFile(target), format.both);
}

TEST_P(PatchWorkflow, ThirdValueIsAConflictUnlessForced)
{
    const std::string p = patch("ab.json", format.original, format.both);
    const std::string target = file(format.fileName, format.third);
    const KvtoolRun refused = apply(target, {p});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("conflict: " + format.conflictTold), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    // The second place still holds the value the patch expects, so an apply that wrote the places
    // without conflict would show up here.
    EXPECT_EQ(kvtest::readFile(target), format.third);
    EXPECT_FALSE(std::filesystem::exists(target + ".bak"));

    // The dry run comes before the real one because the target must still hold the third value to
    // be overwritten.
    const KvtoolRun dry = apply(target, {p, "--force", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(kvtest::readFile(target), format.third);

    const KvtoolRun forced = apply(target, {p, "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("overwrote "), std::string::npos) << forced.out;
    EXPECT_EQ(kvtest::readFile(target), format.both);
}

TEST_P(PatchWorkflow, TwoPatchesCombineOrConflictNamingBoth)
{
    const std::string first = patch("first.json", format.original, format.firstOnly);
    const std::string second = patch("second.json", format.original, format.secondOnly);
    // This patch moves the first place to another value than first.json does, so the two cannot
    // both hold.
    const std::string other = patch("other.json", format.original, format.third);
    const std::string target = file(format.fileName, format.original);

    // The clash must leave the target as it was, because the next run applies the two compatible
    // patches to the same file.
    const KvtoolRun clash = apply(target, {first, second, other});
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.err.find("other.json"), std::string::npos) << clash.err;
    EXPECT_NE(clash.err.find("first.json"), std::string::npos) << clash.err;
    EXPECT_EQ(kvtest::readFile(target), format.original);

    const KvtoolRun combined = apply(target, {first, second});
    ASSERT_EQ(combined.status, 0) << combined.err;
    EXPECT_EQ(kvtest::readFile(target), format.both);
}

TEST_P(PatchWorkflow, RevertTakesThePartNamedOrAllBack)
{
    const std::string target = file(format.fileName, format.both);
    const std::string original = file("original", format.original);
    std::vector<std::string> one = {format.command, "revert", target, original};
    // Only the first place is named, so the second must keep its patched value: both becomes
    // secondOnly.
    one.insert(one.end(), format.revertFirst.begin(), format.revertFirst.end());
    const KvtoolRun part = runKvtool(one);
    ASSERT_EQ(part.status, 0) << part.err;
    EXPECT_EQ(kvtest::readFile(target), format.secondOnly);

    // Without options that name a place, everything that still differs goes back to the original.
    const KvtoolRun all = runKvtool({format.command, "revert", target, original});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(kvtest::readFile(target), format.original);
    // The first revert found both and saved it. The second found secondOnly, yet the backup still
    // holds both: a backup that exists is not replaced.
    EXPECT_EQ(kvtest::readFile(target + ".bak"), format.both);
}

// The command becomes the suffix of the test's name, so it must be unique among the formats and
// hold only characters GoogleTest allows there, which excludes spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Formats, PatchWorkflow, ::testing::Values(&treeFormat, &carFormat, &textFormat),
                         [](const auto& info) { return std::string(info.param().command); });

} // namespace
