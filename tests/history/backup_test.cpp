// SPDX-License-Identifier: MIT
// The backup beside a file: made once, never overwritten, no cut copy left when it fails.
#include "history/backup.h"
#include "history/file_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifdef __unix__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A scratch directory for one test, named from the random seed and the running test's name. It
// must be created inside a test body, because current_test_info() is null when no test runs.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("kv_backup_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run under the same name go first, so the checks that count entries
    // start from an empty folder.
    Folder() { fs::remove_all(path); fs::create_directories(path); }
    ~Folder()
    {
        std::error_code ec;
        // Write permission comes back before the removal, since entries cannot be deleted from a
        // folder left read-only. The error_code overloads keep the destructor from throwing.
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

void write(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next call looks at it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Backup, MadeOnceBesideTheFileAndNeverOverwritten)
{
    Folder dir;
    const fs::path file = dir.path / fs::path(u"дерево tree.klz");
    // The explicit length 14 (8 + 1 + 5) carries the text past its zero byte; a plain literal
    // would stop after "original".
    write(file, std::string("original\0bytes", 14));
    EXPECT_EQ(kv::history::backupPath(file), dir.path / fs::path(u"дерево tree.klz.bak"));

    auto made = kv::history::ensureBackup(file);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, kv::history::BackupOutcome::Made);
    EXPECT_EQ(read(kv::history::backupPath(file)), std::string("original\0bytes", 14));

    // A later write, or a later session, keeps the first backup.
    write(file, "changed");
    auto again = kv::history::ensureBackup(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, kv::history::BackupOutcome::AlreadyThere);
    EXPECT_EQ(read(kv::history::backupPath(file)), std::string("original\0bytes", 14));

    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path))
        ++entries;
    // The two entries are the file and its backup.
    EXPECT_EQ(entries, 2u) << "no temporary copy is left";
}

TEST(Backup, NothingToKeepWhenTheFileIsGone)
{
    Folder dir;
    const auto outcome = kv::history::ensureBackup(dir.path / "gone.klz");
    ASSERT_TRUE(outcome);
    // A missing file is a successful outcome of its own, not an error.
    EXPECT_EQ(*outcome, kv::history::BackupOutcome::NoFile);
    EXPECT_TRUE(fs::is_empty(dir.path));
}

#ifdef __unix__
// In a folder that cannot be written the backup fails with the system's reason and leaves no
// file. Root writes into any folder, so as root the child becomes the unprivileged user 65534.
TEST(Backup, ReadOnlyFolderFailsAndLeavesNothing)
{
    Folder dir;
    const fs::path file = dir.path / "carindex.def";
    write(file, "records");
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The rights are dropped in a child, so the test process keeps its own user for the checks and
    // the cleanup.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (geteuid() == 0) {
            constexpr uid_t Nobody = 65534;
            // The order matters: chown needs root, and after setuid the process could no longer
            // change its group. As owner, the new user gets only read and search rights on the
            // folder.
            if (chown(dir.path.c_str(), Nobody, Nobody) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(10);
        }
        const auto made = kv::history::ensureBackup(file);
        if (made)
            _exit(11);
        // _exit skips destructors, so the child does not delete the folder the parent still
        // checks. Codes: 10 setup failed, 11 a backup was unexpectedly made, 12 the wrong error or
        // path.
        _exit(made.error().system == std::errc::permission_denied && made.error().path == kv::history::backupPath(file) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(kv::history::backupPath(file)));
}
#endif

// The in-place file of a history: a removed file is a read failure, a file marked read-only is
// refused before anything is written.
TEST(InPlaceFile, RemovedOrReadOnlyFileIsRefused)
{
    Folder dir;
    const fs::path file = dir.path / "tree.klz";
    write(file, "0123456789");
    kv::history::InPlaceFile target(file);
    const std::byte x{'x'};
    // The patch only views x, which must outlive it.
    const kv::history::HistoryFile::Patch patch{2, std::span<const std::byte>(&x, 1)};

    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto refused = target.writeInPlace(std::span(&patch, 1), 10);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, kv::history::HistoryErrorKind::WriteFailed);
    EXPECT_EQ(refused.error().system, std::errc::permission_denied);
    EXPECT_EQ(read(file), "0123456789");

    fs::permissions(file, fs::perms::owner_all);
    ASSERT_TRUE(target.writeInPlace(std::span(&patch, 1), 10));
    EXPECT_EQ(read(file), "01x3456789");
    // With no patches, only the length acts: ten bytes are cut to four.
    ASSERT_TRUE(target.writeInPlace({}, 4));
    EXPECT_EQ(read(file), "01x3");

    fs::remove(file);
    auto gone = target.read(0, 2);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, kv::history::HistoryErrorKind::ReadFailed);
}

} // namespace
