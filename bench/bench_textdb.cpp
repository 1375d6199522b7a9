// SPDX-License-Identifier: MIT
// Text database: the mission scan, and a text insertion, a text change and an import of 10 000
// translated texts on the 10 MB database against a plain copy of that file; the export of every
// text against reading the file; the import from PO and from a workbook, and the export to a
// workbook, against the copy.
#include "bench_main.h"
#include "translated_units.h"

#include "history/file_target.h"
#include "history/write_history.h"
#include "textdb/change_text.h"
#include "textdb/insert_text.h"
#include "textdb/mission_scan.h"
#include "textdb/rewrite_changes.h"
#include "textdb/translation.h"
#include "interchange/po.h"
#include "workbook/translation_workbook.h"
#include "workbook/workbook_writer.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::filesystem::path largeDb() { return kvbench::samplesDir() / "textdb_large.def"; }
std::filesystem::path outputPath() { return std::filesystem::temp_directory_path() / "kvbench_textdb.out"; }

bool writeWhole(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// The commit step of the rewrites: the new database goes to another file, so that every iteration
// starts from the same database. It writes the way PlainCopy writes its copy (writeWhole: the file
// truncated and written through the page cache, no flush to disk), so the rewrites and their
// reference pay for the same kind of write.
kv::Expected<void, kv::textdb::CommitError> writeOut(const std::filesystem::path&, std::span<const std::byte> bytes)
{
    if (!writeWhole(outputPath(), bytes))
        return kv::unexpected(kv::textdb::CommitError{u"write failed"});
    return {};
}

void MissionScan(benchmark::State& state)
{
    std::size_t missions = 0;
    for (auto _ : state) {
        const auto scan = kv::textdb::scanMissions(largeDb());
        missions += scan.missions.size();
    }
    benchmark::DoNotOptimize(missions);
}

// The cheapest way to read the bytes the scan interprets: the index area in one read, then each
// mission's list text (70 bytes) with one read of its own, on a raw descriptor.
void MissionScanBytes(benchmark::State& state)
{
    using kv::textdb::TextDb;
    std::size_t texts = 0;
    for (auto _ : state) {
        const int fd = ::open(largeDb().c_str(), O_RDONLY);
        std::vector<std::byte> index(TextDb::entryOffset(TextDb::ScanLimit + 1));
        std::array<std::byte, TextDb::ListTextWidth> text{};
        if (fd < 0 || ::pread(fd, index.data(), index.size(), 0) != static_cast<ssize_t>(index.size()))
            state.SkipWithError("read failed");
        for (int d = 1; d <= TextDb::ScanLimit; ++d) {
            const auto entry = kv::textdb::TextDbEntry::decode(
                std::span<const std::byte, TextDb::EntrySize>(index.data() + TextDb::entryOffset(static_cast<std::uint64_t>(d)), TextDb::EntrySize));
            if (entry.id == TextDb::EndMarkerId)
                break;
            if (entry.id < TextDb::MissionIdMin)
                continue;
            texts += ::pread(fd, text.data(), text.size(), entry.textOffset) > 0;
        }
        ::close(fd);
    }
    benchmark::DoNotOptimize(texts);
}

// The insertion reads the database, builds the new file and hands it to the commit step.
void Insert(benchmark::State& state)
{
    for (auto _ : state) {
        auto result = kv::textdb::insertMissionText(largeDb(), u"A new mission text for the benchmark", writeOut);
        if (!result || *result != kv::textdb::InsertOutcome::Inserted)
            state.SkipWithError("insertion failed");
    }
}

// The first mission's text made longer, so that nearly the whole text area moves.
void Change(benchmark::State& state)
{
    const auto scan = kv::textdb::scanMissions(largeDb());
    if (!scan.ok() || scan.entries.empty()) {
        state.SkipWithError("no mission to change");
        return;
    }
    const kv::textdb::EntryRef first{scan.entries.front(), scan.missions.front().id};
    for (auto _ : state) {
        auto result = kv::textdb::changeMissionText(largeDb(), first, u"A changed mission text for the benchmark, longer", writeOut);
        if (!result || *result != kv::textdb::ChangeOutcome::Changed)
            state.SkipWithError("change failed");
    }
}

// The insertion as norvane's commit step records it: the history's step (the span between the
// common head and tail, fingerprints of both files) and the changed entries for its lines, on top
// of the write. The step and lines alone are HistoryStep.
void InsertWithHistory(benchmark::State& state)
{
    const auto commit = [](const std::filesystem::path& path, std::span<const std::byte> bytes)
        -> kv::Expected<void, kv::textdb::CommitError> {
        auto before = kv::history::readWholeFile(path);
        if (!before)
            return kv::unexpected(kv::textdb::CommitError{u"read failed"});
        if (auto done = writeOut(path, bytes); !done)
            return done;
        const auto step = kv::history::replacedStep(*before, bytes);
        const auto changes = kv::textdb::rewriteChanges(*before, bytes, 21);
        benchmark::DoNotOptimize(step.lengthAfter + changes.size());
        return {};
    };
    for (auto _ : state) {
        auto result = kv::textdb::insertMissionText(largeDb(), u"A new mission text for the benchmark", commit);
        if (!result || *result != kv::textdb::InsertOutcome::Inserted)
            state.SkipWithError("insertion failed");
    }
}

void HistoryStep(benchmark::State& state)
{
    auto before = kv::history::readWholeFile(largeDb());
    const std::vector<std::byte> text{std::byte{'A'}, std::byte{'B'}, std::byte{'C'}};
    if (!before) {
        state.SkipWithError("no database");
        return;
    }
    auto after = kv::textdb::insertTextBytes(*before, text);
    if (!after) {
        state.SkipWithError("no insertion to record");
        return;
    }
    for (auto _ : state) {
        const auto step = kv::history::replacedStep(*before, *after);
        const auto changes = kv::textdb::rewriteChanges(*before, *after, 21);
        benchmark::DoNotOptimize(step.lengthAfter + changes.size());
    }
}

// The reference: read the database whole and write a copy of it, with writeWhole as the commit step
// of the benchmarks writes.
void PlainCopy(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(largeDb(), std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(largeDb())));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!in || !writeWhole(outputPath(), std::as_bytes(std::span(bytes))))
            state.SkipWithError("copy failed");
    }
}

