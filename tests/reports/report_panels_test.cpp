/*
 * Puts the statistics panel and the search panel side by side in one window over the ledger built
 * by BuildReportLedger, and drives them with mouse clicks and keys. The ReportPanels fixture wires
 * the panels' signals into plain counters and lists (status text, cancelled drags, opened entry
 * ids), so each test can check what the panels asked of the main window. The tests cover how each
 * statistics kind shows its selectors and recounts, breakdown footers, counting away from the
 * window, and budget columns. They also cover drill-downs that fill the search panel from a
 * clicked cell, the search filters, typed dates, opening an entry, and moving entries up or down
 * within a day. Most tests start with ready() or showMonths(), because until start-up has run the
 * statistics hold nothing.
 */
#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "report_ledger.h"

#include "data/dataset.h"
#include "ledger/ledger_check.h"
#include "plans/budget_store.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/report_controls.h"
#include "reports/report_startup.h"
#include "settings/sys_cfg_store.h"
#include "widgets/data_grid.h"
#include "widgets/pick_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <vector>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// An empty field name means column 0, which the drill-down table calls the "..." button. The click
// goes to the centre of the row's own strip: the cell's height is cut to the base row height, so a
// click on an expanded row never lands in its breakdown area.
void ClickCell(DataGrid* grid, int row, const QString& field) {
    const int column = field.isEmpty() ? 0 : grid->columnIndex(field);
    ASSERT_GE(column, 0) << field.toStdString();
    QRect cell = grid->cellRect(row, column);
    ASSERT_TRUE(cell.isValid());
    // The part of an expanded row's cell that shows the row itself.
    cell.setHeight(std::min(cell.height(), grid->baseRowHeight()));
    QTest::mouseClick(grid->cellSurface(column), Qt::LeftButton, {}, cell.center() + QPoint(column == 0 ? 8 : 0, 0));
}

// Clicks the centre of the expand toggle inside the row's base-height strip of column 0, which
// opens or closes that row's breakdown.
void ExpandRow(DataGrid* grid, int row) {
    QRect cell = grid->cellRect(row, 0);
    cell.setHeight(grid->baseRowHeight());
    QTest::mouseClick(grid->cellSurface(0), Qt::LeftButton, {}, DataGrid::toggleRect(cell).center());
}

// Returns the 0-based index of the first record whose field text equals value, or -1 when there is
// none. Records are read by index through valueAt.
int RowOf(const Dataset& d, const QString& field, const QString& value) {
    for (int r = 1; r <= d.recordCount(); ++r)
        if (d.valueAt(r - 1, d.fieldIndex(field)).toString() == value)
            return r - 1;
    return -1;
}

// A dataset that has never been opened gives an empty list, so "before the first search" compares
// as {}.
std::vector<int> Ids(const Dataset& d) {
    std::vector<int> ids;
    if (!d.isOpen())
        return ids;
    const int id = d.fieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < d.recordCount(); ++r)
        ids.push_back(d.valueAt(r, id).toInt());
    return ids;
}

// Moves one item per key press, so every item between the current one and the target becomes
// current in turn, and each step can trigger its own recount.
void SelectComboText(QComboBox* list, const QString& text) {
    // As the keyboard does: step through the items until the wanted one shows.
    list->setFocus();
    const int target = list->findText(text);
    ASSERT_GE(target, 0) << text.toStdString();
    while (list->currentIndex() < target)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > target)
        QTest::keyClick(list, Qt::Key_Up);
}

// Both panels side by side over the fixed ledger, wired as the main window wires them.
struct ReportPanels : ::testing::Test {
    // ledger and window are declared before stat and find, so both exist when the panels are built
    // on ledger.conn and &window. The entries are posted afterwards, in the body.
    ReportPanels() : stat(new TFinaStatPanel(ledger.conn, &window)), find(new TFinaFindPanel(ledger.conn, &window)) {
        BuildReportLedger(ledger.conn);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(stat);
        row->addWidget(find);
        // The two widths add up to the window's 816, so the positions clicked below are the same
        // on every run.
        stat->setFixedWidth(432);
        find->setFixedWidth(384);
        window.resize(816, 700);
        // Links the two panels, so a click in the statistics can fill and run the search panel.
        stat->setFindPanel(find);
        // Keeps the last text and a count of writes. Because status starts as "untouched", an
        // empty write can be told apart from no write.
        auto statusText = [this](const QString& t) {
            status = t;
            ++statusWrites;
        };
        QObject::connect(stat, &TFinaStatPanel::statusTextRequested, statusText);
        QObject::connect(find, &TFinaFindPanel::statusTextRequested, statusText);
        QObject::connect(stat, &TFinaStatPanel::dragCancelRequested, [this] { ++dragsCancelled; });
        QObject::connect(find, &TFinaFindPanel::dragCancelRequested, [this] { ++dragsCancelled; });
        QObject::connect(find, &TFinaFindPanel::entryOpenRequested, [this](int id) { opened.push_back(id); });
        // The lists are refilled after BuildReportLedger, so they include the accounts and the
        // 'O''Toys' category added there.
        find->refillBeneficiaries();
        find->refillCategories(static_cast<int>(TSysCfgKind::Pay));
        find->refillAccounts();
        // Fixing the day at 2024-12-13 makes the default selectors, and so every count below,
        // independent of the real date.
        SetReportSelectors(*stat, *find, QDate(2024, 12, 13));
        EXPECT_TRUE(ShowActive(&window));
    }
    // Runs the start-up count; the statistics stay closed until this is called.
    void ready() { ShowStartupStat(*stat); }
    // The panels' controls, found by their names in the window layout.
    DataGrid* statGrid() { return Child<DataGrid>(stat, "DBGridEh2"); }
    DataGrid* resultsGrid() { return Child<DataGrid>(find, "gridFind"); }
    PickList* categoryFilter() { return Child<PickList>(find, "cbItemNameFind"); }
    QToolButton* searchButton() { return Child<QToolButton>(find, "RzBitBtn3"); }
    // RadioButton2 is the month kind; the test that follows checks which selectors it shows.
    void showMonths() {
        ready();
        QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton2"), Qt::LeftButton);
    }

