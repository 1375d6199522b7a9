// SPDX-License-Identifier: MIT
// A text insertion, text change or import killed at a random moment leaves the database exactly as it was
// or exactly as the operation makes it, never a mix. The operation runs in a helper process (the
// mission tool's atomic commit) that is killed (SIGKILL; on Windows TerminateProcess) from
// microseconds to milliseconds after it starts; after every kill the database is compared with
// both byte images. What the killed writes leave beside it is only temporaries of our naming, and
// the next write removes them once they are old.
#include "textdb_fixture.h"

#include "filecommit/file_commit.h"
#include "text/cp1251.h"
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "textdb/translation.h"
#include "interchange/po.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using kvtest::Bytes;

namespace {

#ifdef _WIN32
constexpr int Runs = 60; // a process start under Wine takes a good part of a second
#else
constexpr int Runs = 200;
#endif
const std::string Text = "Inserted by a process that may be killed";
const std::string DatabaseName = "textdb_en.def";

// About 1 MB: 2999 missions, the end marker and 1000 entries after it.
Bytes database()
{
    std::vector<kvtest::DbEntry> entries;
    for (int d = 0; d < 4000; ++d) {
        const int id = d < 2999 ? 5000 + d : d == 2999 ? 6000 : 6001 + d;
        entries.push_back({id, "Mission text " + std::to_string(d) + std::string(240, static_cast<char>('a' + d % 26))});
    }
    return kvtest::buildDb(entries);
}

struct HelperRun {
    bool killed = false;   // the signal ended the helper, not its own exit
    int exitCode = -1;
    std::chrono::microseconds afterStart{}; // from the start byte to the helper's end
};

// Starts the helper on path with the operation's arguments, waits for its start byte, sleeps
// delay, kills it and reaps it.
HelperRun killAfter(const fs::path& path, const std::vector<std::string>& operation, std::chrono::microseconds delay,
                    bool kill)
{
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + fs::path(KILL_REWRITE_HELPER).wstring() + L"\" \"" + path.wstring() + L"\" \"" +
                           fs::path(Text).wstring() + L"\"";
    for (const auto& a : operation)
        command += L" " + fs::path(a).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        throw std::runtime_error("CreateProcess failed");
    CloseHandle(writeEnd);
    char byte = 0;
    DWORD got = 0;
    const bool started = ReadFile(readEnd, &byte, 1, &got, nullptr) && got == 1;
    const auto startByte = std::chrono::steady_clock::now();
    CloseHandle(readEnd);
    constexpr UINT KilledCode = 0xDEAD;
    if (started && kill) {
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until) {
        }
        TerminateProcess(process.hProcess, KilledCode);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const auto end = std::chrono::steady_clock::now();
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    HelperRun run;
    run.killed = kill && code == KilledCode;
    run.exitCode = run.killed ? -1 : static_cast<int>(code);
    run.afterStart = std::chrono::duration_cast<std::chrono::microseconds>(end - startByte);
    return run;
#else
    int ready[2];
    if (pipe(ready) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        close(ready[0]);
        close(ready[1]);
        std::vector<const char*> args = {KILL_REWRITE_HELPER, path.c_str(), Text.c_str()};
        for (const auto& a : operation)
            args.push_back(a.c_str());
        args.push_back(nullptr);
        execv(KILL_REWRITE_HELPER, const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    const auto startByte = std::chrono::steady_clock::now();
    close(ready[0]);
    if (started && kill) {
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until) {
        }
        ::kill(child, SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    HelperRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.afterStart = std::chrono::duration_cast<std::chrono::microseconds>(end - startByte);
    return run;
#endif
}

std::vector<std::string> othersIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != DatabaseName)
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace

// Runs the helper to its end a few times and killed Runs times; operation: the helper's arguments
// after the text, after: the database the operation makes.
void killRuns(const Bytes& before, const Bytes& after, const std::vector<std::string>& operation)
{
    kvtest::TempDir dir;
    const fs::path path = dir.file(DatabaseName);

    // Runs to their end, timed from the start byte, set the range of the delays: the longest of
    // a few, so that the kills reach both sides of the commit also where run times vary much
    // (under Wine a run's time varies severalfold).
    std::chrono::microseconds span{0};
    for (int i = 0; i < 5; ++i) {
        kvtest::writeFile(path, before);
        const HelperRun whole = killAfter(path, operation, {}, false);
        span = std::max(span, whole.afterStart);
        ASSERT_FALSE(whole.killed);
        ASSERT_EQ(whole.exitCode, 0);
        ASSERT_EQ(kvtest::readFile(path), after);
        ASSERT_TRUE(othersIn(dir.path()).empty());
    }

    // Delays from 0 to a little past the whole insertion, at least a few milliseconds.
    const auto longest = std::max<std::chrono::microseconds::rep>(span.count() * 5 / 4, 3000);
    std::mt19937 random(20261223);
    std::uniform_int_distribution<std::chrono::microseconds::rep> delays(0, longest);
    int killed = 0, old = 0, replaced = 0;
    for (int i = 0; i < Runs; ++i) {
        kvtest::writeFile(path, before);
        const HelperRun run = killAfter(path, operation, std::chrono::microseconds(delays(random)), true);
        const Bytes now = kvtest::readFile(path);
        ASSERT_TRUE(now == before || now == after) << "run " << i << ": the database is neither image, "
                                                   << now.size() << " bytes";
        if (!run.killed) {
            ASSERT_EQ(run.exitCode, 0) << "run " << i;
            ASSERT_EQ(now, after) << "run " << i;
        }
        killed += run.killed;
        old += now == before;
        replaced += now == after;
    }

    // What killed commits leave beside the database: only temporaries of our naming
    // ("textdb_en.def.<8 hex>.kvtmp"), never anything else.
    const auto leftovers = othersIn(dir.path());
    const std::u16string target(DatabaseName.begin(), DatabaseName.end());
    for (const auto& name : leftovers)
        EXPECT_TRUE(kv::filecommit::isTemporaryName(std::u16string(name.begin(), name.end()), target)) << name;
    const char* name = operation.empty()                ? " (insertion)"
                       : operation.front() == "import" ? " (import)"
                       : operation.front() == "undo"   ? " (insertion, its undo and redo)"
                                                       : " (text change)";
    std::cout << "kill test" << name << ": " << Runs << " runs, delays 0 to " << longest << " us (one whole run took "
              << span.count() << " us); " << killed << " killed before the end; database old " << old
              << " times, new " << replaced << " times, never mixed; " << leftovers.size()
              << " temporary files left beside it\n";
    ::testing::Test::RecordProperty("killed", killed);
    ::testing::Test::RecordProperty("left_old", old);
    ::testing::Test::RecordProperty("left_new", replaced);
    ::testing::Test::RecordProperty("temporary_files_left", static_cast<int>(leftovers.size()));
    // The runs reached both sides of the commit.
    EXPECT_GT(killed, 0);
    EXPECT_GT(old, 0);
    EXPECT_GT(replaced, 0);

    // Once they are old, the next write that succeeds removes them all.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& name : leftovers)
        fs::last_write_time(dir.file(name), longAgo);
    kvtest::writeFile(path, before);
    const HelperRun whole = killAfter(path, operation, {}, false);
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(kvtest::readFile(path), after);
    EXPECT_TRUE(othersIn(dir.path()).empty()) << othersIn(dir.path()).size() << " left";
}

TEST(KilledInsertion, LeavesTheOldDatabaseOrTheNewOneWhole)
{
    const Bytes before = database();
    const auto after = kv::textdb::insertTextBytes(before, kv::encodeCp1251(std::u16string(Text.begin(), Text.end())));
    ASSERT_TRUE(after);
    killRuns(before, *after, {});
}

TEST(KilledTextChange, LeavesTheOldDatabaseOrTheNewOneWhole)
{
    // The second mission's text, so that nearly the whole text area moves.
    const Bytes before = database();
    const kv::textdb::EntryRef ref{2, 5001};
    const auto after = kv::textdb::changeTextBytes(before, ref, kv::encodeCp1251(std::u16string(Text.begin(), Text.end())));
    ASSERT_TRUE(after);
    ASSERT_NE(after->size(), before.size());
    killRuns(before, *after, {std::to_string(ref.entry), std::to_string(ref.id)});
}

// The insertion, its undo and its redo in a row, through the history and the atomic commit: a kill
// anywhere leaves the old database or the new one whole.
TEST(KilledUndoAndRedo, LeaveTheOldDatabaseOrTheNewOneWhole)
{
    const Bytes before = database();
    const auto after = kv::textdb::insertTextBytes(before, kv::encodeCp1251(std::u16string(Text.begin(), Text.end())));
    ASSERT_TRUE(after);
    killRuns(before, *after, {"undo"});
}

// A write of many fields in place, its undo and its redo, killed at random moments: every field
// holds its old value or its new one, never part of each, and no other byte changes.
TEST(KilledUndoAndRedo, LeaveEachFieldInPlaceOldOrNew)
{
    constexpr int Fields = 3000;
    kvtest::TempDir dir;
    const fs::path path = dir.file("tree.klz");
    Bytes before(static_cast<std::size_t>(Fields) * 8);
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<std::byte>((i * 7 + 3) & 0xfe); // +1 never wraps
    Bytes after = before;
    for (int f = 0; f < Fields; ++f)
        for (std::size_t k = 0; k < 4; ++k)
            after[static_cast<std::size_t>(f) * 8 + k] = static_cast<std::byte>(static_cast<unsigned>(before[static_cast<std::size_t>(f) * 8 + k]) + 1);
    const std::vector<std::string> operation{"fields", std::to_string(Fields)};

    std::chrono::microseconds span = std::chrono::microseconds::max();
    for (int i = 0; i < 3; ++i) {
        kvtest::writeFile(path, before);
        const auto t0 = std::chrono::steady_clock::now();
        const HelperRun whole = killAfter(path, operation, {}, false);
        span = std::min(span, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0));
        ASSERT_EQ(whole.exitCode, 0);
        ASSERT_EQ(kvtest::readFile(path), after);
    }
    std::mt19937 random(20261224);
    std::uniform_int_distribution<std::chrono::microseconds::rep> delays(0, std::max<std::chrono::microseconds::rep>(span.count(), 3000));
    int killed = 0, mixed = 0;
    for (int i = 0; i < Runs / 2; ++i) {
        kvtest::writeFile(path, before);
        const HelperRun run = killAfter(path, operation, std::chrono::microseconds(delays(random)), true);
        const Bytes now = kvtest::readFile(path);
        ASSERT_EQ(now.size(), before.size()) << "run " << i;
        for (int f = 0; f < Fields; ++f) {
            const std::size_t at = static_cast<std::size_t>(f) * 8;
            const auto field = [&](const Bytes& b) { return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 8)); };
            const Bytes got = field(now);
            ASSERT_TRUE(got == field(before) || got == field(after)) << "run " << i << ", field " << f << " is neither value";
        }
        killed += run.killed;
        mixed += now != before && now != after;
    }
    std::cout << "kill test (fields in place, write, undo and redo): " << Runs / 2 << " runs, " << killed
              << " killed before the end, " << mixed << " left with some fields old and some new; every field whole\n";
    EXPECT_GT(killed, 0);
}

TEST(KilledImport, LeavesTheOldDatabaseOrTheNewOneWhole)
{
    // Every tenth text translated: changes spread over the whole text area, one commit.
    const Bytes before = database();
    const auto texts = kv::textdb::exportTexts(std::span<const std::byte>(before));
    ASSERT_TRUE(texts);
    auto units = kv::textdb::exportUnits(*texts);
    for (std::size_t i = 0; i < units.size(); i += 10)
        units[i].translation = "Translated " + std::to_string(i);
    const auto plan = kv::textdb::planImport(before, units, {});
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->changes.size(), 400u);
    const auto after = kv::textdb::applyImport(before, plan->changes);
    ASSERT_TRUE(after);
    kvtest::TempDir files;
    const fs::path po = files.file("translated.po");
    // Only the translated texts go into the file, so that the helper's run is mostly the rewrite.
    std::vector<kv::interchange::TranslationUnit> translated;
    for (std::size_t i = 0; i < units.size(); i += 10)
        translated.push_back(units[i]);
    std::ofstream(po, std::ios::binary) << kv::interchange::writePo(translated, {DatabaseName});
    killRuns(before, *after, {"import", po.string()});
}
