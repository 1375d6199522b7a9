// SPDX-License-Identifier: MIT
#pragma once
// The differences of a comparison, one a line, as JSON ({"kvtool": ..., "differences": [...]})
// or text; nothing at all when there is none.
#include "out_buffer.h"
#include "values.h"

#include <filesystem>
#include <string>

namespace kvtool {

class DiffWriter {
public:
    DiffWriter(std::ostream& out, bool json, std::string tool, const std::filesystem::path& a,
               const std::filesystem::path& b);
    ~DiffWriter();
    DiffWriter(const DiffWriter&) = delete;
    DiffWriter& operator=(const DiffWriter&) = delete;

    bool json() const noexcept { return json_; }
    std::size_t count() const noexcept { return count_; }

    // One difference: its JSON object's members (without braces) or its text line (without the
    // line end).
    void add(const std::string& jsonMembers, const std::string& textLine);

private:
    OutBuffer out_;
    bool json_;
    std::string head_;
    std::size_t count_ = 0;
};

} // namespace kvtool