    // Each test gets its own temporary ledger, so posts and moves never leak between tests.
    TempLedger ledger;
    QWidget window;
    TFinaStatPanel* stat;
    TFinaFindPanel* find;
    QString status = QStringLiteral("untouched");
    int statusWrites = 0;
    int dragsCancelled = 0;
    std::vector<int> opened;
};

// A year list runs from 2000 to the given year, and never stops before 2020. So 2026 gives 27
// items, while 2019 and 2020 both give 21, with the given year selected.
TEST(ReportStartup, YearListsReachTheCurrentYearAndSelectIt) {
    TempLedger ledger;
    TFinaStatPanel stat(ledger.conn);
    TFinaFindPanel find(ledger.conn);
    struct Case {
        QDate today;
        int items;
        const char* year;
    } cases[] = {{QDate(2026, 12, 13), 27, "2026"}, {QDate(2019, 5, 5), 21, "2019"}, {QDate(2020, 1, 1), 21, "2020"}};
    for (const Case& c : cases) {
        SetReportSelectors(stat, find, c.today);
        for (QComboBox* years : {Child<QComboBox>(&stat, "dt21"), Child<QComboBox>(&stat, "dt23"),
                                 Child<QComboBox>(&stat, "dt31"), Child<QComboBox>(&stat, "dt32")}) {
            EXPECT_EQ(years->count(), c.items);
            EXPECT_EQ(years->itemText(0), QStringLiteral("2000"));
            EXPECT_EQ(years->currentText(), QString::fromLatin1(c.year));
        }
        EXPECT_EQ(Child<QComboBox>(&stat, "dt22")->count(), 12);
        EXPECT_EQ(Child<QComboBox>(&stat, "dt22")->currentText(), QStringLiteral("1"));
        EXPECT_EQ(Child<QComboBox>(&stat, "dt24")->currentText(), QString::number(c.today.month()));
        EXPECT_EQ(Child<QDateEdit>(&stat, "dt11")->date(), c.today.addDays(-7));
        EXPECT_EQ(Child<QDateEdit>(&stat, "dt12")->date(), c.today);
        EXPECT_EQ(Child<QDateEdit>(&find, "dt11find")->date(), c.today.addDays(-7));
        EXPECT_EQ(Child<QDateEdit>(&find, "dt12find")->date(), c.today);
    }
    // Until start-up has finished nothing is counted, whatever the selectors do.
    EXPECT_FALSE(stat.statRows->isOpen());
}

// Entries 8, 7, 3 and 0 days back, the last one twice. The entry 8 days back falls outside, so
// three days are counted. They come newest first, today's row with RecNum 2, and today minus 7 as
// the last row.
TEST(ReportStartup, FirstViewIsTheDayStatisticsOfTheLastEightDays) {
    TempLedger ledger;
    const QDate today = QDate::currentDate();
    for (int back : {8, 7, 3, 0, 0}) {
        const QByteArray day = today.addDays(-back).toString(Qt::ISODate).toLatin1();
        PostEntry(ledger.conn, {day.constData(), 1, 1, "10", "食品用餐", "家庭共同", ""});
    }
    TFinaStatPanel stat(ledger.conn);
    TFinaFindPanel find(ledger.conn);
    SetReportSelectors(stat, find, today);
    EXPECT_FALSE(stat.statRows->isOpen());
    ShowStartupStat(stat);
    Dataset& rows = *stat.statRows;
    ASSERT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(rows.text(QStringLiteral("BusiDate")), today.toString(Qt::ISODate));
    EXPECT_EQ(rows.integer(QStringLiteral("RecNum")), 2);
    rows.last();
    EXPECT_EQ(rows.text(QStringLiteral("BusiDate")), today.addDays(-7).toString(Qt::ISODate));
    EXPECT_TRUE(Child<QDateEdit>(&stat, "dt11")->isVisibleTo(&stat));
    EXPECT_FALSE(Child<QComboBox>(&stat, "dt21")->isVisibleTo(&stat));
}

