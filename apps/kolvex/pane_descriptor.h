// SPDX-License-Identifier: MIT
#pragma once
// What distinguishes the six record editor panes besides their field tables: control names,
// title and the way the save reads the texts back.
#include "klz/primitive_kind.h"

#include <array>
#include <span>

namespace kolvex {

enum class TextParse {
    Strict,        // one number in the locale's form (parseFieldText)
    LeadingNumber, // the locale-blind leading-number parse; only the property can be refused
};

struct PaneDescriptor {
    kv::klz::PrimitiveKind kind;
    const char* frameName;
    int titleIndex;         // element of the Label9 title array
    const char16_t* title;
    const char* listName;
    const char* boxArrayName;
    const char* zeroButtonName;
    const char* saveButtonName;
    std::span<const int> labelNumbers; // LabelN of rows 0 … n-1
    TextParse parse;
};

// The six panes, in the order the kind buttons strip lists them: faces, rotated boxes, boxes,
// spheres, planes, cylinders.
std::span<const PaneDescriptor, 6> paneDescriptors() noexcept;

} // namespace kolvex
