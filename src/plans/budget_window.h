#pragma once

#include <QDate>
#include <QDialog>

class QComboBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;

namespace vestamor {

struct ReportSource;

class BudgetReportModel;
class BudgetTableModel;
class BudgetTableView;
class Database;

// "预算": the monthly budgets of a year typed as a sheet, one direction at a time, and the
// budget against what the entries did in a month or the whole year. Each typed amount, tick or
// fill is saved at once through the budget store; both views read again after every change.
class BudgetWindow : public QDialog {
    Q_OBJECT
public:
    explicit BudgetWindow(Database& db, QWidget* parent = nullptr);

    int year() const;
    int busiDir() const;
    // 0 for the whole year.
    int month() const;

    // Reads the budgets and the report afresh (after entries changed elsewhere).
    void reload();

signals:
    // The entries behind a report line's 已用: its category in [from, to]. What a budget of
    // direction `busiDir` counts includes that category's entries of the other direction
    // (refunds), so the list should show both.
    void entriesRequested(const QString& itemName, int busiDir, QDate from, QDate to);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reloadReport();
    void copyLastYear();
    void fillFromLastYearActual();
    void fillCurrentRow();
    void exportReport();
    // The report shown, as a print or PDF reads it.
    ReportSource reportSource();
    void showLineEntries(const QModelIndex& index);

    Database& db_;
    QSpinBox* yearSpin = nullptr;
    QRadioButton* expenseRadio = nullptr;
    QRadioButton* incomeRadio = nullptr;
    QComboBox* monthCombo = nullptr;
    QTabWidget* tabs = nullptr;
    BudgetTableModel* tableModel = nullptr;
    BudgetTableView* tableView = nullptr;
    BudgetReportModel* reportModel = nullptr;
    QTableView* reportView = nullptr;
};

}  // namespace vestamor
