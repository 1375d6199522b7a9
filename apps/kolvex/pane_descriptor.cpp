// SPDX-License-Identifier: MIT
#include "pane_descriptor.h"

namespace kolvex {
namespace {

using kv::klz::PrimitiveKind;

// A fixed table of six panes, handed out by paneDescriptors() as a span. The label arrays are
// indexed by field row and the table's spans point into them, so they must live as long as the
// table; at namespace scope both last for the whole program.
constexpr std::array<int, 8> FaceLabels = {5, 6, 8, 11, 12, 13, 14, 15};
// The order is that of the rows, not of the numbers: row 2 uses label 19 and row 3 label 18, so
// sorting the list would attach both to the wrong rows.
constexpr std::array<int, 21> RotatedBoxLabels = {16, 17, 19, 18, 20, 21, 22, 23, 24, 25, 26,
                                                  27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
constexpr std::array<int, 7> BoxLabels = {37, 38, 39, 40, 41, 42, 43};
constexpr std::array<int, 5> SphereLabels = {44, 45, 46, 47, 48};
constexpr std::array<int, 15> PlaneLabels = {49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr std::array<int, 4> CylinderLabels = {64, 65, 66, 67};

// titleIndex does not follow the position in this table: the third entry, Box, has 6.
constexpr std::array<PaneDescriptor, 6> Panes = {{
    {PrimitiveKind::Face, "FrameSCEN", 0, u"- Клиппинг scene.4ds -", "List2", "Text2", "Command22", "Command23",
     FaceLabels, TextParse::Strict},
    {PrimitiveKind::RotatedBox, "FrameRB", 1, u"- Клиппинг Рот. Куб -", "List4", "Text3", "Command21", "Command20",
     RotatedBoxLabels, TextParse::Strict},
    {PrimitiveKind::Box, "FrameKUB", 6, u"- Клиппинг Куб -", "List3", "Text4", "Command18", "Command19", BoxLabels,
     TextParse::Strict},
    {PrimitiveKind::Sphere, "FrameSF", 2, u"- Клиппинг Сфера -", "List7", "Text5", "Command16", "Command17",
     SphereLabels, TextParse::Strict},
    {PrimitiveKind::Plane, "FrameRES", 5, u"- Клиппинг Рестанга -", "List6", "Text6", "Command14", "Command15",
     PlaneLabels, TextParse::Strict},
    {PrimitiveKind::Cylinder, "FrameCIL", 3, u"- Клиппинг Цилиндр -", "List5", "Text7", "Command13", "Command12",
     CylinderLabels, TextParse::LeadingNumber},
}};

} // namespace

std::span<const PaneDescriptor, 6> paneDescriptors() noexcept { return Panes; }

} // namespace kolvex
