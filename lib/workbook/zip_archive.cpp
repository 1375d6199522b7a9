// SPDX-License-Identifier: MIT
#include "workbook/zip_archive.h"

#include <unzip.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace kv::workbook {

namespace {

// minizip's file functions over bytes in memory.
struct MemoryFile {
    std::string_view bytes;
    // Offset of the next byte to read; seekMemory keeps it within 0 and the size.
    std::uint64_t at = 0;
};

// The opaque pointer is the MemoryFile itself, and returning it makes it the stream that the other
// callbacks get. Opening for writing is refused with null.
voidpf ZCALLBACK openMemory(voidpf opaque, const void*, int mode)
{
    if ((mode & ZLIB_FILEFUNC_MODE_WRITE) != 0)
        return nullptr;
    return opaque;
}

uLong ZCALLBACK readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* file = static_cast<MemoryFile*>(stream);
    // Capping the position first keeps the subtraction from wrapping. Near the end the read comes
    // out short: with 100 bytes, position 90 and a request for 20, it copies 10 and returns 10.
    const std::uint64_t left = file->bytes.size() - std::min<std::uint64_t>(file->at, file->bytes.size());
    const auto n = static_cast<uLong>(std::min<std::uint64_t>(size, left));
    if (n > 0)
        std::memcpy(buffer, file->bytes.data() + file->at, n);
    file->at += n;
    return n;
}

uLong ZCALLBACK writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->at; }

long ZCALLBACK seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = file->at;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = file->bytes.size();
    // Compared by subtraction, so that base + offset cannot overflow. With 100 bytes, an offset of
    // 10 from the end is refused (100 > 90), while 0 from the end is accepted and leaves nothing
    // to read. The offset is unsigned, so a seek from the current position or the end cannot go
    // back.
    if (offset > file->bytes.size() || base > file->bytes.size() - offset)
        return -1;
    file->at = base + offset;
    return 0;
}

// Nothing to release: the bytes belong to the caller and the MemoryFile to the State.
int ZCALLBACK closeMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK errorMemory(voidpf, voidpf) { return 0; }

} // namespace

// Lives on the heap because minizip keeps a pointer to file. Moving a ZipArchive moves only the
// owning pointer, so that address stays good.
struct ZipArchive::State {
    MemoryFile file;
    unzFile zip = nullptr;
    ~State()
    {
        // Null when opening failed. The body runs before the members are destroyed, so file is
        // still there while minizip closes.
        if (zip != nullptr)
            unzClose(zip);
    }
};

ZipArchive::ZipArchive(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is complete; unique_ptr needs that to delete it.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

std::optional<ZipArchive> ZipArchive::open(std::string_view bytes)
{
    auto state = std::make_unique<State>();
    state->file.bytes = bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openMemory;
    functions.zread_file = readMemory;
    functions.zwrite_file = writeMemory;
    functions.ztell64_file = tellMemory;
    functions.zseek64_file = seekMemory;
    functions.zclose_file = closeMemory;
    functions.zerror_file = errorMemory;
    functions.opaque = &state->file;
    // The name is ignored by openMemory; the bytes are reached through opaque.
    state->zip = unzOpen2_64("", &functions);
    if (state->zip == nullptr)
        return std::nullopt;
    return ZipArchive(std::move(state));
}

// The handle has one current member, so reads share it: chunk must not start another read on the
// same archive.
ZipArchive::Read ZipArchive::read(std::string_view name, std::size_t limit,
                                  const std::function<bool(std::string_view chunk)>& chunk)
{
    const std::string wanted(name);
    // The 1 asks minizip for a case-sensitive comparison.
    if (unzLocateFile(state_->zip, wanted.c_str(), 1) != UNZ_OK)
        return Read::Missing;
    if (unzOpenCurrentFile(state_->zip) != UNZ_OK)
        return Read::Damaged;
    std::array<char, 64 * 1024> buffer{};
    std::size_t total = 0;
    Read result = Read::Done;
    for (;;) {
        const int got = unzReadCurrentFile(state_->zip, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (got < 0) {
            result = Read::Damaged;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
        // Checked before the piece is handed on, so chunk never sees bytes past the limit, though
        // it may have had earlier pieces. A member of exactly limit bytes passes.
        if (total > limit) {
            result = Read::TooLarge;
            break;
        }
        if (!chunk(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
            result = Read::Stopped;
            break;
        }
    }
    // A member whose data does not match its checksum is damaged.
    const int closed = unzCloseCurrentFile(state_->zip);
    // The checksum is known only once the whole member has been read, so it counts only for Done.
    // By then chunk has had all the data: a caller must drop what it gathered unless the result is
    // Done.
    if (result == Read::Done && closed != UNZ_OK)
        return Read::Damaged;
    return result;
}

} // namespace kv::workbook
