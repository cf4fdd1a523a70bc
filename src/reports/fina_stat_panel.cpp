/*
 * Counts the ledger by day, month or year over a chosen range, and lets a row open into a
 * breakdown of its period by account, beneficiary or category. Two datasets feed two grids and a
 * chart: statRows holds the periods and breakdownRows the breakdown of the expanded row. Each is
 * read by readRows, on the window's connection while that stays within the foreground budget and
 * on its own BackgroundQuery after that. Budget figures are read into two hashes before each read
 * and filled into calculated cells row by row. Clicks on amounts, ellipses or chart parts build a
 * FindFilter for the find panel.
 */
#include "reports/fina_stat_panel.h"

#include "common/message_boxes.h"
#include "data/background_query.h"
#include "data/columns.h"
#include "data/dataset.h"
#include "plans/budget_actual.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "reports/report_controls.h"
#include "reports/report_titles.h"
#include "reports/stat_chart.h"
#include "widgets/data_grid.h"
#include "widgets/date_field.h"
#include "widgets/grid_print.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vestamor {

namespace {

// The height given to setDetailWidget for the breakdown area that opens under an expanded
// statistics row.
constexpr int kDetailHeight = 220;
// The fixed height of the strip of breakdown kind buttons above the breakdown grid; breakdownRoom
// measures past it to where the breakdown rows start.
constexpr int kDetailStripHeight = 33;
// An expanded row's breakdown shows at least this many rows beside the chart, which gives way.
constexpr int kLeastDetailRows = 3;
// The chart gets down to room for its title, two small pies and a few lines of their key; beside
// an expanded row's breakdown in a short panel, down to two lines of the key and no title.
constexpr int kLeastChartHeight = 96;
constexpr int kShortestChartHeight = 60;

// A non-editable list wide enough for four characters, such as a year, named after its control in
// the window layout.
QComboBox* MakeChoiceList(const char* name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(false);
    list->setMinimumContentsLength(4);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return list;
}

// The number a choice list shows, or 0 when nothing is selected.
int Chosen(const QComboBox* list) { return list->currentIndex() < 0 ? 0 : list->currentText().toInt(); }

// The "yyyy-MM-dd" text that BusiDate holds and the statistics statements take as their day
// bounds.
QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// Expense, income and difference always carry a footer sum; the count is summed only when countSum
// is set, which the statistics grid does and the breakdown grid does not.
QList<GridColumn> AmountColumns(bool countSum) {
    GridColumn count = GridColumn::integer(QStringLiteral("RecNum"), QStringLiteral("笔数"), 50);
    if (countSum)
        count.withSum();
    return {
        GridColumn::money(QStringLiteral("OutAmt"), QStringLiteral("支出"), 70).withColor(kExpenseColor).withSum(),
        GridColumn::money(QStringLiteral("InAmt"), QStringLiteral("收入"), 70).withColor(kIncomeColor).withSum(),
        GridColumn::money(QStringLiteral("DiffAmt"), QStringLiteral("差额"), 70).withSum(),
        count,
    };
}

}  // namespace

