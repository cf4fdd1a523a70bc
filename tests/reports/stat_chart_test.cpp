#include "chart_reading.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "report_ledger.h"

#include "data/dataset.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/report_startup.h"
#include "reports/stat_chart.h"
#include "settings/sys_cfg_store.h"
#include "widgets/data_grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>

#include <cmath>
#include <vector>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

Money MoneyAt(const Dataset& rows, int row, const char* field) {
    return Dataset::coerce(FieldKind::Money, rows.valueAt(row, rows.fieldIndex(QString::fromLatin1(field))))
        .value<Money>();
}

QString TextAt(const Dataset& rows, int row, const QString& field) {
    return rows.valueAt(row, rows.fieldIndex(field)).toString();
}

template <typename T>
T* SeriesOf(QChart* chart) {
    for (QAbstractSeries* s : chart->series())
        if (auto* wanted = qobject_cast<T*>(s))
            return wanted;
    return nullptr;
}

QBarSet* BarSet(QChart* chart, const QString& label) {
    auto* bars = SeriesOf<QBarSeries>(chart);
    if (!bars)
        return nullptr;
    for (QBarSet* set : bars->barSets())
        if (set->label() == label)
            return set;
    return nullptr;
}

QLineSeries* Line(QChart* chart, const QString& name) {
    for (QAbstractSeries* s : chart->series())
        if (s->name() == name)
            return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

// The figures a chart draws for "支出" or "收入", whether as columns or, for many periods, a line.
std::vector<double> DrawnValues(QChart* chart, const QString& name) {
    std::vector<double> values;
    if (QBarSet* set = BarSet(chart, name)) {
        for (int i = 0; i < set->count(); ++i)
            values.push_back(set->at(i));
    } else if (QLineSeries* line = Line(chart, name)) {
        for (int i = 0; i < line->count(); ++i) {
            EXPECT_DOUBLE_EQ(line->at(i).x(), i);
            values.push_back(line->at(i).y());
        }
    }
    return values;
}

QPieSeries* Pie(QChart* chart, const QString& name) {
    for (QAbstractSeries* s : chart->series())
        if (s->name() == name)
            return qobject_cast<QPieSeries*>(s);
    return nullptr;
}

QString DayText(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

QString ShareText(Money part, Money whole) {
    return QString::number(100.0 * static_cast<double>(part.units()) / static_cast<double>(whole.units()), 'f', 1) +
           QLatin1Char('%');
}

QString ShareOf(double part, double whole) { return QString::number(100 * part / whole, 'f', 1) + QLatin1Char('%'); }

std::vector<int> Ids(const Dataset& d) {
    std::vector<int> ids;
    for (int r = 0; d.isOpen() && r < d.recordCount(); ++r)
        ids.push_back(d.valueAt(r, d.fieldIndex(QStringLiteral("ID"))).toInt());
    return ids;
}

int RowOf(const Dataset& d, const QString& field, const QString& value) {
    for (int r = 0; r < d.recordCount(); ++r)
        if (TextAt(d, r, field) == value)
            return r;
    return -1;
}

void ClickCell(DataGrid* grid, int row, const QString& field) {
    const int column = grid->columnIndex(field);
    ASSERT_GE(column, 0) << field.toStdString();
    QRect cell = grid->cellRect(row, column);
    cell.setHeight(std::min(cell.height(), grid->baseRowHeight()));
    QTest::mouseClick(grid->cellSurface(column), Qt::LeftButton, {}, cell.center());
}

void ExpandRow(DataGrid* grid, int row) {
    QRect cell = grid->cellRect(row, 0);
    cell.setHeight(grid->baseRowHeight());
    QTest::mouseClick(grid->cellSurface(0), Qt::LeftButton, {}, DataGrid::toggleRect(cell).center());
}

// Where a point of the chart (its own coordinates) lies on the view's viewport.
QPoint OnViewport(QChartView* view, const QPointF& inChart) {
    return view->mapFromScene(view->chart()->mapToScene(inChart));
}

QPieSlice* SliceNamed(QPieSeries* pie, const QString& name) {
    for (QPieSlice* slice : pie->slices())
        if (slice->label() == name)
            return slice;
    return nullptr;
}

// A point well inside a slice, on the view's viewport.
QPoint InSlice(QChartView* view, const QPieSeries* pie, const QPieSlice* slice) {
    const QRectF plot = view->chart()->plotArea();
    const QPointF centre(plot.left() + pie->horizontalPosition() * plot.width(),
                         plot.top() + pie->verticalPosition() * plot.height());
    const double radius = pie->pieSize() * std::min(plot.width(), plot.height()) / 2;
    const double angle = (slice->startAngle() + slice->angleSpan() / 2) * M_PI / 180;
    return OnViewport(view, centre + QPointF(std::sin(angle), -std::cos(angle)) * radius * 0.6);
}

// A point in the middle of a period's expense or income column, on the view's viewport; two
// columns share a period's 0.8 of the axis: expense the left half, income the right.
QPoint InColumn(QChartView* view, int index, bool income, double height) {
    auto* bars = SeriesOf<QBarSeries>(view->chart());
    return OnViewport(view, view->chart()->mapToPosition(QPointF(index + (income ? 0.2 : -0.2), height), bars));
}

// The statistics panel beside the search panel over the fixed ledger, as the main window
// places them, with the chart switched on by its button.
struct StatCharts : ::testing::Test {
    StatCharts() : stat(new TFinaStatPanel(ledger.conn, &window)), find(new TFinaFindPanel(ledger.conn, &window)) {
        BuildReportLedger(ledger.conn);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(stat);
        row->addWidget(find);
        stat->setFixedWidth(432);
        find->setFixedWidth(384);
        window.resize(816, 700);
        stat->setFindPanel(find);
        QObject::connect(stat, &TFinaStatPanel::statusTextRequested, [this](const QString& t) {
            status = t;
            ++statusWrites;
        });
        find->refillBeneficiaries();
        find->refillCategories(static_cast<int>(TSysCfgKind::Pay));
        find->refillAccounts();
        SetReportSelectors(*stat, *find, QDate(2024, 12, 13));
        EXPECT_TRUE(ShowActive(&window));
        ShowStartupStat(*stat);
    }
    QToolButton* chartButton() { return Child<QToolButton>(stat, "btnStatChart"); }
    DataGrid* statGrid() { return Child<DataGrid>(stat, "DBGridEh2"); }
    DataGrid* detailGrid() { return Child<DataGrid>(stat, "gridStatDetail"); }
    QChartView* periodView() { return Child<QChartView>(stat, "chartStatPeriods"); }
    QChartView* detailView() { return Child<QChartView>(stat, "chartStatDetail"); }
    void showChart() {
        if (!chartButton()->isChecked())
            QTest::mouseClick(chartButton(), Qt::LeftButton);
        ASSERT_TRUE(stat->chartPart()->isVisible());
    }
    void pick(const char* kindButton) { QTest::mouseClick(Child<QRadioButton>(stat, kindButton), Qt::LeftButton); }
    // Waits until the shown chart has laid out its plot, as a person waits for it to appear.
    void waitForPlot(QChartView* view) {
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible() && !view->chart()->plotArea().isEmpty(); },
                                    10000));
        QTest::qWait(20);
    }

    // The columns and the line hold the grid's rows, oldest at the left, in the chart's unit;
    // the axis names the newest period last and the tooltip gives the exact amounts.
    void expectChartIsGrid() {
        const Dataset& rows = *stat->statRows;
        QChart* chart = periodView()->chart();
        const int count = rows.isOpen() ? rows.recordCount() : 0;
        ASSERT_EQ(statGrid()->model()->rowCount(), count);
        if (count == 0) {
            EXPECT_TRUE(chart->series().isEmpty());
            return;
        }
        const std::vector<double> expense = DrawnValues(chart, QStringLiteral("支出"));
        const std::vector<double> income = DrawnValues(chart, QStringLiteral("收入"));
        QLineSeries* diff = Line(chart, QStringLiteral("差额"));
        ASSERT_NE(diff, nullptr);
        ASSERT_EQ(static_cast<int>(expense.size()), count);
        ASSERT_EQ(static_cast<int>(income.size()), count);
        ASSERT_EQ(diff->count(), count);
        const double scale = stat->chartPart()->periodScale();
        for (int i = 0; i < count; ++i) {
            const int row = count - 1 - i;
            const Money out = MoneyAt(rows, row, "OutAmt");
            const Money in = MoneyAt(rows, row, "InAmt");
            const Money difference = MoneyAt(rows, row, "DiffAmt");
            EXPECT_EQ(difference, in - out);
            EXPECT_DOUBLE_EQ(expense[i], out.toDouble() / scale) << i;
            EXPECT_DOUBLE_EQ(income[i], in.toDouble() / scale) << i;
            EXPECT_DOUBLE_EQ(diff->at(i).y(), difference.toDouble() / scale) << i;
            EXPECT_DOUBLE_EQ(diff->at(i).x(), i);
            const QString tip = stat->chartPart()->periodToolTip(i);
            EXPECT_TRUE(tip.startsWith(TextAt(rows, row, QStringLiteral("BusiDate")))) << tip.toStdString();
            EXPECT_TRUE(tip.contains(QStringLiteral("支出 ") + out.toPlainText())) << tip.toStdString();
            EXPECT_TRUE(tip.contains(QStringLiteral("收入 ") + in.toPlainText())) << tip.toStdString();
        }
        auto* axis = qobject_cast<QCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
        ASSERT_NE(axis, nullptr);
        const QString newest = TextAt(rows, 0, QStringLiteral("BusiDate"));
        EXPECT_TRUE(newest.endsWith(axis->categoriesLabels().last())) << axis->categoriesLabels().last().toStdString();
        EXPECT_DOUBLE_EQ(axis->endValue(axis->categoriesLabels().last()), count - 1);
    }

    TempLedger ledger;
    QWidget window;
    TFinaStatPanel* stat;
    TFinaFindPanel* find;
    QString status;
    int statusWrites = 0;
};