// The export: every entry's text read, decoded to UTF-8 and written to a PO file (13 MB for the
// 10 MB database), as the command line and the window do.
void Export(benchmark::State& state)
{
    for (auto _ : state) {
        const auto po = kv::textdb::exportFile(largeDb(), kv::textdb::ExportFormat::Po, {"textdb_large.def"});
        if (!po) {
            state.SkipWithError("export failed");
            break;
        }
        if (!writeWhole(outputPath(), std::as_bytes(std::span(po->bytes))))
            state.SkipWithError("write failed");
    }
}

// The export without writing the file: the database read and the PO file built in memory.
void ExportInMemory(benchmark::State& state)
{
    std::size_t size = 0;
    for (auto _ : state) {
        const auto po = kv::textdb::exportFile(largeDb(), kv::textdb::ExportFormat::Po, {"textdb_large.def"});
        if (!po) {
            state.SkipWithError("export failed");
            break;
        }
        size = po->bytes.size();
        benchmark::DoNotOptimize(po->bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

// The reference of the export: the database read whole (from the page cache, at memory speed).
// The export writes a file larger than the database besides, so it cannot come within 2x of this:
// the figures below show the export against this read, its part without the write against it,
// and the export against a plain copy of the file.
void PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(largeDb(), std::ios::binary);
        std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(largeDb())));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!in)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The translation of the large database's texts.
std::vector<kv::interchange::TranslationUnit> translatedUnits()
{
    std::ifstream in(largeDb(), std::ios::binary);
    std::vector<char> bytes(static_cast<std::size_t>(std::filesystem::file_size(largeDb())));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return kvbench::translatedUnits(std::as_bytes(std::span(bytes)));
}

// The import: the database read, the plan made, the new file built in one pass and handed on.
void Import(benchmark::State& state)
{
    const auto units = translatedUnits();
    std::size_t changed = 0;
    for (auto _ : state) {
        const auto result = kv::textdb::importTexts(largeDb(), units, {}, kv::textdb::ImportWrite::WithoutProblems, writeOut);
        if (!result || !result->written) {
            state.SkipWithError("import failed");
            break;
        }
        changed = result->plan.changes.size();
    }
    state.counters["changed"] = static_cast<double>(changed);
}

