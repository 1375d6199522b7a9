// SPDX-License-Identifier: MIT
#include "translation_files.h"

#include "common/file_errors.h"
#include "filecommit/system_calls.h"
#include "common/dialogs.h"
#include "common/qt_text.h"
#include "import_plan_dialog.h"
#include "interchange/csv.h"
#include "interchange/format_of_name.h"
#include "interchange/po.h"
#include "messages.h"
#include "textdb/database_file.h"
#include "textdb/translation.h"
#include "workbook/translation_workbook.h"
#include "workbook/workbook_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>
#include <variant>

namespace norvane {

namespace {

QString native(const QString& path) { return kvapp::displayPath(path); }

// "1 text", "2 texts".
QString textCount(std::size_t n) { return n == 1 ? QStringLiteral("1 text") : QStringLiteral("%1 texts").arg(n); }

const std::vector<kvapp::FileType>& exportTypes()
{
    // The order matters: exportTarget uses the index of the chosen type in this list, 0 for PO, 1
    // for CSV and 2 for the workbook. The list is static, so the returned reference stays valid.
    static const std::vector<kvapp::FileType> types = {{QStringLiteral("gettext PO"), QStringLiteral("po")},
                                                       {QStringLiteral("CSV"), QStringLiteral("csv")},
                                                       {QStringLiteral("Excel workbook"), QStringLiteral("xlsx")}};
    return types;
}

std::optional<kv::interchange::ExchangeFormat> formatOf(const QString& path)
{
    return kv::interchange::formatOfName(kvapp::toPath(path));
}

// The file an export writes and its format: the one the typed name's extension gives; a name
// without one gets the chosen type's extension.
std::pair<QString, kv::interchange::ExchangeFormat> exportTarget(const kvapp::SavedFile& chosen)
{
    // A recognised extension wins over the chosen type: "texts.csv" is written as CSV even when
    // the PO type is selected.
    if (const auto typed = formatOf(chosen.path))
        return {chosen.path, *typed};
    // The index is clamped to 0..2 before it is used: -1 gives PO and 7 gives the workbook. The
    // suffix is appended and does not replace anything, so "texts" with type 1 becomes
    // "texts.csv".
    const auto& type = exportTypes()[static_cast<std::size_t>(std::clamp<int>(chosen.type, 0, int(exportTypes().size()) - 1))];
    QString path = chosen.path + QLatin1Char('.') + type.suffix;
    // The dereference relies on formatOf recognising every suffix in exportTypes. A new type there
    // needs an extension that formatOfName knows.
    return {path, *formatOf(path)};
}

// The export file is an output of the write step: replaced whole, atomically, through a link into
// its target, and never the database itself.
std::optional<QString> writeWhole(const QString& path, const std::string& bytes, const QString& databasePath)
{
    const std::filesystem::path inputs[] = {kvapp::toPath(databasePath)};
    // The bytes are passed as a view without a copy. An empty result means the file was written;
    // otherwise the text is the reason that exportTranslation puts in brackets in its message.
    const auto done = kv::history::writeOutput(kv::filecommit::systemCalls(), kvapp::toPath(path),
                                               std::as_bytes(std::span(bytes.data(), bytes.size())), inputs);
    if (!done)
        return kvapp::writeFailure(done.error(), kvapp::Language::English);
    return std::nullopt;
}

} // namespace

namespace {

// The export's bytes in the format, the texts written and the keys left out, or what failed.
struct ExportBytes {
    std::string bytes;
    std::size_t texts = 0;
    // Filled only for a workbook; the PO and CSV branch returns it empty.
    std::vector<std::string> leftOut;
};

// Nothing is written to target here: the bytes are built in memory first, so a database that
// cannot be read leaves an existing export file as it was. The QString alternative is a complete
// message for the user.
std::variant<ExportBytes, QString> exportBytes(const QString& databasePath, const QString& target,
                                               kv::interchange::ExchangeFormat format)
{
    using kv::interchange::ExchangeFormat;
    const auto path = kvapp::toPath(databasePath);
    // PO and CSV come ready made from exportFile, while a workbook is built from the single texts,
    // one row for each.
    if (format != ExchangeFormat::Workbook) {
        auto file = kv::textdb::exportFile(path, format == ExchangeFormat::Csv ? kv::textdb::ExportFormat::Csv
                                                                               : kv::textdb::ExportFormat::Po,
                                           kv::textdb::exportHeader(path, kvapp::toPath(target)));
        if (!file)
            return translationFailureText(TranslationStep::Export, file.error());
        return ExportBytes{std::move(file->bytes), file->texts, {}};
    }
    const auto texts = kv::textdb::exportTexts(path);
    if (!texts)
        return translationFailureText(TranslationStep::Export, texts.error());
    std::vector<kv::workbook::TableRow> rows;
    rows.reserve(texts->size());
    for (const auto& text : *texts)
        rows.push_back({text.key, text.image, text.text, {}});
    auto workbook = kv::workbook::writeTranslationWorkbook(rows, kvapp::toPath(QDir::tempPath()));
    if (!workbook)
        return QStringLiteral("The texts were not exported: %1.").arg(QString::fromStdString(workbook.error().message));
    return ExportBytes{std::move(workbook->bytes), workbook->rows, std::move(workbook->leftOut)};
}

} // namespace

void exportTranslation(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath)
{
    const QFileInfo database(databasePath);
    // completeBaseName drops only the last extension, so "textdb.v2.dat" suggests "textdb.v2.po"
    // in the database's own folder.
    const QString suggested = database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral(".po"));
    const auto chosen = dialogs.saveTypedFile(window, {QStringLiteral("Export texts"), exportTypes(), suggested});
    if (!chosen)
        return;
    const auto [target, format] = exportTarget(*chosen);
    auto made = exportBytes(databasePath, target, format);
    // Once the failure text is ruled out, the std::get below cannot throw, as ExportBytes is the
    // only other alternative.
    if (const auto* failed = std::get_if<QString>(&made)) {
        dialogs.message(window, QString(), *failed, kvapp::MessageIcon::Exclamation);
        return;
    }
    const auto& file = std::get<ExportBytes>(made);
    if (const auto failed = writeWhole(target, file.bytes, databasePath)) {
        dialogs.message(window, QString(),
                        QStringLiteral("The texts were not exported: writing %1 failed (%2).").arg(native(target), *failed),
                        kvapp::MessageIcon::Exclamation);
        return;
    }
    QString text = QStringLiteral("%1 exported to %2.").arg(textCount(file.texts), native(target));
    // Texts left out do not fail the export: the file is already written, and the message lists
    // their keys and changes its icon from information to exclamation.
    if (!file.leftOut.empty()) {
        QStringList keys;
        for (const auto& key : file.leftOut)
            keys << QString::fromStdString(key);
        // The keys are filled in last, so a key that itself contains "%1" is shown as it is and
        // not taken for a placeholder.
        text += QStringLiteral("\n\nLeft out, each longer than a workbook's cell holds (%1 characters): %2. "
                               "Export to PO for them.")
                    .arg(kv::workbook::CellLimit)
                    .arg(keys.join(QStringLiteral(", ")));
    }
    dialogs.message(window, QString(), text,
                    file.leftOut.empty() ? kvapp::MessageIcon::Information : kvapp::MessageIcon::Exclamation);
}