// The month kind on 2024-1 to 2024-12 finds six months: 1, 2, 3, 9, 10 and 12. Expense
// 100+30.5+80+40+60+15+10+11=346.5, income 5000+200+1000+7=6207, difference 5860.5, and 12
// entries, because the 2023-12-31 entry is outside.
TEST_F(ReportPanels, KindsShowTheirSelectorsAndEveryMonthOrYearSelectorRecounts) {
    ready();
    Dataset& rows = *stat->statRows;
    EXPECT_EQ(rows.recordCount(), 0);  // 2024-12-06 .. 2024-12-13 has no entries

    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton2"), Qt::LeftButton);
    EXPECT_TRUE(Child<QComboBox>(stat, "dt21")->isVisible());
    EXPECT_TRUE(Child<QComboBox>(stat, "dt24")->isVisible());
    EXPECT_TRUE(Child<QLabel>(stat, "lbTo2")->isVisible());
    EXPECT_FALSE(Child<QDateEdit>(stat, "dt11")->isVisible());
    EXPECT_FALSE(Child<QComboBox>(stat, "dt31")->isVisible());
    ASSERT_EQ(rows.recordCount(), 6);
    rows.first();
    EXPECT_EQ(rows.text(QStringLiteral("BusiDate")), QStringLiteral("2024-12"));
    DataGrid* grid = statGrid();
    EXPECT_EQ(grid->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("OutAmt"))).value<Money>(), Yuan("346.5"));
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("InAmt"))).value<Money>(), Yuan("6207"));
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("DiffAmt"))).value<Money>(), Yuan("5860.5"));
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("RecNum"))).toLongLong(), 12);

    // The start month, the end year and the end month each recount at once.
    SelectComboText(Child<QComboBox>(stat, "dt22"), QStringLiteral("3"));
    EXPECT_EQ(rows.recordCount(), 4);  // 12, 10, 9, 3
    SelectComboText(Child<QComboBox>(stat, "dt24"), QStringLiteral("9"));
    EXPECT_EQ(rows.recordCount(), 2);
    SelectComboText(Child<QComboBox>(stat, "dt21"), QStringLiteral("2023"));
    EXPECT_EQ(rows.recordCount(), 5);  // 2023-12 .. 2024-9
    SelectComboText(Child<QComboBox>(stat, "dt23"), QStringLiteral("2023"));
    // 2023-3 to 2023-9 holds no entries, and the count is 0.
    EXPECT_EQ(rows.recordCount(), 0);  // 2023-3 .. 2023-9
    SelectComboText(Child<QComboBox>(stat, "dt24"), QStringLiteral("12"));
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.text(QStringLiteral("BusiDate")), QStringLiteral("2023-12"));

    // The year kind shows the current year alone. Moving the start year to 2023 adds 2023 as the
    // second row, so years also come newest first.
    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton3"), Qt::LeftButton);
    EXPECT_TRUE(Child<QComboBox>(stat, "dt31")->isVisible());
    EXPECT_FALSE(Child<QComboBox>(stat, "dt21")->isVisible());
    ASSERT_EQ(rows.recordCount(), 1);
    EXPECT_EQ(rows.text(QStringLiteral("BusiDate")), QStringLiteral("2024"));
    SelectComboText(Child<QComboBox>(stat, "dt31"), QStringLiteral("2023"));
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.valueAt(1, rows.fieldIndex(QStringLiteral("BusiDate"))).toString(), QStringLiteral("2023"));

    // A click on the kind already chosen runs nothing.
    QSignalSpy opens(&rows, &Dataset::afterOpen);
    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton3"), Qt::LeftButton);
    EXPECT_EQ(opens.count(), 0);

    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton1"), Qt::LeftButton);
    EXPECT_TRUE(Child<QDateEdit>(stat, "dt11")->isVisible());
    // Changing kind to days opens the statistics exactly once.
    EXPECT_EQ(opens.count(), 1);
    Child<QDateEdit>(stat, "dt11")->setDate(QDate(2024, 2, 29));
    Child<QDateEdit>(stat, "dt12")->setDate(QDate(2024, 3, 31));
    // 2024-02-29 to 2024-03-31 holds entries on three days: 02-29, 03-01 and 03-31.
    ASSERT_EQ(rows.recordCount(), 3);
    Child<QDateEdit>(stat, "dt11")->setDate(QDate(2024, 4, 1));
    EXPECT_EQ(rows.recordCount(), 0);  // from after to
}

// March 2024 holds expenses 80+40+15=135 (entries 5, 7 and 10) and income 1000 (entry 6). Every
// breakdown key must total exactly these. By category there are 4 rows, by beneficiary 3 (孩子
// covers entries 5 and 10), and by account 3.
TEST_F(ReportPanels, BreakdownFootersEqualTheExpandedRowForEveryKey) {
    showMonths();
    Dataset& rows = *stat->statRows;
    const int march = RowOf(rows, QStringLiteral("BusiDate"), QStringLiteral("2024-3"));
    ASSERT_GE(march, 0);
    ExpandRow(statGrid(), march);
    ASSERT_TRUE(statGrid()->isRowExpanded(march));
    EXPECT_EQ(statGrid()->detailHeight(), 220);
    // recNo is 1-based, so it follows the expanded row index plus one.
    EXPECT_EQ(rows.recNo(), march + 1);
    DataGrid* detail = Child<DataGrid>(stat, "gridStatDetail");
    const struct {
        QRadioButton* button;
        const char* field;
        const char* title;
        int rows;
    } keys[] = {{Child<QRadioButton>(stat, "rdStatItem"), "ItemName", "科目", 4},
                {Child<QRadioButton>(stat, "rdStatBenifit"), "Benifit", "受益人", 3},
                {Child<QRadioButton>(stat, "rdStatFina"), "FinaName", "账户", 3}};
    for (const auto& k : keys) {
        QTest::mouseClick(k.button, Qt::LeftButton);
        EXPECT_EQ(detail->columns().value(1).field, QString::fromLatin1(k.field));
        EXPECT_EQ(detail->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
                  QString::fromUtf8(k.title));
        EXPECT_EQ(stat->breakdown()->recordCount(), k.rows) << k.field;
        EXPECT_EQ(detail->footerValue(detail->columnIndex(QStringLiteral("OutAmt"))).value<Money>(), Yuan("135"));
        EXPECT_EQ(detail->footerValue(detail->columnIndex(QStringLiteral("InAmt"))).value<Money>(), Yuan("1000"));
        EXPECT_EQ(detail->footerValue(detail->columnIndex(QStringLiteral("DiffAmt"))).value<Money>(), Yuan("865"));
        // The breakdown footer leaves the count column blank.
        EXPECT_TRUE(detail->footerText(detail->columnIndex(QStringLiteral("RecNum"))).isEmpty());
    }
}