// The grids, charts and record sets are children, deleted after this panel's own part is gone:
// what they signal while they go (a reset collapsing the open breakdown) must not reach it.
TFinaStatPanel::~TFinaStatPanel() {
    // findChildren searches recursively, so every descendant loses its connections to this panel
    // here, before QObject's destructor deletes the children after this body has run.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// The two readers and both datasets are built on `conn`, and either reader's busy state drives the
// busy cursor of both grids.
TFinaStatPanel::TFinaStatPanel(Database& conn, QWidget* parent) : QWidget(parent), conn_(conn) {
    setObjectName(QStringLiteral("panelFinaStat"));
    statRows = new Dataset(&conn, this);
    statRows->setObjectName(QStringLiteral("qrFinaStat"));
    PrepareFinaStat(*statRows);
    breakdownRows = new Dataset(&conn, this);
    breakdownRows->setObjectName(QStringLiteral("qrFinaStatDetail"));
    PrepareFinaStat(*breakdownRows);
    statReader_ = new BackgroundQuery(conn, this);
    breakdownReader_ = new BackgroundQuery(conn, this);
    for (BackgroundQuery* reader : {statReader_, breakdownReader_})
        connect(reader, &BackgroundQuery::busyChanged, this, &TFinaStatPanel::showCountingState);
    for (Dataset* rows : {statRows, breakdownRows}) {
        // The budget cells are calculated fields next to DiffAmt; fillBudgetCells leaves them
        // empty when no budget figure matches the row.
        rows->addCalculatedField(QStringLiteral("BudgetAmt"), FieldKind::Money);
        rows->addCalculatedField(QStringLiteral("BudgetLeft"), FieldKind::Money);
        // PrepareFinaStat must already have set the DiffAmt handler: it is taken here and called
        // before the budget cells are filled, so both kinds of calculated field stay filled.
        const Dataset::CalcHandler counted = rows->calcHandler();
        rows->setCalcHandler([this, counted](Dataset& d) {
            counted(d);
            fillBudgetCells(d);
        });
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header = new QWidget(this);
    header->setObjectName(QStringLiteral("RzPanel2"));
    auto* headerRow = new QVBoxLayout(header);
    headerRow->setContentsMargins(6, 2, 4, 4);
    headerRow->setSpacing(2);
    titleLabel = new QLabel(QStringLiteral("收支统计:"), header);
    titleLabel->setObjectName(QStringLiteral("lbStatTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch(1);
    chartButton = new QToolButton(header);
    chartButton->setObjectName(QStringLiteral("btnStatChart"));
    chartButton->setText(QStringLiteral("图表"));
    chartButton->setToolTip(QStringLiteral("在表格下方以图表显示统计"));
    chartButton->setCheckable(true);
    // As high as the title, so that the header keeps its height.
    chartButton->setAutoRaise(true);
    // The buttons take the title's height so that the header keeps its height.
    chartButton->setFixedHeight(titleLabel->sizeHint().height());
    titleRow->addWidget(chartButton);
    budgetButton = new QToolButton(header);
    budgetButton->setObjectName(QStringLiteral("btnStatBudget"));
    budgetButton->setText(QStringLiteral("预算"));
    budgetButton->setToolTip(QStringLiteral("月统计中显示每月的支出预算和结余, 按科目展开时显示各科目的"));
    budgetButton->setCheckable(true);
    budgetButton->setAutoRaise(true);
    budgetButton->setFixedHeight(titleLabel->sizeHint().height());
    titleRow->addWidget(budgetButton);
    headerRow->addLayout(titleRow);

    // Each kind button sits in a row widget of its own, and radio buttons are only exclusive among
    // siblings by default, so this group is what keeps just one kind checked.
    auto* kinds = new QButtonGroup(this);
    // Returns the row and its layout; the radio button is the layout's first item, which the
    // callers read back with itemAt(0).
    auto kindRow = [this, headerRow, kinds](const char* name, const QString& text) {
        auto* row = new QWidget(header);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* button = new QRadioButton(text, row);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(80);
        kinds->addButton(button);
        layout->addWidget(button);
        headerRow->addWidget(row);
        return std::make_pair(row, layout);
    };
    auto toLabel = [](const char* name, QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("到"), parent);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };

    auto [dayRow, dayLayout] = kindRow("RadioButton1", QStringLiteral("日统计"));
    dailyButton = qobject_cast<QRadioButton*>(dayLayout->itemAt(0)->widget());
    dayFromEdit = MakeDateEdit("dt11", dayRow);
    dayToCaption = toLabel("lbTo1", dayRow);
    dayToEdit = MakeDateEdit("dt12", dayRow);
    dayLayout->addWidget(dayFromEdit);
    dayLayout->addWidget(dayToCaption);
    dayLayout->addWidget(dayToEdit);
    dayLayout->addStretch(1);

    auto [monthRow, monthLayout] = kindRow("RadioButton2", QStringLiteral("月统计"));
    monthlyButton = qobject_cast<QRadioButton*>(monthLayout->itemAt(0)->widget());
    monthFromYearList = MakeChoiceList("dt21", monthRow);
    monthFromList = MakeChoiceList("dt22", monthRow);
    monthToCaption = toLabel("lbTo2", monthRow);
    monthToYearList = MakeChoiceList("dt23", monthRow);
    monthToList = MakeChoiceList("dt24", monthRow);
    for (QWidget* w : {static_cast<QWidget*>(monthFromYearList), static_cast<QWidget*>(monthFromList),
                       static_cast<QWidget*>(monthToCaption), static_cast<QWidget*>(monthToYearList),
                       static_cast<QWidget*>(monthToList)})
        monthLayout->addWidget(w);
    monthLayout->addStretch(1);

    auto [yearRow, yearLayout] = kindRow("RadioButton3", QStringLiteral("年度统计"));
    yearlyButton = qobject_cast<QRadioButton*>(yearLayout->itemAt(0)->widget());
    yearFromList = MakeChoiceList("dt31", yearRow);
    yearToCaption = toLabel("lbTo3", yearRow);
    yearToList = MakeChoiceList("dt32", yearRow);
    yearLayout->addWidget(yearFromList);
    yearLayout->addWidget(yearToCaption);
    yearLayout->addWidget(yearToList);
    yearLayout->addStretch(1);
    column->addWidget(header);

    // Checked before the toggled connections below exist, so building the panel starts no count;
    // the selectors are shown directly instead.
    dailyButton->setChecked(true);
    showKindSelectors(StatKind::Day);

    // Column 0 is the ellipsis column that opens the find panel, column 1 the period label, then
    // the amounts.
    statGrid = new DataGrid(this);
    statGrid->setObjectName(QStringLiteral("DBGridEh2"));
    statGrid->setDataset(statRows);
    QList<GridColumn> statColumns = {
        GridColumn::ellipsis(50),
        GridColumn::text(QStringLiteral("BusiDate"), QStringLiteral("日期"), 80),
    };
    statColumns += AmountColumns(true);
    statGrid->setColumns(statColumns);
    statGrid->setReadOnly(true);
    statGrid->setFirstColumnFixed(true);
    statGrid->setFooterVisible(true);

    // The detail area: the breakdown kinds above the breakdown grid.
    detailArea = new QWidget;
    detailArea->setObjectName(QStringLiteral("StatDetailArea"));
    auto* area = new QVBoxLayout(detailArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* strip = new QWidget(detailArea);
    strip->setFixedHeight(kDetailStripHeight);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 0, 6, 0);
    auto* detailKinds = new QButtonGroup(detailArea);
    auto detailButton = [strip, stripLayout, detailKinds](const char* name, const QString& text) {
        auto* button = new QRadioButton(text, strip);
        button->setObjectName(QString::fromLatin1(name));
        detailKinds->addButton(button);
        stripLayout->addWidget(button);
        return button;
    };
    byAccountButton = detailButton("rdStatFina", QStringLiteral("账户收支"));
    byBeneficiaryButton = detailButton("rdStatBenifit", QStringLiteral("受益人收支"));
    byCategoryButton = detailButton("rdStatItem", QStringLiteral("科目收支"));
    stripLayout->addStretch(1);
    // Checked before the breakdown kinds are connected, so this choice reads no breakdown.
    byAccountButton->setChecked(true);
    area->addWidget(strip);
    detailGrid = new DataGrid(detailArea);
    detailGrid->setObjectName(QStringLiteral("gridStatDetail"));
    detailGrid->setDataset(breakdownRows);
    QList<GridColumn> detailColumns = {
        GridColumn::ellipsis(34),
        GridColumn::text(StatKeyField(StatType::Fina), StatKeyTitle(StatType::Fina), 90),
    };
    detailColumns += AmountColumns(false);
    detailGrid->setColumns(detailColumns);
    detailGrid->setReadOnly(true);
    detailGrid->setFirstColumnFixed(true);
    detailGrid->setFooterVisible(true);
    area->addWidget(detailGrid, 1);
    // Column 1 of the breakdown grid is the key column that RefreshStatDetail renames for each
    // breakdown kind.
    statGrid->setDetailWidget(detailArea, kDetailHeight);
    // The chart goes under the grid: the strip is too narrow to show them side by side, and the
    // grid stays where rows are expanded into their breakdowns.
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("splitStatChart"));
    split->setChildrenCollapsible(false);
    split->addWidget(statGrid);
    // The chart draws from both datasets: the periods while no row is expanded, the breakdown
    // while one is.
    statChart = new StatChart(statRows, breakdownRows, split);
    statChart->setMinimumHeight(kLeastChartHeight);
    split->addWidget(statChart);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    // Hidden until the chart button is checked; connectChart sizes it the first time it shows.
    statChart->hide();
    column->addWidget(split, 1);

    // Toggling the budget re-reads the statistics in place; RefreshStat reads the month budgets
    // only while budgetShown() holds.
    connect(budgetButton, &QToolButton::toggled, this, [this] { FollowLedger(); });
    // Fires when the category kind is switched on and when it is switched off, since the breakdown
    // grid shows budget columns only for categories.
    connect(byCategoryButton, &QRadioButton::toggled, this, [this] { showBudgetColumns(); });

    for (QRadioButton* button : {dailyButton, monthlyButton, yearlyButton}) {
        const StatKind kind = button == dailyButton   ? StatKind::Day
                              : button == monthlyButton ? StatKind::Month
                                                       : StatKind::Year;
        // A click on the kind already chosen toggles nothing and so runs nothing.
        connect(button, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on)
                ShowStatKind(kind);
        });
    }
    // Any change of either day bound recounts the day kind at once.
    for (QDateEdit* edit : {dayFromEdit, dayToEdit})
        connect(edit, &QDateEdit::dateChanged, this, [this] { RefreshStat(StatKind::Day); });
    for (QComboBox* list : {monthFromYearList, monthFromList, monthToYearList, monthToList})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { RefreshStat(StatKind::Month); });
    for (QComboBox* list : {yearFromList, yearToList})
        connect(list, &QComboBox::currentIndexChanged, this, [this] { RefreshStat(StatKind::Year); });
    for (QRadioButton* button : {byAccountButton, byBeneficiaryButton, byCategoryButton})
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RefreshStatDetail();
        });
    // The grid's rows count from 0 and the dataset's record numbers from 1, so row 0 is record 1;
    // the breakdown is read for that current record.
    connect(statGrid, &DataGrid::rowExpanded, this, [this](int row) {
        statRows->setRecNo(row + 1);
        RefreshStatDetail();
    });
    connect(statGrid, &DataGrid::cellClicked, this, &TFinaStatPanel::statCellClicked);
    connectChart();
    connect(statGrid, &DataGrid::ellipsisClicked, this, &TFinaStatPanel::statEllipsisClicked);
    connect(detailGrid, &DataGrid::cellClicked, this, &TFinaStatPanel::detailCellClicked);
    connect(detailGrid, &DataGrid::ellipsisClicked, this, &TFinaStatPanel::detailEllipsisClicked);

    // Both lists go out as reports: copied, exported, printed, titled by the period chosen.
    statGrid->setReportTitleSource([this] {
        const StatKind kind = statKind();
        // Gives the month zero-padded to two digits, so year 2024 and month 3 become "2024-03".
        auto month = [](const QComboBox* year, const QComboBox* month) {
            return QStringLiteral("%1-%2").arg(Chosen(year)).arg(Chosen(month), 2, 10, QLatin1Char('0'));
        };
        if (kind == StatKind::Month)
            return StatReportTitle(kind, month(monthFromYearList, monthFromList), month(monthToYearList, monthToList));
        if (kind == StatKind::Year)
            return StatReportTitle(kind, QString::number(Chosen(yearFromList)), QString::number(Chosen(yearToList)));
        return StatReportTitle(kind, DayText(dayFromEdit->date()), DayText(dayToEdit->date()));
    });
    detailGrid->setReportTitleSource([this] {
        // An empty label when no row is expanded or the statistics are closed.
        const int row = statGrid->expandedRow();
        const int label = statRows->isOpen() ? statRows->fieldIndex(col::BusiDate) : -1;
        return BreakdownReportTitle(statDetailType(), statKind(),
                                    row >= 0 && label >= 0 ? statRows->valueAt(row, label).toString() : QString());
    });
    // A printed list carries the chart that shows it: the periods' columns with the statistics,
    // the pies with an expanded breakdown.
    const auto chartOf = [this](bool breakdown) {
        return [this, breakdown] {
            QPicture picture;
            if (!chartShown() || (statGrid->expandedRow() >= 0) != breakdown)
                return picture;
            const QImage image = chartPicture(QSize(1600, breakdown ? 800 : 900));
            if (image.isNull())
                return picture;
            QPainter painter(&picture);
            painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
            painter.end();
            return picture;
        };
    };
    AddReportActions(statGrid->contextMenu(), statGrid, chartOf(false));
    AddReportActions(detailGrid->contextMenu(), detailGrid, chartOf(true));
}

