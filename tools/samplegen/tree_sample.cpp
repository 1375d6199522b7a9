// SPDX-License-Identifier: MIT
#include "tree_sample.h"

#include "random.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kvsamples {
namespace {

// Lays out a synthetic collision tree in memory from a TreeShape. buildTree computes the full size
// first, because the header carries it, then appends the parts in file order to one ByteSink.
// writeObjects records the position of each object, and the section loop later uses those
// positions to place primitives near their owners. The size constants and the bytes the writers
// emit must agree, or the stored offsets and total go wrong. One Random passes through all the
// steps, so an added or moved draw changes what comes after it.
constexpr std::size_t kHeaderSize = 24;
constexpr std::size_t kObjectRecordSize = 4 + 30 + 48;  // flags, name, placement
constexpr std::size_t kCollisionHeaderSize = 108;
constexpr std::size_t kNameWidth = 30;
// Section order: faces, boxes, rotated boxes, cylinders, planes, spheres.
constexpr std::array<std::size_t, 6> kRecordSize{32, 32, 184, 20, 160, 24};
enum Section { Faces, Boxes, RotatedBoxes, Cylinders, Planes, Spheres };

const std::u16string_view kBaseNames[] = {
    u"Primitive",     u"дом_кирпичный", u"terrain_main", u"забор_длинный", u"road_sector01",
    u"мост_южный",    u"bridge_north",  u"фонарь_01",    u"lamp_post02",   u"гараж",
    u"fence_long",    u"склад_03",      u"house_brick",  u"дорога_объезд", u"garage_door",
    u"остановка",     u"tunnel_entry",  u"будка",        u"billboard_a",   u"ворота_завода",
    u"tree_oak01",    u"тоннель",       u"tree_pine03",  u"эстакада_02",   u"barrier_conc",
    u"башня",         u"gas_station",   u"вокзал",       u"water_tower",   u"церковь",
    u"rail_track",    u"рынок",         u"crane_dock",   u"киоск_газет",   u"warehouse_b",
    u"причал",        u"pier_wood",     u"сарай",        u"traffic_light", u"водокачка",
};
constexpr std::size_t kBaseNameCount = std::size(kBaseNames);

struct Vec3 {
    float x, y, z;
};

struct ObjectPlace {
    Vec3 position;
};

// Object i's name and its padding: every fifth fills all 30 bytes without a zero, every fifth
// (offset by two) is padded with spaces, the others with zero bytes.
void writeObjectName(ByteSink& out, std::int32_t index, bool numbered)
{
    std::u16string name(kBaseNames[static_cast<std::size_t>(index) % kBaseNameCount]);
    if (numbered) {
        const std::string digits = std::to_string(index);
        name += u'_';
        name.append(digits.begin(), digits.end());
    }
    switch (index % 5) {
    case 0:
        // Object 0 grows from Primitive to 39 characters in two rounds and is cut to
        // Primitive_collision_hull_colli, exactly 30. The suffix follows the alphabet of the first
        // character. Base name and number come first and fit within the width, so the cut keeps
        // them.
        while (name.size() < kNameWidth)
            name += name[0] < 0x80 ? std::u16string_view(u"_collision_hull") : std::u16string_view(u"_коллизия_корпус");
        name.resize(kNameWidth);
        if (name.back() == u'_')
            name.back() = u'X';
        out.text(name, kNameWidth, 0);
        break;
    case 2:
        out.text(name, kNameWidth, ' ');
        break;
    default:
        out.text(name, kNameWidth, 0);
        break;
    }
}

void writeObjects(ByteSink& out, const TreeShape& shape, Random& rng, std::vector<ObjectPlace>& places)
{
    // Offsets count from the file start. With 40 objects the table ends at 24 + 160 = 184, so
    // record 0 is at 184 and record 1 at 266.
    const std::size_t tableEnd = kHeaderSize + 4 * static_cast<std::size_t>(shape.objectCount);
    for (std::int32_t i = 0; i < shape.objectCount; ++i)
        out.i32(static_cast<std::int32_t>(tableEnd + kObjectRecordSize * static_cast<std::size_t>(i)));
    // The small shape has exactly 40 objects for 40 base names, so its names stay plain. With more
    // objects the base names repeat and the index tells them apart, as in tree_pine03_62 for
    // object 62.
    const bool numbered = static_cast<std::size_t>(shape.objectCount) > kBaseNameCount;
    places.reserve(static_cast<std::size_t>(shape.objectCount));
    for (std::int32_t i = 0; i < shape.objectCount; ++i) {
        out.i32(static_cast<std::int32_t>(rng.between(1, 12)) | 0x100);  // object type and flags
        writeObjectName(out, i, numbered);
        // Braced initialisation evaluates its draws from left to right; as arguments of an
        // ordinary function call their order would be open.
        const Vec3 p{rng.real(-800, 800), rng.real(-5, 40), rng.real(-800, 800)};
        const float yaw = rng.real(-3.14159, 3.14159);
        // Pushed once per object in index order, so a link serves directly as an index into
        // places.
        places.push_back({p});
        // Placement: position, rotation quaternion about Y, scale, bounding radius, draw distance.
        for (float v : {p.x, p.y, p.z, 0.0f, std::sin(yaw / 2), 0.0f, std::cos(yaw / 2), 1.0f, 1.0f, 1.0f,
                        rng.real(2, 60), rng.real(150, 900)})
            out.f32(v);
    }
}

void writeCollisionHeader(ByteSink& out, const TreeShape& shape, Random& rng)
{
    for (float v : {-820.0f, -10.0f, -820.0f, 820.0f, 120.0f, 820.0f})  // world bounds
        out.f32(v);
    out.i32(shape.tableCountA);
    out.i32(shape.tableCountB);
    for (float v : {25.0f, 25.0f, -820.0f, -820.0f})  // grid cell size and origin
        out.f32(v);
    // Counts in header order (faces, rotated boxes, boxes, spheres, planes, cylinders), each
    // followed by its record size.
    for (Section s : {Faces, RotatedBoxes, Boxes, Spheres, Planes, Cylinders}) {
        out.i32(shape.counts[s]);
        out.i32(static_cast<std::int32_t>(kRecordSize[s]));
    }
    out.f32(1.0f);
    out.i32(shape.tableCountA + shape.tableCountB);
    out.i32(static_cast<std::int32_t>(rng.between(0x1000, 0x7FFFFFFF)));
}

// Cell start indices of the two grid axes: increasing and never zero.
void writeIntermediateTable(ByteSink& out, const TreeShape& shape, Random& rng)
{
    // Each axis has one entry more than its count, which the + 2 in buildTree accounts for, and
    // starts again at 1. Steps of at least 1 keep the values rising.
    for (std::int32_t axisLength : {shape.tableCountA + 1, shape.tableCountB + 1}) {
        std::int32_t start = 1;
        for (std::int32_t i = 0; i < axisLength; ++i) {
            out.i32(start);
            start += static_cast<std::int32_t>(rng.between(1, 40));
        }
    }
}

// Object 1 owns a record of every kind, so that one object shows them all together.
constexpr std::int32_t kShowcaseObject = 1;

// The owning object of each record of one section, in file order: objects whose index leaves
// 5 modulo 6 own no primitives.
std::vector<std::int32_t> sectionLinks(std::int32_t count, std::int32_t objectCount, Random& rng)
{
    std::vector<std::int32_t> links(static_cast<std::size_t>(count));
    for (auto& link : links) {
        // Draws again until the owner is an allowed one. Index 0 is allowed, so one object is
        // enough, but a non-empty section does need at least that one.
        do
            link = static_cast<std::int32_t>(rng.between(0, objectCount - 1));
        while (link % 6 == 5);
    }
    // Replaces a link instead of adding one, so the section still has count records. Sorting
    // afterwards moves it to its place and groups the records by owner.
    if (count > 0 && objectCount > kShowcaseObject)
        links.front() = kShowcaseObject;
    std::sort(links.begin(), links.end());
    return links;
}

void untouchedHead(ByteSink& out, Random& rng)
{
    out.u8(rng.nonZeroByte());
    out.u8(rng.nonZeroByte());
    out.u8(rng.nonZeroByte());
}

void property(ByteSink& out, Random& rng) { out.u8(static_cast<std::uint8_t>(rng.between(1, 40))); }

// Shifts x and z by up to spread either way and y upwards by up to a quarter of it. With spread
// 20, an object at x = 800 gives at most 820, the edge of the world bounds in the collision
// header.
Vec3 near(const Vec3& p, Random& rng, float spread)
{
    return {p.x + rng.real(-spread, spread), p.y + rng.real(0, spread / 4), p.z + rng.real(-spread, spread)};
}

void vec(ByteSink& out, const Vec3& v)
{
    out.f32(v.x);
    out.f32(v.y);
    out.f32(v.z);
}

// A rotation about Y and a translation, as a 3x4 matrix (rows, then the translation).
void yawMatrix(ByteSink& out, float c, float s, const Vec3& t)
{
    for (float v : {c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c})
        out.f32(v);
    vec(out, t);
}

void writeFace(ByteSink& out, std::int32_t link, const Vec3& at, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    const auto first = static_cast<std::uint16_t>(rng.between(0, 40000));
    out.u16(first);
    // Faces store the owner in 16 bits, where the other records use 32, so links must not exceed
    // 32767; the large shape reaches 29999.
    out.i16(static_cast<std::int16_t>(link));
    out.u16(static_cast<std::uint16_t>(first + 1));
    out.u16(static_cast<std::uint16_t>(rng.between(1, 0xFFFF)));
    out.u16(static_cast<std::uint16_t>(first + 2));
    out.u16(static_cast<std::uint16_t>(rng.between(1, 0xFFFF)));
    Vec3 n{rng.real(-1, 1), rng.real(-1, 1), rng.real(-1, 1)};
    // The draws are multiples of 0.001, so the floor matters just when all three are zero: it
    // prevents a division by zero and leaves a zero normal.
    const float length = std::max(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 0.001f);
    n = {n.x / length, n.y / length, n.z / length};
    vec(out, n);
    // Plane distance chosen so that the normal's dot product with at, plus this value, is zero:
    // the plane passes through at.
    out.f32(-(n.x * at.x + n.y * at.y + n.z * at.z));
}

void writeBox(ByteSink& out, std::int32_t link, const Vec3& c, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    out.i32(link);
    const Vec3 h{rng.real(0.25, 12), rng.real(0.25, 6), rng.real(0.25, 12)};
    vec(out, {c.x - h.x, c.y - h.y, c.z - h.z});
    vec(out, {c.x + h.x, c.y + h.y, c.z + h.z});
}

void writeRotatedBox(ByteSink& out, std::int32_t link, const Vec3& c, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    out.i32(link);
    const Vec3 h{rng.real(0.5, 15), rng.real(0.5, 8), rng.real(0.5, 15)};
    const float yaw = rng.real(-3.14159, 3.14159);
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    // Half sizes of the upright world box around the turned one. At a quarter turn cs is about 0
    // and sn about 1 in size, so ex becomes h.z and ez becomes h.x.
    const float ex = std::abs(cs) * h.x + std::abs(sn) * h.z;
    const float ez = std::abs(sn) * h.x + std::abs(cs) * h.z;
    vec(out, {c.x - ex, c.y - h.y, c.z - ez});
    vec(out, {c.x + ex, c.y + h.y, c.z + ez});
    vec(out, {-h.x, -h.z, -h.y});
    vec(out, {h.x, h.z, h.y});
    yawMatrix(out, cs, sn, c);
    // Half the diagonal, so the sphere reaches the corners at any yaw: half sizes 2, 3 and 6 give
    // 7, and the last float of the record is then 49.
    const float radius = std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z);
    vec(out, c);
    out.f32(radius);
    // Inverse of the matrix above, with rows applied to a column vector: turning back needs -sn,
    // and the translation brings the centre c to zero.
    yawMatrix(out, cs, -sn, {-(cs * c.x + sn * c.z), -c.y, -(-sn * c.x + cs * c.z)});
    for (float v : {h.x, h.z, h.y, radius * radius})
        out.f32(v);
}

