// SPDX-License-Identifier: MIT
// kvtool's entry point: the arguments as UTF-8 (on Windows from the wide command line, since the
// narrow one loses what the code page lacks); on Windows, output to a console window as UTF-16.
#include "console_output.h"
#include "run.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

std::vector<std::string> utf8Arguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    std::vector<std::string> arguments;
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide && i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
        if (size > 1)
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, text.data(), size, nullptr, nullptr);
        arguments.push_back(std::move(text));
    }
    LocalFree(wide);
#else
    arguments.assign(argv + 1, argv + argc);
#endif
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
#ifdef _WIN32
    // Each stream that is a console window writes through its own buffer until the end.
    void* const outHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    void* const errHandle = GetStdHandle(STD_ERROR_HANDLE);
    kvtool::ConsoleWindowBuffer outConsole(outHandle);
    kvtool::ConsoleWindowBuffer errConsole(errHandle);
    std::streambuf* const outFile = kvtool::isConsoleWindow(outHandle) ? std::cout.rdbuf(&outConsole) : nullptr;
    std::streambuf* const errFile = kvtool::isConsoleWindow(errHandle) ? std::cerr.rdbuf(&errConsole) : nullptr;
    const int status = kvtool::run(utf8Arguments(argc, argv), std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    if (outFile)
        std::cout.rdbuf(outFile);
    if (errFile)
        std::cerr.rdbuf(errFile);
    return status;
#else
    return kvtool::run(utf8Arguments(argc, argv), std::cout, std::cerr);
#endif
}