// Falls back to the day kind when neither the year nor the month button is checked.
StatKind TFinaStatPanel::statKind() const {
    if (yearlyButton->isChecked())
        return StatKind::Year;
    if (monthlyButton->isChecked())
        return StatKind::Month;
    return StatKind::Day;
}

// Only the chosen kind's range controls stay visible; those of the other two kinds are hidden.
void TFinaStatPanel::showKindSelectors(StatKind kind) {
    for (QWidget* w :
         {static_cast<QWidget*>(dayFromEdit), static_cast<QWidget*>(dayToCaption), static_cast<QWidget*>(dayToEdit)})
        w->setVisible(kind == StatKind::Day);
    for (QWidget* w : {static_cast<QWidget*>(monthFromYearList), static_cast<QWidget*>(monthFromList),
                       static_cast<QWidget*>(monthToCaption), static_cast<QWidget*>(monthToYearList),
                       static_cast<QWidget*>(monthToList)})
        w->setVisible(kind == StatKind::Month);
    for (QWidget* w :
         {static_cast<QWidget*>(yearFromList), static_cast<QWidget*>(yearToCaption), static_cast<QWidget*>(yearToList)})
        w->setVisible(kind == StatKind::Year);
}

void TFinaStatPanel::ShowStatKind(StatKind kind) {
    showKindSelectors(kind);
    RefreshStat(kind);
}

