// SPDX-License-Identifier: MIT
#include "diff_writer.h"

#include "console.h"

namespace kvtool {

// Writes differences through a buffer, holding back the JSON head until the first one arrives, so
// that equal inputs produce no output. add puts the separator before each entry, and the
// destructor closes the array and flushes; the output is complete only once the writer is
// destroyed.
DiffWriter::DiffWriter(std::ostream& out, bool json, std::string tool, const std::filesystem::path& a,
                       const std::filesystem::path& b)
    : out_(out), json_(json)
{
    if (json_) {
        head_ = "{\"kvtool\":";
        appendJsonString(head_, tool);
        head_ += ",\"a\":";
        appendJsonString(head_, utf8Path(a));
        head_ += ",\"b\":";
        appendJsonString(head_, utf8Path(b));
        head_ += ",\"differences\":[";
    }
}

DiffWriter::~DiffWriter()
{
    if (json_ && count_ > 0)
        out_.text += "\n]}\n";
    out_.flush();
}

void DiffWriter::add(const std::string& jsonMembers, const std::string& textLine)
{
    if (json_) {
        out_.text += count_ == 0 ? head_ + "\n{" : ",\n{";
        out_.text += jsonMembers;
        out_.text += '}';
    } else {
        out_.text += textLine;
        out_.text += '\n';
    }
    ++count_;
    out_.maybeFlush();
}

} // namespace kvtool
