// SPDX-License-Identifier: MIT
// kvtool klz apply and carindex apply killed at a random moment: the new file is built whole and
// renamed over the old one, so a kill leaves it wholly old or wholly new: every field the patch
// names old, or every one new, and no other byte of the file changed. The command runs in a helper process killed with SIGKILL from microseconds
// to milliseconds after it starts; after every kill the file is checked field by field against
// the layouts of the fixtures (a tree's record offsets, a car index's 168-byte records).
#include "support/kill_helper.h"
#include "support/tree_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>


namespace fs = std::filesystem;
using kvtest::Bytes;
using PK = kv::klz::PrimitiveKind;

namespace {

constexpr int Runs = 200;
constexpr int Objects = 10;
constexpr int RecordsPerKind = 250;

// A field the patch names: where it lies in the file and the bytes the patch gives it.
struct Field {
    std::size_t offset;
    Bytes after;
};

kvtest::HelperRun runHelper(const std::vector<std::string>& arguments, std::chrono::microseconds delay, bool kill)
{
    return kvtest::runHelper(KILL_KVTOOL_HELPER, arguments, delay, kill);
}

// Records linked to the objects in order, a few dozen per object and kind.
kvtest::TreeFixture tree()
{
    kvtest::TreeFixture t;
    for (int i = 0; i < Objects; ++i)
        t.object("object " + std::to_string(i));
    for (PK kind : {PK::Face, PK::Box})
        for (int j = 0; j < RecordsPerKind; ++j)
            t.of(kind).push_back(j * Objects / RecordsPerKind);
    return t;
}

// Single-precision fields by their record offsets in the fixture's layout: a face's
// pushFactorX and distance, a box's minX and maxZ.
struct NamedField {
    PK kind;
    const char* kindName;
    const char* name;
    std::size_t offset;
};
constexpr NamedField PatchedFields[] = {
    {PK::Face, "Face", "pushFactorX", 16},
    {PK::Face, "Face", "distance", 28},
    {PK::Box, "Box", "minX", 8},
    {PK::Box, "Box", "maxZ", 28},
};

// Fills the patch (one "changes" entry per field) and the fields it names.
std::string patchOf(const kvtest::TreeFixture& t, std::vector<Field>& fields)
{
    nlohmann::json changes = nlohmann::json::array();
    float value = 1.0f;
    for (int j = 0; j < RecordsPerKind; ++j)
        for (const NamedField& f : PatchedFields) {
            value += 0.25f;
            changes.push_back({{"object", t.of(f.kind)[static_cast<std::size_t>(j)]},
                               {"kind", f.kindName},
                               {"record", j},
                               {"field", f.name},
                               {"value", value}});
            const auto bits = std::bit_cast<std::uint32_t>(value);
            Field field{t.recordOffset(f.kind, static_cast<std::size_t>(j)) + f.offset, Bytes(4)};
            for (std::size_t b = 0; b < 4; ++b)
                field.after[b] = static_cast<std::byte>(bits >> (8 * b));
            fields.push_back(std::move(field));
        }
    return nlohmann::json{{"changes", changes}}.dump();
}

struct Outcome {
    std::size_t changed = 0; // fields holding their new bytes
    bool whole = true;       // every field old or new, every other byte as before
    std::string fault;
};

Outcome inspect(const Bytes& before, const Bytes& now, const std::vector<Field>& fields)
{
    Outcome outcome;
    if (now.size() != before.size()) {
        outcome.whole = false;
        outcome.fault = "the file is " + std::to_string(now.size()) + " bytes, not " + std::to_string(before.size());
        return outcome;
    }
    std::vector<bool> named(before.size(), false);
    for (const Field& field : fields) {
        const std::size_t width = field.after.size();
        const bool old = std::memcmp(now.data() + field.offset, before.data() + field.offset, width) == 0;
        const bool fresh = std::memcmp(now.data() + field.offset, field.after.data(), width) == 0;
        outcome.changed += fresh ? 1 : 0;
        if (!old && !fresh && outcome.whole) {
            outcome.whole = false;
            outcome.fault = "the field at offset " + std::to_string(field.offset) + " holds neither its old nor its new bytes";
        }
        std::fill_n(named.begin() + static_cast<std::ptrdiff_t>(field.offset), width, true);
    }
    for (std::size_t at = 0; at < before.size() && outcome.whole; ++at)
        if (!named[at] && now[at] != before[at]) {
            outcome.whole = false;
            outcome.fault = "byte " + std::to_string(at) + ", which no field of the patch covers, changed";
        }
    return outcome;
}

// Runs the command to its end a few times and killed Runs times on a fresh copy of before each
// time; the patch names fields.
void killRuns(const char* what, const Bytes& before, const std::vector<Field>& fields, const std::string& patch,
              const std::vector<std::string>& command)
{
    for (const Field& field : fields)
        ASSERT_NE(std::memcmp(before.data() + field.offset, field.after.data(), field.after.size()), 0) << field.offset;
    kvtest::TempDir dir;
    const fs::path file = dir.file("file");
    const fs::path patchPath = dir.file("patch.json");
    std::ofstream(patchPath, std::ios::binary) << patch;
    std::vector<std::string> apply = command;
    apply.push_back(file.string());
    apply.push_back(patchPath.string());

    // Runs to their end, timed from the start byte, set the range of the delays.
    std::chrono::microseconds span = std::chrono::microseconds::max();
    for (int i = 0; i < 3; ++i) {
        kvtest::writeFile(file, before);
        const auto t0 = std::chrono::steady_clock::now();
        const kvtest::HelperRun whole = runHelper(apply, {}, false);
        span = std::min(span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0));
        ASSERT_FALSE(whole.killed);
        ASSERT_EQ(whole.exitCode, 0);
        const Outcome done = inspect(before, kvtest::readFile(file), fields);
        ASSERT_TRUE(done.whole) << done.fault;
        ASSERT_EQ(done.changed, fields.size());
    }

