#pragma once

#include "reports/fina_find.h"
#include "widgets/row_source.h"

#include <QDate>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;

namespace vestamor {

class BackgroundQuery;
class Database;
class DataGrid;
class Dataset;
class DateField;
class PickList;
class RadioGroup;
class TFinaStatPanel;

// The third panel of the strip, "收支查询:": ledger entries by direction, days, account,
// category, beneficiary and memo text. A found entry opens in the entry editor, and the list's
// pop-up menu moves an entry within its day.
class TFinaFindPanel : public QWidget {
    Q_OBJECT
public:
    TFinaFindPanel(Database& conn, QWidget* parent = nullptr);

    // The entries found, as the results list shows them.
    const Dataset* results() const { return foundRows; }
    // The parts the main window's strip scrolls, drags and focuses by.
    QWidget* headerPart() const { return header; }
    DataGrid* resultsPart() const { return resultsGrid; }
    // Puts the focus on the results, as a drill-down from the statistics does.
    void focusResults();
    // Re-read the filter lists from the ledger.
    void refillAccounts();
    void refillBeneficiaries();
    // The categories of direction `kind` (1 expense, 2 income); any other kind keeps the list.
    void refillCategories(int kind);

    // The filters as the controls hold them.
    FindFilter filterFromControls() const;
    // Runs a search into the results grid, shows the amount columns of its direction and puts
    // the filter into the controls, so that they always say what the list holds (a drill-down
    // from the statistics included) and "查询" finds the same rows again. `finaName` names an
    // account that the account list does not offer (a retired one).
    void showFind(const FindFilter& filter, const QString& finaName = QString());
    // Re-reads the results standing on the same row, when a search has run.
    void ReopenFindKeepPlace();
    // Passes every row of the last search to `row` in the list's order without holding them
    // (see ForEachFoundRow); false when no search has run.
    bool forEachFoundRow(const std::function<bool(const QVector<QVariant>&)>& row);

    // A page or the totals are read on the window's connection while they take less than this;
    // past it they are read on the side while the window goes on. 0 reads them on the side always.
    void setForegroundBudget(int msecs) { foregroundBudget_ = msecs; }
    // How long a page read on the side reads before it shows the rows it found (0: the whole page).
    void setPartPageAfter(int msecs) { partPageAfter_ = msecs; }
    // A search is still being read on the side.
    bool isSearching() const;

signals:
    // The text for the main window's status pane.
    void statusTextRequested(const QString& text);
    // The user asked to amend entry `entryId`.
    void entryOpenRequested(int entryId);
    // A "..." click ends a drag of the strip.
    void dragCancelRequested();

private:
    void onSearchClicked();
    void onDirectionClicked(int index);
    void onRowButtonClicked(int row);
    void onMoveUpClicked();
    void onMoveDownClicked();
    void moveEntry(const QString& direction);
    void fetchPage(Dataset& rows);
    void readTotals();
    // Reads pages until the row wanted after a re-read is there, then stands on it.
    void reachWantedRow();
    void reopenAt(int recNo);
    void showSearchState();
    void showFilter(const FindFilter& filter, const QString& finaName);
    // Every row found, for an export or a print.
    RowSource foundRowSource();
    // Start-up gives the day range its first values.
    friend void SetReportSelectors(TFinaStatPanel& stat, TFinaFindPanel& find, const QDate& today);

    Database& conn_;

    // The controls keep the window layout's names (RzPanel3, dt11find, cbFinaNameFind,
    // RzBitBtn3, gridFind, N1 ...) as their objectName().
    Dataset* foundRows = nullptr;
    QWidget* header = nullptr;
    QLabel* titleLabel = nullptr;
    RadioGroup* directionGroup = nullptr;
    DateField* dayFromEdit = nullptr;
    DateField* dayToEdit = nullptr;
    PickList* accountFilter = nullptr;
    PickList* categoryFilter = nullptr;
    PickList* beneficiaryFilter = nullptr;
    QLineEdit* memoFilter = nullptr;
    QToolButton* searchButton = nullptr;  // "查询"
    DataGrid* resultsGrid = nullptr;
    QMenu* moveMenu = nullptr;
    QAction* moveUpAction = nullptr;    // "上移"
    QAction* moveDownAction = nullptr;  // "下移"
    QLabel* stateLabel = nullptr;       // "正在查询…", then the count found

    // Pages and totals read on the side, each on a connection of its own: a new search drops
    // what an older one still reads.
    BackgroundQuery* pageReader_ = nullptr;
    BackgroundQuery* totalsReader_ = nullptr;
    // Leaves room within a frame or two for painting what was read.
    int foregroundBudget_ = 30;
    // A page of this search has gone to the side: the next ones go there straight away.
    bool pagesBeside_ = false;
    // A page read on the side shows what it found once it has read this long.
    int partPageAfter_ = 150;
    FindFilter lastFilter_;
    bool searched_ = false;
    int wantedRecNo_ = 0;
    int categoryKind_ = 0;  // whose categories the category list holds: 1 expense, 2 income
    bool totalsWaiting_ = false;  // for the first page, read on the side
    bool totalsCurrent_ = false;  // the totals held are those of the list as it is now
};

}  // namespace vestamor
