// SPDX-License-Identifier: MIT
#include "write_file.h"

#include <fstream>
#include <system_error>

namespace kvsamples {

// Streams the bytes to the target path with .part appended, checks opening, writing and closing in
// turn, and renames over the target once the stream is closed; a failed step returns its message
// at once.
std::string writeWholeFile(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot create " + temporary.string();
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            // The non-throwing overload keeps a failed clean-up from replacing the write error the
            // caller is about to get.
            std::filesystem::remove(temporary, ignored);
            return "cannot write " + temporary.string();
        }
        out.close();
        if (out.fail())
            return "cannot close " + temporary.string();
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot rename " + temporary.string() + " to " + path.string() + ": " + ec.message();
    }
    return {};
}

} // namespace kvsamples