void writeCylinder(ByteSink& out, std::int32_t link, const Vec3& c, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    out.i32(link);
    out.f32(c.x);
    out.f32(c.z);
    out.f32(rng.real(0.1, 3));
}

void writePlane(ByteSink& out, std::int32_t link, const Vec3& c, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    out.i32(link);
    const Vec3 h{rng.real(1, 30), rng.real(0.05, 0.5), rng.real(1, 30)};
    vec(out, {-h.x, -h.z, -h.y});
    vec(out, {h.x, h.z, h.y});
    const float yaw = rng.real(-3.14159, 3.14159);
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    yawMatrix(out, cs, sn, c);
    vec(out, c);
    out.f32(1.0f);
    yawMatrix(out, cs, -sn, {-(cs * c.x + sn * c.z), -c.y, -(-sn * c.x + cs * c.z)});
    for (float v : {-c.x, c.z, -c.y, 1.0f})
        out.f32(v);
}

void writeSphere(ByteSink& out, std::int32_t link, const Vec3& c, Random& rng)
{
    untouchedHead(out, rng);
    property(out, rng);
    out.i32(link);
    vec(out, c);
    out.f32(rng.real(0.2, 8));
}

using RecordWriter = void (*)(ByteSink&, std::int32_t, const Vec3&, Random&);
// Same order as Section, kRecordSize and TreeShape::counts. Each writer must emit exactly the
// record size at its index, for instance 3 + 1 + 4 + 12 for a cylinder's 20.
constexpr std::array<RecordWriter, 6> kWriters{writeFace, writeBox, writeRotatedBox, writeCylinder, writePlane,
                                               writeSphere};

} // namespace

