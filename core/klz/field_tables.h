// SPDX-License-Identifier: MIT
#pragma once
// The field table of each record kind, the one description of its records: one row per editor
// text box, in text-box order, giving the box index, the label beside it, the record offset, the
// stored type and the field's name. The object link field is in no table; every byte of a record
// that no row names is neither read nor written.
#include "klz/fields.h"

#include <array>

namespace kv::klz {

// Describes where each editable value sits in a record, as compile-time tables that fieldTableOf
// hands out by kind. readFields and writeFields walk a table in offset order but keep values by
// row, so a row's place ties a value to its text box and must equal its index. wellFormed checks
// this during compilation, along with bounds and overlaps, so an offset that collides with another
// field stops the build. Row 0 is the same byte at offset 3 in all six tables. The face's 16-bit
// vertices start 4 bytes apart, leaving two unnamed bytes after each.
inline constexpr std::array<FieldSpec, 8> FaceFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"Вершина1 данного фейса", 4, FieldType::I16, "vertex1"},
    {2, u"Вершина2 данного фейса", 8, FieldType::I16, "vertex2"},
    {3, u"Вершина3 данного фейса", 12, FieldType::I16, "vertex3"},
    {4, u"Клипп-пуш-фактор по X", 16, FieldType::F32, "pushFactorX"},
    {5, u"Клипп-пуш-фактор по Y", 20, FieldType::F32, "pushFactorY"},
    {6, u"Клипп-пуш-фактор по Z", 24, FieldType::F32, "pushFactorZ"},
    {7, u"Коорд.\\дист.\\расстояние?", 28, FieldType::F32, "distance"},
}};

// Rows 2 and 3 show the smallest Z before the smallest Y, against their offsets.
inline constexpr std::array<FieldSpec, 21> RotatedBoxFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"Минимальная X", 8, FieldType::F32, "minX"},
    {2, u"Минимальная Z", 16, FieldType::F32, "minZ"},
    {3, u"Минимальная Y", 12, FieldType::F32, "minY"},
    {4, u"Максимальная X", 20, FieldType::F32, "maxX"},
    {5, u"Максимальная Y", 24, FieldType::F32, "maxY"},
    {6, u"Максимальная Z", 28, FieldType::F32, "maxZ"},
    {7, u"-смещ. от центра вдоль  X", 32, FieldType::F32, "negOffsetX"},
    {8, u"-смещ. от центра вдоль Z", 36, FieldType::F32, "negOffsetZ"},
    {9, u"-смещ. от центра вдоль Y", 40, FieldType::F32, "negOffsetY"},
    {10, u"+смещ. от центра вдоль X", 44, FieldType::F32, "posOffsetX"},
    {11, u"+смещ. от центра вдоль Z", 48, FieldType::F32, "posOffsetZ"},
    {12, u"+смещ. от центра вдоль Y", 52, FieldType::F32, "posOffsetY"},
    {13, u"X центра куба", 104, FieldType::F32, "boxCentre[0]"},
    {14, u"Y центра куба", 108, FieldType::F32, "boxCentre[1]"},
    {15, u"Z центра куба", 112, FieldType::F32, "boxCentre[2]"},
    {16, u"?", 116, FieldType::F32, "boxCentre[3]"},
    {17, u"?", 168, FieldType::F32, "boxCentre2[0]"},
    {18, u"?", 172, FieldType::F32, "boxCentre2[1]"},
    {19, u"+\\-Y центра куба", 176, FieldType::F32, "boxCentre2[2]"},
    {20, u"?", 180, FieldType::F32, "boxCentre2[3]"},
}};

// Six floats fill offsets 8 to 31, the smallest corner first and each corner in X, Y, Z. Rows and
// offsets run the same way here, so the file is accessed in row order; bytes 4 to 7 belong to no
// row and keep their content on a save.
inline constexpr std::array<FieldSpec, 7> BoxFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"X точки1(наименьшая X)", 8, FieldType::F32, "minX"},
    {2, u"Y точки1(наименьшая Y)", 12, FieldType::F32, "minY"},
    {3, u"Z точки1(наименьшая Z)", 16, FieldType::F32, "minZ"},
    {4, u"X точки2(наибольшая X)", 20, FieldType::F32, "maxX"},
    {5, u"Y точки2(наибольшая Y)", 24, FieldType::F32, "maxY"},
    {6, u"Z точки2(наибольшая Z)", 28, FieldType::F32, "maxZ"},
}};

// The centre runs X, Y, Z from offset 8 and the radius follows at 20, so the file must reach at
// least 24 bytes past the record's start for a read or a save to go ahead.
inline constexpr std::array<FieldSpec, 5> SphereFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"X центра", 8, FieldType::F32, "centreX"},
    {2, u"Y центра", 12, FieldType::F32, "centreY"},
    {3, u"Z центра", 16, FieldType::F32, "centreZ"},
    {4, u"Радиус сферы", 20, FieldType::F32, "radius"},
}};

// The extents run X, Z, Y, as their offsets do.
inline constexpr std::array<FieldSpec, 15> PlaneFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"-смещение по X", 8, FieldType::F32, "negOffsetX"},
    {2, u"-смещение по Z", 12, FieldType::F32, "negOffsetZ"},
    {3, u"-смещение по Y", 16, FieldType::F32, "negOffsetY"},
    {4, u"+смещение по X", 20, FieldType::F32, "posOffsetX"},
    {5, u"+смещение по Z", 24, FieldType::F32, "posOffsetZ"},
    {6, u"+смещение по Y", 28, FieldType::F32, "posOffsetY"},
    {7, u"X центра клипа", 80, FieldType::F32, "clipCentre[0]"},
    {8, u"Y центра клипа ", 84, FieldType::F32, "clipCentre[1]"},
    {9, u"Z центра клипа", 88, FieldType::F32, "clipCentre[2]"},
    {10, u"?", 92, FieldType::F32, "clipCentre[3]"},
    {11, u"-X центра клипа", 144, FieldType::F32, "clipCentre2[0]"},
    {12, u"Z центра клипа", 148, FieldType::F32, "clipCentre2[1]"},
    {13, u"-Y центра клипа", 152, FieldType::F32, "clipCentre2[2]"},
    {14, u"?", 156, FieldType::F32, "clipCentre2[3]"},
}};

// There is no row for Y, so writeFields needs exactly four values for this kind.
inline constexpr std::array<FieldSpec, 4> CylinderFields = {{
    {0, u"Свойство", 3, FieldType::U8, "property"},
    {1, u"X", 8, FieldType::F32, "x"},
    {2, u"Z", 12, FieldType::F32, "z"},
    {3, u"Радиус", 16, FieldType::F32, "radius"},
}};

// The span views a table with static storage, so it stays valid for the whole run and callers may
// keep it.
constexpr std::span<const FieldSpec> fieldTableOf(PrimitiveKind kind) noexcept
{
    switch (kind) {
    case PrimitiveKind::Face: return FaceFields;
    case PrimitiveKind::Box: return BoxFields;
    case PrimitiveKind::RotatedBox: return RotatedBoxFields;
    case PrimitiveKind::Cylinder: return CylinderFields;
    case PrimitiveKind::Plane: return PlaneFields;
    case PrimitiveKind::Sphere: return SphereFields;
    }
    // Reached for a value that matches no case. The empty span makes wellFormed fail, so a kind
    // listed in AllKinds but lacking a case does not compile.
    return {};
}

} // namespace kv::klz
