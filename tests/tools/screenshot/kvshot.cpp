// SPDX-License-Identifier: MIT
// kvshot TOOL SAMPLE_DIR OUTPUT.png: opens one tool's window on the sample files (kolvex-plan:
// kolvex's plan window; norvane-edit: norvane's text change dialog; norvane-import: the plan of an
// import of a partly translated PO file), drives it through its
// controls (found by objectName; open dialogs answered through the dialog seam) and saves the
// window's image. A step whose control is missing or unusable is reported and skipped,
// and so is any message the window shows; the image is still written, but the exit status is 1,
// since the picture then does not show what it should.
#include "common/application.h"
#include "kolvex/main_window.h"
#include "norvane/main_window.h"
#include "rovint/main_window.h"
#include "rovint/startup.h"
#include "support/scripted_dialogs.h"
#include "interchange/po.h"
#include "textdb/translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace {

struct Step {
    enum Kind {
        Click,        // click the button `control`
        Trigger,      // trigger the action `control`
        SelectRow,    // select row `row` of the list `control`
        SelectOwner,  // select the first row from `row` on of the list `control` that enables `button`
        SelectRichest, // select the row of the list `control` that enables the most kind buttons
    } kind;
    const char* control;
    int row = 0;
    const char* button = nullptr;
};

struct Tool {
    const char* name;
    const char* sampleFile;  // answer of the open dialog, nullptr when the tool asks for none
    std::vector<Step> steps;
    const char* shown = nullptr; // objectName of the window to save, nullptr for the tool's own
};

// Rotated boxes have the most fields of the six kinds, so their pane shows the most. Opening a
// text database selects its last mission and scrolls there; selecting the first one scrolls back.
const Tool kTools[] = {
    {"kolvex", "tree.klz",
     {{Step::Click, "Command1"}, {Step::SelectOwner, "List1", 3, "Command5"}, {Step::Click, "Command5"},
      {Step::SelectRow, "List4", 0}}},
    // The plan of the object with the most kinds, opened through its action, its box shown.
    {"kolvex-plan", "tree.klz",
     {{Step::Click, "Command1"}, {Step::SelectRichest, "List1"}, {Step::Trigger, "PlanAction"},
      {Step::Click, "Command6"}, {Step::SelectRow, "List3", 0}},
     "PlanWindow"},
    {"rovint", nullptr, {{Step::SelectRow, "List1", 4}}},
    {"norvane", "textdb_en.def", {{Step::Trigger, "tb"}, {Step::SelectRow, "List1", 0}, {Step::SelectRow, "List1", 1}}},
    // The text change dialog on the second sample mission, which has the longest text.
    {"norvane-edit", "textdb_en.def",
     {{Step::Trigger, "tb"}, {Step::SelectRow, "List1", 0}, {Step::SelectRow, "List1", 1}, {Step::Trigger, "EditText"}},
     "EditTextDialog"},
    // The plan of a translation in progress, with a changed source and an unknown key among it.
    {"norvane-import", "textdb_en.def", {{Step::Trigger, "tb"}, {Step::Trigger, "ImportTexts"}}, "ImportPlanDialog"},
};

// A PO file beside the sample database: its first missions translated, one with a source that no
// longer matches, one key the database lacks, the rest untranslated. Empty when it cannot be made.
QString translationOf(const QDir& samples)
{
    const auto texts = kv::textdb::exportTexts(std::filesystem::path(samples.absoluteFilePath("textdb_en.def").toStdU16String()));
    if (!texts)
        return {};
    auto units = kv::textdb::exportUnits(*texts);
    int translated = 0;
    for (auto& unit : units) {
        if (unit.image.empty() || translated == 4)
            continue;
        unit.translation = "\xD0\x9C\xD0\xB8\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F " + std::to_string(++translated);
        if (translated == 3)
            unit.source = "An older text of this mission";
    }
    units.push_back({"7777", "A text no database has", "\xD0\xA2\xD0\xB5\xD0\xBA\xD1\x81\xD1\x82", {}, false, 0});
    const QString path = samples.absoluteFilePath("textdb_en.po");
    std::ofstream(std::filesystem::path(path.toStdU16String()), std::ios::binary)
        << kv::interchange::writePo(units, {"textdb_en.def"});
    return path;
}

// The tool's window on the samples in sampleDir; null (the reason shown through dialogs) when it
// cannot start. rovint reads the car index of the directory it is given, which is sampleDir.
std::unique_ptr<QWidget> makeWindow(const QString& tool, const QString& sampleDir, kvapp::Dialogs& dialogs)
{
    if (tool.startsWith("kolvex"))
        return std::make_unique<kolvex::MainWindow>(dialogs);
    if (tool == "rovint")
        return rovint::startRovint(sampleDir, dialogs);
    return std::make_unique<norvane::MainWindow>(dialogs);
}

