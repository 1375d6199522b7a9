// SPDX-License-Identifier: MIT
#include "klz/select.h"

#include "io/binary_file.h"
#include "klz/collect.h"

namespace kv::klz {

// Collects the positions of one object's records, kind by kind. The overload with a source scans
// it and returns all six lists or the first error; the other empties the document's lists, opens
// its file, calls the first and stores the result. The lists reach the document only after every
// scan has succeeded.
Expected<ObjectPositions, KlzError> selectObject(const KlzDocument& document, ByteSource& source,
                                                 std::int32_t objectIndex)
{
    ObjectPositions found;
    for (PrimitiveKind kind : SelectionScanOrder) {
        auto positions = collectPrimitives(document, source, kind, objectIndex);
        if (!positions)
            return unexpected(positions.error());
        found[kindIndex(kind)] = std::move(*positions);
    }
    return found;
}

Expected<void, KlzError> selectObject(KlzDocument& document, std::int32_t objectIndex)
{
    // Clearing comes before the open, so a file that cannot be opened also leaves no positions
    // from the previous selection.
    for (PrimitiveKind kind : AllKinds)
        positions(document, kind).clear();
    auto file = BinaryFile::open(document.Path, BinaryFile::Mode::Read);
    if (!file)
        return unexpected(klzErrorFrom(file.error()));
    auto found = selectObject(document, *file, objectIndex);
    if (!found)
        return unexpected(found.error());
    // The scans only read: a failure to close loses nothing.
    (void)file->close();
    for (PrimitiveKind kind : AllKinds)
        positions(document, kind) = std::move((*found)[kindIndex(kind)]);
    return {};
}

} // namespace kv::klz