// Does nothing until ready_ is set. A month range needs all four lists chosen, for example 2024-3
// to 2024-5 gives 2024-03-01 to 2024-05-31; a year range needs both years.
void TFinaStatPanel::RefreshStat(StatKind kind, std::function<void()> shown) {
    if (!ready_)
        return;
    StatRange range;
    switch (kind) {
    case StatKind::Day:
        range = {dayFromEdit->date(), dayToEdit->date()};
        break;
    case StatKind::Month:
        if (Chosen(monthFromYearList) && Chosen(monthFromList) && Chosen(monthToYearList) && Chosen(monthToList))
            range = MonthStatRange(Chosen(monthFromYearList), Chosen(monthFromList), Chosen(monthToYearList),
                                   Chosen(monthToList));
        break;
    case StatKind::Year:
        if (Chosen(yearFromList) && Chosen(yearToList))
            range = YearStatRange(Chosen(yearFromList), Chosen(yearToList));
        break;
    }
    // Only the month kind can show budgets, since budgetShown() also asks that this button be
    // enabled.
    budgetButton->setEnabled(kind == StatKind::Month);
    if (!range.from.isValid() || !range.to.isValid()) {
        // A selector without a choice has no period to count.
        statReader_->cancel();
        statRows->close();
        return;
    }
    // The budget figures must be read before the rows arrive, because each row's budget cells are
    // calculated from them as the row is computed.
    readMonthBudgets(range);
    showBudgetColumns();
    // Direction 0 counts expense and income together.
    SetStatStatement(*statRows, kind, 0, DayText(range.from), DayText(range.to));
    readRows(*statRows, *statReader_, std::move(shown));
}