TEST_F(StatCharts, ButtonShowsAndHidesTheChartAndItsPicture) {
    EXPECT_FALSE(stat->chartShown());
    EXPECT_FALSE(stat->chartPart()->isVisible());
    EXPECT_TRUE(stat->chartPicture(QSize(400, 300)).isNull());
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    EXPECT_TRUE(stat->chartShown());
    EXPECT_TRUE(periodView()->isVisible());
    // The grid keeps a good part of the height.
    EXPECT_GT(statGrid()->height(), 100);
    EXPECT_GT(stat->chartPart()->height(), 150);
    const QImage picture = stat->chartPicture(QSize(640, 360));
    EXPECT_EQ(picture.size(), QSize(640, 360));
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    EXPECT_FALSE(stat->chartPart()->isVisible());
    EXPECT_TRUE(stat->chartPicture(QSize(400, 300)).isNull());
}

// Each selector change recounts the statistics once; the chart draws the same rows without
// reading anything more, also when it is switched on after changes made while it was hidden.
TEST_F(StatCharts, ColumnsFollowEverySelectorFromTheRowsRead) {
    showChart();
    QSignalSpy reads(stat->statRows, &Dataset::afterOpen);
    pick("RadioButton2");  // 2024-1 .. 2024-12: six months
    EXPECT_EQ(stat->statRows->recordCount(), 6);
    expectChartIsGrid();
    struct Step {
        const char* list;
        const char* text;
        int rows;
    } steps[] = {{"dt22", "3", 4}, {"dt21", "2023", 7}, {"dt24", "9", 5}, {"dt23", "2023", 0}, {"dt23", "2024", 5}};
    for (const Step& s : steps) {
        auto* list = Child<QComboBox>(stat, s.list);
        list->setCurrentIndex(list->findText(QString::fromLatin1(s.text)));
        ASSERT_EQ(stat->statRows->recordCount(), s.rows) << s.list << " " << s.text;
        expectChartIsGrid();
    }
    pick("RadioButton3");
    ASSERT_EQ(stat->statRows->recordCount(), 1);
    expectChartIsGrid();
    pick("RadioButton1");
    Child<QDateEdit>(stat, "dt11")->setDate(QDate(2023, 12, 1));
    ASSERT_EQ(stat->statRows->recordCount(), 9);
    expectChartIsGrid();
    EXPECT_EQ(reads.count(), 1 + 5 + 1 + 2);

    // Hidden, the chart lets the selectors run alone; shown again, it draws what is there.
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    Child<QDateEdit>(stat, "dt11")->setDate(QDate(2024, 3, 1));
    ASSERT_EQ(stat->statRows->recordCount(), 5);
    reads.clear();
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    expectChartIsGrid();
    EXPECT_EQ(reads.count(), 0);
}

