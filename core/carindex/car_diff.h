// SPDX-License-Identifier: MIT
#pragma once
// What differs between two car indexes: every field of records 1 to 82 whose stored bytes differ,
// with the bytes in both. The fields are compared as bytes, so a name whose padding alone changed
// (spaces to zeros) is a change too.
#include "carindex/car_index_file.h"
#include "carindex/car_index_record.h"
#include "io/expected.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

namespace kv::carindex {

enum class CarFieldId { SystemName, Model, ShadowModel, CarName, Extra };

struct CarFieldInfo {
    CarFieldId id;
    std::string_view name; // the field's name as dump and patches give it
    std::size_t offset;    // in the record
    std::size_t width;
};

// The five fields in record order.
inline constexpr std::array<CarFieldInfo, 5> CarFields = {{
    {CarFieldId::SystemName, "systemName", SystemNameOffset, CarFieldWidth},
    {CarFieldId::Model, "model", ModelOffset, CarFieldWidth},
    {CarFieldId::ShadowModel, "shadowModel", ShadowModelOffset, CarFieldWidth},
    {CarFieldId::CarName, "carName", CarNameOffset, CarFieldWidth},
    {CarFieldId::Extra, "extra", ExtraOffset, ExtraWidth},
}};

const CarFieldInfo& carFieldInfo(CarFieldId id) noexcept;
std::span<const std::byte> fieldBytes(const CarIndexRecord& record, CarFieldId id) noexcept;
// Sets the field from bytes of its width.
void setFieldBytes(CarIndexRecord& record, CarFieldId id, std::span<const std::byte> bytes) noexcept;

struct CarFieldChange {
    std::int32_t record = 0; // 1 ... 82
    CarFieldId field = CarFieldId::CarName;
    std::vector<std::byte> from;
    std::vector<std::byte> to;
    friend bool operator==(const CarFieldChange&, const CarFieldChange&) = default;
};

// The records of a car index from the file's leading bytes: records 1 to 82, the bytes past the
// end read as zeros (as the editor reads them); bytes past record 82 are never looked at.
std::vector<CarIndexRecord> carRecordsOf(std::span<const std::byte> file);

// Why a car index cannot be compared.
enum class CarIndexReadProblem {
    OpenFailed, // it cannot be opened or read (system: the reason)
    CutRecord,  // it ends inside a record before record 82: no car index (offset: the cut record's start)
};
struct CarIndexReadError {
    CarIndexReadProblem problem = CarIndexReadProblem::OpenFailed;
    std::filesystem::path path;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    std::error_code system;
};

// Records 1 to 82 of the file at path, opened for reading only. A file shorter than 82 records is
// read when it holds whole records (as the editor makes it); one that ends inside a record is
// refused, since nothing tells where its records lie.
Expected<std::vector<CarIndexRecord>, CarIndexReadError> readCarRecords(const std::filesystem::path& path);

// Each field that differs, by record and then field order; from holds the field in from, to in to.
// Both spans hold records 1 ... n in order; records beyond the shorter span are not compared.
std::vector<CarFieldChange> diffCarRecords(std::span<const CarIndexRecord> from, std::span<const CarIndexRecord> to);

} // namespace kv::carindex
