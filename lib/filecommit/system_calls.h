// SPDX-License-Identifier: MIT
#pragma once
// The system's side of the one write step (kv::history): a file's identity and names, the lock
// of a write, and the atomic replace keeping owner and mode.
#include "history/file_write.h"

namespace kv::filecommit {

// The calls of this system. One object serves every write of the program.
history::FileSystemCalls& systemCalls();

} // namespace kv::filecommit
