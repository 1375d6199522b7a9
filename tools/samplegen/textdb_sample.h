// SPDX-License-Identifier: MIT
#pragma once
// A synthetic text database ("textdb_XX.def"): entry count, index of (id, text offset) pairs,
// then the zero-terminated texts back to back in index order.
#include "byte_sink.h"

namespace kvsamples {

// Interface texts, a dozen missions from 5000, the end marker 6000 and texts after it.
Bytes buildTextDb();
// About 10 MB: hundreds of missions inside the first thousand entries, the end marker after
// them, and a long tail of texts.
Bytes buildLargeTextDb();

} // namespace kvsamples
