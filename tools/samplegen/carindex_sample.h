// SPDX-License-Identifier: MIT
#pragma once
// A synthetic car index ("carindex.def"): 82 records of 168 bytes, five text fields each.
#include "byte_sink.h"

namespace kvsamples {

Bytes buildCarIndex();

} // namespace kvsamples
