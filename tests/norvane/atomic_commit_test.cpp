// SPDX-License-Identifier: MIT
#include "norvane/atomic_commit.h"
#include "norvane/messages.h"

#include "text/cp1251.h"
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "support/file_size_limit.h"
#include "support/unprivileged.h"
#include "textdb_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace fs = std::filesystem;
using kvtest::Bytes;

namespace {

// Checks that a commit either replaces a file completely or leaves it and its folder as they were.
// Some tests call the commit directly; others pass it as the last step of the two database
// rewrites in the shared table, so that they also see how a failure reaches the caller. A refused
// rewrite is judged by the kind of error, the bytes still in the file and, where a temporary could
// be left behind, the exact list of names in the folder. Each test works in temporary folders of
// its own, and one test checks only the wording of the insertion's failure messages.
const Bytes NewBytes = kvtest::bytesOf("new contents of the database");

// Pairs of id and text in index order. The id 6000 has to be present: without that end marker an
// insertion fails with NoAnchor instead of reaching the commit.
const std::vector<kvtest::DbEntry> Database = {{100, "abcd"}, {5000, "e"}, {5001, "fg"}, {6000, "hij"}, {6001, "kl"}};

// The order of a directory iteration is unspecified, so the names are sorted before they are
// compared with a literal list. Comparing the whole list also catches a temporary left behind,
// whatever its name.
std::vector<std::string> namesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The two operations that rewrite the database through the atomic commit: the failure, or nothing
// when done; and the bytes they make of a database.
struct Rewrite {
    const char* name;
    // An empty optional means success, so a test for a refusal asserts that the result is true and
    // a test for success asserts that it is false.
    std::function<std::optional<kv::textdb::TextDbError>(const fs::path&, std::u16string_view)> run;
    // Computes the expected file in memory, without touching the disk. The result is dereferenced
    // unchecked, so the database and text passed in must be ones that the operation accepts.
    std::function<Bytes(const Bytes&, std::u16string_view)> bytes;
};

// The entry number counts from one: entry 3 of the database above is the one with the id 5001.
// Both numbers must go on matching if entries are added or reordered there, or the change is
// refused before the commit is reached.
const kv::textdb::EntryRef Changed{3, 5001};

const Rewrite Rewrites[] = {
    {"insertion",
     [](const fs::path& path, std::u16string_view text) -> std::optional<kv::textdb::TextDbError> {
         auto done = kv::textdb::insertMissionText(path, text, norvane::commitAtomically);
         return done ? std::nullopt : std::optional(done.error());
     },
     [](const Bytes& db, std::u16string_view text) { return *kv::textdb::insertTextBytes(db, kv::encodeCp1251(text)); }},
    {"text change",
     [](const fs::path& path, std::u16string_view text) -> std::optional<kv::textdb::TextDbError> {
         auto done = kv::textdb::changeMissionText(path, Changed, text, norvane::commitAtomically);
         return done ? std::nullopt : std::optional(done.error());
     },
     [](const Bytes& db, std::u16string_view text) {
         return *kv::textdb::changeTextBytes(db, Changed, kv::encodeCp1251(text));
     }},
};

} // namespace

TEST(AtomicCommit, ReplacesTheFileAndKeepsItsPermissions)
{
    using P = fs::perms;
    // The modes are 0640, 0604, 0751 and 0600. They differ in the group, others and execute bits,
    // so a replacement created with one fixed default mode could not match them all.
    for (const P mode : {P::owner_read | P::owner_write | P::group_read,
                         P::owner_read | P::owner_write | P::others_read,
                         P::owner_all | P::group_read | P::group_exec | P::others_exec,
                         P::owner_read | P::owner_write}) {
        // The trace shows the mode in decimal: 0640 appears as 416.
        SCOPED_TRACE(static_cast<int>(mode));
        // A new folder for each mode, because creating the hard link would fail if the name were
        // still there from the round before.
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        const Bytes old = kvtest::bytesOf("old");
        kvtest::writeFile(path, old);
        fs::permissions(path, mode);
        // What the system keeps of the mode: all of it on POSIX, the read-only flag on Windows.
        const P kept = fs::status(path).permissions();
        // A second name for the old file: an in-place rewrite would change it too.
        fs::create_hard_link(path, dir.file("old.link"));

        ASSERT_TRUE(norvane::commitAtomically(path, NewBytes));
        EXPECT_EQ(kvtest::readFile(path), NewBytes);
        EXPECT_EQ(fs::status(path).permissions(), kept);
        // The second name still leads to the old contents, which shows that the path now names a
        // different file.
        EXPECT_EQ(kvtest::readFile(dir.file("old.link")), old);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"old.link", "textdb.def"}));
    }
}