    const auto longest = std::max<std::chrono::microseconds::rep>(span.count() * 5 / 4, 3000);
    std::mt19937 random(20261224);
    std::uniform_int_distribution<std::chrono::microseconds::rep> delays(0, longest);
    int runs = 0, killed = 0, untouched = 0, complete = 0;
    const auto runOnce = [&](int i, std::chrono::microseconds::rep delay) {
        kvtest::writeFile(file, before);
        const kvtest::HelperRun run = runHelper(apply, std::chrono::microseconds(delay), true);
        const Outcome outcome = inspect(before, kvtest::readFile(file), fields);
        ASSERT_TRUE(outcome.whole) << "run " << i << ": " << outcome.fault;
        ASSERT_TRUE(outcome.changed == 0 || outcome.changed == fields.size())
            << "run " << i << ": " << outcome.changed << " of " << fields.size() << " fields written";
        if (!run.killed) {
            ASSERT_EQ(run.exitCode, 0) << "run " << i;
            ASSERT_EQ(outcome.changed, fields.size()) << "run " << i;
        }
        ++runs;
        killed += run.killed;
        untouched += outcome.changed == 0;
        complete += outcome.changed == fields.size();
    };
    for (int i = 0; i < Runs; ++i) {
        runOnce(i, delays(random));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // On a loaded machine every run may be killed before its end: longer delays, a bounded number
    // of times, until one ends.
    auto delay = longest;
    for (int extra = 0; complete == 0 && extra < 12; ++extra) {
        delay = longest << (extra + 1);
        runOnce(Runs + extra, delay);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    std::cout << "kill test (" << what << " of " << fields.size() << " fields): " << runs << " runs, delays 0 to "
              << delay << " us (one whole run took " << span.count() << " us); " << killed
              << " killed before the end; " << untouched << " left untouched, "
              << complete << " complete; the file wholly old or wholly new\n";
    ::testing::Test::RecordProperty("killed", killed);
    ::testing::Test::RecordProperty("left_old", untouched);
    // The runs reached both sides of the writes.
    EXPECT_GT(killed, 0);
    EXPECT_GT(untouched, 0);
    EXPECT_GT(complete, 0);
}

// 82 car records of 168 bytes: four 32-byte names at 0, 32, 64 and 96, each its text and zeros
// after it, and 40 other bytes from 128.
constexpr std::size_t CarRecord = 168;

Bytes carIndex()
{
    kvtest::ByteBuilder b(CarRecord * 82);
    for (std::size_t n = 1; n <= 82; ++n) {
        const std::size_t at = CarRecord * (n - 1);
        b.text(at, "sys" + std::to_string(n));
        b.text(at + 32, "model" + std::to_string(n));
        b.text(at + 64, "shadow" + std::to_string(n));
        b.text(at + 96, "Car " + std::to_string(n));
        b.pattern(at + 128, 40, static_cast<std::uint8_t>(n));
    }
    return b.bytes();
}

} // namespace

TEST(KilledKlzApply, TheTreeWhollyOldOrWhollyNew)
{
    const kvtest::TreeFixture t = tree();
    std::vector<Field> fields;
    const std::string patch = patchOf(t, fields);
    killRuns("klz apply", t.bytes(), fields, patch, {"klz", "apply"});
}

// Every record the program may write (2 to 82) gets a new model and car name.
TEST(KilledCarIndexApply, TheFileWhollyOldOrWhollyNew)
{
    nlohmann::json records = nlohmann::json::array();
    std::vector<Field> fields;
    const auto name = [](const std::string& text) {
        Bytes bytes(32);
        std::transform(text.begin(), text.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
        return bytes;
    };
    for (std::size_t n = 2; n <= 82; ++n) {
        const std::string model = "renamed model " + std::to_string(n);
        const std::string car = "Renamed car " + std::to_string(n);
        records.push_back({{"record", n}, {"model", model}, {"carName", car}});
        fields.push_back({CarRecord * (n - 1) + 32, name(model)});
        fields.push_back({CarRecord * (n - 1) + 96, name(car)});
    }
    killRuns("carindex apply", carIndex(), fields, nlohmann::json{{"records", records}}.dump(), {"carindex", "apply"});
}
