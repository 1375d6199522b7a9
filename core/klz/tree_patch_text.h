// SPDX-License-Identifier: MIT
#pragma once
// A collision-tree patch: the field differences of a diff as JSON, each field addressed by object,
// kind, record and field as dump and apply name them, with its value in tree a ("from") and in tree
// b ("to"):
//
//   {"kvtool":"klz patch","a":"tree.klz.bak","b":"tree.klz","changes":[
//   {"object":3,"kind":"Sphere","record":17,"field":"radius","from":1.5,"to":2},
//   {"object":3,"kind":"Face","record":0,"field":"property","from":4,"to":0}
//   ]}
//
// U8 and I16 as integers; F32 as the shortest decimal that reads back as the single ("-0.0" for
// minus zero, so that it is no integer 0), and the non-finite singles as the strings "Inf",
// "-Inf", "NaN" or "NaN:0x" and the eight hex digits of the bits.
#include "klz/tree_diff.h"
#include "text/field_text.h"

#include <filesystem>
#include <span>
#include <string>

namespace kv::klz {

// A field's value as dumps and patches write it.
void appendFieldJson(std::string& out, FieldValue value, FieldType type);

// The patch of the differences, which must all be field differences (What::Field).
std::string klzPatchText(std::span<const TreeDifference> differences, const std::filesystem::path& a,
                         const std::filesystem::path& b);

} // namespace kv::klz
