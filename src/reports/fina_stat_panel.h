#pragma once

#include "common/money.h"
#include "reports/fina_stat.h"

#include <QImage>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QRadioButton;
class QToolButton;

namespace vestamor {

class BackgroundQuery;
class Database;
class DataGrid;
class Dataset;
class StatChart;
class TFinaFindPanel;

// The second panel of the strip, "收支统计:": entries, expense, income and difference per day,
// month or year. A row expands into its breakdown by account, beneficiary or category, and every
// amount opens its entries in the search panel.
class TFinaStatPanel : public QWidget {
    Q_OBJECT
public:
    TFinaStatPanel(Database& conn, QWidget* parent = nullptr);
    ~TFinaStatPanel() override;

    // One row per day, month or year (named qrFinaStat); its current row is the grid's.
    Dataset* statRows = nullptr;
    // The expanded row's breakdown, as its grid shows it.
    const Dataset* breakdown() const { return breakdownRows; }
    // The parts the main window's strip scrolls, drags and focuses by.
    QWidget* headerPart() const { return header; }
    DataGrid* gridPart() const { return statGrid; }
    DataGrid* detailGridPart() const { return detailGrid; }

    // Where drill-downs show their entries; the search list gets the focus.
    void setFindPanel(TFinaFindPanel* panel) { findPanel_ = panel; }
    TFinaFindPanel* findPanel() const { return findPanel_; }

    // Start-up sets it once the selectors and pick lists have their first values; until then
    // RefreshStat does nothing.
    void setReady(bool ready) { ready_ = ready; }
    bool isReady() const { return ready_; }

    // The selected statistics kind.
    StatKind statKind() const;
    // Counts the periods of `kind` again; `shown`, when given, runs once the new rows are in
    // (at once, or when they come from a read on the side).
    void RefreshStat(StatKind kind, std::function<void()> shown = {});
    void RefreshStat(int nType) { RefreshStat(static_cast<StatKind>(nType)); }
    void ShowStatKind(StatKind kind);

    // The breakdown kind the radio buttons choose.
    StatType statDetailType() const;
    // The period of the current statistics row; invalid when there is none.
    StatPeriod currentStatPeriod() const;
    void RefreshStatDetail();
    // Opens the entries of the current statistics row (and, for a breakdown kind, of the
    // current breakdown row) in the search panel; dirIndex 0 expense, 1 income, 2 both.
    void FindFromStat(int dirIndex, StatType statType);

    // The "图表" button shows the statistics, or an expanded row's breakdown, as a chart under
    // the grid.
    bool chartShown() const;
    StatChart* chartPart() const { return statChart; }
    // The "预算" button adds, to the month statistics, each month's expense budget and what is
    // left of it, and to a month's breakdown by category each category's.
    bool budgetShown() const;
    // The chart as shown, drawn at `size` for a page or a file; null while it is not shown.
    QImage chartPicture(const QSize& size) const;
    // An entry was saved, deleted, undone or restored: the periods, their breakdown and the
    // chart are counted again so that they never show a ledger that is no more; the current row
    // and an expanded one stay so.
    void FollowLedger();
    // How long a count may hold up the window before it goes on beside it instead (0: always
    // beside it; tests set it to see the read on the side).
    void setForegroundBudget(int msecs) { foregroundBudget_ = msecs; }
    // A count is being read beside the window.
    bool isCounting() const;

signals:
    // The text for the main window's status pane.
    void statusTextRequested(const QString& text);
    // A "..." click ends a drag of the strip.
    void dragCancelRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void statCellClicked(int row, const QString& field);
    void statEllipsisClicked(int row);
    void detailCellClicked(int row, const QString& field);
    void detailEllipsisClicked(int row);
    void showKindSelectors(StatKind kind);
    // Reads `rows` with the statement set on it: on the window's connection when that answers
    // within the budget, else by `reader` on the side, the rows shown until then staying. `shown`
    // runs once the new rows are in.
    void readRows(Dataset& rows, BackgroundQuery& reader, std::function<void()> shown);
    void showCountingState();
    void connectChart();
    // With the chart shown, the grid keeps room for an expanded row's breakdown.
    void keepBreakdownRoom();
    int breakdownRoom() const;
    // The budget columns follow the button, the kind and the breakdown kind.
    void showBudgetColumns();
    // The budgets of the months of `range` (budget, left by month label), read before the rows
    // that show them.
    void readMonthBudgets(const StatRange& range);
    // The budgets of the categories of the month `period` (budget, left by category).
    void readCategoryBudgets(const StatPeriod& period);
    // Puts the budget and what is left of it into a row of the statistics or the breakdown.
    void fillBudgetCells(Dataset& rows) const;

    // Start-up gives the period selectors their first values.
    friend void SetReportSelectors(TFinaStatPanel& stat, TFinaFindPanel& find, const QDate& today);

    QPointer<TFinaFindPanel> findPanel_;
    bool ready_ = false;

    // The controls keep the window layout's names (RzPanel2, dt11 ... dt32, DBGridEh2 ...) as
    // their objectName().
    Dataset* breakdownRows = nullptr;
    QWidget* header = nullptr;
    QLabel* titleLabel = nullptr;
    QRadioButton* dailyButton = nullptr;  // "日统计"
    QRadioButton* monthlyButton = nullptr;  // "月统计"
    QRadioButton* yearlyButton = nullptr;  // "年度统计"
    QDateEdit* dayFromEdit = nullptr;
    QDateEdit* dayToEdit = nullptr;
    QComboBox* monthFromYearList = nullptr;  // start year
    QComboBox* monthFromList = nullptr;  // start month
    QComboBox* monthToYearList = nullptr;  // end year
    QComboBox* monthToList = nullptr;  // end month
    QComboBox* yearFromList = nullptr;  // start year
    QComboBox* yearToList = nullptr;  // end year
    QLabel* dayToCaption = nullptr;
    QLabel* monthToCaption = nullptr;
    QLabel* yearToCaption = nullptr;
    DataGrid* statGrid = nullptr;
    QWidget* detailArea = nullptr;  // the detail area of an expanded row
    QRadioButton* byAccountButton = nullptr;
    QRadioButton* byBeneficiaryButton = nullptr;
    QRadioButton* byCategoryButton = nullptr;
    DataGrid* detailGrid = nullptr;
    QToolButton* chartButton = nullptr;
    QToolButton* budgetButton = nullptr;
    StatChart* statChart = nullptr;
    Database& conn_;
    BackgroundQuery* statReader_ = nullptr;
    BackgroundQuery* breakdownReader_ = nullptr;
    // A cold read of a year's day totals takes longer than a frame: beyond this the window goes
    // on and the count comes from the side.
    int foregroundBudget_ = 30;
    struct BudgetFigures {
        Money budget;
        Money left;
    };
    QHash<QString, BudgetFigures> monthBudgets_;
    QHash<QString, BudgetFigures> categoryBudgets_;
    bool chartSized_ = false;
};

}  // namespace vestamor