// A count the window's connection cannot give within its budget (a cold file, decades of days)
// is read beside the window: the rows shown stay until the new ones come, a newer choice
// replaces an older one still on its way, and a recount after a save keeps the row the user
// stood on and the one expanded.
TEST_F(ReportPanels, CountsReadBesideTheWindowKeepTheRowsShownUntilTheNewOnesCome) {
    // A budget of 0 sends every count away from the window, so isCounting() and the keeping of old
    // rows can be seen.
    stat->setForegroundBudget(0);
    showMonths();
    Dataset& rows = *stat->statRows;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    ASSERT_EQ(rows.recordCount(), 6);
    DataGrid* grid = statGrid();
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("OutAmt"))).value<Money>(), Yuan("346.5"));

    // Two choices in a row: only the second is counted and shown.
    SelectComboText(Child<QComboBox>(stat, "dt22"), QStringLiteral("3"));
    EXPECT_TRUE(stat->isCounting());
    EXPECT_EQ(rows.recordCount(), 6);  // still the rows counted before
    SelectComboText(Child<QComboBox>(stat, "dt24"), QStringLiteral("9"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    EXPECT_EQ(rows.recordCount(), 2);  // 2024-9 and 2024-3
    SelectComboText(Child<QComboBox>(stat, "dt24"), QStringLiteral("12"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    // Months 3, 9, 10 and 12 of 2024 give four rows.
    ASSERT_EQ(rows.recordCount(), 4);

    const int march = RowOf(rows, QStringLiteral("BusiDate"), QStringLiteral("2024-3"));
    ASSERT_GE(march, 0);
    ExpandRow(grid, march);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    EXPECT_EQ(stat->breakdown()->recordCount(), 4);

    // Adds 12.3456 of expense in March under a new category, so March's expense becomes
    // 135+12.3456=147.3456 and the category breakdown grows from 4 rows to 5.
    PostEntry(ledger.conn, {"2024-03-15", 2, 1, "12.3456", "交通", "小乙", ""});
    // The recount after a save must keep both the expanded row and the current row.
    stat->FollowLedger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stat->isCounting(); }, 30000));
    ASSERT_EQ(grid->expandedRow(), march);
    EXPECT_EQ(rows.recNo(), march + 1);
    EXPECT_EQ(rows.valueAt(march, rows.fieldIndex(QStringLiteral("OutAmt"))).value<Money>(), Yuan("147.3456"));
    DataGrid* detail = Child<DataGrid>(stat, "gridStatDetail");
    EXPECT_EQ(stat->breakdown()->recordCount(), 5);  // 交通 is new in March
    EXPECT_EQ(detail->footerValue(detail->columnIndex(QStringLiteral("OutAmt"))).value<Money>(), Yuan("147.3456"));
}

