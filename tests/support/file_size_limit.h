// SPDX-License-Identifier: MIT
#pragma once
// Makes writes that would lengthen a file past a size fail, as a full disk does (POSIX
// RLIMIT_FSIZE; the signal it raises is ignored so the write returns EFBIG instead). Holds for
// root as well. Restores the previous limit and signal handling at the end of the scope.
// Windows has no per-process file-size limit: a test that needs one starts with
// KV_NEEDS_FILE_SIZE_LIMIT(), which skips it there.
#include <stdexcept>

#ifdef _WIN32

#define KV_NEEDS_FILE_SIZE_LIMIT() GTEST_SKIP() << "Windows has no per-process file-size limit"

namespace kvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long) { throw std::logic_error("no file-size limit on Windows"); }
};

} // namespace kvtest

#else

#include <csignal>
#include <sys/resource.h>

#define KV_NEEDS_FILE_SIZE_LIMIT() (void)0

namespace kvtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
            throw std::runtime_error("getrlimit failed");
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace kvtest

#endif