TreeShape smallTreeShape()
{
    return {.objectCount = 40, .tableCountA = 6, .tableCountB = 4, .counts = {96, 12, 8, 6, 5, 10}, .seed = 0x6B6C7A};
}

TreeShape largeTreeShape()
{
    return {.objectCount = 30000,
            .tableCountA = 2048,
            .tableCountB = 1024,
            .counts = {640000, 90000, 60000, 50000, 40000, 120000},
            .seed = 0x6B6C7A4C};
}

Bytes buildTree(const TreeShape& shape)
{
    Random rng(shape.seed);
    const std::size_t objectsEnd = kHeaderSize + (4 + kObjectRecordSize) * static_cast<std::size_t>(shape.objectCount);
    // For the small shape: 3464 up to the end of the objects, 108 + 48 for collision header and
    // table, 6088 for the primitives, 9708 in all.
    std::size_t total = objectsEnd + kCollisionHeaderSize +
                        4 * static_cast<std::size_t>(shape.tableCountA + shape.tableCountB + 2);
    for (std::size_t s = 0; s < kRecordSize.size(); ++s)
        total += kRecordSize[s] * static_cast<std::size_t>(shape.counts[s]);

    ByteSink out;
    out.reserve(total);
    for (std::uint8_t b : {0x1Au, 0x03u, 0x11u, 0x07u, 0x05u, 0x01u, 0x02u, 0x07u})
        out.u8(b);
    out.i32(static_cast<std::int32_t>(objectsEnd));
    out.i32(shape.objectCount);
    out.i32(static_cast<std::int32_t>(total));
    out.i32(0x00020001);

    std::vector<ObjectPlace> places;
    writeObjects(out, shape, rng, places);
    writeCollisionHeader(out, shape, rng);
    writeIntermediateTable(out, shape, rng);
    for (std::size_t s = 0; s < kWriters.size(); ++s) {
        for (std::int32_t link : sectionLinks(shape.counts[s], shape.objectCount, rng)) {
            const Vec3 at = near(places[static_cast<std::size_t>(link)].position, rng, 20);
            kWriters[s](out, link, at, rng);
        }
    }
    return out.take();
}

} // namespace kvsamples
