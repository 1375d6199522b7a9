// SPDX-License-Identifier: MIT
#pragma once
// Runs a test's body where file permissions bind. Root may write any file and into any folder,
// so as root the body runs in a forked child that first hands the given paths to the
// unprivileged user 65534 and then becomes that user; the child's failures are reported by it and
// fail the test. Run by anyone else, and on Windows, the body runs in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#ifdef __unix__
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace kvtest {

inline void asUnprivilegedUser([[maybe_unused]] const std::vector<std::filesystem::path>& owned,
                               const std::function<void()>& body)
{
#ifdef __unix__
    if (geteuid() == 0) {
        constexpr uid_t Nobody = 65534;
        std::fflush(stdout);
        std::fflush(stderr);
        const pid_t child = fork();
        ASSERT_NE(child, -1) << "fork failed";
        if (child == 0) {
            for (const auto& path : owned)
                if (lchown(path.c_str(), Nobody, Nobody) != 0)
                    _exit(10);
            if (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)
                _exit(11);
            body();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child ended abnormally";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "as user " << Nobody
                                          << ": 1 a check failed (above), 10 a path could not be handed over, "
                                             "11 the user could not be taken on";
        return;
    }
#endif
    body();
}

} // namespace kvtest
