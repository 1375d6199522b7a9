// SPDX-License-Identifier: MIT
#include "klz/records.h"

#include "klz/field_tables.h"

#include <bit>
#include <string_view>
#include <type_traits>

namespace kv::klz {

namespace {

// One member of a record structure, bound to one row of its kind's field table.
template <class R>
struct MemberField {
    std::string_view name;
    FieldType type;
    // Plain function pointers hide the member's own type, so bytes, integers, singles and array
    // elements of one record can share a single array.
    std::uint32_t (*get)(const R&);
    void (*set)(R&, std::uint32_t bits);
};

template <class T>
constexpr FieldType storedType()
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return FieldType::U8;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return FieldType::I16;
    else {
        // The condition depends on T, so it fires only when a member of another type, such as a
        // 32-bit integer, is bound.
        static_assert(std::is_same_v<T, float>, "record fields are bytes, 16-bit integers or singles");
        return FieldType::F32;
    }
}

// The stored bits of a value, as FieldValue keeps them, and back.
template <class T>
constexpr std::uint32_t bitsOf(T value)
{
    // Integers pass through the unsigned type of their own width, which prevents sign extension:
    // an int16 of -2 gives 0x0000FFFE, not 0xFFFFFFFE. A float keeps its bit pattern, so 1.0f
    // gives 0x3F800000.
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<std::uint32_t>(value);
    else
        return static_cast<std::make_unsigned_t<T>>(value);
}

template <class T>
constexpr T fromBits(std::uint32_t bits)
{
    // Reverses bitsOf: the bits are first cut to the member's width and then reinterpreted, so
    // 0x0000FFFE becomes -2 again in an int16.
    if constexpr (std::is_same_v<T, float>)
        return std::bit_cast<float>(bits);
    else
        return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
}

// Left without a definition, so binding something that is not a pointer to a member does not
// compile.
template <class M>
struct MemberPointer;
template <class C, class T>
struct MemberPointer<T C::*> {
    using Class = C;
    using Type = T;
};

// A scalar member.
template <auto Member>
constexpr auto field(std::string_view name)
{
    using R = typename MemberPointer<decltype(Member)>::Class;
    using T = typename MemberPointer<decltype(Member)>::Type;
    // Member is a template argument, so the lambdas capture nothing and convert to the function
    // pointers that MemberField holds.
    return MemberField<R>{name, storedType<T>(), [](const R& r) { return bitsOf(r.*Member); },
                          [](R& r, std::uint32_t bits) { r.*Member = fromBits<T>(bits); }};
}

// Element I of an array member.
template <auto Member, std::size_t I>
constexpr auto element(std::string_view name)
{
    using R = typename MemberPointer<decltype(Member)>::Class;
    using T = typename MemberPointer<decltype(Member)>::Type::value_type;
    // The stored type comes from value_type, so the member has to be a std::array or similar. Each
    // element gets its own row, and an index past the end is rejected when matchesTable is
    // evaluated at compile time.
    return MemberField<R>{name, storedType<T>(), [](const R& r) { return bitsOf((r.*Member)[I]); },
                          [](R& r, std::uint32_t bits) { (r.*Member)[I] = fromBits<T>(bits); }};
}

// Each kind's members, in the order of its field table's rows.
template <class R>
struct Binding;

template <>
struct Binding<FaceRecord> {
    static constexpr PrimitiveKind kind = PrimitiveKind::Face;
    // The position in this array is what links a member to a value: readRecord and writeRecord
    // pair entry i with table row i and do not look names up. A new table row therefore needs its
    // entry at the same place.
    static constexpr std::array fields = {
        field<&FaceRecord::property>("property"),       field<&FaceRecord::vertex1>("vertex1"),
        field<&FaceRecord::vertex2>("vertex2"),         field<&FaceRecord::vertex3>("vertex3"),
        field<&FaceRecord::pushFactorX>("pushFactorX"), field<&FaceRecord::pushFactorY>("pushFactorY"),
        field<&FaceRecord::pushFactorZ>("pushFactorZ"), field<&FaceRecord::distance>("distance"),
    };
};

template <>
struct Binding<RotatedBoxRecord> {
    using R = RotatedBoxRecord;
    static constexpr PrimitiveKind kind = PrimitiveKind::RotatedBox;
    // The smallest corner runs X, Z, Y while the largest runs X, Y, Z, and both offsets run X, Z,
    // Y. This follows the table's rows, so sorting the axes into one order would break the check
    // in matchesTable.
    static constexpr std::array fields = {
        field<&R::property>("property"),
        field<&R::minX>("minX"),
        field<&R::minZ>("minZ"),
        field<&R::minY>("minY"),
        field<&R::maxX>("maxX"),
        field<&R::maxY>("maxY"),
        field<&R::maxZ>("maxZ"),
        field<&R::negOffsetX>("negOffsetX"),
        field<&R::negOffsetZ>("negOffsetZ"),
        field<&R::negOffsetY>("negOffsetY"),
        field<&R::posOffsetX>("posOffsetX"),
        field<&R::posOffsetZ>("posOffsetZ"),
        field<&R::posOffsetY>("posOffsetY"),
        element<&R::boxCentre, 0>("boxCentre[0]"),
        element<&R::boxCentre, 1>("boxCentre[1]"),
        element<&R::boxCentre, 2>("boxCentre[2]"),
        element<&R::boxCentre, 3>("boxCentre[3]"),
        element<&R::boxCentre2, 0>("boxCentre2[0]"),
        element<&R::boxCentre2, 1>("boxCentre2[1]"),
        element<&R::boxCentre2, 2>("boxCentre2[2]"),
        element<&R::boxCentre2, 3>("boxCentre2[3]"),
    };
};

template <>
struct Binding<BoxRecord> {
    using R = BoxRecord;
    static constexpr PrimitiveKind kind = PrimitiveKind::Box;
    // Unlike the rotated box, both corners run X, Y, Z here, so entries cannot be copied from one
    // binding to the other unchanged.
    static constexpr std::array fields = {
        field<&R::property>("property"), field<&R::minX>("minX"), field<&R::minY>("minY"),
        field<&R::minZ>("minZ"),         field<&R::maxX>("maxX"), field<&R::maxY>("maxY"),
        field<&R::maxZ>("maxZ"),
    };
};

template <>
struct Binding<SphereRecord> {
    using R = SphereRecord;
    static constexpr PrimitiveKind kind = PrimitiveKind::Sphere;
    static constexpr std::array fields = {
        field<&R::property>("property"), field<&R::centreX>("centreX"), field<&R::centreY>("centreY"),
        field<&R::centreZ>("centreZ"),   field<&R::radius>("radius"),
    };
};

template <>
struct Binding<PlaneRecord> {
    using R = PlaneRecord;
    static constexpr PrimitiveKind kind = PrimitiveKind::Plane;
    // The offsets run X, Z, Y, and each centre array takes four rows, one per element.
    static constexpr std::array fields = {
        field<&R::property>("property"),
        field<&R::negOffsetX>("negOffsetX"),
        field<&R::negOffsetZ>("negOffsetZ"),
        field<&R::negOffsetY>("negOffsetY"),
        field<&R::posOffsetX>("posOffsetX"),
        field<&R::posOffsetZ>("posOffsetZ"),
        field<&R::posOffsetY>("posOffsetY"),
        element<&R::clipCentre, 0>("clipCentre[0]"),
        element<&R::clipCentre, 1>("clipCentre[1]"),
        element<&R::clipCentre, 2>("clipCentre[2]"),
        element<&R::clipCentre, 3>("clipCentre[3]"),
        element<&R::clipCentre2, 0>("clipCentre2[0]"),
        element<&R::clipCentre2, 1>("clipCentre2[1]"),
        element<&R::clipCentre2, 2>("clipCentre2[2]"),
        element<&R::clipCentre2, 3>("clipCentre2[3]"),
    };
};

template <>
struct Binding<CylinderRecord> {
    using R = CylinderRecord;
    static constexpr PrimitiveKind kind = PrimitiveKind::Cylinder;
    // A cylinder has a position in X and Z only; there is no row for a height.
    static constexpr std::array fields = {
        field<&R::property>("property"),
        field<&R::x>("x"),
        field<&R::z>("z"),
        field<&R::radius>("radius"),
    };
};

// The binding names the table's members row for row, with their stored types, and every
// binding reaches a member of its own: setting one leaves all the others untouched.
template <class R>
constexpr bool matchesTable()
{
    const auto table = fieldTableOf(Binding<R>::kind);
    const auto& fields = Binding<R>::fields;
    // Checked first so that the loop can index both lists with i.
    if (table.size() != fields.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name != table[i].name || fields[i].type != table[i].type)
            return false;
        // A fresh record each round keeps the previous round's 1 from showing up in this one.
        R record{};
        // The value is a bit pattern, not a number: in a float member it is a tiny denormal, which
        // still reads back as exactly 1 because no numeric conversion takes place.
        fields[i].set(record, 1);
        // Finds two rows bound to one member. If the row named minZ were bound to minY by mistake,
        // setting either row would make both read 1, and the comparison with 0 would fail.
        for (std::size_t k = 0; k < fields.size(); ++k)
            if (fields[k].get(record) != (k == i ? 1u : 0u))
                return false;
    }
    return true;
}