bool selectOwner(QListWidget& list, const QAbstractButton& button, int from)
{
    for (int row = from; row < list.count(); ++row) {
        list.setCurrentRow(row);
        QApplication::processEvents();
        if (button.isEnabled())
            return true;
    }
    return false;
}

// The kind buttons (Command4 to Command9) that the selection enabled.
int enabledKinds(const QWidget& window)
{
    int enabled = 0;
    for (int n = 4; n <= 9; ++n)
        if (auto* button = window.findChild<QAbstractButton*>(QStringLiteral("Command%1").arg(n)))
            enabled += button->isEnabled() ? 1 : 0;
    return enabled;
}

bool selectRichest(QWidget& window, QListWidget& list)
{
    int best = -1, most = 0;
    for (int row = 0; row < list.count(); ++row) {
        list.setCurrentRow(row);
        QApplication::processEvents();
        if (const int kinds = enabledKinds(window); kinds > most) {
            most = kinds;
            best = row;
        }
    }
    if (best >= 0)
        list.setCurrentRow(best);
    return best >= 0;
}

bool run(QWidget& window, const Step& step)
{
    switch (step.kind) {
    case Step::Click:
        if (auto* button = window.findChild<QAbstractButton*>(step.control); button && button->isEnabled()) {
            button->click();
            return true;
        }
        return false;
    case Step::Trigger:
        if (auto* action = window.findChild<QAction*>(step.control)) {
            action->trigger();
            return true;
        }
        return false;
    case Step::SelectRow:
        if (auto* list = window.findChild<QListWidget*>(step.control); list && step.row < list->count()) {
            list->setCurrentRow(step.row);
            return true;
        }
        return false;
    case Step::SelectOwner: {
        auto* list = window.findChild<QListWidget*>(step.control);
        auto* button = window.findChild<QAbstractButton*>(step.button);
        return list && button && selectOwner(*list, *button, step.row);
    }
    case Step::SelectRichest: {
        auto* list = window.findChild<QListWidget*>(step.control);
        return list && selectRichest(window, *list);
    }
    }
    return false;
}

// Reports each message box the window showed; true when there was none.
bool reportMessages(const Tool& tool, const kvtest::ScriptedDialogs& dialogs)
{
    for (const auto& m : dialogs.messages)
        std::fprintf(stderr, "kvshot: %s showed the message \"%s\" \"%s\"\n", tool.name, qPrintable(m.title),
                     qPrintable(m.text));
    return dialogs.messages.empty();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs("usage: kvshot kolvex|kolvex-plan|rovint|norvane|norvane-edit|norvane-import SAMPLE_DIR OUTPUT.png\n", stderr);
        return 2;
    }
    const QString toolName = QString::fromLocal8Bit(argv[1]);
    const Tool* tool = nullptr;
    for (const Tool& t : kTools)
        if (toolName == t.name)
            tool = &t;
    if (!tool) {
        std::fprintf(stderr, "kvshot: unknown tool %s\n", argv[1]);
        return 2;
    }
    kvapp::setUpApplication(toolName, toolName.startsWith(QStringLiteral("norvane")) ? kvapp::Language::English
                                                                                   : kvapp::Language::Russian);

    const QDir samples(QString::fromLocal8Bit(argv[2]));
    kvtest::ScriptedDialogs dialogs;
    if (tool->sampleFile)
        dialogs.answerOpen(samples.absoluteFilePath(tool->sampleFile));
    if (toolName == "norvane-import")
        dialogs.answerOpen(translationOf(samples));
    const auto window = makeWindow(toolName, samples.absolutePath(), dialogs);
    if (!window) {
        reportMessages(*tool, dialogs);
        std::fprintf(stderr, "kvshot: %s did not start\n", tool->name);
        return 1;
    }
    window->show();
    QApplication::processEvents();
    bool complete = true;
    for (const Step& step : tool->steps) {
        if (!run(*window, step)) {
            std::fprintf(stderr, "kvshot: %s: step on %s skipped (no such usable control)\n", tool->name, step.control);
            complete = false;
        }
        QApplication::processEvents();
    }
    complete = reportMessages(*tool, dialogs) && complete;

    QWidget* shown = tool->shown ? window->findChild<QWidget*>(tool->shown) : window.get();
    if (!shown || !shown->isVisible()) {
        std::fprintf(stderr, "kvshot: %s: no window %s to save\n", tool->name, tool->shown);
        return 1;
    }
    if (!shown->grab().save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "kvshot: cannot write %s\n", argv[3]);
        return 1;
    }
    return complete ? 0 : 1;
}