// Cancels any read still on the side first, so an older result cannot replace these rows later.
// Rows are read on the window's connection within foregroundBudget_ milliseconds; a failure after
// the budget is spent starts the read again on the side, and any other failure goes on to the
// caller. `shown` runs after the rows are taken in, whichever way they were read.
void TFinaStatPanel::readRows(Dataset& rows, BackgroundQuery& reader, std::function<void()> shown) {
    reader.cancel();
    const auto takeIn = [&rows, shown = std::move(shown)](PageRows read) {
        rows.openRead(std::move(read));
        if (shown)
            shown();
    };
    if (foregroundBudget_ > 0) {
        QueryBudget budget(conn_, foregroundBudget_);
        try {
            PageRows read = rows.wholeReader()(conn_);
            takeIn(std::move(read));
            return;
        } catch (const DbError&) {
            if (!budget.spent())
                throw;
        }
    }
    // Also reached straight away when the budget is 0; a failure on the side is shown in an error
    // box.
    reader.run<PageRows>(rows.wholeReader(), takeIn, [](const QString& message) { ErrorBox(message); });
}

bool TFinaStatPanel::isCounting() const { return statReader_->isBusy() || breakdownReader_->isBusy(); }

// Either reader being busy puts the busy cursor on both grids; it goes only when both are idle.
void TFinaStatPanel::showCountingState() {
    for (DataGrid* grid : {statGrid, detailGrid}) {
        if (isCounting())
            grid->setCursor(Qt::BusyCursor);
        else
            grid->unsetCursor();
    }
}

// Falls back to accounts when neither the category nor the beneficiary button is checked.
StatType TFinaStatPanel::statDetailType() const {
    if (byCategoryButton->isChecked())
        return StatType::Item;
    if (byBeneficiaryButton->isChecked())
        return StatType::Benifit;
    return StatType::Fina;
}

// Invalid when the statistics are closed or empty. A row with nType 2 and label "2024-3" gives
// 2024-03-01 00:00 to 2024-03-31 23:59:59.999.
StatPeriod TFinaStatPanel::currentStatPeriod() const {
    if (!statRows->isOpen() || statRows->isEmpty())
        return {};
    // The row says which statement made it, so its label is read as that kind even if the
    // radio buttons were switched by code since.
    const int nType = statRows->integer(QStringLiteral("nType"));
    // Only an nType outside 1..3 falls back to the kind the buttons show.
    const StatKind kind = nType >= 1 && nType <= 3 ? static_cast<StatKind>(nType) : statKind();
    return StatRowPeriod(kind, statRows->text(col::BusiDate));
}

// Reads the breakdown of the current statistics row; nothing is read while the statistics are
// empty or the row's label does not read as its kind.
void TFinaStatPanel::RefreshStatDetail() {
    if (!statRows->isOpen() || statRows->isEmpty())
        return;
    const StatType statType = statDetailType();
    const StatPeriod period = currentStatPeriod();
    if (!period.isValid())
        return;
    // Column 0 is the ellipsis, so the key is column 1; for example the beneficiary kind makes it
    // the Benifit field titled "受益人".
    const int keyColumn = 1;
    GridColumn key = detailGrid->columns().value(keyColumn);
    key.field = StatKeyField(statType);
    key.title = StatKeyTitle(statType);
    detailGrid->setColumn(keyColumn, key);
    // Read before the breakdown itself for the same reason as the month budgets: each row's cells
    // are filled from them as it is computed.
    readCategoryBudgets(period);
    showBudgetColumns();
    SetStatDetailStatement(*breakdownRows, statType, period.begin, period.end);
    readRows(*breakdownRows, *breakdownReader_, {});
}

// Both conditions are needed: the button keeps its checked state while disabled for day and year
// counts.
bool TFinaStatPanel::budgetShown() const { return budgetButton->isChecked() && budgetButton->isEnabled(); }

