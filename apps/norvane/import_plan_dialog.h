// SPDX-License-Identifier: MIT
#pragma once
// The dialog that shows what an import of translations would do before anything is written,
// ImportPlanDialog: the counts (PlanCounts), every problem and every text whose source differs,
// by key with its reason (PlanProblems), the choices "by key" (ByKey) and "leave out the texts with
// problems" (SkipProblems), and Import and Cancel (ImportButton, CancelButton). Import is enabled
// when there are changes and no problem, or the problems are left out.
#include "textdb/translation.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace norvane {

class ImportPlanDialog : public QDialog {
    Q_OBJECT
public:
    // planner gives the plan with or without "by key"; it runs again when that choice changes.
    ImportPlanDialog(const QString& fileName, std::function<kv::textdb::ImportPlan(bool byKey)> planner,
                     QWidget* parent);

    const kv::textdb::ImportPlan& plan() const { return plan_; }

signals:
    // Import was pressed; the owner writes and closes the dialog.
    void confirmed();

private:
    void replan();
    void updateImportButton();

    std::function<kv::textdb::ImportPlan(bool)> planner_;
    kv::textdb::ImportPlan plan_;
    QLabel* counts_;
    QListWidget* problems_;
    QCheckBox* byKey_;
    QCheckBox* skipProblems_;
    QPushButton* import_;
};

// "12 texts to change, 3 unchanged, 40 untranslated, 1 fuzzy, 2 problems."
QString planCountsText(const kv::textdb::ImportPlan& plan);

} // namespace norvane