// After a save the statistics on show are counted again, with the chart or without it; an
// expanded row stays expanded and the pies take in the new entry.
TEST_F(StatCharts, ChartFollowsTheLedgerAfterASave) {
    pick("RadioButton2");
    QSignalSpy reads(stat->statRows, &Dataset::afterOpen);
    PostEntry(ledger.conn, {"2024-03-15", 2, 1, "12.3456", "交通", "小乙", ""});
    stat->FollowLedger();
    EXPECT_EQ(reads.count(), 1);
    const int march = RowOf(*stat->statRows, QStringLiteral("BusiDate"), QStringLiteral("2024-3"));
    EXPECT_EQ(MoneyAt(*stat->statRows, march, "OutAmt"), Yuan("147.3456"));

    showChart();
    ExpandRow(statGrid(), march);
    ASSERT_TRUE(stat->chartPart()->breakdownShown());
    PostEntry(ledger.conn, {"2024-12-02", 1, 2, "0.5", "奖金", "小甲", ""});
    stat->FollowLedger();
    EXPECT_EQ(reads.count(), 2);
    ASSERT_EQ(statGrid()->expandedRow(), march);
    EXPECT_EQ(MoneyAt(*stat->statRows, march, "OutAmt"), Yuan("147.3456"));
    EXPECT_EQ(MoneyAt(*stat->statRows, 0, "InAmt"), Yuan("7.5"));
    QPieSeries* expense = Pie(detailView()->chart(), QStringLiteral("支出"));
    ASSERT_NE(expense, nullptr);
    const Dataset& detail = *stat->breakdown();
    const int bank = RowOf(detail, QStringLiteral("FinaName"), QStringLiteral("工行卡"));
    ASSERT_GE(bank, 0);
    EXPECT_DOUBLE_EQ(expense->slices().value(bank)->value(), 92.3456);
    EXPECT_TRUE(stat->chartPart()->sliceToolTip(bank, false).contains(QStringLiteral("支出 92.3456")));
    // Collapsed, the chart shows the recounted periods.
    ExpandRow(statGrid(), march);
    EXPECT_FALSE(stat->chartPart()->breakdownShown());
    expectChartIsGrid();
}

