// SPDX-License-Identifier: MIT
// The glTF of an object, read back as a viewer would: every node's mesh, decoded from its
// buffer, lies where the plan draws the record (for every object of the sample tree); names,
// extras, faces and records that are not drawn; the buffer embedded or beside the file; the
// file name offered for an object.
#include "klz/load.h"
#include "klz/object_plan.h"
#include "klz/select.h"
#include "klz/shape_mesh.h"
#include "gltf/object_gltf.h"
#include "support/tree_fixture.h"
#include "tree_sample.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace kvtest {
namespace {

using kv::klz::PlanEntry;
using kv::klz::PlanStatus;
using kv::klz::PlanView;
using Json = nlohmann::json;

// Objects are exported from klz files in a temporary folder, and the result is parsed again and
// compared with the plan. load yields a document and its plan, objectGltf turns both into JSON and
// a buffer, and Gltf decodes that buffer into world bounds for expectWherePlanDraws. The sample
// tree tests placement over many objects, while GltfFixture holds a few records with known values
// for exact checks of names, extras and omissions. The plan is the yardstick: the placement test
// shows that export and plan agree, not that the plan itself is right.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

struct Loaded {
    kv::klz::KlzDocument document;
    kv::klz::ObjectPlan plan;
};

// The order is fixed: the plan is read from the document for the object selected in it. A failed
// step is recorded with EXPECT, because ASSERT cannot be used in a function that returns a value;
// the caller then gets an empty plan.
Loaded load(const std::filesystem::path& path, std::int32_t object)
{
    Loaded out;
    EXPECT_TRUE(kv::klz::loadDocument(out.document, path, {}));
    EXPECT_TRUE(kv::klz::selectObject(out.document, object));
    auto plan = kv::klz::readObjectPlan(out.document);
    EXPECT_TRUE(plan);
    if (plan)
        out.plan = std::move(*plan);
    return out;
}

// Collects six bits for each character and emits a byte once eight are there. For "TWFu", T is 19
// and W is 22, so group is 19 * 64 + 22 = 1238 with 12 bits held; 1238 >> 4 gives 77, the letter
// M, and four bits wait for the next character.
Bytes fromBase64(std::string_view text)
{
    static const std::string Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes out;
    std::uint32_t group = 0;
    int bits = 0;
    for (char c : text) {
        // Padding ends the data. Bits still held are filler and are dropped: "TQ==" leaves 12
        // bits, of which eight make one byte.
        if (c == '=')
            break;
        const auto at = Alphabet.find(c);
        EXPECT_NE(at, std::string::npos) << "not base64: " << c;
        // group is never cleared: used bits move up and fall off the top, which is well defined
        // for an unsigned type, and the 0xFF mask below hides those still present.
        group = (group << 6) | static_cast<std::uint32_t>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::byte>((group >> bits) & 0xFF));
        }
    }
    return out;
}

constexpr std::string_view DataUri = "data:application/octet-stream;base64,";

// A written glTF read back: the JSON and its one buffer.
struct Gltf {
    Json json;
    Bytes buffer;

    // A null beside means the buffer is embedded and is decoded from the URI; otherwise the given
    // bytes are copied and the URI is left for the test to check.
    explicit Gltf(const kv::gltf::GltfFile& file, const Bytes* beside = nullptr) : json(Json::parse(file.json))
    {
        // An object with nothing to draw has no buffers key, so buffer stays empty.
        if (!json.contains("buffers"))
            return;
        const std::string uri = json["buffers"][0]["uri"];
        buffer = beside ? *beside : fromBase64(std::string_view(uri).substr(DataUri.size()));
        if (!beside) {
            EXPECT_TRUE(uri.starts_with(DataUri));
        }
        // Ties the declared length to the bytes really obtained, so a truncated or over-padded
        // buffer shows up here.
        EXPECT_EQ(json["buffers"][0]["byteLength"], buffer.size());
    }