// Budget columns show on the statistics grid while budgetShown() holds, and on the breakdown grid
// only when it also breaks down by category.
void TFinaStatPanel::showBudgetColumns() {
    const auto budgetColumns = [] {
        return QList<GridColumn>{
            GridColumn::money(QStringLiteral("BudgetAmt"), QStringLiteral("预算"), 70).withColor(kExpenseColor).withSum(),
            GridColumn::money(QStringLiteral("BudgetLeft"), QStringLiteral("结余"), 70).withSum(),
        };
    };
    // The grids' own columns are the first ones; the budget's, when shown, come after them.
    const auto follow = [&budgetColumns](DataGrid* grid, bool shown) {
        QList<GridColumn> columns = grid->columns();
        // The budget columns are recognised by BudgetLeft being the last column, so hiding drops
        // exactly the last two; they must stay the final pair.
        const bool has = !columns.isEmpty() && columns.last().field == QLatin1String("BudgetLeft");
        if (has == shown)
            return;
        if (shown)
            columns += budgetColumns();
        else
            columns.resize(columns.size() - 2);
        grid->setColumns(columns);
    };
    follow(statGrid, budgetShown());
    follow(detailGrid, budgetShown() && statDetailType() == StatType::Item);
}

// Fills monthBudgets_ keyed as the month labels of the statistics ("2024-3", month without its
// leading zero), so fillBudgetCells finds them by BusiDate.
void TFinaStatPanel::readMonthBudgets(const StatRange& range) {
    monthBudgets_.clear();
    if (!budgetShown())
        return;
    // Months before the first budget have none: only the months from it on are read, so a long
    // range of a household that began budgeting lately (or never) reads little or nothing.
    const std::optional<QDate> firstBudgeted = FirstBudgetedMonth(conn_, 1);
    if (!firstBudgeted || *firstBudgeted > range.to)
        return;
    // The later of the range's first month and the first budgeted month; a range from 2023-01 to
    // 2024-06 with budgets from 2024-02 reads 2024-02 through 2024-06.
    const QDate from = std::max(QDate(range.from.year(), range.from.month(), 1), *firstBudgeted);
    const QVector<BudgetReport> months =
        BudgetForMonths(conn_, 1, from.year(), from.month(), range.to.year(), range.to.month());
    // Each report is taken as the next month from `from`, one month per report in the order they
    // come.
    QDate month = from;
    for (const BudgetReport& report : months) {
        // A month without any budget shows none, rather than a "left" that is only its spending.
        Money budget;
        Money left;
        bool any = false;
        for (const BudgetLine& line : report.lines) {
            // Lines without a budget add neither budget nor left, so a month whose lines all have
            // zero budget gets no entry.
            if (line.budget.isZero())
                continue;
            any = true;
            budget += line.budget;
            left += line.left;
        }
        if (any)
            monthBudgets_.insert(QStringLiteral("%1-%2").arg(month.year()).arg(month.month()), {budget, left});
        month = month.addMonths(1);
    }
}

// Reads only the month of the period's first day, keyed by category name as the breakdown's
// ItemName holds it; lines without a budget are left out.
void TFinaStatPanel::readCategoryBudgets(const StatPeriod& period) {
    categoryBudgets_.clear();
    if (!budgetShown() || statDetailType() != StatType::Item)
        return;
    const QDate month = period.begin.date();
    for (const BudgetLine& line : BudgetForMonth(conn_, 1, month.year(), month.month()).lines) {
        if (!line.budget.isZero())
            categoryBudgets_.insert(line.itemName, {line.budget, line.left});
    }
}

void TFinaStatPanel::fillBudgetCells(Dataset& rows) const {
    // Which dataset is being computed picks the figures and the key: category names for the
    // breakdown, period labels for the statistics.
    const bool breakdown = &rows == breakdownRows;
    const QHash<QString, BudgetFigures>& figures = breakdown ? categoryBudgets_ : monthBudgets_;
    const auto found = figures.isEmpty() ? figures.cend() : figures.constFind(rows.text(breakdown ? col::ItemName : col::BusiDate));
    // No figures or no match leaves both cells null, which the grid shows empty.
    if (found == figures.cend()) {
        rows.setCalcValue(QStringLiteral("BudgetAmt"), QVariant());
        rows.setCalcValue(QStringLiteral("BudgetLeft"), QVariant());
        return;
    }
    rows.setCalcValue(QStringLiteral("BudgetAmt"), QVariant::fromValue(found->budget));
    rows.setCalcValue(QStringLiteral("BudgetLeft"), QVariant::fromValue(found->left));
}