// Half a year of days is too many for columns in the strip: expense and income become lines
// holding the same figures, and a click on the expense line is a click on that day's expense.
TEST_F(StatCharts, ManyPeriodsAreLinesWithTheSameFiguresAndClicks) {
    for (int i = 0; i < 150; ++i) {
        const QByteArray day = QDate(2023, 6, 1).addDays(i).toString(Qt::ISODate).toLatin1();
        const QByteArray amount = QByteArray::number(i % 7 == 0 ? 500 + i : i + 1);
        PostEntry(ledger.conn, {day.constData(), 1, i % 3 == 0 ? 2 : 1, amount.constData(), "食品用餐", "小甲", ""});
    }
    showChart();
    Child<QDateEdit>(stat, "dt11")->setDate(QDate(2023, 6, 1));
    Child<QDateEdit>(stat, "dt12")->setDate(QDate(2023, 12, 31));
    ASSERT_EQ(stat->statRows->recordCount(), 151);
    QChartView* view = periodView();
    waitForPlot(view);
    EXPECT_EQ(SeriesOf<QBarSeries>(view->chart()), nullptr);
    expectChartIsGrid();

    // 2023-06-15 (i = 14): an expense of 514, nothing in.
    const Dataset& rows = *stat->statRows;
    const int row = RowOf(rows, QStringLiteral("BusiDate"), QStringLiteral("2023-06-15"));
    ASSERT_GE(row, 0);
    QLineSeries* expense = Line(view->chart(), QStringLiteral("支出"));
    ASSERT_NE(expense, nullptr);
    const int index = rows.recordCount() - 1 - row;
    const QPointF at = view->chart()->mapToPosition(expense->at(index), expense);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, OnViewport(view, at));
    EXPECT_EQ(status, QStringLiteral("收支查询:2023-06-15 支出 "));
    EXPECT_EQ(statusWrites, 1);
    const std::vector<int> fromChart = Ids(*find->results());
    ASSERT_EQ(fromChart.size(), 1u);
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    ClickCell(statGrid(), row, QStringLiteral("OutAmt"));
    EXPECT_EQ(Ids(*find->results()), fromChart);
}

// March 2024: expense 工行卡 80, 共同账户 40, 旧存折 15 (135); income 共同账户 1000. The key
// names each row with its expense and income shares to a tenth; a slice carries its row's name.
TEST_F(StatCharts, ExpandedBreakdownShowsPiesWithShares) {
    showChart();
    pick("RadioButton2");
    const int march = RowOf(*stat->statRows, QStringLiteral("BusiDate"), QStringLiteral("2024-3"));
    ExpandRow(statGrid(), march);
    waitForPlot(detailView());
    QChart* chart = detailView()->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("2024-3 账户收支"));
    const Dataset& detail = *stat->breakdown();
    QPieSeries* expense = Pie(chart, QStringLiteral("支出"));
    QPieSeries* income = Pie(chart, QStringLiteral("收入"));
    ASSERT_TRUE(expense && income);
    ASSERT_EQ(expense->count(), detail.recordCount());
    ASSERT_EQ(income->count(), detail.recordCount());
    const struct {
        const char* name;
        double out;
        const char* legend;
        double in;
    } rows[] = {{"工行卡", 80, "工行卡 59.3% 0.0%", 0},
                {"共同账户", 40, "共同账户 29.6% 100.0%", 1000},
                {"旧存折", 15, "旧存折 11.1% 0.0%", 0}};
    // The key beside the pies: which column is which, then a line for each row in its order.
    const QStringList key = KeyLines(detailView());
    ASSERT_EQ(key.size(), 1 + detail.recordCount()) << key.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(key.first(), QStringLiteral("支出 收入"));
    for (const auto& r : rows) {
        const int row = RowOf(detail, QStringLiteral("FinaName"), QString::fromUtf8(r.name));
        ASSERT_GE(row, 0) << r.name;
        EXPECT_DOUBLE_EQ(expense->slices()[row]->value(), r.out);
        EXPECT_DOUBLE_EQ(income->slices()[row]->value(), r.in);
        EXPECT_EQ(expense->slices()[row]->label(), QString::fromUtf8(r.name));
        EXPECT_FALSE(expense->slices()[row]->isLabelVisible());
        EXPECT_TRUE(stat->chartPart()->sliceToolTip(row, false).contains(ShareOf(r.out, 135)));
        EXPECT_EQ(key.value(1 + row), QString::fromUtf8(r.legend));
    }
    EXPECT_FALSE(chart->legend()->isVisible());

    // Another key redraws the pies from its rows.
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
    EXPECT_EQ(chart->title(), QStringLiteral("2024-3 科目收支"));
    expense = Pie(chart, QStringLiteral("支出"));
    ASSERT_NE(expense, nullptr);
    ASSERT_EQ(expense->count(), stat->breakdown()->recordCount());
    for (int r = 0; r < stat->breakdown()->recordCount(); ++r)
        EXPECT_DOUBLE_EQ(expense->slices()[r]->value(), MoneyAt(*stat->breakdown(), r, "OutAmt").toDouble());
}

// A click on a column or a slice and a click on the same amount in the grid.
struct ChartClick {
    const char* name;
    const char* kindButton;
    const char* label;
    const char* keyButton;  // nullptr: a column of the periods
    const char* keyValue;
    const char* field;
    const char* title;
};

class ChartClicks : public StatCharts, public ::testing::WithParamInterface<ChartClick> {
protected:
    struct Seen {
        QString title;
        std::vector<int> ids;
        QString sql;
        bool outShown;
        bool inShown;
        FindFilter controls;
    };
    Seen seen() {
        DataGrid* results = find->resultsPart();
        return {status,
                Ids(*find->results()),
                find->results()->sql(),
                results->isColumnVisible(QStringLiteral("OutAmt")),
                results->isColumnVisible(QStringLiteral("InAmt")),
                find->filterFromControls()};
    }
};