    // The float vectors of an accessor, from the buffer as its view and offset place them.
    std::vector<std::array<float, 3>> vectors(std::size_t accessor) const
    {
        const Json& a = json["accessors"][accessor];
        const Json& view = json["bufferViews"][a["bufferView"].get<std::size_t>()];
        // The accessor's offset counts from the start of its view, not of the buffer. Both offsets
        // are read without a default, so the exporter has to write them even when they are zero.
        const std::size_t start = view["byteOffset"].get<std::size_t>() + a["byteOffset"].get<std::size_t>();
        std::vector<std::array<float, 3>> out(a["count"].get<std::size_t>());
        EXPECT_LE(start + out.size() * 12, view["byteOffset"].get<std::size_t>() + view["byteLength"].get<std::size_t>());
        // Vectors are taken as tightly packed, three floats of four bytes each: with start 288,
        // vector 2 is read from 288 + 24 = 312. A byteStride in the view would not be noticed.
        // glTF stores little-endian floats, so the plain copy relies on a host of the same order.
        for (std::size_t i = 0; i < out.size(); ++i)
            std::memcpy(out[i].data(), buffer.data() + start + 12 * i, 12);
        return out;
    }

    // Where a node's mesh lies in the world: its translation plus its positions' extent, both
    // as the accessor declares it and as its data has it (which must agree).
    std::array<std::array<double, 2>, 3> worldBounds(const Json& node) const
    {
        const Json& primitive = json["meshes"][node["mesh"].get<std::size_t>()]["primitives"][0];
        const std::size_t position = primitive["attributes"]["POSITION"];
        const auto points = vectors(position);
        std::array<std::array<double, 2>, 3> out{};
        for (std::size_t i = 0; i < 3; ++i) {
            // at(0) throws for an accessor without points instead of yielding made-up bounds.
            float low = points.at(0)[i], high = low;
            for (const auto& p : points) {
                low = std::min(low, p[i]);
                high = std::max(high, p[i]);
            }
            // The comparison is exact and in double, so the JSON must carry the float's full
            // value: 0.1f has to be written as 0.10000000149011612, as a plain 0.1 would read back
            // as a different double.
            EXPECT_EQ(json["accessors"][position]["min"][i].get<double>(), low);
            EXPECT_EQ(json["accessors"][position]["max"][i].get<double>(), high);
            // Translation is the only transform applied; a rotation or scale on the node would go
            // unseen. Local positions from -3 to 3 under a translation of 40 give 37 to 43.
            const double t = node.contains("translation") ? node["translation"][i].get<double>() : 0.0;
            out[i] = {t + low, t + high};
        }
        return out;
    }
};

void expectNear(double actual, double expected, const std::string& what)
{
    // The tolerance grows with the expected value, since single-precision figures get coarser as
    // they grow: about 0.000001 near zero, about 0.001 at 1000.
    EXPECT_NEAR(actual, expected, 1e-6 * (1 + std::abs(expected))) << what;
}

// The node's world bounds against the plan's figures of its record: X and Z from above, Y from the side.
void expectWherePlanDraws(const Gltf& gltf, const Json& node, const PlanEntry& entry, const kv::klz::CylinderSpan& span)
{
    const std::string what = node["name"].get<std::string>();
    const auto b = gltf.worldBounds(node);
    // Both views have X as U, but V is Z from above and Y from the side.
    const auto& top = entry.shape.in(PlanView::Top);
    const auto& side = entry.shape.in(PlanView::Side);
    switch (entry.kind) {
    case PrimitiveKind::Box:
    case PrimitiveKind::RotatedBox:
    case PrimitiveKind::Sphere:
        expectNear(b[0][0], top.minU, what + " X low");
        expectNear(b[0][1], top.maxU, what + " X high");
        expectNear(b[2][0], top.minV, what + " Z low");
        expectNear(b[2][1], top.maxV, what + " Z high");
        expectNear(b[1][0], side.minV, what + " Y low");
        expectNear(b[1][1], side.maxV, what + " Y high");
        // Bounds do not reveal the centre, which need not lie in the middle: the fixture's rotated
        // box stores Y from -4 to 5, middle 0.5, yet its node sits at 1.
        if (entry.kind == PrimitiveKind::RotatedBox) {
            expectNear(node["translation"][0], top.centre.u, what + " centre X");
            expectNear(node["translation"][1], side.centre.v, what + " centre Y");
            expectNear(node["translation"][2], top.centre.v, what + " centre Z");
        }
        break;
    case PrimitiveKind::Cylinder: {
        // The circle from above (its Z extent between two segment corners at most), the band's
        // X from the side, across the object's Y span.
        const double r = (top.maxU - top.minU) / 2;
        expectNear(b[0][0], top.minU, what + " X low");
        expectNear(b[0][1], top.maxU, what + " X high");
        EXPECT_LE(b[2][1] - b[2][0], top.maxV - top.minV + 1e-6) << what;
        // The round outline is made of straight segments, so its Z extent may fall up to one
        // percent short: for radius 2, anything from 3.96 to 4 passes.
        EXPECT_GE(b[2][1] - b[2][0], (top.maxV - top.minV) * 0.99) << what;
        expectNear(b[0][0], side.minU, what + " band low");
        // The height comes from the object's other shapes through the span. When that is unknown
        // or has no extent, the mesh must be as high as its diameter, 4 for radius 2, and only the
        // height is checked, not where it lies.
        if (span.known && span.maxY > span.minY) {
            expectNear(b[1][0], span.minY, what + " Y low");
            expectNear(b[1][1], span.maxY, what + " Y high");
        } else {
            expectNear(b[1][1] - b[1][0], 2 * r, what + " height");
        }
        break;
    }
    case PrimitiveKind::Plane:
        expectNear(node["translation"][0], top.centre.u, what + " mark X");
        expectNear(node["translation"][1], side.centre.v, what + " mark Y");
        expectNear(node["translation"][2], top.centre.v, what + " mark Z");
        expectNear(b[0][1] - b[0][0], kv::klz::PlaneMarkSide, what + " mark side");
        break;
    // Faces are only counted, in facesLeftOut, so a node for one is an error.
    case PrimitiveKind::Face: ADD_FAILURE() << "a face has a node"; break;
    }
}