// Evaluated by the compiler, so a table and a binding that drift apart stop the build instead of
// moving values to wrong members at run time. A further record type needs its own line here.
static_assert(matchesTable<FaceRecord>());
static_assert(matchesTable<RotatedBoxRecord>());
static_assert(matchesTable<BoxRecord>());
static_assert(matchesTable<SphereRecord>());
static_assert(matchesTable<PlaneRecord>());
static_assert(matchesTable<CylinderRecord>());

// Reads the raw values in one call, then stores them member by member through the binding. The
// table and the binding have equal length by the assertions above, so index i suits both. An error
// is passed on unchanged, and no partly filled record is returned.
template <class R>
Expected<R, KlzError> readRecord(const std::filesystem::path& path, std::int64_t recordPosition)
{
    auto values = readFields(path, recordPosition, fieldTableOf(Binding<R>::kind));
    if (!values)
        return unexpected(values.error());
    R record{};
    for (std::size_t i = 0; i < Binding<R>::fields.size(); ++i)
        Binding<R>::fields[i].set(record, (*values)[i].bits);
    return record;
}

// Collects the stored bits of every bound member and hands them over in table order. It does not
// compare with what the file holds, so each field of the table is passed on, changed or not.
template <class R>
Expected<void, KlzError> writeRecord(const std::filesystem::path& path, std::int64_t recordPosition, const R& record)
{
    std::array<FieldValue, Binding<R>::fields.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i].bits = Binding<R>::fields[i].get(record);
    return writeFields(path, recordPosition, fieldTableOf(Binding<R>::kind), values);
}

} // namespace