// "预算" adds each month's expense budget and what is left of it to the month statistics, and each
// category's to a month's breakdown by category; other kinds have no budget columns.
TEST_F(ReportPanels, TheBudgetColumnsShowEachMonthsAndEachCategorysBudget) {
    // Sets expense budgets for March 2024: 100 for food and 30 for daily goods, so March's budget
    // is 130.
    SetBudget(ledger.conn, QStringLiteral("食品用餐"), 1, 2024, 3, Yuan("100"));
    SetBudget(ledger.conn, QStringLiteral("生活用品"), 1, 2024, 3, Yuan("30"));
    showMonths();
    auto* budget = Child<QToolButton>(stat, "btnStatBudget");
    ASSERT_TRUE(budget->isEnabled());
    // The budget columns appear only after the button is pressed.
    EXPECT_EQ(statGrid()->columnIndex(QStringLiteral("BudgetAmt")), -1);
    QTest::mouseClick(budget, Qt::LeftButton);
    ASSERT_TRUE(stat->budgetShown());
    Dataset& rows = *stat->statRows;
    const int march = RowOf(rows, QStringLiteral("BusiDate"), QStringLiteral("2024-3"));
    ASSERT_GE(march, 0);
    const int budgetColumn = statGrid()->columnIndex(QStringLiteral("BudgetAmt"));
    ASSERT_GE(budgetColumn, 0);
    EXPECT_EQ(statGrid()->model()->headerData(budgetColumn, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("预算"));
    EXPECT_EQ(rows.valueAt(march, rows.fieldIndex(QStringLiteral("BudgetAmt"))).value<Money>(), Yuan("130"));
    // 80 of 100 and 40 of 30: what is left is 20 and -10; O'Toys has no budget and stays out.
    EXPECT_EQ(rows.valueAt(march, rows.fieldIndex(QStringLiteral("BudgetLeft"))).value<Money>(), Yuan("10"));
    // December has no budget set, so its budget cell is null rather than zero.
    const int december = RowOf(rows, QStringLiteral("BusiDate"), QStringLiteral("2024-12"));
    ASSERT_GE(december, 0);
    EXPECT_TRUE(rows.valueAt(december, rows.fieldIndex(QStringLiteral("BudgetAmt"))).isNull());

    // With the month row expanded, the category breakdown carries each category's own budget; a
    // category without one gets a null budget.
    ExpandRow(statGrid(), march);
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
    DataGrid* detail = Child<DataGrid>(stat, "gridStatDetail");
    ASSERT_GE(detail->columnIndex(QStringLiteral("BudgetLeft")), 0);
    const Dataset& items = *stat->breakdown();
    const int food = RowOf(items, QStringLiteral("ItemName"), QStringLiteral("食品用餐"));
    const int toys = RowOf(items, QStringLiteral("ItemName"), QStringLiteral("O'Toys"));
    ASSERT_GE(food, 0);
    ASSERT_GE(toys, 0);
    EXPECT_EQ(items.valueAt(food, items.fieldIndex(QStringLiteral("BudgetAmt"))).value<Money>(), Yuan("100"));
    EXPECT_EQ(items.valueAt(food, items.fieldIndex(QStringLiteral("BudgetLeft"))).value<Money>(), Yuan("20"));
    EXPECT_TRUE(items.valueAt(toys, items.fieldIndex(QStringLiteral("BudgetAmt"))).isNull());
    // The breakdown by account has no budget.
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatFina"), Qt::LeftButton);
    EXPECT_EQ(detail->columnIndex(QStringLiteral("BudgetLeft")), -1);

    // The year kind disables the button and removes the columns. Returning to months brings them
    // back, and the next press hides them.
    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton3"), Qt::LeftButton);
    EXPECT_FALSE(budget->isEnabled());
    EXPECT_EQ(statGrid()->columnIndex(QStringLiteral("BudgetAmt")), -1);
    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton2"), Qt::LeftButton);
    EXPECT_GE(statGrid()->columnIndex(QStringLiteral("BudgetAmt")), 0);
    QTest::mouseClick(budget, Qt::LeftButton);
    EXPECT_EQ(statGrid()->columnIndex(QStringLiteral("BudgetAmt")), -1);
}

// A drill-down: the statistics kind, the row, the breakdown key (none for a click in the
// statistics grid), the breakdown row, the clicked column ("" for the "..." button), and what
// the search panel and the status pane show afterwards: the title, the entries, the amount
// columns and the period the date selectors show.
struct DrillCase {
    const char* name;
    // RadioButton1 for days, RadioButton2 for months, RadioButton3 for years.
    const char* kindButton;  // the statistics kind's button, by its name in the window layout
    const char* label;
    const char* keyButton;  // the breakdown's button; nullptr: click in the statistics grid
    const char* keyValue;
    const char* field;
    const char* title;
    // The expected entry ids, in the order the search list shows them.
    std::vector<int> ids;
    bool outShown;
    bool inShown;
    const char* from;
    const char* to;
};

class DrillDowns : public ReportPanels, public ::testing::WithParamInterface<DrillCase> {};

// Before the drill-down, the search panel is set to an unrelated search: income, 2020, account 2,
// 工资, 亲戚 and a memo. A drill-down that leaves any of these in place fails the id check or the
// control checks below.
TEST_P(DrillDowns, ClickOpensExactlyThoseEntriesWithItsTitle) {
    const DrillCase& c = GetParam();
    ready();
    QTest::mouseClick(Child<QRadioButton>(stat, c.kindButton), Qt::LeftButton);
    // The day kind's default range does not reach the ledger's days, so it is widened to all of
    // 2024.
    if (QByteArray(c.kindButton) == "RadioButton1") {
        Child<QDateEdit>(stat, "dt11")->setDate(QDate(2024, 1, 1));
        Child<QDateEdit>(stat, "dt12")->setDate(QDate(2024, 12, 31));
    }
    Dataset& rows = *stat->statRows;
    const int row = RowOf(rows, QStringLiteral("BusiDate"), QString::fromLatin1(c.label));
    ASSERT_GE(row, 0) << c.label;
    const std::vector<int> before = Ids(*find->results());
    // The search panel's controls hold a search of their own, unlike any drill-down's.
    QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindIn), Qt::LeftButton);
    Child<QDateEdit>(find, "dt11find")->setDate(QDate(2020, 1, 1));
    Child<QDateEdit>(find, "dt12find")->setDate(QDate(2020, 1, 2));
    Child<PickList>(find, "cbFinaNameFind")->selectValue(QStringLiteral("2"));
    categoryFilter()->setCurrentIndex(categoryFilter()->findText(QStringLiteral("工资")));
    Child<PickList>(find, "cbBenifitFind")->setCurrentIndex(Child<PickList>(find, "cbBenifitFind")->findText(QStringLiteral("亲戚")));
    Child<QLineEdit>(find, "edMemoFind")->setText(QStringLiteral("早餐"));
    const QString field = QString::fromLatin1(c.field);
    if (!c.keyButton) {
        ClickCell(statGrid(), row, field);
    } else {
        ExpandRow(statGrid(), row);
        QTest::mouseClick(Child<QRadioButton>(stat, c.keyButton), Qt::LeftButton);
        const Dataset& detail = *stat->breakdown();
        // StatKeyField gives the breakdown's key column for the kind currently chosen, so the row
        // is found by the name shown.
        const int detailRow = RowOf(detail, StatKeyField(stat->statDetailType()), QString::fromUtf8(c.keyValue));
        ASSERT_GE(detailRow, 0) << c.keyValue;
        // Another statistics row made current meanwhile does not change whose breakdown it is.
        rows.setRecNo(row == 0 ? 2 : 1);
        ClickCell(Child<DataGrid>(stat, "gridStatDetail"), detailRow, field);
    }
    EXPECT_EQ(status, QString::fromUtf8(c.title));
    EXPECT_EQ(Ids(*find->results()), c.ids);
    EXPECT_EQ(resultsGrid()->isColumnVisible(QStringLiteral("OutAmt")), c.outShown);
    EXPECT_EQ(resultsGrid()->isColumnVisible(QStringLiteral("InAmt")), c.inShown);
    // Only the "..." click (an empty field name) asks for a drag to be cancelled.
    EXPECT_EQ(dragsCancelled, field.isEmpty() ? 1 : 0);
    // Checks that the results really changed, so a list left over from an earlier search cannot
    // pass.
    EXPECT_NE(before, c.ids);

    // The controls show what the list holds: its period, direction and the one key chosen,
    // every other list at "全部" and no memo text.
    const int dir = field == QLatin1String("OutAmt") ? FindOut : field == QLatin1String("InAmt") ? FindIn : FindAll;
    auto keyShown = [&c](const char* button) {
        return c.keyButton && QByteArray(c.keyButton) == button ? QString::fromUtf8(c.keyValue) : QStringLiteral("全部");
    };
    EXPECT_EQ(Child<QDateEdit>(find, "dt11find")->text(), QString::fromLatin1(c.from));
    EXPECT_EQ(Child<QDateEdit>(find, "dt12find")->text(), QString::fromLatin1(c.to));
    EXPECT_TRUE(Child<RadioGroup>(find, "rgBusiDirFind")->button(dir)->isChecked());
    EXPECT_EQ(Child<PickList>(find, "cbFinaNameFind")->currentText(), keyShown("rdStatFina"));
    EXPECT_EQ(categoryFilter()->currentText(), keyShown("rdStatItem"));
    EXPECT_EQ(Child<PickList>(find, "cbBenifitFind")->currentText(), keyShown("rdStatBenifit"));
    EXPECT_TRUE(Child<QLineEdit>(find, "edMemoFind")->text().isEmpty());
    // So "查询" finds the same entries again.
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), c.ids);
    EXPECT_EQ(resultsGrid()->isColumnVisible(QStringLiteral("OutAmt")), c.outShown);
    EXPECT_EQ(resultsGrid()->isColumnVisible(QStringLiteral("InAmt")), c.inShown);
}

