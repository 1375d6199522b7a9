// SPDX-License-Identifier: MIT
#pragma once
// A text database patch: the changed texts of a diff as JSON, by key, each with its text in the
// original ("from") and in the changed database ("to"):
//
//   {"kvtool":"textdb patch","version":1,"changes":[
//   {"key":"5000","from":"Old text","to":"New text"},
//   {"key":"6000#2","from":"…","to":"…"}
//   ]}
//
// Entries added or removed are no field of the original: such a diff gives no patch.
#include "io/expected.h"
#include "textdb/text_diff.h"

#include <span>
#include <string>

namespace kv::textdb {

// The patch, or the first added or removed entry of the diff.
Expected<std::string, TextDiff> textDbPatchText(std::span<const TextDiff> diffs);

} // namespace kv::textdb
