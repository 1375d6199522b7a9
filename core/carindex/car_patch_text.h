// SPDX-License-Identifier: MIT
#pragma once
// A car index patch: the changes of a diff as JSON, each field with its value in the original
// ("from", in file a) and in the changed file ("to", in b), addressed by record and field as dump
// and apply name them:
//
//   {"kvtool":"carindex patch","a":"carindex.def.bak","b":"carindex.def","changes":[
//   {"record":2,"field":"carName","from":{"text":"Old"},"to":{"text":"New"}},
//   {"record":5,"field":"model","from":{"text":"m","bytes":"6d20..."},"to":{"text":"m"}},
//   {"record":9,"field":"extra","from":"00ff...","to":"0000..."}
//   ]}
//
// A name is given as its shown text, with its stored bytes (hex) as well where encoding the text
// does not give them back (space padding, bytes after the first zero); extra as hex.
#include "carindex/car_diff.h"

#include <filesystem>
#include <span>
#include <string>

namespace kv::carindex {

std::string carIndexPatchText(std::span<const CarFieldChange> changes, const std::filesystem::path& a,
                              const std::filesystem::path& b);

} // namespace kv::carindex
