// SPDX-License-Identifier: MIT
#include "textdb_commands.h"

#include "patch_commands.h"
#include "write_step.h"

#include "textdb_dump.h"
#include "textdb_patch.h"
#include "interchange/csv.h"
#include "interchange/format_of_name.h"
#include "interchange/po.h"
#include "interchange/utf8.h"
#include "textdb/translation.h"
#include "workbook/translation_workbook.h"
#include "workbook/workbook_writer.h"

#include "io/binary_file.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace kvtool {

namespace {

using kv::textdb::TextDbError;
using kv::textdb::TextDbErrorKind;

using kv::interchange::ExchangeFormat;

// The format OUT or IN is read or written in, by its name; nothing (and a message) for a name
// that says none this command takes.
std::optional<ExchangeFormat> formatOf(const std::filesystem::path& path, Console& console)
{
    const auto format = kv::interchange::formatOfName(path);
    // The empty result is still returned, so a caller tests it and stops without a message of its
    // own.
    if (!format)
        console.fail(Exit::Unusable, path, {},
                     "the name must end in .po, .pot (gettext PO), .csv, .txt (CSV) or .xlsx (workbook)");
    return format;
}

// "1 problem", "2 problems".
std::string counted(std::size_t n, std::string_view one, std::string_view many)
{
    // Zero takes the plural: counted(0, "text", "texts") gives "0 texts".
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Prefers the reason text stored with the error, then the message of the system's error code. An
// error that carries neither still gets words, so the brackets in describe's messages are not left
// empty.
std::string systemReason(const TextDbError& error)
{
    if (!error.reason.empty())
        return kv::interchange::toUtf8(error.reason);
    return error.system ? error.system.message() : std::string("unknown reason");
}

// What is wrong with the database, and where.
std::string describe(const TextDbError& error)
{
    const std::string offset = std::to_string(error.offset);
    // What value holds depends on the kind: the header's entry count, a text offset, or, for
    // OtherEntryInText, the id of the entry. Each case below must word it accordingly.
    const std::string value = std::to_string(error.value);
    const std::string entry = std::to_string(error.entry);
    switch (error.kind) {
    case TextDbErrorKind::OpenFailed: return "cannot be opened (" + systemReason(error) + ")";
    case TextDbErrorKind::ReadFailed: return "cannot be read (" + systemReason(error) + ")";
    case TextDbErrorKind::CommitFailed: return "writing it failed (" + systemReason(error) + "); nothing was changed";
    case TextDbErrorKind::IndexOutsideFile:
    case TextDbErrorKind::NegativeEntryCount:
        return "offset 0: the header gives " + value + " index entries, which the file cannot hold";
    case TextDbErrorKind::TextOffsetOutsideFile:
        return "offset " + offset + ": entry " + entry + " gives the text offset " + value + ", outside the file";
    case TextDbErrorKind::TextOffsetInIndex:
        return "offset " + offset + ": entry " + entry + " gives the text offset " + value + ", inside the index";
    case TextDbErrorKind::TextNotTerminated:
        return "offset " + offset + ": the text of entry " + entry + " has no zero byte before the end of the file";
    case TextDbErrorKind::TextsOverlap:
        return "offset " + offset + ": entry " + entry + " shares a text that two changes give different bytes";
    case TextDbErrorKind::OtherEntryInText:
        return "offset " + offset + ": the text of entry " + entry + " (id " + value + ") lies partly in a text to change";
    default: return "offset " + offset + ": the database is damaged";
    }
}

// The exit status of a database failure: a failed write refuses, anything else is unreadable input.
Exit exitOf(const TextDbError& error)
{
    return error.kind == TextDbErrorKind::CommitFailed ? Exit::Refused : Exit::Unusable;
}

// The file's bytes, or a message on console with the system's reason.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, Console& console)
{
    // Returns nullopt, so a failing step can report and leave the function in one statement. The
    // three steps differ in the words and in the error they pass.
    const auto fail = [&](const char* what, const kv::FileError& error) {
        console.fail(Exit::Unusable, path, {}, std::string(what) + " (" + error.system.message() + ")");
        return std::nullopt;
    };
    auto file = kv::BinaryFile::open(path, kv::BinaryFile::Mode::Read);
    if (!file)
        return fail("cannot be opened for reading", file.error());
    auto size = file->size();
    if (!size)
        return fail("cannot be read", size.error());
    // Sized before the read, because readAt fills a span over the string's own storage and cannot
    // make it grow.
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    if (auto read = file->readAt(0, std::as_writable_bytes(std::span(bytes))); !read)
        return fail("cannot be read", read.error());
    return bytes;
}

// Filled by CLI11 and read by runExport. An empty format means that --format was not given; an out
// of "-" means standard output.
struct ExportArguments {
    std::string database;
    std::string out;
    std::string format;
};

// The workbook of every text, or a message on console.
std::optional<kv::workbook::WrittenWorkbook> exportWorkbook(const std::filesystem::path& database, Console& console)
{
    // The texts are read first, so a damaged database is told under its own path and with the
    // status exitOf picks, before a workbook is begun.
    const auto texts = kv::textdb::exportTexts(database);
    if (!texts) {
        console.fail(exitOf(texts.error()), database, {}, describe(texts.error()));
        return std::nullopt;
    }
    std::vector<kv::workbook::TableRow> rows;
    rows.reserve(texts->size());
    // The last field, the translation column, starts out empty.
    for (const auto& text : *texts)
        rows.push_back({text.key, text.image, text.text, {}});
    // The overload with an error code does not throw. When the system names no temporary
    // directory, the current one serves as the place for scratch files.
    std::error_code noTemp;
    const auto scratch = std::filesystem::temp_directory_path(noTemp);
    auto written = kv::workbook::writeTranslationWorkbook(rows, noTemp ? std::filesystem::path(".") : scratch);
    if (!written) {
        console.fail(Exit::Refused, {}, {}, written.error().message);
        return std::nullopt;
    }
    // A text too long for a cell does not fail the export. Its key is told on the error stream and
    // the workbook is still returned, with console.status left as it was.
    for (const auto& key : written->leftOut)
        console.err << "kvtool: " << key << ": its text is longer than " << kv::workbook::CellLimit
                    << " characters, more than a workbook's cell holds: left out (export to PO for it)\n";
    return std::move(*written);
}

// Settles the format before the database is read, so a usage error costs no work. Then it builds
// the whole output in memory and writes it in one go, either to standard output or through
// writeOutput.
void runExport(const ExportArguments& arguments, Console& console)
{
    const auto database = pathFromUtf8(arguments.database);
    const auto out = pathFromUtf8(arguments.out);
    const bool toStdout = arguments.out == "-";
    std::optional<ExchangeFormat> format;
    if (!arguments.format.empty()) {
        // The option's check lets through "po" and "csv" alone, so whatever is not "po" is CSV. A
        // workbook can therefore be asked for by name only, and not on standard output.
        format = arguments.format == "po" ? ExchangeFormat::Po : ExchangeFormat::Csv;
        const auto named = toStdout ? std::nullopt : kv::interchange::formatOfName(out);
        // A name that says no format is accepted with --format. One that says another is refused:
        // "--format po" with out.xlsx gives Po against Workbook and stops here.
        if (named && *named != *format) {
            console.fail(Exit::Unusable, out, {},
                         "--format " + arguments.format + " does not match the name's format: a later import goes by "
                         "the name");
            return;
        }
    } else if (toStdout) {
        console.fail(Exit::Unusable, out, {}, "writing to standard output (-) needs --format po or --format csv");
        return;
    } else {
        format = formatOf(out, console);
    }
    if (!format)
        return;
    // Both branches below fill these two, so the writing and the closing message need not know the
    // format. For a workbook the count is that of its rows.
    std::string bytes;
    std::size_t texts = 0;
    if (*format == ExchangeFormat::Workbook) {
        auto workbook = exportWorkbook(database, console);
        if (!workbook)
            return;
        bytes = std::move(workbook->bytes);
        texts = workbook->rows;
    } else {
        // PO and CSV come from the same call and differ in the format passed. The header is made
        // from both paths, the database's and the output's.
        auto file = kv::textdb::exportFile(
            database, *format == ExchangeFormat::Po ? kv::textdb::ExportFormat::Po : kv::textdb::ExportFormat::Csv,
            kv::textdb::exportHeader(database, out));
        if (!file) {
            console.fail(exitOf(file.error()), database, {}, describe(file.error()));
            return;
        }
        bytes = std::move(file->bytes);
        texts = file->texts;
    }
    // No "exported" line follows on this path: it would end up in the data, which goes to the same
    // stream.
    if (toStdout) {
        console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The stream may hold the bytes back, so a failure such as a full disk can show only at
        // the flush. The test has to come after it.
        console.out.flush();
        if (!console.out)
            console.fail(Exit::Refused, "-", {}, "cannot write to standard output");
        return;
    }
    const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
    const std::filesystem::path inputs[] = {database};
    // The closing message is printed only when writeOutput reports success.
    if (!writeOutput(console, out, std::span<const std::byte>(data, bytes.size()), inputs))
        return;
    console.out << "exported " << counted(texts, "text", "texts") << " to " << utf8Path(out) << '\n';
}

// Filled by CLI11 and read by runImport. byKey and verbose go on to importTexts, dryRun and
// skipProblems are merged into one ImportWrite value, and noBackup is turned round for the commit.
struct ImportArguments {
    std::string database;
    std::string in;
    bool dryRun = false;
    bool noBackup = false;
    bool skipProblems = false;
    bool byKey = false;
    bool verbose = false;
};

// Each line of text after prefix.
void printLines(std::ostream& out, std::string_view prefix, std::string_view text)
{
    // Runs at least once, so an empty text still prints one line with the bare prefix. "a\r\nb"
    // with the prefix "  - " gives "  - a" and "  - b"; a text that ends in a line break gives one
    // more bare prefix at the end, which keeps that break visible in a comparison of old and new.
    for (;;) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The carriage return is dropped from the printed line alone; the text itself keeps it.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out << prefix << line << '\n';
        if (end == std::string_view::npos)
            return;
        // Steps over the line break too, or the next search would find the same one again and the
        // loop would not end.
        text.remove_prefix(end + 1);
    }
}

// Prints what importTexts found, whether or not it was written: problems, differing sources, fuzzy
// entries, the changes in the preview, and the counts last. It leaves console.status alone;
// runImport decides on that afterwards.
void printPlan(const kv::textdb::ImportResult& result, Console& console)
{
    const auto& plan = result.plan;
    for (const auto& problem : plan.problems)
        console.out << kv::textdb::describeProblem(problem) << '\n';
    for (const auto& differs : plan.sourceDiffers)
        console.out << differs.key << ": source differs from the database's text (applied by key)\n";
    for (const auto& fuzzy : plan.fuzzy)
        console.out << fuzzy.key << ": marked fuzzy, left out (line " << fuzzy.line << ")\n";
    // Goes by the preview, not by plan.changes, so the count below can be above zero with no
    // change listed here.
    for (const auto& change : result.preview) {
        console.out << change.key << ": changes\n";
        printLines(console.out, "  - ", change.oldText);
        printLines(console.out, "  + ", change.newText);
    }
    // The last count is of texts with a problem, while the lines at the top are one per problem,
    // so the two need not agree.
    console.out << plan.changes.size() << " to change, " << plan.unchanged << " unchanged, " << plan.untranslated
                << " untranslated, " << plan.fuzzy.size() << " fuzzy, "
                << counted(plan.withProblems, "with a problem", "with problems") << '\n';
}

// Reads the translation file completely before it touches the database, so a file that cannot be
// parsed stops the import early. After that importTexts makes the plan and, if the mode allows it,
// writes through the commit function it is given. The plan is printed after the write, and the
// closing lines tell what became of it.
void runImport(const ImportArguments& arguments, Console& console)
{
    const auto database = pathFromUtf8(arguments.database);
    const auto in = pathFromUtf8(arguments.in);
    const auto format = formatOf(in, console);
    if (!format)
        return;
    auto bytes = readWholeFile(in, console);
    if (!bytes)
        return;
    // The three readers give the same kind of result, so from here on the file's format no longer
    // matters.
    auto units = *format == ExchangeFormat::Po         ? kv::interchange::readPo(*bytes)
                 : *format == ExchangeFormat::Workbook ? kv::workbook::readWorkbookUnits(*bytes)
                                                       : kv::interchange::readCsv(*bytes);
    // Frees the file's bytes before the database is loaded, so both are not held at once. The
    // units must not point into these bytes.
    bytes.reset();
    if (!units) {
        const auto& error = units.error();
        // Written directly to give the position as file:line:column. Since console.fail is not
        // used here, the status has to be set by hand below.
        console.err << "kvtool: " << utf8Path(in) << ':' << error.line << ':' << error.column << ": " << error.message
                    << '\n';
        console.status = Exit::Unusable;
        return;
    }
    using kv::textdb::ImportWrite;
    // --dry-run outranks --skip-problems: with both given the mode is None. With neither, a
    // problem stops the whole write.
    const ImportWrite write = arguments.dryRun        ? ImportWrite::None
                              : arguments.skipProblems ? ImportWrite::SkippingProblems
                                                       : ImportWrite::WithoutProblems;
    // Written only over the bytes read here, found unchanged under the write's lock.
    auto read = readForChange(console, database);
    if (!read)
        return;
    // The import works on the bytes read; the commit needs only their check (the fingerprint).
    auto bytesRead = std::move(read->bytes);
    // The commit function is built from *read, so read must stay in place until this call returns,
    // although its bytes have been moved out. The negated flag asks for a backup unless
    // --no-backup was given.
    const auto done = kv::textdb::importTexts(database, std::move(bytesRead), *units,
                                              {arguments.byKey, arguments.verbose}, write,
                                              commitOver(console, *read, !arguments.noBackup));
    if (!done) {
        // Without this test a refused write would be reported twice, and the second report could
        // replace the status the first one set.
        if (console.status == Exit::Done) // a refused write has been told
            console.fail(exitOf(done.error()), database, {}, describe(done.error()));
        return;
    }
    const auto& plan = done->plan;
    printPlan(*done, console);
    // At most one of these endings applies. When there was nothing to change and no problem, the
    // plan's counts are the last line and the status stays as it was.
    if (done->written) {
        console.out << "wrote " << counted(plan.changes.size(), "changed text", "changed texts") << " to "
                    << utf8Path(database) << '\n';
    } else if (!plan.problems.empty() && !arguments.skipProblems) {
        // A dry run with problems ends here too, so without --skip-problems it gives the refused
        // status, not the dry run message.
        console.fail(Exit::Refused, in, {},
                     counted(plan.withProblems, "text has a problem", "texts have problems") +
                         ": nothing was written (--skip-problems writes the other changes)");
    } else if (arguments.dryRun && !plan.changes.empty()) {
        console.out << "dry run: nothing was written\n";
    }
}

// Shared by dump, diff and revert: file serves the first two, other is diff's second database,
// offsets is dump's and key is revert's. They can share it because the group requires exactly one
// subcommand, so the fields are filled for one command per run.
struct TextDbDumpArguments {
    std::string file;
    std::string other;
    std::string format = "json";
    bool offsets = false;
    std::string key;
};

void addDumpAndDiff(CLI::App& group, Console& console)
{
    // One struct for three commands. Their callbacks copy the pointer, which keeps the fields
    // alive after this function returns, when CLI11 writes into them.
    auto arguments = std::make_shared<TextDbDumpArguments>();
    CLI::App* dump = group.add_subcommand(
        "dump", "Print every index entry: its number, id, a mission's image name, and its whole text (with\n"
                "--offsets, its text offset too).");
    dump->add_option("DATABASE", arguments->file, "the text database")->required();
    dump->add_option("--format", arguments->format, "json (the default) or text")->check(CLI::IsMember({"json", "text"}));
    dump->add_flag("--offsets", arguments->offsets, "give each entry's text offset");
    dump->footer(ReadExitStatuses);
    // Runs during the parse, once the options are filled. The format has passed its check by then,
    // so what is not "json" is "text".
    dump->callback([&console, arguments] {
        dumpTextDb(console, pathFromUtf8(arguments->file), arguments->format == "json", arguments->offsets);
    });

    CLI::App* diff = group.add_subcommand(
        "diff", "Compare the texts of two databases by id: changed, added and removed.\n"
                "Exit status 0 when nothing differs, 1 when something does.");
    diff->add_option("A", arguments->file, "the first database")->required();
    diff->add_option("B", arguments->other, "the second database")->required();
    diff->add_option("--format", arguments->format,
                     "json (the default), text, or patch: a JSON patch that turns A into B,\n"
                     "each changed text by key with its text in A (\"from\") and in B (\"to\"),\n"
                     "for 'textdb apply'; entries added or removed refuse it (exit 2)")
        ->check(CLI::IsMember({"json", "text", "patch"}));
    diff->footer(CompareExitStatuses);
    diff->callback([&console, arguments] {
        // The patch format has a function of its own. Of the three names the check allows, "json"
        // and "text" remain for the other branch, which passes them on as a yes or no.
        if (arguments->format == "patch")
            diffTextDbPatch(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->other));
        else
            diffTextDb(console, pathFromUtf8(arguments->file), pathFromUtf8(arguments->other), arguments->format == "json");
    });

