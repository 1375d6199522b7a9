// SPDX-License-Identifier: MIT
// kvtool's entry point: the arguments as UTF-8 (on Windows from the wide command line, since the
// narrow one loses what the code page lacks), the console's output as UTF-8.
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
    SetConsoleOutputCP(CP_UTF8);
#else
    arguments.assign(argv + 1, argv + argc);
#endif
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    return kvtool::run(utf8Arguments(argc, argv), std::cout, std::cerr);
}
