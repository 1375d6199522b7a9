// SPDX-License-Identifier: MIT
#include "gltf/object_gltf.h"

#include "interchange/utf8.h"
#include "io/little_endian.h"
#include "klz/field_tables.h"
#include "klz/plan_shapes.h"
#include "klz/shape_mesh.h"
#include "text/int_text.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace kv::gltf {

namespace {

using Json = nlohmann::ordered_json;
using klz::PrimitiveKind;

// glTF's numbers for the few enumerations used.
constexpr int ArrayBuffer = 34962;
// The two targets mark the vertex view and the index view. The two component types after them must
// agree with what BufferWriter appends: 4-byte floats and 2-byte unsigned integers.
constexpr int ElementArrayBuffer = 34963;
constexpr int Float = 5126;
constexpr int UnsignedShort = 5123;

// The kind as the plan window names it, in UTF-8.
std::string kindName(PrimitiveKind kind) { return interchange::toUtf8(klz::kindCaption(kind)); }

// What a viewer should know of a kind's mesh, where it is not the shape itself.
std::string_view kindNote(PrimitiveKind kind)
{
    // A kind without a case yields an empty view, which objectGltf takes as a sign to write no
    // note.
    switch (kind) {
    case PrimitiveKind::RotatedBox:
        return "the box of its smallest and largest X, Y and Z around its stored centre; its rotation is not read";
    case PrimitiveKind::Cylinder:
        return "its record gives no height: it spans the Y range of the object's other shapes";
    case PrimitiveKind::Plane:
        return "a mark at its clip centre, not its extent (the extents carry no stated sign)";
    default: return {};
    }
}

// The kind's plan colour as a linear base colour.
std::array<double, 3> kindColour(PrimitiveKind kind)
{
    // glTF reads baseColorFactor as linear light, so the 0 to 255 channels go through the sRGB
    // curve. A channel of 128 is 0.50196, above 0.04045, so it becomes ((0.50196 + 0.055) / 1.055)
    // ^ 2.4 = 0.21586, then 0.2159 after rounding.
    const auto rgb = klz::planKindRgb(kind);
    std::array<double, 3> linear{};
    for (std::size_t i = 0; i < 3; ++i) {
        const double c = rgb[i] / 255.0;
        linear[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        linear[i] = std::round(linear[i] * 10000) / 10000;
    }
    return linear;
}

std::string text(std::string_view s) { return std::string(s); }

// A stored single as the shortest decimal that reads back as it; NaN and infinities as words.
Json singleValue(float value)
{
    // JSON has no number for NaN or an infinity, and the library would write null for them, so
    // they go out as words.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Inf" : "-Inf";
    // Nine digits, a sign, a point and an exponent such as e-38 make 15 characters at most, so the
    // conversion cannot run out of room.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    // The text is read back as a double because the JSON library prints doubles. The single
    // nearest 0.1 gives "0.1" here, where widening it directly would print 0.10000000149011612.
    double shortest = value;
    std::from_chars(digits, written.ptr, shortest);
    return shortest;
}

std::string recordName(PrimitiveKind kind, std::int32_t item)
{
    // Widened before the addition so that the largest 32-bit item cannot overflow. Item 1 is shown
    // as 2.
    return kindName(kind) + " " + std::to_string(std::int64_t{item} + 1);
}

// The record's place: its kind, its number in the kind's section (from 0, as kvtool's dump and
// patches count it), its number in the kind's list (from 1, "Клиппинг № 2") and its file offset.
Json recordAddress(const klz::KlzDocument& document, const klz::PlanEntry& entry)
{
    Json out;
    out["kind"] = kindWord(entry.kind);
    const auto& list = klz::positions(document, entry.kind);
    // Both stay -1 when the item does not fall inside the kind's position list.
    std::int64_t record = -1, offset = -1;
    if (entry.item >= 0 && static_cast<std::size_t>(entry.item) < list.size()) {
        // Positions count from 1 and file offsets from 0, hence the subtraction for the offset.
        // With position 141, a section starting at 21 and records of 40 bytes, the offset is 140
        // and the record is (141 - 21) / 40 = 3.
        const std::int64_t position = list[static_cast<std::size_t>(entry.item)];
        offset = position - 1;
        record = (position - klz::sectionStart(document, entry.kind)) / klz::recordSize(entry.kind);
    }
    out["record"] = record;
    out["item"] = std::int64_t{entry.item} + 1;
    out["offset"] = offset;
    return out;
}

std::string_view reasonText(klz::NotDrawnReason reason)
{
    switch (reason) {
    case klz::NotDrawnReason::OutsideFile: return "the record does not lie wholly inside the file";
    case klz::NotDrawnReason::NotFinite: return "a value that places it is not a number or infinite";
    case klz::NotDrawnReason::NegativeRadius: return "its radius is negative";
    }
    return {};
}

// Widening to double is exact, so the bounds written equal the mesh's own floats. The shortened
// form of singleValue could differ from them in the far digits.
Json vector3(const std::array<float, 3>& v) { return Json::array({double(v[0]), double(v[1]), double(v[2])}); }

// Keeps vertices and indices as two separate runs, because they go into separate buffer views. The
// offsets returned count from the start of their own run, as an accessor's byteOffset counts from
// its view. Sizes must be read before take, which moves the vertices out.
class BufferWriter {
public:
    // Byte offset of the data appended.
    std::size_t vectors(const std::vector<klz::MeshVector>& list)
    {
        // The size before appending is where the new data begins. After a first mesh of 8
        // positions and 8 normals, the next one starts at 16 * 12 = 192.
        const std::size_t at = vertices_.size();
        for (const klz::MeshVector& v : list)
            for (float f : v)
                append(vertices_, bitsOfFloat(f));
        return at;
    }
    std::size_t indices(const std::vector<std::uint16_t>& list)
    {
        // No padding is needed between meshes: the run holds 2-byte values alone, so the offset is
        // a multiple of the component size, as glTF demands.
        const std::size_t at = indices_.size();
        for (std::uint16_t i : list)
            append(indices_, i);
        return at;
    }
    std::size_t vertexBytes() const noexcept { return vertices_.size(); }
    std::size_t indexBytes() const noexcept { return indices_.size(); }
    std::vector<std::byte> take()
    {
        std::vector<std::byte> out = std::move(vertices_);
        // The indices follow the vertices directly, which the second buffer view relies on when it
        // takes the vertex size as its offset. That size is a multiple of 12, so the indices stay
        // aligned.
        out.insert(out.end(), indices_.begin(), indices_.end());
        return out;
    }

private:
    template <class T>
    static void append(std::vector<std::byte>& to, T value)
    {
        // glTF buffers are little-endian, whatever the byte order of the machine that writes them.
        std::array<std::byte, sizeof(T)> bytes{};
        storeLE<T>(bytes, value);
        to.insert(to.end(), bytes.begin(), bytes.end());
    }
    std::vector<std::byte> vertices_; // positions and normals: 12 bytes a vector
    std::vector<std::byte> indices_;
};

std::string base64(const std::vector<std::byte>& bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold one or two bytes. Its gaps are filled with zero bits and n + 1
        // characters are written, then '=' up to four: the single byte 0x4D gives "TQ==".
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? std::to_integer<std::uint32_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// A file name as a relative URI: every byte outside the unreserved characters percent-encoded.
std::string uriOf(std::string_view fileName)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : fileName) {
        // The unsigned value keeps the shift and the mask within the Hex table for bytes above
        // 127. A space becomes %20, and a letter of two UTF-8 bytes becomes two escapes.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~')
            out += c;
        else
            out += {'%', Hex[b >> 4], Hex[b & 15]};
    }
    return out;
}

} // namespace

