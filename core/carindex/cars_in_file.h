// SPDX-License-Identifier: MIT
#pragma once
// How many cars a car index file holds: its records lie back to back from offset 0, 168 bytes
// each, and the editor works with records 1 to 82 (cars 2 to 82) whatever the file's length.
#include <cstdint>

namespace kv::carindex {

struct CarsInFile {
    std::int32_t whole = 0;  // cars whose record lies wholly in the file: records 2 ... whole + 1
    bool cut = false;        // the record after them begins in the file but is cut by its end
    bool complete = false;   // the file reaches the end of record 82
};

CarsInFile carsInFile(std::uint64_t fileLength);

} // namespace kv::carindex
