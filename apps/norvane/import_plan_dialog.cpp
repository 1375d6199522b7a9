// SPDX-License-Identifier: MIT
#include "import_plan_dialog.h"

#include "common/style.h"
#include "window_look.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHeaderView>
#include <QListWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvane {

// Shows what an import would do and lets the user decide, without writing anything itself. The
// planner callback turns the "by key" choice into a plan; replan() stores it in plan_ and refills
// the counts, the problem list and the preview from it, and updateImportButton() decides whether
// Import can be pressed. A press only emits confirmed(), and plan() then gives the owner the plan
// to write. Both callbacks are called unchecked, for the first time in the constructor, so neither
// may be empty.
QString counted(std::size_t n, const QString& one, const QString& many)
{
    return (n == 1 ? one : many).arg(n);
}

// The outer arg() calls fill %1 to %5 in order, lowest marker first; counted() hands back text
// with its own %1 already filled, so it brings in no stray marker. One change and no problems give
// "1 text to change" at the start and "0 with problems" at the end.
QString planCountsText(const kv::textdb::ImportPlan& plan)
{
    return QStringLiteral("%1, %2 unchanged, %3 untranslated, %4 fuzzy, %5.")
        .arg(counted(plan.changes.size(), QStringLiteral("%1 text to change"), QStringLiteral("%1 texts to change")))
        .arg(plan.unchanged)
        .arg(plan.untranslated)
        .arg(plan.fuzzy.size())
        .arg(counted(plan.withProblems, QStringLiteral("%1 with a problem"), QStringLiteral("%1 with problems")));
}

ImportPlanDialog::ImportPlanDialog(const QString& fileName, std::function<kv::textdb::ImportPlan(bool byKey)> planner,
                                   std::function<std::vector<kv::textdb::ChangePreview>(const kv::textdb::ImportPlan&)> previewOf,
                                   QWidget* parent)
    : QDialog(parent), planner_(std::move(planner)), previewOf_(std::move(previewOf))
{
    setObjectName(QStringLiteral("ImportPlanDialog"));
    setWindowTitle(QStringLiteral("Import texts"));
    setFont(kvapp::windowFont(SmallPoints));

    auto* from = new QLabel(QStringLiteral("From %1:").arg(fileName), this);
    from->setObjectName(QStringLiteral("PlanFile"));
    from->setWordWrap(true);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("PlanCounts"));
    counts_->setWordWrap(true);
    problems_ = new QListWidget(this);
    problems_->setObjectName(QStringLiteral("PlanProblems"));
    auto* problemsLabel = new QLabel(QStringLiteral("&Problems, and texts left out or applied by key:"), this);
    problemsLabel->setBuddy(problems_);
    previewTable_ = new QTableWidget(0, 3, this);
    previewTable_->setObjectName(QStringLiteral("PlanPreview"));
    previewTable_->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Now"), QStringLiteral("After the import")});
    previewTable_->verticalHeader()->hide();
    previewTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    previewTable_->setWordWrap(true);
    // The key column takes the width it needs; the two text columns share the rest equally.
    previewTable_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    previewTable_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    previewTable_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto* previewLabel = new QLabel(QStringLiteral("&What will change:"), this);
    previewLabel->setBuddy(previewTable_);

    byKey_ = new QCheckBox(QStringLiteral("Apply each translation by its &key, even where the source text differs"), this);
    byKey_->setObjectName(QStringLiteral("ByKey"));
    skipProblems_ = new QCheckBox(QStringLiteral("&Leave out the texts with problems and import the other changes"), this);
    skipProblems_->setObjectName(QStringLiteral("SkipProblems"));
    connect(byKey_, &QCheckBox::toggled, this, &ImportPlanDialog::replan);
    connect(skipProblems_, &QCheckBox::toggled, this, &ImportPlanDialog::updateImportButton);

    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    import_->setObjectName(QStringLiteral("ImportButton"));
    import_->setDefault(true);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Bound to the button's own click, with the button box's accepted() left unconnected, so the
    // dialog stays open until its owner closes it.
    connect(import_, &QPushButton::clicked, this, &ImportPlanDialog::confirmed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(from);
    layout->addWidget(counts_);
    layout->addWidget(problemsLabel);
    layout->addWidget(problems_, 1);
    layout->addWidget(previewLabel);
    layout->addWidget(previewTable_, 2);
    layout->addWidget(byKey_);
    layout->addWidget(skipProblems_);
    layout->addWidget(buttons);
    resize(640, 520);
    // Comes last, as it reads byKey_ and fills the widgets made above.
    replan();
}

void ImportPlanDialog::replan()
{
    // The old plan is overwritten in place, so a reference taken from plan() shows the new one
    // from here on.
    plan_ = planner_(byKey_->isChecked());
    counts_->setText(planCountsText(plan_));
    problems_->clear();
    for (const auto& problem : plan_.problems)
        problems_->addItem(QString::fromStdString(kv::textdb::describeProblem(problem)));
    // These texts are applied and do not hold Import back; they are listed so that the user can
    // check them.
    for (const auto& differs : plan_.sourceDiffers)
        problems_->addItem(QString::fromStdString(differs.key) +
                           QStringLiteral(": source differs from the database's text (applied by key)"));
    for (const auto& fuzzy : plan_.fuzzy)
        problems_->addItem(QStringLiteral("%1: marked fuzzy, left out (line %2)").arg(QString::fromStdString(fuzzy.key)).arg(fuzzy.line));
    const auto changes = previewOf_(plan_);
    // Drops surplus rows of the plan before. setItem below deletes the item it replaces, and the
    // table owns the new one.
    previewTable_->setRowCount(static_cast<int>(changes.size()));
    for (int row = 0; row < static_cast<int>(changes.size()); ++row) {
        const auto& change = changes[static_cast<std::size_t>(row)];
        previewTable_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(change.key)));
        previewTable_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(change.oldText)));
        previewTable_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(change.newText)));
    }
    previewTable_->resizeRowsToContents();
    // The tick is kept while the box is disabled: without problems it has no effect, and it counts
    // again if a later plan has some.
    skipProblems_->setEnabled(!plan_.problems.empty());
    // A new plan can change the answer without any tick of skipProblems_, so the button is set
    // here too.
    updateImportButton();
}

// Five changes with two problems enable Import only once skipProblems_ is ticked; a plan without
// changes keeps it disabled whatever the tick.
void ImportPlanDialog::updateImportButton()
{
    import_->setEnabled(!plan_.changes.empty() && (plan_.problems.empty() || skipProblems_->isChecked()));
}

} // namespace norvane
