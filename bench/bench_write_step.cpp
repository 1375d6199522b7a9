// SPDX-License-Identifier: MIT
// The one write step's checks (identity, lock, the bytes shown found unchanged under the lock)
// against the same write without them: a 10 MB replace, a text insertion with and without the
// checks and the history step, an import of 10 000 texts, and a field save in place on the large
// tree. Each works on a copy of the sample in the temporary folder and flushes to disk as the
// tools do; each write comes a moment after the file was read, as a user's does (the pause is
// not timed).
#include "bench_main.h"
#include "translated_units.h"

#include "filecommit/file_commit.h"
#include "filecommit/system_calls.h"
#include "history/file_write.h"
#include "klz/document.h"
#include "klz/field_tables.h"
#include "klz/fields.h"
#include "klz/load.h"
#include "klz/record_step.h"
#include "klz/select.h"
#include "textdb/insert_text.h"
#include "textdb/rewrite_changes.h"
#include "textdb/translation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::byte>;

fs::path copyOf(const char* sample)
{
    const fs::path copy = fs::temp_directory_path() / (std::string("kvbench_write_") + sample);
    fs::copy_file(kvbench::samplesDir() / sample, copy, fs::copy_options::overwrite_existing);
    return copy;
}

kv::history::ReadFile readShown(const fs::path& path)
{
    auto read = kv::history::readForWrite(kv::filecommit::systemCalls(), path);
    if (!read)
        throw std::runtime_error("cannot read " + path.string());
    return std::move(*read);
}

// Untimed: the file is read again and some time passes, as between a show and a user's write.
kv::history::ReadFile readLater(benchmark::State& state, const fs::path& path)
{
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    kv::history::ReadFile read = readShown(path);
    state.ResumeTiming();
    return read;
}

void ReplaceUnchecked(benchmark::State& state)
{
    const fs::path path = copyOf("textdb_large.def");
    for (auto _ : state) {
        const kv::history::ReadFile shown = readLater(state, path);
        if (!kv::filecommit::replaceFile(path, shown.bytes))
            state.SkipWithError("replace failed");
    }
}

void ReplaceChecked(benchmark::State& state)
{
    const fs::path path = copyOf("textdb_large.def");
    for (auto _ : state) {
        const kv::history::ReadFile shown = readLater(state, path);
        if (!kv::history::replaceWhole(kv::filecommit::systemCalls(), shown, shown.bytes, {},
                                       kv::history::AfterReplace::Nothing))
            state.SkipWithError("replace failed");
    }
}

// An insertion as the core makes it, committed by the replace alone.
void InsertUnchecked(benchmark::State& state)
{
    const fs::path path = copyOf("textdb_large.def");
    const auto commit = [](const fs::path& p, std::span<const std::byte> bytes) -> kv::Expected<void, kv::textdb::CommitError> {
        if (!kv::filecommit::replaceFile(p, bytes))
            return kv::unexpected(kv::textdb::CommitError{u"replace failed"});
        return {};
    };
    for (auto _ : state) {
        readLater(state, path);
        if (!kv::textdb::insertMissionText(path, u"A new mission text for the benchmark", commit))
            state.SkipWithError("insertion failed");
    }
}

// The insertion through the write step over the bytes shown; with the history, as the window
// commits it: the history step and its lines built from the bytes held.
void insertChecked(benchmark::State& state, bool history)
{
    const fs::path path = copyOf("textdb_large.def");
    kv::history::ReadFile shown;
    const auto keep = history ? kv::history::AfterReplace::StepAndNextCheck : kv::history::AfterReplace::Nothing;
    const auto commit = [&shown, keep, history](const fs::path&, std::span<const std::byte> bytes)
        -> kv::Expected<void, kv::textdb::CommitError> {
        auto done = kv::history::replaceWhole(kv::filecommit::systemCalls(), shown, bytes, {}, keep);
        if (!done)
            return kv::unexpected(kv::textdb::CommitError{u"write refused"});
        if (history) {
            const auto lines = kv::textdb::rewriteChanges(shown.bytes, bytes, 21);
            benchmark::DoNotOptimize(done->step.lengthAfter + lines.size());
        }
        return {};
    };
    for (auto _ : state) {
        shown = readLater(state, path);
        if (!kv::textdb::insertMissionText(path, u"A new mission text for the benchmark", commit))
            state.SkipWithError("insertion failed");
    }
}

void InsertChecked(benchmark::State& state) { insertChecked(state, false); }
void InsertCheckedWithHistory(benchmark::State& state) { insertChecked(state, true); }