    // The options and the conversion of paths come from addApplyCommand. What is particular to the
    // text database is the wording and applyTextDb, which the callback there calls.
    addApplyCommand(group, console, "DATABASE", "the text database to change",
                    "Write the texts of one or more JSON patches into the database, as 'textdb diff --format patch'\n"
        "writes them:\n"
        "  {\"changes\": [{\"key\": \"5000\", \"from\": \"Old text\", \"to\": \"New text\"}]}\n"
        "keyed as the translation files key the entries (id, id#2 for an id's second entry). Every text is\n"
        "checked first: one that holds \"from\" is written, one that holds \"to\" is already applied, any\n"
        "other is a conflict; on a conflict or a refused entry nothing is written (exit 1). Without \"from\"\n"
        "a text is written wherever it differs. The database is replaced in one step, the original kept as\n"
        "DATABASE.bak (once). A patch may be at most 16 times the database's size (64 MB at least).",
                    applyTextDb);

    const RevertCommand revert =
        addRevertCommand(group, "DATABASE", "the text database to change", "the database whose texts are taken",
                         "Write the original's texts back into the database (every changed text, or one key's).\n"
                         "ORIGINAL is typically DATABASE.bak.");
    // Goes into the struct shared with dump and diff, not into revert.arguments, which has no
    // field for a key.
    revert.command->add_option("--key", arguments->key, "only this entry's text (id, or id#n)");
    // Needs both structs: the key from the shared one, the paths and the dry run from revert's.
    // Copying revert.arguments into the capture keeps those fields alive once the local revert is
    // gone.
    revert.command->callback([&console, arguments, database = revert.arguments] {
        revertTextDb(console, pathFromUtf8(database->file), pathFromUtf8(database->original), arguments->key,
                     database->dryRun);
    });
}

} // namespace