TEST(ObjectGltf, EveryObjectOfTheSampleTreeHasItsShapesWhereThePlanDrawsThem)
{
    TempDir dir;
    const auto path = dir.file("tree.klz");
    writeFile(path, kvsamples::buildTree(kvsamples::smallTreeShape()));
    // Loaded only to learn the number of objects; load opens the file afresh for each, so no
    // selection carries over to the next.
    kv::klz::KlzDocument head;
    ASSERT_TRUE(kv::klz::loadDocument(head, path, {}));
    // The total compared at the end, 41, keeps the test from passing merely because the objects
    // turned out empty.
    std::size_t nodesSeen = 0;
    for (std::int32_t object = 0; object < head.ObjectCount; ++object) {
        const Loaded loaded = load(path, object);
        const kv::gltf::GltfFile file = kv::gltf::objectGltf(loaded.document, object, loaded.plan, u"tree.klz");
        const Gltf gltf(file);
        const Json& extras = gltf.json["asset"]["extras"];
        EXPECT_EQ(extras["object"], object);
        EXPECT_EQ(extras["facesLeftOut"], loaded.plan.faceCount);
        std::size_t drawn = 0;
        for (const PlanEntry& entry : loaded.plan.entries)
            drawn += entry.shape.status == PlanStatus::Drawn ? 1 : 0;
        // The nodes key is absent when nothing is drawn, hence the default of an empty array.
        ASSERT_EQ(gltf.json.value("nodes", Json::array()).size(), drawn) << "object " << object;
        EXPECT_EQ(file.shapes, drawn);
        const auto span = kv::klz::cylinderSpan(loaded.plan);
        for (const Json& node : gltf.json.value("nodes", Json::array())) {
            const Json& at = node["extras"];
            const PlanEntry* entry = nullptr;
            // The extras name the kind by its word, so the kinds are tried until one matches.
            // Their item counts from 1 and the plan's from 0: item 1 is looked up as 0.
            for (PrimitiveKind kind : kv::klz::PlanDrawOrder)
                if (at["kind"] == kv::klz::kindWord(kind))
                    entry = loaded.plan.find(kind, at["item"].get<std::int32_t>() - 1);
            ASSERT_TRUE(entry) << node.dump();
            // Positions count bytes from 1, offsets from 0. With a section starting at 201 and
            // records of 100 bytes, position 401 means offset 400 and record (401 - 201) / 100 =
            // 2.
            const std::int64_t position = kv::klz::positions(loaded.document, entry->kind)[entry->item];
            EXPECT_EQ(at["offset"], position - 1);
            EXPECT_EQ(at["record"], (position - kv::klz::sectionStart(loaded.document, entry->kind)) /
                                        kv::klz::recordSize(entry->kind));
            expectWherePlanDraws(gltf, node, *entry, span);
            ++nodesSeen;
        }
    }
    // The sample tree's shapes are spread over its objects, and object 1 has one of each kind.
    EXPECT_EQ(nodesSeen, 12u + 8 + 6 + 5 + 10);
}

// Object 0 ("obj"): a box, a rotated box, two spheres (the second of negative radius), a
// cylinder, a plane and two faces; object 1 ("other", in Windows-1251): a sphere with a NaN centre.
struct GltfFixture {
    // Must stay above path, whose initialiser calls dir.file: members are initialised in the order
    // of their declaration.
    TempDir dir;
    TreeFixture tree;
    std::filesystem::path path = dir.file("tree.klz");

