// SPDX-License-Identifier: MIT
#pragma once
// The six record kinds as structures, read and written field by field through their tables.
// A read returns the table's fields only; a write stores exactly those fields and nothing else.
#include "io/expected.h"
#include "klz/fields.h"
#include "klz/klz_error.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace kv::klz {

// Holds the stored values of one record of each shape kind and declares a read and a write
// function for each kind. A read takes a file path and a position and gives back a filled
// structure, and a write takes the same two plus the structure to store. A structure does not
// remember where it came from, so the caller keeps the path and position between the two calls.
// Failures come back as a KlzError inside Expected.
struct FaceRecord {
    std::uint8_t property = 0;
    std::int16_t vertex1 = 0;
    std::int16_t vertex2 = 0;
    std::int16_t vertex3 = 0;
    float pushFactorX = 0;
    float pushFactorY = 0;
    float pushFactorZ = 0;
    float distance = 0;
};

// The offsets run X, Z, Y while the bounds run X, Y, Z. Initialising or copying this structure by
// position must follow that change, or Y and Z values swap without a type error.
struct RotatedBoxRecord {
    std::uint8_t property = 0;
    float minX = 0;
    float minY = 0;
    float minZ = 0;
    float maxX = 0;
    float maxY = 0;
    float maxZ = 0;
    float negOffsetX = 0;
    float negOffsetZ = 0;
    float negOffsetY = 0;
    float posOffsetX = 0;
    float posOffsetZ = 0;
    float posOffsetY = 0;
    std::array<float, 4> boxCentre{};
    std::array<float, 4> boxCentre2{};
};

struct BoxRecord {
    std::uint8_t property = 0;
    float minX = 0;
    float minY = 0;
    float minZ = 0;
    float maxX = 0;
    float maxY = 0;
    float maxZ = 0;
};

// The radius is a plain float and may be negative; shape_mesh.h counts such a record as not drawn.
struct SphereRecord {
    std::uint8_t property = 0;
    float centreX = 0;
    float centreY = 0;
    float centreZ = 0;
    float radius = 0;
};

// The offsets run X, Z, Y here too. The mesh code places a plane by its clip centre alone, not by
// these offsets.
struct PlaneRecord {
    std::uint8_t property = 0;
    float negOffsetX = 0;
    float negOffsetZ = 0;
    float negOffsetY = 0;
    float posOffsetX = 0;
    float posOffsetZ = 0;
    float posOffsetY = 0;
    std::array<float, 4> clipCentre{};
    std::array<float, 4> clipCentre2{};
};

// There is no Y and no height here, so the mesh code takes the vertical span from the object's
// other drawn shapes.
struct CylinderRecord {
    std::uint8_t property = 0;
    float x = 0;
    float z = 0;
    float radius = 0;
};

// recordPosition is the 1-based position of the record's first byte.
Expected<FaceRecord, KlzError> readFaceRecord(const std::filesystem::path& path, std::int64_t recordPosition);
// Positions count from 1, so a record that begins at byte offset 100 has position 101. All the
// table's fields are written, including members left at their zero defaults; to change one value,
// read the record, alter it and write it back.
Expected<void, KlzError> writeFaceRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                         const FaceRecord& record);

Expected<RotatedBoxRecord, KlzError> readRotatedBoxRecord(const std::filesystem::path& path,
                                                          std::int64_t recordPosition);
Expected<void, KlzError> writeRotatedBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                               const RotatedBoxRecord& record);

Expected<BoxRecord, KlzError> readBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition);
Expected<void, KlzError> writeBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                        const BoxRecord& record);

Expected<SphereRecord, KlzError> readSphereRecord(const std::filesystem::path& path, std::int64_t recordPosition);
Expected<void, KlzError> writeSphereRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                           const SphereRecord& record);

Expected<PlaneRecord, KlzError> readPlaneRecord(const std::filesystem::path& path, std::int64_t recordPosition);
Expected<void, KlzError> writePlaneRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                          const PlaneRecord& record);

Expected<CylinderRecord, KlzError> readCylinderRecord(const std::filesystem::path& path,
                                                      std::int64_t recordPosition);
Expected<void, KlzError> writeCylinderRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                             const CylinderRecord& record);

} // namespace kv::klz