// Sets up the options and leaves the work to runExport, which the callback calls after the parse.
void addTextDbExportCommand(CLI::App& group, Console& console)
{
    auto arguments = std::make_shared<ExportArguments>();
    CLI::App* command =
        group.add_subcommand("export", "Write every text of the database to a PO, CSV or workbook (.xlsx) file");
    command->footer("OUT ending in .po or .pot gives gettext PO, .csv or .txt gives CSV (columns key,image,source,\n"
                    "translation), .xlsx a workbook with the same columns, every cell text. Each entry's key is its\n"
                    "id (id#n for the n-th entry of an id that occurs more than once).");
    // Setting a footer replaces the one before it, so the text set above is read back and joined
    // with the exit statuses.
    command->footer(std::string(command->get_footer()) + "\n" + WriteExitStatuses);
    command->add_option("DATABASE", arguments->database, "the text database (textdb_XX.def)")->required();
    command->add_option("OUT", arguments->out,
                        "the PO, CSV or workbook file to write (replaced whole), or - for standard output")
        ->required();
    // The check looks at a value that was given. Left out, the format stays empty, which is how
    // runExport knows to go by OUT's name.
    command->add_option("--format", arguments->format, "po or csv, whatever OUT's name (needed for -)")
        ->check(CLI::IsMember({"po", "csv"}));
    command->callback([arguments, &console] { runExport(*arguments, console); });
}

