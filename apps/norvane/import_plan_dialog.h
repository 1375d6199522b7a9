// SPDX-License-Identifier: MIT
#pragma once
// The dialog that shows what an import of translations would do before anything is written,
// ImportPlanDialog: the counts (PlanCounts), every problem, every text whose source differs and
// every fuzzy text, by key with its reason (PlanProblems), what each change does (PlanPreview: key,
// the text now, the text after the import), the choices "by key" (ByKey) and "leave out the texts
// with problems" (SkipProblems), and Import and Cancel (ImportButton, CancelButton). Import is
// enabled when there are changes and no problem, or the problems are left out.
#include "textdb/translation.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace norvane {

class ImportPlanDialog : public QDialog {
    Q_OBJECT
public:
    // planner gives the plan with or without "by key"; it runs again when that choice changes.
    // previewOf gives what a plan's changes do.
    ImportPlanDialog(const QString& fileName, std::function<kv::textdb::ImportPlan(bool byKey)> planner,
                     std::function<std::vector<kv::textdb::ChangePreview>(const kv::textdb::ImportPlan&)> previewOf,
                     QWidget* parent);

    const kv::textdb::ImportPlan& plan() const { return plan_; }

signals:
    // Import was pressed; the owner writes and closes the dialog.
    void confirmed();

private:
    void replan();
    void updateImportButton();

    std::function<kv::textdb::ImportPlan(bool)> planner_;
    std::function<std::vector<kv::textdb::ChangePreview>(const kv::textdb::ImportPlan&)> previewOf_;
    kv::textdb::ImportPlan plan_;
    QLabel* counts_;
    QListWidget* problems_;
    QTableWidget* previewTable_;
    QCheckBox* byKey_;
    QCheckBox* skipProblems_;
    QPushButton* import_;
};

// "12 texts to change, 3 unchanged, 40 untranslated, 1 fuzzy, 2 with problems."
QString planCountsText(const kv::textdb::ImportPlan& plan);

} // namespace norvane