// The record type named here selects the binding and through it the field table, which keeps the
// templates private while callers get one plain function per kind.
Expected<FaceRecord, KlzError> readFaceRecord(const std::filesystem::path& path, std::int64_t recordPosition)
{
    return readRecord<FaceRecord>(path, recordPosition);
}

Expected<void, KlzError> writeFaceRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                         const FaceRecord& record)
{
    // R is deduced from the record argument, so the table follows from the type the caller passes.
    return writeRecord(path, recordPosition, record);
}

Expected<RotatedBoxRecord, KlzError> readRotatedBoxRecord(const std::filesystem::path& path,
                                                          std::int64_t recordPosition)
{
    return readRecord<RotatedBoxRecord>(path, recordPosition);
}

Expected<void, KlzError> writeRotatedBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                               const RotatedBoxRecord& record)
{
    return writeRecord(path, recordPosition, record);
}

// Only the position and the table are passed down, not the kind, so the position has to be that of
// a plain box. A rotated box has another layout, and its bytes would be decoded under the wrong
// names.
Expected<BoxRecord, KlzError> readBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition)
{
    return readRecord<BoxRecord>(path, recordPosition);
}

Expected<void, KlzError> writeBoxRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                        const BoxRecord& record)
{
    return writeRecord(path, recordPosition, record);
}

Expected<SphereRecord, KlzError> readSphereRecord(const std::filesystem::path& path, std::int64_t recordPosition)
{
    return readRecord<SphereRecord>(path, recordPosition);
}

Expected<void, KlzError> writeSphereRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                           const SphereRecord& record)
{
    return writeRecord(path, recordPosition, record);
}

Expected<PlaneRecord, KlzError> readPlaneRecord(const std::filesystem::path& path, std::int64_t recordPosition)
{
    return readRecord<PlaneRecord>(path, recordPosition);
}

// All fifteen rows are written, including both centre arrays, so the caller must fill those as
// well as the offsets.
Expected<void, KlzError> writePlaneRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                          const PlaneRecord& record)
{
    return writeRecord(path, recordPosition, record);
}

Expected<CylinderRecord, KlzError> readCylinderRecord(const std::filesystem::path& path,
                                                      std::int64_t recordPosition)
{
    return readRecord<CylinderRecord>(path, recordPosition);
}

// To change a single value, start from the result of readCylinderRecord: a new record with only
// radius set would also overwrite property, x and z with whatever it holds.
Expected<void, KlzError> writeCylinderRecord(const std::filesystem::path& path, std::int64_t recordPosition,
                                             const CylinderRecord& record)
{
    return writeRecord(path, recordPosition, record);
}

} // namespace kv::klz
