// SPDX-License-Identifier: MIT
// The write step on real files, a moment after they were read, so that the change time is what
// proves them unchanged: a change made since the read, in place and of the same size, is still
// found; a touch that changed no byte is not taken for a change; a replaced file is found.
#include "filecommit/system_calls.h"
#include "history/file_write.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
using kv::history::WriteErrorKind;
using kvtest::Bytes;

struct Case {
    const char* name;
    std::function<void(const fs::path&)> meanwhile; // after the read, before the write
    bool written;
};

TEST(WriteStep, AFileReadAMomentAgoIsWrittenOnlyWhenItIsAsRead)
{
    const std::vector<Case> cases = {
        {"unchanged", [](const fs::path&) {}, true},
        {"one byte changed in place",
         [](const fs::path& path) {
             Bytes bytes = kvtest::readFile(path);
             bytes[3] = std::byte{'X'};
             kvtest::writeFile(path, bytes);
         },
         false},
        {"touched, no byte changed",
         [](const fs::path& path) { fs::last_write_time(path, fs::file_time_type::clock::now()); }, true},
        {"replaced by a copy",
         [](const fs::path& path) {
             const fs::path copy = path.parent_path() / "copy";
             fs::copy_file(path, copy);
             fs::rename(copy, path);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        const fs::path path = dir.file("data.def");
        const Bytes before = kvtest::bytesOf("the bytes as they were");
        kvtest::writeFile(path, before);
        // Well after the last change: the read's change time proves the bytes.
        std::this_thread::sleep_for(std::chrono::nanoseconds(kv::history::ChangeTimeMarginNs) * 2);
        auto& calls = kv::filecommit::systemCalls();
        auto read = kv::history::readForWrite(calls, path);
        ASSERT_TRUE(read);
        c.meanwhile(path);
        const Bytes meanwhile = kvtest::readFile(path);
        const Bytes after = kvtest::bytesOf("the new bytes");
        auto done = kv::history::replaceWhole(calls, *read, after, {}, kv::history::AfterReplace::StepAndNextCheck);
        if (c.written) {
            ASSERT_TRUE(done) << static_cast<int>(done.error().kind);
            EXPECT_EQ(kvtest::readFile(path), after);
            EXPECT_EQ(done->step.lengthBefore, before.size());
        } else {
            ASSERT_FALSE(done);
            EXPECT_EQ(done.error().kind, WriteErrorKind::ChangedOutside);
            EXPECT_EQ(kvtest::readFile(path), meanwhile);
        }
    }
}

} // namespace
