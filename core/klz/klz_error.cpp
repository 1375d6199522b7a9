// SPDX-License-Identifier: MIT
#include "klz/klz_error.h"

namespace kv::klz {

// Translates a file-layer error into a KlzError, carrying path, offset and system code across and
// leaving the primitive unset, for a caller such as scanError to fill in.
KlzError klzErrorFrom(const FileError& error)
{
    KlzErrorKind kind = KlzErrorKind::ReadFailed;
    switch (error.kind) {
    case FileErrorKind::OpenFailed: kind = KlzErrorKind::OpenFailed; break;
    case FileErrorKind::ReadFailed: kind = KlzErrorKind::ReadFailed; break;
    case FileErrorKind::WriteFailed: kind = KlzErrorKind::WriteFailed; break;
    case FileErrorKind::SizeFailed: kind = KlzErrorKind::ReadFailed; break;
    }
    return KlzError{kind, error.path, error.offset, std::nullopt, error.system};
}

} // namespace kv::klz