void importTranslation(QWidget* window, kvapp::Dialogs& dialogs, const QString& databasePath,
                       std::shared_ptr<const std::vector<std::byte>> shown,
                       std::function<void(std::size_t changed)> written, DatabaseWrite write)
{
    // Used only for failures found before the database is read or written, which is why it can add
    // that nothing was changed.
    const auto refuse = [&dialogs](QWidget* parent, const QString& what) {
        dialogs.message(parent, QString(), QStringLiteral("The texts were not imported: %1\nNothing was changed.").arg(what),
                        kvapp::MessageIcon::Exclamation);
    };
    const auto chosen = dialogs.openFile(window, {QStringLiteral("Import texts"), QStringLiteral("PO, CSV or workbook"),
                                                  QStringLiteral("*.po *.pot *.csv *.txt *.xlsx")});
    if (!chosen)
        return;
    // The format is taken from the name alone, before the file is opened; the content is not
    // examined to find it.
    const auto format = formatOf(*chosen);
    if (!format) {
        refuse(window, QStringLiteral("the name of %1 does not say its format: it must end in .po or .pot (gettext PO), "
                                      ".csv or .txt (CSV) or .xlsx (workbook).").arg(native(*chosen)));
        return;
    }
    QFile file(*chosen);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(window, QStringLiteral("the file %1 cannot be read (%2).").arg(native(*chosen), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // The view points into bytes, which must stay alive while it is read. The length is passed
    // along because a workbook is binary and may contain zero bytes.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    using kv::interchange::ExchangeFormat;
    // The three readers give the same type of result, so the rest of the import does not depend on
    // the format. PO is the remaining case and also takes .pot files.
    auto units = *format == ExchangeFormat::Csv        ? kv::interchange::readCsv(text)
                 : *format == ExchangeFormat::Workbook ? kv::workbook::readWorkbookUnits(text)
                                                       : kv::interchange::readPo(text);
    if (!units) {
        const auto& error = units.error();
        refuse(window, QStringLiteral("%1, line %2, column %3: %4.")
                           .arg(native(*chosen))
                           .arg(error.line)
                           .arg(error.column)
                           .arg(QString::fromStdString(error.message)));
        return;
    }

    const auto path = kvapp::toPath(databasePath);
    // Without bytes from the window, the database is read now, and this one reading then serves
    // the plan, the preview and the commit alike.
    if (!shown) {
        auto database = kv::textdb::readDatabaseForRewrite(path, 0);
        if (!database) {
            dialogs.message(window, QString(), translationFailureText(TranslationStep::Import, database.error()),
                            kvapp::MessageIcon::Exclamation);
            return;
        }
        shown = std::make_shared<const std::vector<std::byte>>(std::move(*database));
    }
    // The plan is made once on the bytes shown (again only when "by key" changes); the commit
    // writes over those bytes or not at all.
    const auto read = shown;
    // Shared, because the planner is kept by the dialog and runs after this function has returned.
    auto given = std::make_shared<std::vector<kv::interchange::TranslationUnit>>(std::move(*units));
    // This first plan uses the default options and is made before the dialog exists, so that a
    // failure is told on the window and no dialog opens.
    auto checked = kv::textdb::planImport(*read, *given, {});
    if (!checked) {
        auto error = std::move(checked.error());
        // planImport sees only bytes and not the file they came from, so the path is added here
        // for the message.
        error.path = path;
        dialogs.message(window, QString(), translationFailureText(TranslationStep::Import, error),
                        kvapp::MessageIcon::Exclamation);
        return;
    }
    auto first = std::make_shared<const kv::textdb::ImportPlan>(std::move(*checked));
    // With byKey false the first plan is copied without planning again; with true the plan is made
    // anew from the same bytes and units. A by-key plan that fails comes back as an empty one.
    const auto planner = [read, given, first](bool byKey) {
        if (!byKey)
            return *first;
        auto plan = kv::textdb::planImport(*read, *given, {byKey});
        return plan ? std::move(*plan) : kv::textdb::ImportPlan{};
    };
    // The preview must use the same bytes as the plan, because the plan's changes were worked out
    // against them.
    const auto previewOf = [read](const kv::textdb::ImportPlan& plan) { return kv::textdb::previewChanges(*read, plan); };
    auto* dialog = new ImportPlanDialog(native(*chosen), planner, previewOf, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &ImportPlanDialog::confirmed, dialog, [=, &dialogs] {
        const auto& changes = dialog->plan().changes;
        // The complete new database is built in memory from the bytes the plan was made on. A
        // failure here leaves the file untouched and the dialog open.
        const auto bytes = kv::textdb::applyImport(*read, changes);
        if (!bytes) {
            auto error = bytes.error();
            error.path = path;
            dialogs.message(dialog, QString(), translationFailureText(TranslationStep::Import, error),
                            kvapp::MessageIcon::Exclamation);
            return;
        }
        // The whole database is handed over in one commit, so there is no state in which only some
        // of the texts are imported.
        if (auto committed = write.commit(path, *bytes); !committed) {
            const QString failure = QStringLiteral("The texts were not imported: writing the database %1 failed (%2).\n"
                                                   "Nothing was changed.")
                                        .arg(native(databasePath), kvapp::toQString(committed.error().reason));
            // A true result closes the dialog, since its plan rests on bytes that are no longer
            // the ones shown. Otherwise the plan stays open and Import can be tried again.
            if (write.tell(dialog, failure, false))
                dialog->reject();
            return;
        }
        // changes refers to the plan inside the dialog, which is deleted on close, so the count is
        // taken before accept.
        const std::size_t changed = changes.size();
        dialog->accept();
        // The callback gets the number of changes and runs before the message, which therefore
        // appears over the window and not over the closed dialog.
        written(changed);
        dialogs.message(window, QString(), QStringLiteral("%1 changed.").arg(textCount(changed)),
                        kvapp::MessageIcon::Information);
    });
    // open returns at once, so the import is not finished when this function returns; the rest
    // happens in the confirmed handler.
    dialog->open();
}

} // namespace norvane
