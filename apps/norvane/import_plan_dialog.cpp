// SPDX-License-Identifier: MIT
#include "import_plan_dialog.h"

#include "common/style.h"
#include "window_look.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace norvane {

// Each arg() fills the lowest-numbered marker still open, so the calls must stay in the order of
// the sentence. Texts whose source differs have no count here; the dialog shows them only in its
// list.
QString planCountsText(const kv::textdb::ImportPlan& plan)
{
    return QStringLiteral("%1 texts to change, %2 unchanged, %3 untranslated, %4 fuzzy, %5 problems.")
        .arg(plan.changes.size())
        .arg(plan.unchanged)
        .arg(plan.untranslated)
        .arg(plan.fuzzy)
        .arg(plan.problems.size());
}

// The planner is kept for the dialog's lifetime, because each change of the "by key" choice calls
// it again. Both boxes start unticked, so the first plan is made without "by key", and plan()
// holds it as soon as the constructor returns.
ImportPlanDialog::ImportPlanDialog(const QString& fileName,
                                   std::function<kv::textdb::ImportPlan(bool byKey)> planner, QWidget* parent)
    : QDialog(parent), planner_(std::move(planner))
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
    problems_->setAccessibleName(QStringLiteral("Problems"));
    auto* problemsLabel = new QLabel(QStringLiteral("&Problems and texts whose source differs:"), this);
    problemsLabel->setBuddy(problems_);

    byKey_ = new QCheckBox(QStringLiteral("Apply each translation by its &key, even where the source text differs"), this);
    byKey_->setObjectName(QStringLiteral("ByKey"));
    skipProblems_ = new QCheckBox(QStringLiteral("&Leave out the texts with problems and import the other changes"), this);
    skipProblems_->setObjectName(QStringLiteral("SkipProblems"));
    // The "by key" choice changes what the planner returns, so it needs a new plan; leaving out
    // problems only decides whether the present plan may be imported.
    connect(byKey_, &QCheckBox::toggled, this, &ImportPlanDialog::replan);
    connect(skipProblems_, &QCheckBox::toggled, this, &ImportPlanDialog::updateImportButton);

    auto* buttons = new QDialogButtonBox(this);
    import_ = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    import_->setObjectName(QStringLiteral("ImportButton"));
    import_->setDefault(true);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    // Import emits confirmed() and does not call accept(), so pressing it leaves the dialog open.
    connect(import_, &QPushButton::clicked, this, &ImportPlanDialog::confirmed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(from);
    layout->addWidget(counts_);
    layout->addWidget(problemsLabel);
    layout->addWidget(problems_);
    layout->addWidget(byKey_);
    layout->addWidget(skipProblems_);
    layout->addWidget(buttons);
    resize(520, 360);
    // This comes last because replan() writes to the labels, the list, the box and the button made
    // above.
    replan();
}

void ImportPlanDialog::replan()
{
    // The new plan replaces the old one in place: a reference taken from plan() earlier now shows
    // the new contents.
    plan_ = planner_(byKey_->isChecked());
    counts_->setText(planCountsText(plan_));
    problems_->clear();
    for (const auto& problem : plan_.problems)
        problems_->addItem(QString::fromStdString(kv::textdb::describeProblem(problem)));
    // These rows follow the problems in the same list but are no obstacle: only plan_.problems
    // holds back the Import button.
    for (const auto& differs : plan_.sourceDiffers)
        problems_->addItem(QString::fromStdString(differs.key) +
                           QStringLiteral(": source differs from the database's text (applied by key)"));
    skipProblems_->setEnabled(!plan_.problems.empty());
    updateImportButton();
}

void ImportPlanDialog::updateImportButton()
{
    // With 12 changes and 2 problems the button waits for the tick; with 12 and none it is on at
    // once; with no changes it stays off whatever is ticked.
    import_->setEnabled(!plan_.changes.empty() && (plan_.problems.empty() || skipProblems_->isChecked()));
}

} // namespace norvane