TEST_P(ChartClicks, OpenTheSameSearchAsTheRowsAmount) {
    const ChartClick& c = GetParam();
    showChart();
    pick(c.kindButton);
    if (QByteArray(c.kindButton) == "RadioButton1") {
        Child<QDateEdit>(stat, "dt11")->setDate(QDate(2024, 1, 1));
        Child<QDateEdit>(stat, "dt12")->setDate(QDate(2024, 12, 31));
    }
    const Dataset& rows = *stat->statRows;
    const int row = RowOf(rows, QStringLiteral("BusiDate"), QString::fromLatin1(c.label));
    ASSERT_GE(row, 0) << c.label;
    const QString field = QString::fromLatin1(c.field);
    const bool income = field == QLatin1String("InAmt");

    if (!c.keyButton) {
        QChartView* view = periodView();
        waitForPlot(view);
        QBarSet* set = BarSet(view->chart(), income ? QStringLiteral("收入") : QStringLiteral("支出"));
        ASSERT_NE(set, nullptr);
        const int index = rows.recordCount() - 1 - row;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, InColumn(view, index, income, set->at(index) / 2));
    } else {
        ExpandRow(statGrid(), row);
        QTest::mouseClick(Child<QRadioButton>(stat, c.keyButton), Qt::LeftButton);
        const Dataset& detail = *stat->breakdown();
        const int detailRow = RowOf(detail, StatKeyField(stat->statDetailType()), QString::fromUtf8(c.keyValue));
        ASSERT_GE(detailRow, 0) << c.keyValue;
        QChartView* view = detailView();
        waitForPlot(view);
        QPieSeries* pie = Pie(view->chart(), income ? QStringLiteral("收入") : QStringLiteral("支出"));
        ASSERT_NE(pie, nullptr);
        const QPieSlice* slice = SliceNamed(pie, QString::fromUtf8(c.keyValue));
        ASSERT_NE(slice, nullptr);
        EXPECT_EQ(stat->chartPart()->ownSliceRows().value(static_cast<int>(pie->slices().indexOf(slice))), detailRow);
        // Another statistics row made current meanwhile does not change whose breakdown it is.
        stat->statRows->setRecNo(row == 0 ? 2 : 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, InSlice(view, pie, slice));
    }
    const Seen fromChart = seen();
    EXPECT_EQ(statusWrites, 1);
    EXPECT_EQ(fromChart.title, QString::fromUtf8(c.title));
    EXPECT_FALSE(fromChart.ids.empty());

    // The same amount clicked in the grid, given back its whole height.
    status.clear();
    QTest::mouseClick(chartButton(), Qt::LeftButton);
    if (!c.keyButton) {
        ClickCell(statGrid(), row, field);
    } else {
        const Dataset& detail = *stat->breakdown();
        ClickCell(detailGrid(), RowOf(detail, StatKeyField(stat->statDetailType()), QString::fromUtf8(c.keyValue)),
                  field);
    }
    const Seen fromGrid = seen();
    EXPECT_EQ(fromChart.title, fromGrid.title);
    EXPECT_EQ(fromChart.ids, fromGrid.ids);
    EXPECT_EQ(fromChart.sql, fromGrid.sql);
    EXPECT_EQ(fromChart.outShown, fromGrid.outShown);
    EXPECT_EQ(fromChart.inShown, fromGrid.inShown);
    // The search panel's controls show that search, whichever way it was opened.
    for (const FindFilter& f : {fromChart.controls, fromGrid.controls}) {
        EXPECT_EQ(f.dirIndex, income ? FindIn : FindOut);
        EXPECT_EQ(f.from, DayText(stat->currentStatPeriod().begin.date()));
        EXPECT_EQ(f.to, DayText(stat->currentStatPeriod().end.date()));
        EXPECT_EQ(f.finaValue == QLatin1String("0"), !c.keyButton || QByteArray(c.keyButton) != "rdStatFina");
        EXPECT_EQ(f.itemName, QByteArray(c.keyButton ? c.keyButton : "") == "rdStatItem" ? QString::fromUtf8(c.keyValue)
                                                                                         : QStringLiteral("全部"));
        EXPECT_EQ(f.benifit, QByteArray(c.keyButton ? c.keyButton : "") == "rdStatBenifit"
                                 ? QString::fromUtf8(c.keyValue)
                                 : QStringLiteral("全部"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartClicks,
    ::testing::Values(
        ChartClick{"MonthExpenseColumn", "RadioButton2", "2024-3", nullptr, "", "OutAmt", "收支查询:2024-3 支出 "},
        ChartClick{"MonthIncomeColumn", "RadioButton2", "2024-1", nullptr, "", "InAmt", "收支查询:2024-1 收入 "},
        ChartClick{"DayIncomeColumn", "RadioButton1", "2024-02-29", nullptr, "", "InAmt",
                   "收支查询:2024-02-29 收入 "},
        ChartClick{"AccountExpenseSlice", "RadioButton2", "2024-3", "rdStatFina", "旧存折", "OutAmt",
                   "收支查询:2024-3 账户[旧存折] 支出 "},
        ChartClick{"BeneficiaryExpenseSlice", "RadioButton3", "2024", "rdStatBenifit", "小甲", "OutAmt",
                   "收支查询:2024 支出 受益人[小甲] "},
        ChartClick{"CategoryIncomeSlice", "RadioButton3", "2024", "rdStatItem", "奖金", "InAmt",
                   "收支查询:2024 收入 科目[奖金] "}),
    [](const auto& info) { return std::string(info.param.name); });


// A month of many categories: June 2024 holds the expense of each, in yuan, and three incomes.
struct CategoryMonth {
    const char* name;
    const char* amount;
};
const CategoryMonth kTenCategories[] = {
    {"食品用餐", "40"}, {"房租水电物业", "20"}, {"行车交通", "11"}, {"手机电话", "10.1"}, {"生活用品", "5"},
    {"医疗保健", "4"},  {"学习培训", "3"},      {"旅游休闲", "3"},  {"人情往来", "2"},     {"宠物", "1.9"}};
const CategoryMonth kTwentyCategories[] = {
    {"食品用餐", "25"},   {"房租水电物业", "15"}, {"行车交通", "9.5"}, {"手机电话", "8"},   {"生活用品", "7"},
    {"医疗保健", "6"},    {"学习培训", "5"},      {"旅游休闲", "4.2"}, {"人情往来", "3.9"}, {"宠物", "3"},
    {"服装鞋帽", "2.5"},  {"家用电器维修", "2.2"}, {"书报杂志", "2"},   {"运动健身", "1.6"}, {"美容美发", "1.3"},
    {"快递邮寄", "1.1"},  {"停车费", "0.9"},      {"水果零食", "0.7"}, {"文具", "0.6"},     {"捐赠", "0.5"}};
const CategoryMonth kJuneIncome[] = {{"工资", "8000"}, {"奖金", "500"}, {"利息", "3.2"}};

void PostJune(Database& conn, const CategoryMonth* expense, int count) {
    for (int i = 0; i < count; ++i)
        PostEntry(conn, {"2024-06-10", 1, 1, expense[i].amount, expense[i].name, "家庭共同", ""});
    for (const CategoryMonth& c : kJuneIncome)
        PostEntry(conn, {"2024-06-20", 2, 2, c.amount, c.name, "小甲", ""});
}

// Every share written with one decimal, and nothing else followed by "%".
void ExpectSharesToATenth(const QString& text) {
    static const QRegularExpression share(QStringLiteral("(\\d+(?:\\.\\d+)?)%"));
    static const QRegularExpression tenth(QStringLiteral("^\\d+\\.\\d$"));
    auto matches = share.globalMatch(text);
    int seen = 0;
    while (matches.hasNext()) {
        const QString figure = matches.next().captured(1);
        EXPECT_TRUE(tenth.match(figure).hasMatch()) << text.toStdString();
        ++seen;
    }
    EXPECT_EQ(text.count(QLatin1Char('%')), seen) << text.toStdString();
}

// The breakdown chart at the panel's sizes: full height, and as short as the strip is on a
// 768 pixel screen at 150 % and below it. Ten and twenty categories of many sizes.
struct PieCase {
    const char* name;
    const CategoryMonth* categories;
    int count;
    int windowHeight;
};

class PieTexts : public StatCharts, public ::testing::WithParamInterface<PieCase> {
protected:
    void SetUp() override {
        const PieCase& c = GetParam();
        PostJune(ledger.conn, c.categories, c.count);
        window.resize(816, c.windowHeight);
        showChart();
        pick("RadioButton2");
        const int june = RowOf(*stat->statRows, QStringLiteral("BusiDate"), QStringLiteral("2024-6"));
        ASSERT_GE(june, 0);
        ExpandRow(statGrid(), june);
        QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
        ASSERT_EQ(stat->breakdown()->recordCount(), c.count + 3);
        waitForPlot(detailView());
    }
};

TEST_P(PieTexts, NoTextCoversAnotherTheKeyShowsWholeAndSharesAreToATenth) {
    QChartView* view = detailView();
    QChart* chart = view->chart();
    const QList<DrawnText> texts = DrawnTexts(view);
    const QRect key = KeyPlace(view);
    for (const DrawnText& t : texts) {
        EXPECT_TRUE(view->viewport()->rect().contains(t.place)) << t.text.toStdString();
        if (t.place.left() >= key.left()) {
            EXPECT_TRUE(key.contains(t.place)) << t.text.toStdString();
        }
        ExpectSharesToATenth(t.text);
    }
    for (int a = 0; a < texts.size(); ++a)
        for (int b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(texts[a].place.intersects(texts[b].place))
                << texts[a].text.toStdString() << " | " << texts[b].text.toStdString();

    // The pies carry no text; the key has a line for each slice, a row of its own or "其他",
    // which holds the rest, in the order of the slices.
    const QList<int>& own = stat->chartPart()->ownSliceRows();
    const QList<int>& others = stat->chartPart()->othersRows();
    const int drawnRows = static_cast<int>(own.size() + (others.isEmpty() ? 0 : 1));
    // A first line names the columns where the chart has room for it.
    const QStringList lines = KeyLines(view);
    const int headed = lines.value(0) == QStringLiteral("支出 收入") ? 1 : 0;
    EXPECT_TRUE(headed || GetParam().windowHeight < 700);
    ASSERT_EQ(lines.size(), headed + drawnRows) << lines.join(QLatin1Char('|')).toStdString();
    static const QRegularExpression keyLine(QStringLiteral("^\\S.* \\d+\\.\\d% \\d+\\.\\d%$"));
    for (int k = headed; k < lines.size(); ++k)
        EXPECT_TRUE(keyLine.match(lines[k]).hasMatch()) << lines[k].toStdString();
    EXPECT_LE(own.size(), 7);
    EXPECT_GE(own.size(), 2);
    EXPECT_FALSE(others.isEmpty());
    EXPECT_EQ(own.size() + others.size(), stat->breakdown()->recordCount());
    const Dataset& detail = *stat->breakdown();
    for (const bool income : {false, true}) {
        QPieSeries* pie = Pie(chart, income ? QStringLiteral("收入") : QStringLiteral("支出"));
        ASSERT_NE(pie, nullptr);
        ASSERT_EQ(pie->count(), drawnRows);
        Money whole;
        Money rest;
        for (int r = 0; r < detail.recordCount(); ++r) {
            const Money amount = MoneyAt(detail, r, income ? "InAmt" : "OutAmt");
            whole += amount;
            if (others.contains(r))
                rest += amount;
        }
        for (int k = 0; k < pie->count(); ++k) {
            QPieSlice* slice = pie->slices()[k];
            EXPECT_FALSE(slice->isLabelVisible()) << slice->label().toStdString();
            const bool isRest = k == own.size();
            const Money amount = isRest ? rest : MoneyAt(detail, own[k], income ? "InAmt" : "OutAmt");
            EXPECT_DOUBLE_EQ(slice->value(), amount.toDouble()) << k;
            EXPECT_EQ(slice->label(), isRest ? QStringLiteral("其他") : TextAt(detail, own[k], QStringLiteral("ItemName")));
            // Its line: the name, shortened where long, and the shares.
            const QString line = lines.value(headed + k);
            EXPECT_TRUE(line.startsWith(slice->label().left(1))) << line.toStdString();
            if (isRest) {
                EXPECT_TRUE(line.startsWith(QStringLiteral("其他 "))) << line.toStdString();
            }
        }
        EXPECT_NEAR(pie->sum(), whole.toDouble(), 1e-9);
        // "其他" names what it holds in this pie, the largest fifteen with their amounts, and
        // counts the rest.
        std::vector<std::pair<Money, QString>> held;
        for (const int r : others) {
            const Money amount = MoneyAt(detail, r, income ? "InAmt" : "OutAmt");
            if (!amount.isZero())
                held.emplace_back(amount, TextAt(detail, r, QStringLiteral("ItemName")));
        }
        std::stable_sort(held.begin(), held.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        const QString tip = stat->chartPart()->othersToolTip(income);
        EXPECT_TRUE(tip.startsWith(QStringLiteral("其他 (%1 项)").arg(held.size()))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(ShareText(rest, whole))) << tip.toStdString();
        for (size_t k = 0; k < held.size() && k < 15; ++k)
            EXPECT_TRUE(tip.contains(QStringLiteral("  %1 %2").arg(held[k].second, held[k].first.toPlainText())))
                << tip.toStdString();
        if (held.size() > 15) {
            EXPECT_TRUE(tip.endsWith(QStringLiteral("另 %1 项").arg(held.size() - 15))) << tip.toStdString();
        }
        ExpectSharesToATenth(tip);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PieTexts,
                         ::testing::Values(PieCase{"TenTall", kTenCategories, 10, 700},
                                           PieCase{"TenShort", kTenCategories, 10, 450},
                                           PieCase{"TwentyTall", kTwentyCategories, 20, 700},
                                           PieCase{"TwentyShort", kTwentyCategories, 20, 450},
                                           PieCase{"TwentyShorter", kTwentyCategories, 20, 400}),
                         [](const auto& info) { return std::string(info.param.name); });

// "其他" opens nothing; its tooltip lists it and stays while the pointer rests on it, as a
// row's slice does.
TEST_F(StatCharts, OthersSliceListsItsRowsAndOpensNothing) {
    PostJune(ledger.conn, kTwentyCategories, 20);
    showChart();
    pick("RadioButton2");
    ExpandRow(statGrid(), RowOf(*stat->statRows, QStringLiteral("BusiDate"), QStringLiteral("2024-6")));
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
    QChartView* view = detailView();
    waitForPlot(view);
    QPieSeries* expense = Pie(view->chart(), QStringLiteral("支出"));
    ASSERT_NE(expense, nullptr);
    QPieSlice* others = SliceNamed(expense, QStringLiteral("其他"));
    ASSERT_NE(others, nullptr);
    QTest::mouseMove(view->viewport(), InSlice(view, expense, others));
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), stat->chartPart()->othersToolTip(false));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("捐赠")));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, InSlice(view, expense, others));
    EXPECT_EQ(statusWrites, 0);
    EXPECT_FALSE(find->results()->isOpen());
    // The list is long: gone before the pointer moves, so that it cannot lie under it.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));

    QPieSlice* food = SliceNamed(expense, QStringLiteral("食品用餐"));
    ASSERT_NE(food, nullptr);
    QTest::mouseMove(view->viewport(), InSlice(view, expense, food));
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    const int row = RowOf(*stat->breakdown(), QStringLiteral("ItemName"), QStringLiteral("食品用餐"));
    EXPECT_EQ(QToolTip::text(), stat->chartPart()->sliceToolTip(row, false));
    QToolTip::hideText();
}

