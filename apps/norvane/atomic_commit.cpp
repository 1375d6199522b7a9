// SPDX-License-Identifier: MIT
#include "atomic_commit.h"

#include "common/file_errors.h"
#include "common/qt_text.h"
#include "filecommit/system_calls.h"

namespace norvane {

kv::Expected<kv::history::ReadFile, kv::history::WriteError> readDatabase(const std::filesystem::path& path)
{
    return kv::history::readForWrite(kv::filecommit::systemCalls(), path);
}

kv::Expected<kv::history::Written, kv::history::WriteError> commitChecked(const kv::history::ReadFile& shown,
                                                                          std::span<const std::byte> bytes,
                                                                          const kv::history::BackupStep& backup)
{
    return kv::history::replaceWhole(kv::filecommit::systemCalls(), shown, bytes, backup,
                                     kv::history::AfterReplace::StepAndNextCheck);
}

kv::Expected<void, kv::textdb::CommitError> commitAtomically(const std::filesystem::path& path,
                                                             std::span<const std::byte> bytes)
{
    auto read = readDatabase(path);
    if (!read)
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(read.error())});
    auto done = commitChecked(*read, bytes, {});
    if (!done)
        return kv::unexpected(kv::textdb::CommitError{writeFailureText(done.error())});
    return {};
}

std::u16string writeFailureText(const kv::history::WriteError& error)
{
    return kvapp::writeFailure(error, kvapp::Language::English).toStdU16String();
}

} // namespace norvane