TEST(AtomicCommit, FailsWhereNoFileCanBeWritten)
{
    kvtest::TempDir dir;
    // Creating and then removing the folder makes sure that the path is missing when the commit
    // runs.
    const auto gone = dir.file("gone");
    fs::create_directory(gone);
    fs::remove(gone);
    kvtest::writeFile(dir.file("plain"), kvtest::bytesOf("x"));
    // Two ways for the parent to be unusable: it does not exist, or it is a regular file.
    for (const auto& path : {gone / "textdb.def", dir.file("plain") / "textdb.def"}) {
        SCOPED_TRACE(path.string());
        auto done = norvane::commitAtomically(path, NewBytes);
        ASSERT_FALSE(done);
        EXPECT_FALSE(done.error().reason.empty());
    }
    // The failed commits have neither created the missing folder nor left a file behind.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"plain"}));
}

TEST(AtomicCommit, ReadOnlyDirectoryLeavesTheDatabase)
{
#ifdef _WIN32
    GTEST_SKIP() << "a read-only directory still takes new files on Windows";
#endif
    // The file itself stays writable, so opening it succeeds and the refusal comes from the
    // commit, which needs to create a file in the folder.
    for (const auto& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        const Bytes old = kvtest::buildDb(Database);
        kvtest::writeFile(path, old);
        // Mode 0500: the folder can be listed and entered, but no name in it can be added,
        // replaced or removed.
        fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

        // Root passes permission checks, so the rewrite has to run as an ordinary user to fail
        // here.
        kvtest::asUnprivilegedUser({dir.path(), path}, [&] {
            const auto failed = rewrite.run(path, u"new");
            // A failed assertion returns from the lambda only, so the permissions of the folder
            // are still restored below.
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->kind, kv::textdb::TextDbErrorKind::CommitFailed);
            EXPECT_FALSE(failed->reason.empty());
            EXPECT_EQ(kvtest::readFile(path), old);
            EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"textdb.def"}));
        });
        // Names in the folder can be removed again only once it is writable.
        fs::permissions(dir.path(), fs::perms::owner_all);
    }
}

#ifdef __unix__
// A writable database in a folder that is not writable: the insertion is refused, and the message
// says that the folder must be writable.
TEST(AtomicCommit, ReadOnlyFolderIsNamedAsTheReason)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb.def");
    const Bytes old = kvtest::buildDb(Database);
    kvtest::writeFile(path, old);
    using P = fs::perms;
    // The file is 0644 and the folder 0555, so the folder alone stands in the way of the commit.
    fs::permissions(path, P::owner_read | P::owner_write | P::group_read | P::others_read);
    fs::permissions(dir.path(), P::owner_read | P::owner_exec | P::group_read | P::group_exec | P::others_read |
                                    P::others_exec);

    kvtest::asUnprivilegedUser({dir.path(), path}, [&] {
        auto done = kv::textdb::insertMissionText(path, u"new", norvane::commitAtomically);
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, kv::textdb::TextDbErrorKind::CommitFailed);
        const QString text = norvane::insertFailureText(done.error());
        const QString folder = QDir::toNativeSeparators(QString::fromStdString(dir.path().string()));
        EXPECT_TRUE(text.contains(QStringLiteral("the folder %1 is not writable").arg(folder))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("the folder must be writable"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Nothing was changed."))) << text.toStdString();
    });
    fs::permissions(dir.path(), P::owner_all);
    EXPECT_EQ(kvtest::readFile(path), old);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"textdb.def"}));
}
#endif

// On POSIX a rename over a read-only file needs write permission on the folder only, so the commit
// alone would replace this one. The expected OpenFailed shows that the rewrite tries the file
// itself first.
TEST(AtomicCommit, ReadOnlyDatabaseIsRefusedBeforeAnyWrite)
{
    for (const auto& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        const Bytes old = kvtest::buildDb(Database);
        kvtest::writeFile(path, old);
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
        // Read back rather than taken from the mode just set, since a system may keep only part of
        // it.
        const fs::perms readOnly = fs::status(path).permissions();
        kvtest::asUnprivilegedUser({dir.path(), path}, [&] {
            // Tries whether the mode has any effect for this user. The skip leaves the lambda
            // only, so the permissions are still restored after it.
            if (std::fstream(path, std::ios::in | std::ios::out | std::ios::binary))
                GTEST_SKIP() << "read-only files open for writing here (Wine run by root)";
            const auto failed = rewrite.run(path, u"new");
            ASSERT_TRUE(failed);
            EXPECT_EQ(failed->kind, kv::textdb::TextDbErrorKind::OpenFailed);
            EXPECT_EQ(kvtest::readFile(path), old);
            EXPECT_EQ(fs::status(path).permissions(), readOnly);
        });
        fs::permissions(path, fs::perms::owner_all);
    }
}

