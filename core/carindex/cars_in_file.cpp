// SPDX-License-Identifier: MIT
#include "carindex/cars_in_file.h"

#include "carindex/car_index_file.h"
#include "carindex/car_index_record.h"

#include <algorithm>

namespace kv::carindex {

CarsInFile carsInFile(std::uint64_t fileLength)
{
    constexpr std::uint64_t last = LastCarRecord;
    // A length of 400 gives 400 / 168 = 2 records: one whole car, as record 1 is not counted, and
    // the 64 bytes left over make record 3 the cut one. From 82 * 168 = 13776 bytes on, the count
    // stays at 82.
    const std::uint64_t records = std::min<std::uint64_t>(fileLength / CarRecordSize, last);
    CarsInFile cars;
    cars.complete = records == last;
    cars.whole = records > 1 ? static_cast<std::int32_t>(records - 1) : 0;
    // A cut record 1 is no car.
    cars.cut = !cars.complete && records >= 1 && fileLength % CarRecordSize != 0;
    return cars;
}

} // namespace kv::carindex