    GltfFixture()
    {
        tree.names = {"obj", "\xEF\xF0\xEE\xF7\xE5\xE5"}; // "прочее"
        // Each list gives the owning object of every record in that section. {0, 1, 0} puts
        // records 0 and 2 in object 0 and record 1 in object 1, so an item number and a record
        // number can differ.
        tree.of(PrimitiveKind::Face) = {0, 1, 0};
        tree.of(PrimitiveKind::Box) = {0};
        tree.of(PrimitiveKind::RotatedBox) = {0};
        tree.of(PrimitiveKind::Sphere) = {0, 1, 0};
        tree.of(PrimitiveKind::Cylinder) = {0};
        tree.of(PrimitiveKind::Plane) = {0};
        // The lists above must be complete before the build; the values below are then patched
        // into the finished bytes.
        ByteBuilder file = tree.build();
        singles(file, PrimitiveKind::Box, 0, 8, {0, 0, 0, 10, 5, 20});
        // Stored minX, minY, minZ, maxX, maxY, maxZ; the centre at 104.
        singles(file, PrimitiveKind::RotatedBox, 0, 8, {-2, -4, -3, 2, 5, 6});
        singles(file, PrimitiveKind::RotatedBox, 0, 104, {0, 1, 2});
        singles(file, PrimitiveKind::Sphere, 0, 8, {40, 2, 10, 3});
        // This is the only sphere of object 1, so the NaN leaves that object with nothing to draw.
        singles(file, PrimitiveKind::Sphere, 1, 8, {NaN, 0, 0, 1});
        singles(file, PrimitiveKind::Sphere, 2, 8, {0, 0, 0, -1});
        singles(file, PrimitiveKind::Cylinder, 0, 8, {5, 6, 2});
        singles(file, PrimitiveKind::Plane, 0, 8, {-1, -1, -1, 1, 1, 1});
        singles(file, PrimitiveKind::Plane, 0, 80, {9, 8, 7});
        writeFile(path, file.bytes());
    }

    // j counts records within the whole section, not within an object, and offset is relative to
    // the record. Values follow each other every four bytes: for the box written at offset 8, the
    // fourth value, 10, lands at 8 + 3 * 4 = 20.
    void singles(ByteBuilder& file, PrimitiveKind kind, std::size_t j, std::size_t offset, std::initializer_list<float> values)
    {
        std::size_t at = tree.recordOffset(kind, j) + offset;
        for (float v : values)
            file.f32(at, v), at += 4;
    }

    kv::gltf::GltfFile gltf(std::int32_t object, const kv::gltf::GltfOptions& options = {})
    {
        const Loaded loaded = load(path, object);
        return kv::gltf::objectGltf(loaded.document, object, loaded.plan, u"tree.klz", options);
    }
};