// Worked cases: "全部" as a beneficiary row adds no condition, so December shows both entry 8 and
// entry 13. The retired account still drills to its entry 10. In the year case, ids follow the
// date and then the order within the day, so entry 10 (03-01) comes before entries 5, 6 and 7
// (03-31).
INSTANTIATE_TEST_SUITE_P(
    Cases, DrillDowns,
    ::testing::Values(
        DrillCase{"MonthIncome", "RadioButton2", "2024-3", nullptr, "", "InAmt",
                  "收支查询:2024-3 收入 ", {6}, false, true, "2024-03-01", "2024-03-31"},
        DrillCase{"MonthExpense", "RadioButton2", "2024-3", nullptr, "", "OutAmt",
                  "收支查询:2024-3 支出 ", {10, 5, 7}, true, false, "2024-03-01", "2024-03-31"},
        DrillCase{"DayAllEntries", "RadioButton1", "2024-02-29", nullptr, "", "",
                  "收支查询:2024-02-29 ", {3, 4}, true, true, "2024-02-29", "2024-02-29"},
        DrillCase{"YearAllEntries", "RadioButton3", "2024", nullptr, "", "",
                  "收支查询:2024 ", {1, 2, 3, 4, 10, 5, 6, 7, 11, 12, 8, 13}, true, true, "2024-01-01", "2024-12-31"},
        DrillCase{"AccountRowAllEntries", "RadioButton2", "2024-3", "rdStatFina",
                  "工行卡", "", "收支查询:2024-3 账户[工行卡] ", {5}, true, true, "2024-03-01", "2024-03-31"},
        DrillCase{"RetiredAccountRowExpense", "RadioButton2", "2024-3", "rdStatFina",
                  "旧存折", "OutAmt", "收支查询:2024-3 账户[旧存折] 支出 ", {10}, true, false, "2024-03-01", "2024-03-31"},
        DrillCase{"AccountRowIncome", "RadioButton2", "2024-3", "rdStatFina",
                  "共同账户", "InAmt", "收支查询:2024-3 账户[共同账户] 收入 ", {6}, false, true, "2024-03-01", "2024-03-31"},
        DrillCase{"BeneficiaryRowExpense", "RadioButton3", "2024", "rdStatBenifit",
                  "小甲", "OutAmt", "收支查询:2024 支出 受益人[小甲] ", {8}, true, false, "2024-01-01", "2024-12-31"},
        DrillCase{"BeneficiaryNamedAllHasNoCondition", "RadioButton2", "2024-12",
                  "rdStatBenifit", "全部", "", "收支查询:2024-12 ", {8, 13}, true, true, "2024-12-01", "2024-12-31"},
        DrillCase{"CategoryWithQuote", "RadioButton2", "2024-3", "rdStatItem",
                  "O'Toys", "", "收支查询:2024-3 科目[O'Toys] ", {10}, true, true, "2024-03-01", "2024-03-31"},
        DrillCase{"CategoryOfADayIncome", "RadioButton1", "2024-03-31", "rdStatItem",
                  "奖金", "InAmt", "收支查询:2024-03-31 收入 科目[奖金] ", {6}, false, true, "2024-03-31", "2024-03-31"}),
    [](const auto& info) { return std::string(info.param.name); });

// Clicks on the date, difference and count columns must not write the status or open the search.
TEST_F(ReportPanels, ClicksOnOtherColumnsOpenNothing) {
    showMonths();
    ClickCell(statGrid(), 0, QStringLiteral("BusiDate"));
    ClickCell(statGrid(), 0, QStringLiteral("DiffAmt"));
    ClickCell(statGrid(), 0, QStringLiteral("RecNum"));
    EXPECT_EQ(statusWrites, 0);
    EXPECT_FALSE(find->results()->isOpen());
}