// Builds a search over the current statistics row's whole days and direction `dirIndex`; when
// `statType` names a breakdown kind and the breakdown has rows, its current row's account,
// beneficiary or category narrows it too.
void TFinaStatPanel::FindFromStat(int dirIndex, StatType statType) {
    if (!findPanel_ || !statRows->isOpen() || statRows->isEmpty())
        return;
    const QString label = statRows->text(col::BusiDate);
    const StatPeriod period = currentStatPeriod();
    if (!period.isValid())
        return;
    FindFilter filter;
    filter.dirIndex = dirIndex;
    filter.from = DayText(period.begin.date());
    filter.to = DayText(period.end.date());
    QString finaName;
    const bool fromDetail = statType != StatType::None && breakdownRows->isOpen() && !breakdownRows->isEmpty();
    if (fromDetail && statType == StatType::Fina) {
        // The account goes in as its number, with the name passed along so that the find panel can
        // show an account its list does not offer.
        filter.finaValue = QString::number(breakdownRows->integer(col::FinaID));
        finaName = breakdownRows->text(col::FinaName);
    } else if (fromDetail && statType == StatType::Benifit) {
        filter.benifit = breakdownRows->text(col::Benifit);
    } else if (fromDetail && statType == StatType::Item) {
        filter.itemName = breakdownRows->text(col::ItemName);
    }
    // The results are shown and the status text is sent before the focus moves to the results.
    findPanel_->showFind(filter, finaName);
    emit statusTextRequested(FindFromStatTitle(label, filter, finaName));
    findPanel_->focusResults();
}

void TFinaStatPanel::statCellClicked(int row, const QString& field) {
    // Only the expense and income cells start a search; any other field, or a row outside the
    // statistics, is ignored.
    const int dirIndex = field == QLatin1String("OutAmt") ? FindOut : field == QLatin1String("InAmt") ? FindIn : -1;
    if (dirIndex < 0 || row < 0 || row >= statRows->recordCount())
        return;
    statRows->setRecNo(row + 1);
    FindFromStat(dirIndex, StatType::None);
}

void TFinaStatPanel::statEllipsisClicked(int row) {
    // Sent before the row is checked, so even a click outside the rows ends a drag of the strip.
    emit dragCancelRequested();
    if (row < 0 || row >= statRows->recordCount())
        return;
    statRows->setRecNo(row + 1);
    // The ellipsis searches both directions of the whole period.
    FindFromStat(FindAll, StatType::None);
}

void TFinaStatPanel::detailCellClicked(int row, const QString& field) {
    const int dirIndex = field == QLatin1String("OutAmt") ? FindOut : field == QLatin1String("InAmt") ? FindIn : -1;
    if (dirIndex < 0 || row < 0 || row >= breakdownRows->recordCount())
        return;
    breakdownRows->setRecNo(row + 1);
    // The breakdown belongs to the expanded statistics row, whichever row was clicked since.
    if (statGrid->expandedRow() >= 0)
        statRows->setRecNo(statGrid->expandedRow() + 1);
    // The row's own StatType says what its key is, which holds even if the kind buttons were
    // switched since it was read.
    FindFromStat(dirIndex, static_cast<StatType>(breakdownRows->integer(QStringLiteral("StatType"))));
}

void TFinaStatPanel::detailEllipsisClicked(int row) {
    emit dragCancelRequested();
    if (row < 0 || row >= breakdownRows->recordCount())
        return;
    breakdownRows->setRecNo(row + 1);
    // The breakdown belongs to the expanded statistics row, whichever row was clicked since.
    if (statGrid->expandedRow() >= 0)
        statRows->setRecNo(statGrid->expandedRow() + 1);
    FindFromStat(FindAll, static_cast<StatType>(breakdownRows->integer(QStringLiteral("StatType"))));
}

void TFinaStatPanel::connectChart() {
    // The splitter is taken as the chart's parent, as the constructor set it up.
    connect(chartButton, &QToolButton::toggled, this, [this](bool on) {
        auto* split = static_cast<QSplitter*>(statChart->parentWidget());
        const int grid = statGrid->height();
        statChart->setVisible(on);
        // The first time the chart takes a little more than half of the grid's height.
        if (on && !chartSized_) {
            chartSized_ = true;
            // With the grid 400 high the sizes become 180 for the grid and 220 for the chart.
            split->setSizes({grid * 45 / 100, grid - grid * 45 / 100});
        }
        keepBreakdownRoom();
    });
    connect(statGrid, &DataGrid::rowExpanded, this, &TFinaStatPanel::keepBreakdownRoom);
    connect(statGrid, &DataGrid::rowCollapsed, this, &TFinaStatPanel::keepBreakdownRoom);
    // An expanded row's breakdown is what the chart shows while it is open.
    auto showBreakdown = [this] {
        const int row = statGrid->expandedRow();
        if (row < 0)
            return;
        const QString label = statRows->valueAt(row, statRows->fieldIndex(col::BusiDate)).toString();
        statChart->showBreakdown(label + QLatin1Char(' ') + StatKeyTitle(statDetailType()) + QStringLiteral("收支"));
    };
    connect(statGrid, &DataGrid::rowExpanded, this, showBreakdown);
    for (QRadioButton* button : {byAccountButton, byBeneficiaryButton, byCategoryButton})
        connect(button, &QRadioButton::toggled, this, [showBreakdown](bool on) {
            if (on)
                showBreakdown();
        });
    // Collapsing a row takes the chart back to the periods.
    connect(statGrid, &DataGrid::rowCollapsed, statChart, &StatChart::showPeriods);
    // A column or slice stands for its row's amount: a click on it is a click on that cell.
    connect(statChart, &StatChart::periodAmountClicked, this, &TFinaStatPanel::statCellClicked);
    connect(statChart, &StatChart::breakdownAmountClicked, this, &TFinaStatPanel::detailCellClicked);
}