// The exact amounts stay while the pointer rests on a column, also where the difference's line
// crosses it; another column shows its own, and the pointer leaving the columns takes them away.
TEST_F(StatCharts, ColumnTooltipStaysWhileThePointerRestsOnIt) {
    showChart();
    pick("RadioButton2");  // oldest first: 2024-1, 2024-2, 2024-3, 2024-9, 2024-10, 2024-12
    QChartView* view = periodView();
    waitForPlot(view);
    auto* bars = SeriesOf<QBarSeries>(view->chart());
    ASSERT_NE(bars, nullptr);
    const StatChart* chart = stat->chartPart();

    // 2024-3: expense 135, income 1000, difference 865.
    QTest::mouseMove(view->viewport(), InColumn(view, 2, false, 60));
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), chart->periodToolTip(2));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("支出 135")));

    // On the line inside the income column, then off the line but still in the column.
    QLineSeries* diff = Line(view->chart(), QStringLiteral("差额"));
    ASSERT_NE(diff, nullptr);
    const double onLine = diff->at(2).y() + 0.1 * (diff->at(3).y() - diff->at(2).y());
    QTest::mouseMove(view->viewport(), OnViewport(view, view->chart()->mapToPosition(QPointF(2.1, onLine), bars)));
    QTest::mouseMove(view->viewport(), InColumn(view, 2, true, 300));
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), chart->periodToolTip(2));

    // 2024-1: income 5000.
    QTest::mouseMove(view->viewport(), InColumn(view, 0, true, 2500));
    QTest::qWait(1500);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), chart->periodToolTip(0));

    // On the amounts' axis, away from every column.
    const QRectF plot = view->chart()->plotArea();
    QTest::mouseMove(view->viewport(), OnViewport(view, QPointF(plot.left() - 8, plot.center().y())));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}

