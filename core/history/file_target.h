// SPDX-License-Identifier: MIT
#pragma once
// The files a history writes to: one written in place through its byte source, opened for each
// command, and one replaced as a whole through a commit step.
#include "history/file_write.h"
#include "history/write_history.h"

#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace kv::history {

// Reads exactly size bytes at offset of the file at path (opened for reading only).
Expected<std::vector<std::byte>, HistoryError> readFileBytes(const std::filesystem::path& path, std::uint64_t offset,
                                                            std::size_t size);
Expected<std::vector<std::byte>, HistoryError> readWholeFile(const std::filesystem::path& path);
// Cuts the file at path to length (nothing when it is not longer).
Expected<void, HistoryError> cutFile(const std::filesystem::path& path, std::uint64_t length);

// Written in place: each write opens the file for update (never truncating), writes every patch
// at its offset, cuts the file back when asked and closes it, reporting a failed flush. A file
// whose permissions give no one write access is refused before it is opened.
class InPlaceFile final : public HistoryFile {
public:
    explicit InPlaceFile(std::filesystem::path path) : path_(std::move(path)) {}
    Expected<std::uint64_t, HistoryError> length() override;
    Expected<std::vector<std::byte>, HistoryError> read(std::uint64_t offset, std::size_t size) override;
    Expected<std::vector<std::byte>, HistoryError> readAll() override;
    Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) override;
    Expected<void, HistoryError> replaceAll(std::span<const std::byte> bytes) override;

private:
    std::filesystem::path path_;
};

// Replaced as a whole by commit, which is all or nothing; its words say why it failed.
using ReplaceStep =
    std::function<Expected<void, std::u16string>(const std::filesystem::path& path, std::span<const std::byte> bytes)>;

class ReplacedFile final : public HistoryFile {
public:
    ReplacedFile(std::filesystem::path path, ReplaceStep commit) : path_(std::move(path)), commit_(std::move(commit)) {}
    Expected<std::uint64_t, HistoryError> length() override;
    Expected<std::vector<std::byte>, HistoryError> read(std::uint64_t offset, std::size_t size) override;
    Expected<std::vector<std::byte>, HistoryError> readAll() override;
    Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) override;
    Expected<void, HistoryError> replaceAll(std::span<const std::byte> bytes) override;

private:
    std::filesystem::path path_;
    ReplaceStep commit_;
};

// A history command's file through the write step: the name must still lead to the file shown,
// which is locked for the whole command (its checks and its writes), and must not be marked
// read-only; otherwise every call fails with the refusal and nothing is written.
class CheckedFile final : public HistoryFile {
public:
    CheckedFile(FileSystemCalls& calls, const ShownFile& shown, std::unique_ptr<HistoryFile> inner);
    Expected<std::uint64_t, HistoryError> length() override;
    Expected<std::vector<std::byte>, HistoryError> read(std::uint64_t offset, std::size_t size) override;
    Expected<std::vector<std::byte>, HistoryError> readAll() override;
    Expected<void, HistoryError> writeInPlace(std::span<const Patch> patches, std::uint64_t length) override;
    Expected<void, HistoryError> replaceAll(std::span<const std::byte> bytes) override;

private:
    std::unique_ptr<FileLock> lock_;
    std::optional<HistoryError> refused_;
    std::unique_ptr<HistoryFile> inner_;
};

} // namespace kv::history