// The first search uses the default direction, which lists only the 2024 expenses. Their total,
// 346.5, matches the month statistics. The status is written once, and empty.
TEST_F(ReportPanels, SearchButtonUsesTheFiltersHidesTheOtherAmountAndClearsTheTitle) {
    EXPECT_FALSE(find->results()->isOpen());  // empty until the first search
    Child<QDateEdit>(find, "dt11find")->setDate(QDate(2024, 1, 1));
    Child<QDateEdit>(find, "dt12find")->setDate(QDate(2024, 12, 31));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{1, 3, 10, 5, 7, 11, 12, 8}));
    EXPECT_TRUE(status.isEmpty());
    EXPECT_EQ(statusWrites, 1);
    EXPECT_TRUE(resultsGrid()->isColumnVisible(QStringLiteral("OutAmt")));
    EXPECT_FALSE(resultsGrid()->isColumnVisible(QStringLiteral("InAmt")));
    EXPECT_EQ(resultsGrid()->footerValue(resultsGrid()->columnIndex(QStringLiteral("OutAmt"))).value<Money>(),
              Yuan("346.5"));

    // "收入" brings the income categories with "全部" chosen.
    QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindIn), Qt::LeftButton);
    EXPECT_EQ(categoryFilter()->currentText(), QStringLiteral("全部"));
    EXPECT_GE(categoryFilter()->findText(QStringLiteral("工资")), 0);
    EXPECT_LT(categoryFilter()->findText(QStringLiteral("食品用餐")), 0);
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{2, 4, 6, 13}));
    EXPECT_FALSE(resultsGrid()->isColumnVisible(QStringLiteral("OutAmt")));
    EXPECT_TRUE(resultsGrid()->isColumnVisible(QStringLiteral("InAmt")));

    // "全部" keeps the income categories; a category chosen from them still filters.
    QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindAll), Qt::LeftButton);
    EXPECT_GE(categoryFilter()->findText(QStringLiteral("工资")), 0);
    EXPECT_EQ(categoryFilter()->currentIndex(), 0);
    categoryFilter()->setCurrentIndex(categoryFilter()->findText(QStringLiteral("奖金")));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{6}));
    EXPECT_TRUE(resultsGrid()->isColumnVisible(QStringLiteral("OutAmt")));
    EXPECT_TRUE(resultsGrid()->isColumnVisible(QStringLiteral("InAmt")));
    categoryFilter()->setCurrentIndex(0);

    // Account, beneficiary and typed memo text together; a quote is just a character.
    Child<PickList>(find, "cbFinaNameFind")->selectValue(QStringLiteral("2"));
    // Account 2 together with the memo O'Brien finds entry 5; the quote matches as an ordinary
    // character.
    QTest::keyClicks(Child<QLineEdit>(find, "edMemoFind"), QStringLiteral("O'Brien"));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{5}));
    Child<PickList>(find, "cbBenifitFind")
        ->setCurrentIndex(Child<PickList>(find, "cbBenifitFind")->findText(QStringLiteral("小甲")));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{}));
    Child<QLineEdit>(find, "edMemoFind")->clear();
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    // With the memo cleared, account 2 and 小甲 match entries 2 and 8.
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{2, 8}));
    // Grid shows the account type by name.
    const QModelIndex type = resultsGrid()->model()->index(0, resultsGrid()->columnIndex(QStringLiteral("FinaProp")));
    EXPECT_EQ(type.data(Qt::DisplayRole).toString(), QStringLiteral("银行储蓄"));
}

// A date typed into one of the panels' date fields as a user types it: a click on its text, then
// the keys.
void TypeDate(QDateEdit* field, const QString& typed) {
    // Clicks near the right end of the date's text before typing, then types into whichever widget
    // now has the focus.
    QLineEdit* text = field->findChild<QLineEdit*>();
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(text->width() - 3, text->height() / 2));
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), typed);
}

// The day statistics count the days typed whole, as people write them, once each is finished by
// Enter or by leaving the field; a day that does not exist is refused with a message, and the
// field and the counts stay as they were.
TEST_F(ReportPanels, DayStatisticsCountTheDatesTypedWhole) {
    // Each step types one date and finishes it with Enter or Tab. A refused date must leave both
    // fields and the count unchanged. Worked example: from 2024-01-01 to 2024-03-31 gives entries
    // on five days, 01-15, 01-31, 02-29, 03-01 and 03-31, and moving the start to 01-31 drops the
    // first, leaving four.
    ready();
    BoxRecorder boxes;
    Dataset& rows = *stat->statRows;
    struct Step {
        const char* field;
        const char* typed;
        Qt::Key finish;
        QDate from;
        QDate to;
        int days;             // days with entries in the range
        const char* refusal;  // empty: taken
    };
    const Step steps[] = {
        {"dt11", "2024-2-29", Qt::Key_Return, QDate(2024, 2, 29), QDate(2024, 12, 13), 6, ""},
        {"dt12", "20240331", Qt::Key_Tab, QDate(2024, 2, 29), QDate(2024, 3, 31), 3, ""},
        {"dt11", "2024/1/1", Qt::Key_Tab, QDate(2024, 1, 1), QDate(2024, 3, 31), 5, ""},
        {"dt12", "2024-02-30", Qt::Key_Return, QDate(2024, 1, 1), QDate(2024, 3, 31), 5, "日期“2024-02-30”不存在"},
        {"dt11", "2024-1", Qt::Key_Tab, QDate(2024, 1, 1), QDate(2024, 3, 31), 5, "“2024-1”不是日期"},
        {"dt11", "2024-01-31", Qt::Key_Return, QDate(2024, 1, 31), QDate(2024, 3, 31), 4, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.field) + " " + step.typed);
        boxes.clear();
        TypeDate(Child<QDateEdit>(stat, step.field), QString::fromUtf8(step.typed));
        QTest::keyClick(QApplication::focusWidget(), step.finish);
        // An empty refusal text means the date must be taken.
        if (*step.refusal) {
            ASSERT_TRUE(QTest::qWaitFor([&boxes] { return !boxes.shown().isEmpty(); }, 5000));
            EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(step.refusal))) << boxes.lastText().toStdString();
        } else {
            // Lets any message box that would follow appear, so none showing really means none.
            QApplication::processEvents();
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
        }
        EXPECT_EQ(Child<QDateEdit>(stat, "dt11")->date(), step.from);
        EXPECT_EQ(Child<QDateEdit>(stat, "dt12")->date(), step.to);
        EXPECT_EQ(rows.recordCount(), step.days);
    }
}

