// SPDX-License-Identifier: MIT
#pragma once
// Windows: another program's handle on a file, opened for reading with the sharing it grants
// everyone else (0: none, so any other open is a sharing violation), held to the end of the scope.
#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace kvtest {

class HeldOpen {
public:
    HeldOpen(const std::filesystem::path& path, DWORD share)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
    {
        if (handle_ == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot hold the file open");
    }
    ~HeldOpen() { CloseHandle(handle_); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

private:
    HANDLE handle_;
};

} // namespace kvtest
#endif