// Sets up the options for runImport in the same way. There is no --format here: IN's name alone
// decides how it is read.
void addTextDbImportCommand(CLI::App& group, Console& console)
{
    auto arguments = std::make_shared<ImportArguments>();
    CLI::App* command =
        group.add_subcommand("import", "Write the translations of a PO, CSV or workbook file into the database");
    command->footer(std::string("Prints the plan: one line per problem (KEY: reason), then the counts. Writes, in one atomic\n"
                                "replacement, when there are changes and no problem, after copying the database to\n"
                                "DATABASE.bak when there is none. Problems that stop the write give status 1.\n") +
                    WriteExitStatuses);
    command->add_option("DATABASE", arguments->database, "the text database (textdb_XX.def)")->required();
    command->add_option("IN", arguments->in, "the translated PO (.po, .pot), CSV (.csv, .txt) or workbook (.xlsx) file")->required();
    command->add_flag("--dry-run", arguments->dryRun, "print the plan, write nothing");
    command->add_flag("--skip-problems", arguments->skipProblems,
                      "write the changes that have no problem, leaving out those that have");
    command->add_flag("--verbose", arguments->verbose,
                      "print each change too: its key, the text as it is (-) and as it will be (+)");
    command->add_flag("--by-key", arguments->byKey,
                      "apply each translation to its key's entry even where the file's source text is no\n"
                      "longer the database's (listed as \"source differs\")");
    command->add_flag("--no-backup", arguments->noBackup, "write without first copying the database to DATABASE.bak");
    // The callback owns a share of the arguments but holds the console by reference, so the
    // console must outlive the parse.
    command->callback([arguments, &console] { runImport(*arguments, console); });
}

void addTextDbCommands(CLI::App& app, Console& console)
{
    CLI::App* group = app.add_subcommand("textdb", "Commands for the text database (textdb_XX.def)");
    // Exactly one subcommand must follow, so "kvtool textdb" alone is a usage error.
    group->require_subcommand(1);
    addDumpAndDiff(*group, console);
    addTextDbExportCommand(*group, console);
    addTextDbImportCommand(*group, console);
}

} // namespace kvtool
