// SPDX-License-Identifier: MIT
#pragma once
// A text database patch: the changed texts of a diff as JSON, by key, each with its text in the
// original ("from", in database a) and in the changed database ("to", in b):
//
//   {"kvtool":"textdb patch","a":"textdb_en.def.bak","b":"textdb_en.def","changes":[
//   {"key":"5000","from":"Old text","to":"New text"},
//   {"key":"6000#2","from":"…","to":"…"}
//   ]}
//
// Entries added or removed are no field of the original: such a diff gives no patch.
#include "io/expected.h"
#include "textdb/text_diff.h"

#include <filesystem>
#include <span>
#include <string>

namespace kv::textdb {

// The patch, or the first added or removed entry of the diff.
Expected<std::string, TextDiff> textDbPatchText(std::span<const TextDiff> diffs, const std::filesystem::path& a,
                                                const std::filesystem::path& b);

} // namespace kv::textdb