// The same with the PO file read and parsed first, as the command line does.
void ImportFromPo(benchmark::State& state)
{
    const std::string po = kv::interchange::writePo(translatedUnits(), {"textdb_large.def"});
    for (auto _ : state) {
        const auto units = kv::interchange::readPo(po);
        if (!units) {
            state.SkipWithError("the PO file does not parse");
            break;
        }
        const auto result = kv::textdb::importTexts(largeDb(), *units, {}, kv::textdb::ImportWrite::WithoutProblems, writeOut);
        if (!result || !result->written)
            state.SkipWithError("import failed");
    }
}

// The same from a workbook (.xlsx) of those texts, read and parsed first.
void ImportFromWorkbook(benchmark::State& state)
{
    const auto units = translatedUnits();
    std::vector<kv::workbook::TableRow> rows;
    for (const auto& u : units)
        rows.push_back({u.key, u.image, u.source, u.translation});
    const auto workbook = kv::workbook::writeTranslationWorkbook(rows, std::filesystem::temp_directory_path());
    if (!workbook) {
        state.SkipWithError("the workbook cannot be written");
        return;
    }
    for (auto _ : state) {
        const auto read = kv::workbook::readWorkbookUnits(workbook->bytes);
        if (!read) {
            state.SkipWithError("the workbook does not read");
            break;
        }
        const auto result = kv::textdb::importTexts(largeDb(), *read, {}, kv::textdb::ImportWrite::WithoutProblems, writeOut);
        if (!result || !result->written)
            state.SkipWithError("import failed");
    }
}

// The export of every text to a workbook, written to a file as the command line does.
void ExportWorkbook(benchmark::State& state)
{
    for (auto _ : state) {
        const auto texts = kv::textdb::exportTexts(largeDb());
        if (!texts) {
            state.SkipWithError("export failed");
            break;
        }
        std::vector<kv::workbook::TableRow> rows;
        rows.reserve(texts->size());
        for (const auto& text : *texts)
            rows.push_back({text.key, text.image, text.text, {}});
        const auto workbook = kv::workbook::writeTranslationWorkbook(rows, std::filesystem::temp_directory_path());
        if (!workbook || !writeWhole(outputPath(), std::as_bytes(std::span(workbook->bytes))))
            state.SkipWithError("write failed");
    }
}

} // namespace

BENCHMARK(MissionScan)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(MissionScanBytes)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(Insert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Change)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(InsertWithHistory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(HistoryStep)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Export)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ExportInMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Import)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ImportFromPo)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ImportFromWorkbook)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(ExportWorkbook)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {
const bool registered = [] {
    kvbench::addRatio({"mission scan vs reading exactly its bytes", "MissionScan", "MissionScanBytes", "report", 0});
    kvbench::addRatio({"text insertion (10 MB) vs a plain copy of the file", "Insert", "PlainCopy", "<= 2x", 2.0});
    kvbench::addRatio({"text change (10 MB) vs a plain copy of the file", "Change", "PlainCopy", "<= 2x", 2.0});
    kvbench::addRatio({"import of 10 000 texts (10 MB) vs a plain copy of the file", "Import", "PlainCopy", "<= 2x", 2.0});
    kvbench::addRatio({"import from the PO file vs a plain copy of the file", "ImportFromPo", "PlainCopy", "<= 5x", 5.0});
    kvbench::addRatio({"import from a workbook (.xlsx) vs a plain copy of the file", "ImportFromWorkbook", "PlainCopy",
                       "<= 8x", 8.0});
    kvbench::addRatio({"export of every text to a workbook (.xlsx) vs a plain copy of the file", "ExportWorkbook",
                       "PlainCopy", "<= 8x", 8.0});
    kvbench::addRatio({"export of every text to PO (10 MB) vs reading the file", "Export", "PlainRead", "<= 2x", 2.0});
    kvbench::addRatio({"export to PO, without writing the file, vs reading the file", "ExportInMemory", "PlainRead", "report", 0});
    kvbench::addRatio({"export of every text to PO vs a plain copy of the file", "Export", "PlainCopy", "report", 0});
    return true;
}();
} // namespace