// With the chart on, an expanded row's breakdown keeps at least three rows in sight, down to a
// strip as short as a 768 pixel screen at 150 % leaves and below; the chart gives way and still
// shows its key whole. The rows expanded are the oldest, at the foot of the grid, and June.
class BreakdownRoom : public StatCharts, public ::testing::WithParamInterface<int> {};

TEST_P(BreakdownRoom, BreakdownKeepsThreeRowsInSightBesideTheChart) {
    PostJune(ledger.conn, kTenCategories, 10);
    window.resize(816, GetParam());
    QTest::qWait(20);
    showChart();
    pick("RadioButton2");
    const int june = RowOf(*stat->statRows, QStringLiteral("BusiDate"), QStringLiteral("2024-6"));
    ASSERT_GE(june, 0);
    const int oldest = stat->statRows->recordCount() - 1;
    for (const int row : {oldest, june}) {
        // Scrolled into sight, as a person does before clicking its "+".
        statGrid()->view()->scrollTo(statGrid()->model()->index(row, 1));
        ExpandRow(statGrid(), row);
        ASSERT_TRUE(statGrid()->isRowExpanded(row));
        QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
        QChartView* view = detailView();
        waitForPlot(view);
        EXPECT_GE(BreakdownRowsShown(statGrid(), detailGrid()), std::min(3, stat->breakdown()->recordCount()))
            << "row " << row;
        // The chart lies whole inside the panel, its key whole inside the chart: a line for each
        // slice, none beyond the plot's foot.
        const QRect chartPlace(stat->chartPart()->mapTo(stat, QPoint(0, 0)), stat->chartPart()->size());
        EXPECT_TRUE(stat->rect().contains(chartPlace));
        const QRect key = KeyPlace(view);
        EXPECT_TRUE(view->viewport()->rect().contains(key));
        for (const DrawnText& t : DrawnTexts(view)) {
            if (t.place.left() >= key.left()) {
                EXPECT_TRUE(key.contains(t.place)) << t.text.toStdString();
            }
        }
        const QList<int>& own = stat->chartPart()->ownSliceRows();
        const int slices = static_cast<int>(own.size() + (stat->chartPart()->othersRows().isEmpty() ? 0 : 1));
        const QStringList lines = KeyLines(view);
        EXPECT_EQ(lines.size(), (lines.value(0) == QStringLiteral("支出 收入") ? 1 : 0) + slices);
        EXPECT_GE(own.size(), 2);
        // A drag of the divider does not take the rows away either.
        auto* split = Child<QSplitter>(stat, "splitStatChart");
        split->setSizes({10, split->height()});
        EXPECT_GE(BreakdownRowsShown(statGrid(), detailGrid()), std::min(3, stat->breakdown()->recordCount()));
    }
    // Collapsed, the grid may give the chart its room again.
    ExpandRow(statGrid(), june);
    EXPECT_FALSE(statGrid()->isRowExpanded(june));
    EXPECT_EQ(statGrid()->minimumHeight(), 0);
}

INSTANTIATE_TEST_SUITE_P(PanelHeights, BreakdownRoom, ::testing::Values(700, 450, 400));

}  // namespace