// The least height of the statistics grid that shows one expanded row with kLeastDetailRows of its
// breakdown: the grid's header, footer and frame, one statistics row, the detail area down to its
// first breakdown row, and the rows.
int TFinaStatPanel::breakdownRoom() const {
    // Measured on the grids as they are laid out: their headers, footers and frames, and where
    // the breakdown's first row starts in the detail area.
    detailArea->layout()->activate();
    const QWidget* statViewport = statGrid->view()->viewport();
    const QWidget* detailViewport = detailGrid->view()->viewport();
    const int statChrome = statGrid->height() - statViewport->height();
    const int detailTop = detailViewport->mapTo(detailArea, QPoint(0, 0)).y();
    return statChrome + statGrid->baseRowHeight() + detailTop + kLeastDetailRows * detailGrid->baseRowHeight();
}

// Without a shown chart or an expanded row the grid has no minimum and the chart its usual one.
// Otherwise the chart gives way: with 500 to share and 450 needed its minimum is 60, and with 700
// it stays 96.
void TFinaStatPanel::keepBreakdownRoom() {
    const int row = statGrid->expandedRow();
    if (!chartShown() || row < 0) {
        statGrid->setMinimumHeight(0);
        statChart->setMinimumHeight(kLeastChartHeight);
        return;
    }
    auto* split = static_cast<QSplitter*>(statChart->parentWidget());
    const int least = breakdownRoom();
    // The handle's width is not room for either side.
    const int whole = split->height() - split->handleWidth();
    statChart->setMinimumHeight(std::clamp(whole - least, kShortestChartHeight, kLeastChartHeight));
    statGrid->setMinimumHeight(least);
    // Only a grid shorter than it needs is enlarged; a taller one keeps its size.
    if (split->sizes().value(0) < least)
        split->setSizes({least, std::max(0, whole - least)});
    // The expanded row goes to the top when it and its breakdown's first rows are not in sight;
    // the view learns the row's new height and its scroll range first.
    QTableView* view = statGrid->view();
    view->doItemsLayout();
    const int shown = view->viewport()->height();
    // The viewport height the expanded row and its first breakdown rows take, the grid's own
    // chrome left out.
    const int needed = least - (statGrid->height() - shown);
    const int top = view->rowViewportPosition(row);
    // A row above the view, or one whose breakdown would run past the bottom, is scrolled to the
    // top.
    if (top < 0 || top + needed > shown)
        view->scrollTo(statGrid->model()->index(row, 1), QAbstractItemView::PositionAtTop);
}

void TFinaStatPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The splitter's height changes with the panel, so the room for the breakdown is worked out
    // again.
    keepBreakdownRoom();
}

bool TFinaStatPanel::chartShown() const { return chartButton->isChecked(); }

QImage TFinaStatPanel::chartPicture(const QSize& size) const {
    // An empty image when the chart is hidden, which chartOf passes on as an empty picture.
    return chartShown() ? statChart->picture(size) : QImage();
}

void TFinaStatPanel::FollowLedger() {
    // Nothing is re-read while the statistics are closed, as they are when the chosen period is
    // incomplete.
    if (!statRows->isOpen())
        return;
    // The periods are read from the day totals, a few rows: the grid, its breakdown and the chart
    // are read again whole, and the row the user was on and the one expanded stay so.
    const int field = statRows->fieldIndex(col::BusiDate);
    const int expanded = statGrid->expandedRow();
    const QString label = expanded >= 0 ? statRows->valueAt(expanded, field).toString() : QString();
    // The current and expanded rows are remembered by label, not by position, so they are found
    // again if periods were added or removed.
    const QString current = statRows->isEmpty() ? QString() : statRows->text(col::BusiDate);
    const int scrolled = statGrid->view()->verticalScrollBar()->value();
    // The callback runs once the new rows are taken in, on either path of readRows.
    RefreshStat(statKind(), [this, current, label, scrolled] {
        if (!statRows->isOpen())
            return;
        // The current row is sought again by its label; it is looked for only when there was one.
        if (!current.isEmpty())
            statRows->locate(col::BusiDate, current);
        // A label no longer in the statistics leaves no row expanded.
        if (!label.isEmpty()) {
            const int labels = statRows->fieldIndex(col::BusiDate);
            for (int row = 0; row < statRows->recordCount(); ++row)
                if (statRows->valueAt(row, labels).toString() == label) {
                    statGrid->setRowExpanded(row, true);
                    break;
                }
        }
        // The scroll position is set back last, after expanding has changed the rows' heights.
        statGrid->view()->verticalScrollBar()->setValue(scrolled);
    });
}

}  // namespace vestamor
