// SPDX-License-Identifier: MIT
#pragma once
// The window benchmarks' common part: a dialog seam that answers every open dialog with one file
// and counts the messages, and their run in an offscreen application set up as kolvex is.
#include "common/dialogs.h"

#include <filesystem>

namespace kvbench {

class FileDialogs final : public kvapp::Dialogs {
public:
    explicit FileDialogs(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<QString> openFile(QWidget*, const kvapp::OpenFileRequest&) override;
    std::optional<QString> saveFile(QWidget*, const kvapp::SaveFileRequest&) override { return std::nullopt; }
    void message(QWidget*, const QString&, const QString&, kvapp::MessageIcon) override { ++messages; }
    bool confirm(QWidget*, const QString&, const QString&, kvapp::MessageIcon) override { return ++messages, false; }
    void beep() override {}

    int messages = 0; // a message or a question means the benchmark did not run as meant

private:
    std::filesystem::path file_;
};

int runWindowBenchmarks(int argc, char** argv);

} // namespace kvbench
