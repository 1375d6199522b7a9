// SPDX-License-Identifier: MIT
#include "support/kill_helper.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kvtest {

namespace {

void spin(std::chrono::microseconds delay)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) {
    }
}

} // namespace

HelperRun runHelper(const std::filesystem::path& helper, const std::vector<std::string>& arguments,
                    std::chrono::microseconds delay, bool kill)
{
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + helper.wstring() + L"\"";
    for (const auto& a : arguments)
        command += L" \"" + std::filesystem::path(a).wstring() + L"\"";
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
        spin(delay);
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
    const std::string program = helper.string();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        dup2(ready[1], STDOUT_FILENO);
        close(ready[0]);
        close(ready[1]);
        std::vector<const char*> args = {program.c_str()};
        for (const auto& a : arguments)
            args.push_back(a.c_str());
        args.push_back(nullptr);
        execv(program.c_str(), const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    const auto startByte = std::chrono::steady_clock::now();
    close(ready[0]);
    if (started && kill) {
        spin(delay);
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

} // namespace kvtest
