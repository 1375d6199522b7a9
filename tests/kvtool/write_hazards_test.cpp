// SPDX-License-Identifier: MIT
// Every kvtool write against the hazards of an ordinary desk: a link, a second name, a read-only
// file or folder, another owner, a second writer holding the lock, a neighbour whose name is not
// UTF-8, a missing folder. Each row states the exit status, the bytes of every file involved,
// owner and mode, and the folder's listing.
#include "kvtool_harness.h"
#include "support/file_size_limit.h"
#include "support/fixture.h"
#include "support/tree_fixture.h"
#include "support/unprivileged.h"
#include "textdb_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __unix__
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using kvtest::Bytes;
using kvtest::runKvtool;

void writeText(const fs::path& path, const std::string& text)
{
    // Passes the text on as raw bytes, so the CR LF in the CSV inputs stays as written.
    kvtest::writeFile(path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

// A write of one command: its file, made in a folder, and the command's arguments given the name
// through which it reaches the file.
struct WritePath {
    const char* name;
    // Builds the bytes of the file before the command runs; a Desk keeps them as its original.
    std::function<Bytes()> file;
    // Runs before the hazard is made, while the file can still be read and the folder written to.
    std::function<void(const fs::path& folder, const fs::path& name)> prepare; // the command's other inputs
    // Here name may be a link or a path that does not exist, while folder is where the other
    // inputs lie.
    std::function<std::vector<std::string>(const fs::path& folder, const fs::path& name)> command;
};

// Makes 82 records of zeros whose names are one letter each. The letters repeat after Z: record 0
// has A, record 25 has Z and record 26 has A again.
Bytes carFile()
{
    Bytes bytes(168 * 82, std::byte{0});
    for (std::size_t n = 0; n < 82; ++n)
        bytes[n * 168 + 96] = static_cast<std::byte>('A' + n % 26);
    return bytes;
}

const std::vector<WritePath>& writePaths()
{
    // The table is built on the first call and lives until the program ends, so the reference
    // returned stays valid.
    static const std::vector<WritePath> paths = {
        {"textdb import", [] { return kvtest::buildDb({{5001, "Hello"}, {5002, "World"}}); },
         [](const fs::path& folder, const fs::path&) {
             // Changes one text of the two; 5002 is not in the file.
             writeText(folder / "in.csv", "key,image,source,translation\r\n5001,,Hello,Hallo\r\n");
         },
         [](const fs::path& folder, const fs::path& name) {
             return std::vector<std::string>{"textdb", "import", name.string(), (folder / "in.csv").string()};
         }},
        {"klz apply",
         [] {
             kvtest::TreeFixture tree;
             tree.names = {"obj"};
             tree.of(kv::klz::PrimitiveKind::Box) = {0};
             return tree.build().bytes();
         },
         [](const fs::path& folder, const fs::path&) {
             // One field of the single Box record changes.
             writeText(folder / "patch.json",
                       R"({"changes": [{"object": 0, "kind": "Box", "record": 0, "field": "minX", "value": 2.5}]})");
         },
         [](const fs::path& folder, const fs::path& name) {
             return std::vector<std::string>{"klz", "apply", name.string(), (folder / "patch.json").string()};
         }},
        {"carindex apply", carFile,
         [](const fs::path& folder, const fs::path& name) {
             // The patch is an edited dump of the file itself, so this step runs kvtool and needs
             // the file to be readable under its plain name.
             auto dump = nlohmann::json::parse(runKvtool({"carindex", "dump", name.string()}).out);
             // The array counts from 0, so this is the third record, whose name was "C".
             dump["records"][2]["carName"]["text"] = "Neu";
             // Without this, a name given as bytes in the dump would stay beside the new text and
             // contradict it. Erasing a key that is absent does nothing.
             dump["records"][2]["carName"].erase("bytes");
             writeText(folder / "patch.json", dump.dump());
         },
         [](const fs::path& folder, const fs::path& name) {
             return std::vector<std::string>{"carindex", "apply", name.string(), (folder / "patch.json").string()};
         }},
    };
    return paths;
}

// A set makes two listings comparable whatever order the directory is read in. Subfolders are not
// entered.
std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The file the command changes is data.def in folder real/; the command names it through name.
struct Desk {
    kvtest::TempDir dir;
    // The file lies one level below the temporary folder, so links and second names can be placed
    // outside the folder whose listing is compared. The order of these members matters, since each
    // path is built from the one before it.
    fs::path real = dir.path() / "real";
    fs::path file = real / "data.def";
    Bytes original;

    explicit Desk(const WritePath& write)
    {
        // The folder has to exist before the file can be written into it.
        fs::create_directory(real);
        original = write.file();
        kvtest::writeFile(file, original);
    }
};

// These stand for the exit statuses 0, 1 and 2: the file was written, the write was refused, or
// the file named could not be used.
enum class Outcome { Written, Refused, Unusable };

struct Hazard {
    const char* name;
    Outcome outcome;
    const char* message; // a part of the error stream, or empty
    // Makes the hazard and gives the name the command is given.
    std::function<fs::path(Desk&)> make;
    // Further checks once the command ran.
    std::function<void(Desk&)> check;
    // Set for a hazard that only root can make; it is skipped for other users.
    bool rootOnly = false;
    // Set for a hazard that does not bind root, so under root the case runs as an unprivileged
    // user.
    bool userOnly = false;
    bool fullDisk = false; // the command runs where no file may grow past a few bytes
};

#ifdef __unix__
struct stat statOf(const fs::path& path)
{
    // Zeroed first, so a stat that fails gives owner 0 and mode 0, which the checks below do not
    // accept.
    struct stat facts{};
    ::stat(path.c_str(), &facts);
    return facts;
}
#endif

const std::vector<Hazard>& hazards()
{
    static const std::vector<Hazard> rows = {
        {"plain file", Outcome::Written, "", [](Desk& d) { return d.file; },
         [](Desk& d) {
             EXPECT_EQ(kvtest::readFile(d.real / "data.def.bak"), d.original) << "the backup holds the file as it was";
             // The list of names also catches a temporary file that a successful write failed to
             // remove.
             for (const std::string& name : listing(d.real))
                 EXPECT_TRUE(name == "data.def" || name == "data.def.bak" || name == "in.csv" || name == "patch.json")
                     << "nothing else is left in the folder: " << name;
         }},
#ifdef __unix__
        {"symbolic link", Outcome::Written, "",
         [](Desk& d) {
             // The link lies outside real/, so a backup made beside the link and not beside its
             // target would be missed by the check below.
             const fs::path link = d.dir.path() / "link.def";
             fs::create_symlink(d.file, link);
             return link;
         },
         [](Desk& d) {
             EXPECT_TRUE(fs::is_symlink(d.dir.path() / "link.def")) << "the link stays a link";
             EXPECT_TRUE(fs::exists(d.real / "data.def.bak")) << "the backup lies beside the target";
         }},
        {"second hard link", Outcome::Refused, "hard links",
         [](Desk& d) {
             // The second name shares the file's data. After the refusal it must still give the
             // old bytes, as must the first.
             fs::create_hard_link(d.file, d.dir.path() / "other.def");
             return d.file;
         },
         [](Desk& d) { EXPECT_EQ(kvtest::readFile(d.dir.path() / "other.def"), d.original); }},
#endif
        {"read-only file", Outcome::Refused, "read-only",
         [](Desk& d) {
             // Takes away every write bit. Root could still write to such a file on Unix, so there
             // the refusal has to come from looking at the mode and not from a failed open.
             fs::permissions(d.file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             return d.file;
         },
         [](Desk&) {}},
#ifdef __unix__
        {"not UTF-8 neighbour", Outcome::Written, "",
         [](Desk& d) {
             // The byte E9 followed by a dot is not valid UTF-8, so a command that converts the
             // names in the folder strictly would fail on this one.
             kvtest::writeFile(d.real / std::string("caf\xE9.txt"), Bytes{});
             return d.file;
         },
         [](Desk& d) { EXPECT_TRUE(fs::exists(d.real / std::string("caf\xE9.txt"))); }},
#endif
        {"missing folder", Outcome::Unusable, "",
         [](Desk& d) { return d.dir.path() / "gone" / "data.def"; }, [](Desk&) {}},
#ifdef __unix__
        {"another owner", Outcome::Written, "",
         [](Desk& d) {
             // Giving a file to another user takes root, hence rootOnly for this row.
             EXPECT_EQ(::chown(d.file.c_str(), 65534, 65534), 0);
             // The mode is narrowed to 0600, so a new file made with default permissions in its
             // place would show in the check.
             fs::permissions(d.file, fs::perms::owner_read | fs::perms::owner_write);
             return d.file;
         },
         [](Desk& d) {
             const struct stat facts = statOf(d.file);
             EXPECT_EQ(facts.st_uid, 65534u);
             EXPECT_EQ(facts.st_gid, 65534u);
             // The mask drops the file type bits and keeps the permissions with the set-id and
             // sticky bits.
             EXPECT_EQ(facts.st_mode & 07777, 0600u);
         },
         true, false},
        {"full disk", Outcome::Refused, "nothing was written", [](Desk& d) { return d.file; },
         [](Desk& d) {
             // Neither a backup nor a temporary file is on this list, so a write that fails
             // halfway has to clear away both.
             for (const std::string& name : listing(d.real))
                 EXPECT_TRUE(name == "data.def" || name == "in.csv" || name == "patch.json") << "left behind: " << name;
         },
         false, false, true},
        {"read-only folder", Outcome::Refused, "nothing was written",
         [](Desk& d) {
             // Without the write permission no entry can be made, renamed or removed in the
             // folder, though the file itself stays readable and writable.
             fs::permissions(d.real, fs::perms::owner_read | fs::perms::owner_exec);
             return d.file;
         },
         [](Desk& d) { fs::permissions(d.real, fs::perms::owner_all); }, false, true},
#endif
    };
    return rows;
}

TEST(KvtoolWriteHazards, EveryWriteAgainstEveryHazard)
{
    for (const WritePath& write : writePaths())
        for (const Hazard& hazard : hazards()) {
            SCOPED_TRACE(std::string(write.name) + ", " + hazard.name);
#ifdef __unix__
            const bool root = ::geteuid() == 0;
            if (hazard.rootOnly && !root) {
                std::cout << "skipped (needs root): " << write.name << ", " << hazard.name << '\n';
                continue;
            }
#else
            // On other systems neither kind of hazard applies.
            if (hazard.rootOnly || hazard.userOnly)
                continue;
#endif
            // Each pair of command and hazard gets a fresh desk, because both change the folder.
            Desk desk(write);
            write.prepare(desk.real, desk.file);
            const fs::path name = hazard.make(desk);
            // Taken after the hazard is made, so the inputs and whatever the hazard added count as
            // part of the state to be kept.
            const auto before = listing(desk.real);
            // Shared by the three ways of running below: plainly, under a size limit, and as
            // another user.
            const auto runAndCheck = [&] {
                const auto run = runKvtool(write.command(desk.real, name));
                const int expected = hazard.outcome == Outcome::Written ? 0 : hazard.outcome == Outcome::Refused ? 1 : 2;
                EXPECT_EQ(run.status, expected) << run.err;
                if (*hazard.message) {
                    EXPECT_NE(run.err.find(hazard.message), std::string::npos) << run.err;
                }
                // This is part of a temporary file's name, which would mean nothing to the user.
                EXPECT_EQ(run.err.find("kvtmp"), std::string::npos) << "messages name real files: " << run.err;
                // A write only has to change the bytes here; that the change is the right one is
                // tested elsewhere by format.
                if (hazard.outcome == Outcome::Written)
                    EXPECT_NE(kvtest::readFile(desk.file), desk.original);
                else
                    EXPECT_EQ(kvtest::readFile(desk.file), desk.original);
            };
#ifdef __unix__
            // The hazard was already made above as root, so the folders are opened up again,
            // everything in them is listed to be handed over, and the hazard is made anew inside
            // the body by the user it is meant to bind.
            if (hazard.userOnly && root) {
                // Permissions bind only for a user: the body runs as one.
                fs::permissions(desk.real, fs::perms::all);
                fs::permissions(desk.dir.path(), fs::perms::all);
                std::vector<fs::path> owned{desk.dir.path()};
                for (const auto& entry : fs::recursive_directory_iterator(desk.dir.path()))
                    owned.push_back(entry.path());
                kvtest::asUnprivilegedUser(owned, [&] {
                                               hazard.make(desk);
                                               runAndCheck();
                                               hazard.check(desk);
                                           });
                // The user's body has done its own checks, so the plain run below must not follow
                // it.
                continue;
            }
#endif
            if (hazard.fullDisk) {
                // Sixteen bytes is less than any of the files tested: the car index alone has 168
                // * 82 = 13776.
                kvtest::FileSizeLimit full(16);
                runAndCheck();
            } else {
                runAndCheck();
            }
            hazard.check(desk);
            if (hazard.outcome != Outcome::Written) {
                // This comes after check, which may have had to restore the folder's permissions
                // first.
                auto now = listing(desk.real);
                EXPECT_EQ(now, before) << "a refused write leaves the folder as it was";
            }
        }
}

#ifdef __unix__
// A second writer that holds the file's lock: the write waits a moment, then refuses.
TEST(KvtoolWriteHazards, ALockedFileIsRefusedWithNothingWritten)
{
    for (const WritePath& write : writePaths()) {
        SCOPED_TRACE(write.name);
        Desk desk(write);
        write.prepare(desk.real, desk.file);
        const int held = ::open(desk.file.c_str(), O_RDONLY);
        ASSERT_GE(held, 0);
        // A flock lock belongs to this open of the file and not to the process, so another open
        // conflicts with it even inside the same process. The lock must be held before the command
        // starts.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        const auto run = runKvtool(write.command(desk.real, desk.file));
        ::close(held);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("locked"), std::string::npos) << run.err;
        // The lock is released by now, and the file must still hold its first bytes.
        EXPECT_EQ(kvtest::readFile(desk.file), desk.original);
    }
}
#endif

#ifdef _WIN32
// On Windows a name differing only in case is the same file.
TEST(KvtoolWriteHazards, AnOutputNamedAsTheInputInOtherCaseIsRefused)
{
    kvtest::TempDir dir;
    const fs::path db = dir.file("texts.csv"); // a database, whatever its name
    const Bytes original = kvtest::buildDb({{5001, "Hello"}});
    kvtest::writeFile(db, original);
    const auto run = runKvtool({"textdb", "export", db.string(), dir.file("TEXTS.CSV").string()});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find("input"), std::string::npos) << run.err;
    EXPECT_EQ(kvtest::readFile(db), original);
}

// Another program holds the file open without letting it be replaced (a sharing violation): every
// write refuses with 1 and the file keeps its bytes.
TEST(KvtoolWriteHazards, AFileHeldOpenByAnotherProgramIsRefused)
{
    for (const WritePath& write : writePaths()) {
        SCOPED_TRACE(write.name);
        Desk desk(write);
        write.prepare(desk.real, desk.file);
        // Sharing is granted for reading only: the command can still read the file, but opening it
        // to write, or deleting or renaming it, fails while this handle is open.
        HANDLE held = CreateFileW(desk.file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const auto run = runKvtool(write.command(desk.real, desk.file));
        // Closed before the checks, so that the handle cannot get in the way of reading the file
        // or removing the folder.
        CloseHandle(held);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("another program holds it open"), std::string::npos) << run.err;
        EXPECT_EQ(kvtest::readFile(desk.file), desk.original);
    }
}

// The read-only attribute, and the attributes a replace keeps.
TEST(KvtoolWriteHazards, AttributesAreKeptAndTheReadOnlyOneRefuses)
{
    for (const WritePath& write : writePaths()) {
        SCOPED_TRACE(write.name);
        Desk desk(write);
        write.prepare(desk.real, desk.file);
        ASSERT_TRUE(SetFileAttributesW(desk.file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        const auto run = runKvtool(write.command(desk.real, desk.file));
        EXPECT_EQ(run.status, 0) << run.err;
        // A replacement file would start without the hidden attribute, so finding it set shows
        // that it was carried over.
        EXPECT_EQ(GetFileAttributesW(desk.file.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD{FILE_ATTRIBUTE_HIDDEN});

        // A second desk is needed because the first one's file has already been changed.
        Desk locked(write);
        write.prepare(locked.real, locked.file);
        ASSERT_TRUE(SetFileAttributesW(locked.file.c_str(), FILE_ATTRIBUTE_READONLY));
        const auto refused = runKvtool(write.command(locked.real, locked.file));
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_EQ(kvtest::readFile(locked.file), locked.original);
        // Windows does not delete a file with the read-only attribute, so it is cleared before the
        // folder goes.
        SetFileAttributesW(locked.file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}
#endif

#ifdef __unix__
// Two imports into one database at the same moment: each that reports 0 has its text in the file
// at the end; one that does not wrote nothing and says so with 1.
TEST(KvtoolWriteHazards, TwoImportsAtOnceLoseNeitherReportedWrite)
{
    const Bytes original = kvtest::buildDb({{5001, "Hello"}, {5002, "World"}});
    // How the two runs overlap is a matter of timing, so one round alone would prove little.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        kvtest::TempDir dir;
        const fs::path db = dir.file("data.def");
        kvtest::writeFile(db, original);
        // The two files change different ids, so both words can be in the database at the end. If
        // the second writer started from a copy read before the first one finished, one word would
        // be lost.
        writeText(dir.file("a.csv"), "key,image,source,translation\r\n5001,,Hello,Hallo\r\n");
        writeText(dir.file("b.csv"), "key,image,source,translation\r\n5002,,World,Welt\r\n");
        kvtest::KvtoolRun a, b;
        std::thread first([&] { a = runKvtool({"textdb", "import", db.string(), dir.file("a.csv").string()}); });
        std::thread second([&] { b = runKvtool({"textdb", "import", db.string(), dir.file("b.csv").string()}); });
        // Both threads must have ended before a, b and the database are read.
        first.join();
        second.join();
        const Bytes now = kvtest::readFile(db);
        // Looks for the words in the raw bytes. Neither occurs in the original, so finding one
        // means that its import was written.
        const std::string text(reinterpret_cast<const char*>(now.data()), now.size());
        for (const auto& [run, word] : {std::pair{&a, "Hallo"}, std::pair{&b, "Welt"}}) {
            if (run->status == 0) {
                EXPECT_NE(text.find(word), std::string::npos) << "a write reported done is in the file";
            } else {
                EXPECT_EQ(run->status, 1) << run->err;
                EXPECT_NE(run->err.find("nothing was written"), std::string::npos) << run->err;
            }
        }
        // Without this, a round in which both imports refused would pass the loop above.
        EXPECT_TRUE(a.status == 0 || b.status == 0) << a.err << b.err;
    }
}

// Outputs: an export or a glTF onto an input is refused with 2, by name, link or hard link.
TEST(KvtoolWriteHazards, AnOutputThatIsAnInputIsRefused)
{
    kvtest::TempDir dir;
    const fs::path db = dir.file("data.def");
    const Bytes original = kvtest::buildDb({{5001, "Hello"}});
    kvtest::writeFile(db, original);
    // Both names end in .csv, so the export accepts them as a format and the refusal must come
    // from finding that they lead to the input.
    fs::create_symlink(db, dir.file("link.csv"));
    fs::create_hard_link(db, dir.file("hard.csv"));
    const Bytes link = kvtest::readFile(dir.file("link.csv"));
    for (const char* out : {"link.csv", "hard.csv"}) {
        SCOPED_TRACE(out);
        const auto run = runKvtool({"textdb", "export", db.string(), dir.file(out).string()});
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("input"), std::string::npos) << run.err;
        EXPECT_EQ(kvtest::readFile(db), original);
    }
    // The link itself must not have been replaced by a plain file.
    EXPECT_TRUE(fs::is_symlink(dir.file("link.csv")));
    const auto gltf = runKvtool({"klz", "gltf", db.string(), db.string(), "--object", "0"});
    EXPECT_EQ(gltf.status, 2);
    EXPECT_EQ(kvtest::readFile(db), original);

    // The buffer of --bin is an output too: a tree named level.bin is not overwritten by it.
    kvtest::TreeFixture fixture;
    fixture.names = {"obj"};
    fixture.of(kv::klz::PrimitiveKind::Box) = {0};
    const Bytes tree = fixture.build().bytes();
    const fs::path level = dir.file("level.bin");
    kvtest::writeFile(level, tree);
    // With --bin the buffer goes to a file named after the output: level.gltf gives level.bin,
    // which is the input here. The output named on the command line is harmless by itself.
    const auto bin = runKvtool({"klz", "gltf", level.string(), dir.file("level.gltf").string(), "--object", "0", "--bin"});
    EXPECT_EQ(bin.status, 2) << bin.err;
    EXPECT_EQ(kvtest::readFile(level), tree);
    // The clash has to be found before anything is written, so the glTF file must not appear
    // either.
    EXPECT_FALSE(fs::exists(dir.file("level.gltf")));
}

#endif

} // namespace