TEST(InsertReport, SaysWhatFailedWhereAndThatNothingChanged)
{
    using Kind = kv::textdb::TextDbErrorKind;
    struct Case {
        Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {Kind::OpenFailed, "cannot be opened for reading and writing (the file or folder does not exist)"},
        {Kind::ReadFailed, "cannot be read"},
        {Kind::CommitFailed, "writing the database"},
        {Kind::NoAnchor, "no end-marker entry 6000"},
        {Kind::TextOffsetOutsideFile, "gives the text offset 77, which lies outside the file"},
        {Kind::TextOffsetInIndex, "gives the text offset 77, which points into the index"},
        {Kind::IndexOutsideFile, "gives 77 index entries"},
    };
    for (const auto& c : cases) {
        // The 77 is the number that the last three rows expect in the message, as a text offset or
        // as a count of entries.
        kv::textdb::TextDbError error{c.kind, fs::path("/data/textdb_en.def"), 0, 77, {}, {}};
        if (c.kind == Kind::OpenFailed)
            error.system = std::make_error_code(std::errc::no_such_file_or_directory);
        const QString text = norvane::insertFailureText(error);
        EXPECT_TRUE(text.startsWith("The text was not inserted: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators("/data/textdb_en.def"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith("Nothing was changed.")) << text.toStdString();
    }
}

TEST(AtomicCommit, FileSizeLimitLeavesTheDatabase)
{
    KV_NEEDS_FILE_SIZE_LIMIT();
    for (const auto& rewrite : Rewrites) {
        SCOPED_TRACE(rewrite.name);
        kvtest::TempDir dir;
        const auto path = dir.file("textdb.def");
        const Bytes old = kvtest::buildDb(Database);
        kvtest::writeFile(path, old);
        // Each letter takes one byte in cp1251. Replacing the two bytes of "fg" with 40 makes the
        // file 38 bytes longer, well over the 10 that the limit allows.
        const std::u16string text(40, u'n');

        // Declared outside the block so that the result outlives the limit: the checks and the
        // second run happen after it is lifted.
        std::optional<kv::textdb::TextDbError> failed;
        {
            // The new database is at least 30 bytes longer; the limit lets a file grow by 10.
            kvtest::FileSizeLimit full(old.size() + 10);
            failed = rewrite.run(path, text);
        }
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->kind, kv::textdb::TextDbErrorKind::CommitFailed);
        EXPECT_FALSE(failed->reason.empty());
        EXPECT_EQ(kvtest::readFile(path), old);
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"textdb.def"}));

        // Without the limit the same operation goes through.
        ASSERT_FALSE(rewrite.run(path, text));
        // The expected bytes are computed from the old ones, so the refused attempt must have left
        // no trace in the result.
        EXPECT_EQ(kvtest::readFile(path), rewrite.bytes(old, text));
    }
}

// A write killed before its rename leaves its temporary "<name>.<8 hex>.kvtmp" beside the
// database; the next successful write into that folder removes the old ones of that database,
// and nothing else: not a younger one (a running writer's), not another database's, not a name
// of another program's making.
TEST(AtomicCommit, NextWriteRemovesOldLeftoverTemporariesOfThatDatabaseOnly)
{
    kvtest::TempDir dir;
    const auto path = dir.file("textdb_en.def");
    kvtest::writeFile(path, kvtest::buildDb(Database));
    // An hour is old enough for a leftover to be removed, while a file written just now is not.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Leftover {
        const char* name;
        bool old;
        bool removed;
    };
    // The first row is the only one to be removed. Each of the others breaks one condition: age,
    // database name, a "g" among the hex digits, seven digits instead of eight, an extra ending,
    // no digits at all, or an extra leading letter.
    const Leftover leftovers[] = {
        {"textdb_en.def.0123abcd.kvtmp", true, true},
        {"textdb_en.def.89abcdef.kvtmp", false, false}, // young: a writer may still be at it
        {"textdb_ru.def.0123abcd.kvtmp", true, false},  // another database's
        {"textdb_en.def.0123abgd.kvtmp", true, false},  // not our naming
        {"textdb_en.def.0123abc.kvtmp", true, false},
        {"textdb_en.def.0123abcd.kvtmp.bak", true, false},
        {"textdb_en.def.tmp", true, false},
        {"xtextdb_en.def.0123abcd.kvtmp", true, false},
    };
    // The time is set after the contents are written, because writing would make the file young
    // again.
    for (const Leftover& l : leftovers) {
        kvtest::writeFile(dir.file(l.name), kvtest::bytesOf("partial"));
        if (l.old)
            fs::last_write_time(dir.file(l.name), old);
    }
    const auto done = kv::textdb::insertMissionText(path, u"new", norvane::commitAtomically);
    ASSERT_TRUE(done);
    std::vector<std::string> expected{"textdb_en.def"};
    for (const Leftover& l : leftovers)
        if (!l.removed)
            expected.push_back(l.name);
    // Sorted in the same way as the names read from the folder, so that the two lists can be
    // compared directly.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}