// The search reads dates typed whole. "查询" takes no focus from the date field, so a date still
// being typed when it is clicked is read first; one that does not exist stops the search with a
// message and leaves the list as it was.
TEST_F(ReportPanels, SearchReadsTheDatesTypedWholeWhenQueryIsClicked) {
    BoxRecorder boxes;
    QDateEdit* from = Child<QDateEdit>(find, "dt11find");
    QDateEdit* to = Child<QDateEdit>(find, "dt12find");
    // Neither date is finished with Enter or Tab; the click on "查询" must read both.
    TypeDate(from, QStringLiteral("2024-1-1"));
    TypeDate(to, QStringLiteral("20241231"));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    EXPECT_EQ(from->date(), QDate(2024, 1, 1));
    EXPECT_EQ(to->date(), QDate(2024, 12, 31));
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{1, 3, 10, 5, 7, 11, 12, 8}));

    TypeDate(from, QStringLiteral("2024.3.31"));
    TypeDate(to, QStringLiteral("2024-3-31"));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    // The direction is still the default, so 2024-03-31 gives only its expenses, entries 5 and 7.
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{5, 7}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Counts every reopening of the results from here, to show the refused search never reads.
    QSignalSpy reads(find->results(), &Dataset::afterOpen);
    TypeDate(from, QStringLiteral("2024-02-30"));
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("日期“2024-02-30”不存在"))) << boxes.lastText().toStdString();
    // The refused start date leaves the field holding its previous day.
    EXPECT_EQ(from->date(), QDate(2024, 3, 31));
    EXPECT_EQ(reads.count(), 0);
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{5, 7}));
}

// On 2024-03-31 with all directions, the list is 5, 6, 7, so row 1 is entry 6. The "..." click
// opens it and cancels one drag; a click on the memo opens nothing more.
TEST_F(ReportPanels, EllipsisOpensTheEntryInTheEditorAndEndsTheDrag) {
    Child<QDateEdit>(find, "dt11find")->setDate(QDate(2024, 3, 31));
    Child<QDateEdit>(find, "dt12find")->setDate(QDate(2024, 3, 31));
    QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindAll), Qt::LeftButton);
    QTest::mouseClick(searchButton(), Qt::LeftButton);
    ASSERT_EQ(find->results()->recordCount(), 3);
    ClickCell(resultsGrid(), 1, QString());
    EXPECT_EQ(opened, (std::vector<int>{6}));
    EXPECT_EQ(dragsCancelled, 1);
    ClickCell(resultsGrid(), 1, QStringLiteral("MyMemo"));
    EXPECT_EQ(opened.size(), 1u);
}

// The search list of 2024-03-31 holds, in the day's order, 5 (工行卡 out 80), 6 (共同账户 in
// 1000), 7 (共同账户 out 40); 10 on 2024-03-01 stands above them when the range starts there.
struct MoveFixture : ReportPanels {
    void search(const QDate& from) {
        Child<QDateEdit>(find, "dt11find")->setDate(from);
        Child<QDateEdit>(find, "dt12find")->setDate(QDate(2024, 3, 31));
        QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindAll), Qt::LeftButton);
        QTest::mouseClick(searchButton(), Qt::LeftButton);
    }
    // Folds every row's day order, account order and balance into one sum, compared before and
    // after a menu action.
    long long fileState() {
        return ScalarInt(ledger.conn,
                         QStringLiteral("select sum(ID*DayRecNo*7 + FinaRecNo*13 + FinaBal) from tFinaDetail"));
    }
    // Clicking the memo cell makes a row current without opening it; recNo is 1-based.
    void select(int row) {
        ClickCell(resultsGrid(), row, QStringLiteral("MyMemo"));
        ASSERT_EQ(find->results()->recNo(), row + 1);
    }
};

// Each case is a move that must be refused. Entry 10 is first on its day and is moved up, and
// entry 7 is last on its day and is moved down. Entry 5 is first on 03-31, even though entry 10
// stands above it in the list. None of the three may change the file, reread the list or show a
// message.
TEST_F(MoveFixture, RefusalsChangeNothingAndReadNothing) {
    search(QDate(2024, 3, 1));
    ASSERT_EQ(Ids(*find->results()), (std::vector<int>{10, 5, 6, 7}));
    const long long before = fileState();
    QSignalSpy reads(find->results(), &Dataset::afterOpen);
    BoxRecorder boxes;
    struct Case {
        int row;
        const char* item;  // the menu item, by its name in the window layout
    } cases[] = {{0, "N1"}, {3, "N2"}, {1, "N1"}};
    for (const Case& c : cases) {
        select(c.row);
        Child<QAction>(find, c.item)->trigger();
        EXPECT_EQ(fileState(), before);
    }
    EXPECT_EQ(reads.count(), 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{10, 5, 6, 7}));
}

// After a move the list is read again, and the cursor stays on the entry that went down: 7 moved
// above 6 leaves the cursor on 6 at row 3. CheckLedger must still pass after each move.
TEST_F(MoveFixture, MovesReReadTheListStandingOnTheEntryThatWentDown) {
    search(QDate(2024, 3, 31));
    select(2);
    Child<QAction>(find, "N1")->trigger();  // 7 goes above 6
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{5, 7, 6}));
    EXPECT_EQ(find->results()->recNo(), 3);
    EXPECT_EQ(find->results()->integer(QStringLiteral("ID")), 6);
    EXPECT_EQ(resultsGrid()->view()->currentIndex().row(), 2);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok()) << CheckLedger(ledger.conn).summary().toStdString();

    select(0);
    // Moving 5 down below 7 leaves the cursor on 5, now at row 2.
    Child<QAction>(find, "N2")->trigger();  // 5 goes below 7
    EXPECT_EQ(Ids(*find->results()), (std::vector<int>{7, 5, 6}));
    EXPECT_EQ(find->results()->recNo(), 2);
    EXPECT_EQ(find->results()->integer(QStringLiteral("ID")), 5);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());

    // After an amendment the editor asks for the list again in place.
    ledger.conn.exec(QStringLiteral("update tFinaDetail set MyMemo='改过' where ID=5"));
    find->ReopenFindKeepPlace();
    EXPECT_EQ(find->results()->recNo(), 2);
    EXPECT_EQ(find->results()->text(QStringLiteral("MyMemo")), QStringLiteral("改过"));
}

}  // namespace