TEST(ObjectGltf, NodesAreNamedByKindAndNumberAndCarryTheirAddressAndValues)
{
    GltfFixture f;
    const Gltf gltf(f.gltf(0));
    // The map sorts by the bytes of the UTF-8 names, so the list expected below is in that order
    // and says nothing about the order of nodes in the file.
    std::map<std::string, Json> nodes;
    for (const Json& node : gltf.json["nodes"])
        nodes[node["name"]] = node;
    std::vector<std::string> names;
    for (const auto& [name, node] : nodes)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Куб 1", "Плоскость 1", "Рот. куб 1", "Сфера 1", "Цилиндр 1"}));

    const Json& sphere = nodes["Сфера 1"]["extras"];
    EXPECT_EQ(sphere["kind"], "Sphere");
    EXPECT_EQ(sphere["item"], 1);
    EXPECT_EQ(sphere["record"], 0); // the object's first sphere is the section's first
    EXPECT_EQ(sphere["offset"], f.tree.recordOffset(PrimitiveKind::Sphere, 0));
    // The JSON library compares numbers by value, so 40 here equals a written 40.0.
    EXPECT_EQ(sphere["values"], Json::parse(R"({"centreX": 40, "centreY": 2, "centreZ": 10, "radius": 3})"));
    EXPECT_EQ(nodes["Сфера 1"]["translation"], Json::parse("[40, 2, 10]"));
    EXPECT_EQ(nodes["Рот. куб 1"]["translation"], Json::parse("[0, 1, 2]"));
    EXPECT_EQ(nodes["Плоскость 1"]["translation"], Json::parse("[9, 8, 7]"));
    EXPECT_EQ(nodes["Плоскость 1"]["extras"]["values"]["negOffsetX"], -1);
    // The cylinder spans the Y of the other shapes: from the rotated box's -4 to the plane's mark at 8.
    const auto cylinder = gltf.worldBounds(nodes["Цилиндр 1"]);
    // The sphere reaches only from -1 to 5 in Y, so it sets neither end.
    EXPECT_DOUBLE_EQ(cylinder[1][0], -4);
    EXPECT_DOUBLE_EQ(cylinder[1][1], 8);
    // Each mesh is named as its node; each kind has one material, used by its meshes only.
    std::set<std::size_t> materials;
    for (const Json& node : gltf.json["nodes"]) {
        const Json& mesh = gltf.json["meshes"][node["mesh"].get<std::size_t>()];
        EXPECT_EQ(mesh["name"], node["name"]);
        materials.insert(mesh["primitives"][0]["material"].get<std::size_t>());
    }
    // Five different indices for five nodes mean that no two kinds share a material; the count
    // below adds that none is left unused.
    EXPECT_EQ(materials.size(), 5u);
    EXPECT_EQ(gltf.json["materials"].size(), 5u);

    const Json& asset = gltf.json["asset"];
    EXPECT_EQ(asset["version"], "2.0");
    EXPECT_EQ(asset["extras"]["file"], "tree.klz");
    EXPECT_EQ(asset["extras"]["objectName"], "obj");
    EXPECT_EQ(asset["extras"]["facesLeftOut"], 2);
    ASSERT_EQ(asset["extras"]["notDrawn"].size(), 1u);
    const Json& left = asset["extras"]["notDrawn"][0];
    EXPECT_EQ(left["kind"], "Sphere");
    // The negative sphere is the second of object 0, hence item 2 counted from 1, but record 2
    // counted from 0, because record 1 belongs to object 1.
    EXPECT_EQ(left["item"], 2);
    EXPECT_EQ(left["record"], 2);
    EXPECT_EQ(left["offset"], f.tree.recordOffset(PrimitiveKind::Sphere, 2));
    EXPECT_EQ(left["reason"], "its radius is negative");
    EXPECT_EQ(gltf.json["scenes"][0]["nodes"].size(), 5u);
}

// Object 1 owns one face, which is left out, and the NaN sphere, which cannot be placed.
TEST(ObjectGltf, AnObjectWithNothingToDrawIsAValidEmptyScene)
{
    GltfFixture f;
    const kv::gltf::GltfFile file = f.gltf(1);
    const Gltf gltf(file);
    EXPECT_EQ(file.shapes, 0u);
    EXPECT_EQ(file.faces, 1u);
    EXPECT_EQ(file.notDrawn, 1u);
    // Stored as Windows-1251 bytes, the name must come out as UTF-8, which JSON requires.
    EXPECT_EQ(gltf.json["scenes"][0]["name"], "прочее");
    // No empty arrays: glTF allows none.
    for (const char* key : {"nodes", "meshes", "accessors", "bufferViews", "buffers", "materials"})
        EXPECT_FALSE(gltf.json.contains(key)) << key;
    EXPECT_FALSE(gltf.json["scenes"][0].contains("nodes"));
    EXPECT_EQ(gltf.json["asset"]["extras"]["notDrawn"][0]["reason"], "a value that places it is not a number or infinite");
}

TEST(ObjectGltf, TheBufferBesideTheFileHoldsTheSameBytesAsTheEmbeddedOne)
{
    GltfFixture f;
    const Gltf embedded(f.gltf(0));
    const kv::gltf::GltfFile apart = f.gltf(0, {.bufferFileName = "дом 1.bin"});
    EXPECT_EQ(apart.json.find("base64"), std::string::npos);
    // The bytes come straight from the export result; no .bin file is written or read here.
    const Gltf beside(apart, &apart.buffer);
    // The name is escaped byte by byte in UTF-8: the first letter is D0 B4 and the space is 20,
    // while the digit and the dot stay as they are.
    EXPECT_EQ(beside.json["buffers"][0]["uri"], "%D0%B4%D0%BE%D0%BC%201.bin");
    EXPECT_EQ(apart.buffer, embedded.buffer);
    // The URI is the one difference allowed, so it is removed from copies and everything else must
    // match.
    Json a = embedded.json, b = beside.json;
    a["buffers"][0].erase("uri");
    b["buffers"][0].erase("uri");
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace kvtest