// Each drawn entry adds one mesh, one node and three accessors, so references between them follow
// from the array sizes at that moment. The arrays are moved into the root at the end, which is why
// counts are taken and the asset's notes built first.
GltfFile objectGltf(const klz::KlzDocument& document, std::int32_t object, const klz::ObjectPlan& plan,
                    std::u16string_view sourceName, const GltfOptions& options)
{
    GltfFile file;
    file.faces = plan.faceCount;
    // Taken from the whole plan before the loop, since a cylinder's height depends on the object's
    // other shapes.
    const klz::CylinderSpan span = klz::cylinderSpan(plan);
    const std::u16string objectName = [&] {
        // An object number outside the name list gives an empty name instead of failing.
        if (object < 0 || static_cast<std::size_t>(object) >= document.ObjectNames.size())
            return std::u16string();
        const std::u16string_view name = document.ObjectNames[static_cast<std::size_t>(object)];
        // The stored name ends at its first NUL; without one, the whole of it is taken.
        return std::u16string(name.substr(0, name.find(u'\0')));
    }();

    BufferWriter buffer;
    Json nodes = Json::array(), meshes = Json::array(), accessors = Json::array(), materials = Json::array();
    Json notDrawn = Json::array();
    // One slot per kind, filled when the kind is first drawn, so shapes of one kind share a
    // material and unused kinds leave none. kindIndex must stay below the array's size.
    std::array<std::optional<std::size_t>, 6> materialOf{};
    for (const klz::PlanEntry& entry : plan.entries) {
        const std::optional<klz::ShapeMesh> mesh = klz::shapeMesh(entry, span);
        if (!mesh) {
            // An entry without a mesh is listed with its reason when its status is NotDrawn;
            // otherwise it is passed over here.
            if (entry.shape.status == klz::PlanStatus::NotDrawn) {
                Json item = recordAddress(document, entry);
                item["reason"] = reasonText(klz::notDrawnReason(entry));
                notDrawn.push_back(std::move(item));
            }
            continue;
        }
        const std::size_t k = klz::kindIndex(entry.kind);
        if (!materialOf[k]) {
            materialOf[k] = materials.size();
            const std::array<double, 3> colour = kindColour(entry.kind);
            Json pbr;
            pbr["baseColorFactor"] = {colour[0], colour[1], colour[2], 0.5};
            pbr["metallicFactor"] = 0.0;
            pbr["roughnessFactor"] = 1.0;
            Json material;
            material["name"] = kindName(entry.kind);
            material["pbrMetallicRoughness"] = std::move(pbr);
            material["alphaMode"] = "BLEND";
            material["doubleSided"] = true; // seen from inside too, and the planes' marks from below
            materials.push_back(std::move(material));
        }
        // Position, normal and index accessors are pushed in this order, so the n-th mesh from 0
        // owns 3n, 3n + 1 and 3n + 2. The primitive below counts on that.
        const std::size_t first = accessors.size();
        const auto count = static_cast<std::int64_t>(mesh->positions.size());
        // glTF requires min and max on a POSITION accessor; the other two can do without.
        Json position{{"bufferView", 0}, {"byteOffset", buffer.vectors(mesh->positions)}, {"componentType", Float},
                      {"count", count}, {"type", "VEC3"}, {"min", vector3(mesh->min)}, {"max", vector3(mesh->max)}};
        Json normal{{"bufferView", 0}, {"byteOffset", buffer.vectors(mesh->normals)}, {"componentType", Float},
                    {"count", count}, {"type", "VEC3"}};
        Json index{{"bufferView", 1}, {"byteOffset", buffer.indices(mesh->indices)}, {"componentType", UnsignedShort},
                   {"count", static_cast<std::int64_t>(mesh->indices.size())}, {"type", "SCALAR"}};
        accessors.push_back(std::move(position));
        accessors.push_back(std::move(normal));
        accessors.push_back(std::move(index));

        const std::string name = recordName(entry.kind, entry.item);
        Json primitive{{"attributes", {{"POSITION", first}, {"NORMAL", first + 1}}},
                       {"indices", first + 2},
                       {"material", *materialOf[k]}};
        meshes.push_back({{"name", name}, {"primitives", Json::array({std::move(primitive)})}});

        Json extras = recordAddress(document, entry);
        const auto table = klz::fieldTable(entry.kind);
        const auto rows = klz::planFieldRows(entry.kind);
        Json values = Json::object();
        // The two lists run in parallel: rows[i] picks the field's name in the table and
        // placing[i] holds its value.
        for (std::size_t i = 0; i < rows.size() && i < klz::MaxPlanRows; ++i)
            values[text(table[static_cast<std::size_t>(rows[i])].name)] = singleValue(entry.placing[i].asF32());
        extras["values"] = std::move(values);
        if (const std::string_view note = kindNote(entry.kind); !note.empty())
            extras["note"] = note;
        Json node{{"name", name}, {"mesh", meshes.size() - 1}};
        // A translation of zero is glTF's default, so it is left out.
        if (mesh->origin != std::array<double, 3>{})
            node["translation"] = {mesh->origin[0], mesh->origin[1], mesh->origin[2]};
        node["extras"] = std::move(extras);
        nodes.push_back(std::move(node));
    }
    // Both counts come before the moves below, which empty the arrays.
    file.shapes = nodes.size();
    file.notDrawn = notDrawn.size();

    Json assetExtras;
    assetExtras["file"] = kv::interchange::toUtf8(sourceName);
    assetExtras["object"] = object;
    assetExtras["objectName"] = kv::interchange::toUtf8(objectName);
    assetExtras["coordinates"] = "as the file stores them, unconverted: X, Y up, Z; one unit of the file a unit";
    assetExtras["shapes"] = file.shapes;
    assetExtras["facesLeftOut"] = file.faces;
    assetExtras["facesNote"] = "faces name vertices of the scene model, which is not read";
    assetExtras["notDrawn"] = std::move(notDrawn);

    Json root;
    root["asset"] = {{"version", "2.0"}, {"generator", "kolvex-tools"}, {"extras", std::move(assetExtras)}};
    root["scene"] = 0;
    Json scene{{"name", kv::interchange::toUtf8(objectName)}};
    // glTF forbids empty arrays, so an object without drawn shapes yields just the asset and a
    // named scene, and no buffer.
    if (!nodes.empty()) {
        Json list = Json::array();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            list.push_back(i);
        scene["nodes"] = std::move(list);
    }
    root["scenes"] = Json::array({std::move(scene)});
    if (!nodes.empty()) {
        root["nodes"] = std::move(nodes);
        root["meshes"] = std::move(meshes);
        root["materials"] = std::move(materials);
        root["accessors"] = std::move(accessors);
        // Read before take, whose move would spoil the vertex size.
        const std::size_t vertexBytes = buffer.vertexBytes(), indexBytes = buffer.indexBytes();
        // Positions and normals share the first view, and glTF then requires a stride: 12 bytes
        // for three floats. The index view must not have one.
        root["bufferViews"] = Json::array(
            {{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", vertexBytes}, {"byteStride", 12}, {"target", ArrayBuffer}},
             {{"buffer", 0}, {"byteOffset", vertexBytes}, {"byteLength", indexBytes}, {"target", ElementArrayBuffer}}});
        std::vector<std::byte> bytes = buffer.take();
        Json described{{"byteLength", bytes.size()}};
        if (options.bufferFileName.empty()) {
            described["uri"] = "data:application/octet-stream;base64," + base64(bytes);
        } else {
            // Here the bytes are handed to the caller, who has to store them under this name for
            // the link to work.
            described["uri"] = uriOf(options.bufferFileName);
            file.buffer = std::move(bytes);
        }
        root["buffers"] = Json::array({std::move(described)});
    }
    // The library throws on a string that is not valid UTF-8, so names from the UTF-16 side are
    // converted before they enter the tree.
    file.json = root.dump(1);
    file.json += '\n';
    return file;
}

} // namespace kv::gltf
