// SPDX-License-Identifier: MIT
#pragma once
// The members of a zip archive held in memory, read through minizip: each member's bytes as a
// stream of chunks, with a limit on how much a member may inflate to.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kv::workbook {

class ZipArchive {
public:
    // The archive in bytes (kept by the caller while the archive is used); nothing when it is no
    // zip archive.
    static std::optional<ZipArchive> open(std::string_view bytes);
    ZipArchive(ZipArchive&&) noexcept;
    ZipArchive& operator=(ZipArchive&&) noexcept;
    ~ZipArchive();

    enum class Read { Done, Missing, Damaged, TooLarge, Stopped };
    // Hands the member's inflated bytes to chunk, a piece at a time, until chunk returns false
    // (Stopped) or the member ends; TooLarge when it inflates past limit bytes. Names are
    // compared exactly, as the archive stores them.
    Read read(std::string_view name, std::size_t limit, const std::function<bool(std::string_view chunk)>& chunk);

private:
    struct State;
    explicit ZipArchive(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace kv::workbook
