// SPDX-License-Identifier: MIT
#pragma once
// Finding an object's records: a scan of one section's link fields.
#include "io/byte_source.h"
#include "io/expected.h"
#include "klz/document.h"
#include "klz/klz_error.h"

#include <cstdint>
#include <vector>

namespace kv::klz {

// Reads the link field of the record at 1-based position recordStart.
Expected<std::int32_t, KlzError> readObjectLink(ByteSource& source, PrimitiveKind kind, std::int64_t recordStart);

// Positions of the kind's records whose link equals objectIndex, in file order. Face links are
// 16-bit signed and never equal an index outside -32768 … 32767; other links are compared as
// 32-bit values. Only records wholly inside the file are examined; the scan reads the section's
// bytes in large sequential blocks and interprets only the link fields.
Expected<std::vector<std::int32_t>, KlzError> collectPrimitives(const KlzDocument& document, ByteSource& source,
                                                                PrimitiveKind kind, std::int32_t objectIndex);

} // namespace kv::klz