// The import as kvtool runs it, each time from the original database: planned on the bytes read,
// then written by the replace alone (Unchecked) or through the write step (Checked).
void importRuns(benchmark::State& state, bool checked)
{
    const fs::path path = copyOf("textdb_large.def");
    const Bytes original = readShown(path).bytes;
    const auto units = kvbench::translatedUnits(original);
    for (auto _ : state) {
        state.PauseTiming();
        if (!kv::filecommit::replaceFile(path, original))
            state.SkipWithError("reset failed");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        state.ResumeTiming();
        const kv::history::ReadFile read = readShown(path);
        const auto plan = kv::textdb::planImport(read.bytes, units, {});
        const auto after = plan ? kv::textdb::applyImport(read.bytes, plan->changes) : kv::unexpected(plan.error());
        if (!after) {
            state.SkipWithError("import failed");
            break;
        }
        const bool written = checked ? static_cast<bool>(kv::history::replaceWhole(kv::filecommit::systemCalls(), read,
                                                                                   *after, {}, kv::history::AfterReplace::Nothing))
                                     : static_cast<bool>(kv::filecommit::replaceFile(path, *after));
        if (!written)
            state.SkipWithError("write failed");
    }
}

void ImportUnchecked(benchmark::State& state) { importRuns(state, false); }
void ImportChecked(benchmark::State& state) { importRuns(state, true); }

// A save of one cylinder's fields in place, as the kolvex window writes them, alone or through the
// write step (the file's identity, the lock and the fields shown read again).
struct FieldSave {
    fs::path path = copyOf("tree_large.klz");
    std::int32_t position = 0;
    std::vector<kv::FieldValue> before;
    std::vector<kv::FieldValue> after;
    std::span<const kv::klz::FieldSpec> table = kv::klz::CylinderFields;

    FieldSave()
    {
        kv::klz::KlzDocument doc;
        if (!kv::klz::loadDocument(doc, path, [](std::u16string_view) {}))
            throw std::runtime_error("cannot load " + path.string());
        for (std::int32_t object = doc.ObjectCount / 2; object < doc.ObjectCount && position == 0; ++object) {
            if (!kv::klz::selectObject(doc, object))
                throw std::runtime_error("cannot select an object");
            const auto& positions = kv::klz::positions(doc, kv::klz::PrimitiveKind::Cylinder);
            if (!positions.empty())
                position = positions.front();
        }
        if (position == 0)
            throw std::runtime_error("no cylinder");
        auto read = kv::klz::readFields(path, position, table);
        if (!read)
            throw std::runtime_error("cannot read the fields");
        before = *read;
        after = before;
        after[3].bits ^= 1;
    }
};

void FieldSaveUnchecked(benchmark::State& state)
{
    FieldSave save;
    for (auto _ : state) {
        if (!kv::klz::writeFields(save.path, save.position, save.table, save.after))
            state.SkipWithError("save failed");
        std::swap(save.before, save.after);
    }
}

void FieldSaveChecked(benchmark::State& state)
{
    FieldSave save;
    auto shown = kv::history::identify(kv::filecommit::systemCalls(), save.path);
    if (!shown) {
        state.SkipWithError("cannot identify the tree");
        return;
    }
    for (auto _ : state) {
        auto done = kv::history::writeInPlace(
            kv::filecommit::systemCalls(), *shown, kv::klz::recordSaveStep(save.position, save.table, save.before, save.after).changes,
            {}, [&](const fs::path& target) -> kv::Expected<void, kv::history::WriteError> {
                if (!kv::klz::writeFields(target, save.position, save.table, save.after))
                    return kv::unexpected(kv::history::WriteError{kv::history::WriteErrorKind::WriteFailed, target, {}, 0});
                return {};
            });
        if (!done)
            state.SkipWithError("save failed");
        std::swap(save.before, save.after);
    }
}

} // namespace

BENCHMARK(ReplaceUnchecked)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(ReplaceChecked)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(InsertUnchecked)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(InsertChecked)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(InsertCheckedWithHistory)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(ImportUnchecked)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(ImportChecked)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(FieldSaveUnchecked)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(FieldSaveChecked)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

namespace {
const bool registered = [] {
    kvbench::addRatio({"write step: a 10 MB replace with its checks vs without", "ReplaceChecked", "ReplaceUnchecked",
                       "<= 1.1x", 1.1});
    kvbench::addRatio({"write step: an insertion with the checks vs without", "InsertChecked", "InsertUnchecked",
                       "<= 1.1x", 1.1});
    kvbench::addRatio({"write step: an insertion with the checks and the history vs without either",
                       "InsertCheckedWithHistory", "InsertUnchecked", "report", 0});
    kvbench::addRatio({"write step: an import of 10 000 texts with the checks vs without", "ImportChecked",
                       "ImportUnchecked", "<= 1.1x", 1.1});
    kvbench::addRatio({"write step: a kolvex field save with the checks vs without", "FieldSaveChecked",
                       "FieldSaveUnchecked", "report", 0});
    return true;
}();
} // namespace
