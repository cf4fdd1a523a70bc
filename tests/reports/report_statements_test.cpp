/*
 * Tests the ledger's statistics, breakdown and search statements against one shared ledger built
 * by BuildReportLedger, plus the helpers that turn row labels and month or year picks into date
 * ranges. Each parameterised case opens a Dataset on the shared connection, runs PrepareFinaStat,
 * then OpenStat, OpenStatDetail or OpenFinaFind, and reads the rows back by moving the record
 * number from 1 to recordCount. The breakdown test also reopens the statistics for the same
 * period, so a breakdown must add up to its period's row. The last test reads SQLite's query plan
 * to pin down how the account breakdown reaches its rows.
 */
#include "report_ledger.h"

#include "data/dataset.h"
#include "reports/fina_find.h"
#include "reports/fina_stat.h"

#include <QStringList>

#include <vector>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// One fixed ledger for every statement case: the statements only read.
class ReportLedger : public ::testing::Test {
protected:
    // gtest runs this once per suite, so each of the four suites derived from ReportLedger builds
    // its own ledger into the one shared pointer.
    static void SetUpTestSuite() {
        ledger_ = new TempLedger;
        BuildReportLedger(ledger_->conn);
    }
    // Resetting to null leaves the pointer empty between suites; conn() is only usable between the
    // two static calls.
    static void TearDownTestSuite() {
        delete ledger_;
        ledger_ = nullptr;
    }
    static Database& conn() { return ledger_->conn; }
    static TempLedger* ledger_;
};
TempLedger* ReportLedger::ledger_ = nullptr;

// Money columns are kept as their edit text, so a mismatch prints readable amounts such as "30.5"
// rather than raw Money values.
struct StatRow {
    std::string label;
    int count;
    std::string out;  // "0.##"
    std::string in;
};

// Record numbers run from 1 to recordCount, and the loop leaves the cursor on the last record; a
// dataset with no records gives an empty vector.
std::vector<StatRow> Rows(Dataset& d) {
    std::vector<StatRow> rows;
    for (int r = 1; r <= d.recordCount(); ++r) {
        d.setRecNo(r);
        rows.push_back({d.text(QStringLiteral("BusiDate")).toStdString(), d.integer(QStringLiteral("RecNum")),
                        d.money(QStringLiteral("OutAmt")).toEditText().toStdString(),
                        d.money(QStringLiteral("InAmt")).toEditText().toStdString()});
    }
    return rows;
}

// Flattening the rows into one string makes a single EXPECT_EQ show the whole list on failure, so
// both a wrong order and a wrong row are visible.
std::string Describe(const std::vector<StatRow>& rows) {
    std::string s;
    for (const StatRow& r : rows)
        s += r.label + " " + std::to_string(r.count) + " " + r.out + " " + r.in + "; ";
    return s;
}

// As the cases show, busiDir 0 counts both directions, 1 counts only expenses and 2 counts only
// incomes.
struct StatCase {
    const char* name;
    StatKind kind;
    int busiDir;
    const char* from;
    const char* to;
    std::vector<StatRow> expected;
};

class StatStatements : public ReportLedger, public ::testing::WithParamInterface<StatCase> {};

// Besides matching the expected rows in order, every row must carry DiffAmt as InAmt minus OutAmt
// and nType as the requested kind.
TEST_P(StatStatements, RowsAreThePeriodsWithEntriesNewestFirst) {
    const StatCase& c = GetParam();
    Dataset stat(&conn());
    PrepareFinaStat(stat);
    // The range is given as day strings; when from is later than to, no rows come back.
    OpenStat(stat, c.kind, c.busiDir, QString::fromLatin1(c.from), QString::fromLatin1(c.to));
    EXPECT_EQ(Describe(Rows(stat)), Describe(c.expected));
    for (int r = 1; r <= stat.recordCount(); ++r) {
        stat.setRecNo(r);
        EXPECT_EQ(stat.money(QStringLiteral("DiffAmt")),
                  stat.money(QStringLiteral("InAmt")) - stat.money(QStringLiteral("OutAmt")));
        EXPECT_EQ(stat.integer(QStringLiteral("nType")), static_cast<int>(c.kind));
    }
}

// Month labels are not zero-padded and sort by number, so "2024-12" comes before "2024-10", which
// comes before "2024-9", unlike a text sort. The year row adds up the month rows: counts
// 2+2+4+1+1+2 give 12, outs 100+30.5+135+10+11+60 give 346.5, and incomes 5000+200+1000+7 give
// 6207. Direction 1 leaves 8 of those 12 entries, with the same 346.5 out.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatStatements,
    ::testing::Values(
        StatCase{"DaysAroundTheLeapDayIncludeBothEnds", StatKind::Day, 0, "2024-02-29", "2024-03-31",
                 {{"2024-03-31", 3, "120", "1000"}, {"2024-03-01", 1, "15", "0"}, {"2024-02-29", 2, "30.5", "200"}}},
        StatCase{"ExpenseOnlyDayHasNoIncome", StatKind::Day, 0, "2024-01-15", "2024-01-15",
                 {{"2024-01-15", 1, "100", "0"}}},
        StatCase{"FromAfterToIsEmpty", StatKind::Day, 0, "2024-03-31", "2024-02-29", {}},
        StatCase{"MonthsDecemberDownToJanuaryByNumber", StatKind::Month, 0, "2024-01-01", "2024-12-31",
                 {{"2024-12", 2, "60", "7"},
                  {"2024-10", 1, "11", "0"},
                  {"2024-9", 1, "10", "0"},
                  {"2024-3", 4, "135", "1000"},
                  {"2024-2", 2, "30.5", "200"},
                  {"2024-1", 2, "100", "5000"}}},
        StatCase{"MonthsAcrossTheYearEnd", StatKind::Month, 0, "2023-12-01", "2024-01-31",
                 {{"2024-1", 2, "100", "5000"}, {"2023-12", 1, "20", "0"}}},
        StatCase{"YearsCountRetiredAccounts", StatKind::Year, 0, "2023-01-01", "2024-12-31",
                 {{"2024", 12, "346.5", "6207"}, {"2023", 1, "20", "0"}}},
        StatCase{"OneDirectionOnly", StatKind::Year, 1, "2024-01-01", "2024-12-31", {{"2024", 8, "346.5", "0"}}},
        StatCase{"IncomeOnly", StatKind::Month, 2, "2024-02-01", "2024-02-29", {{"2024-2", 1, "0", "200"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each range starts on the first day of the first month and ends on the last day of the last
// month, so February gives 29 days in 2024 and 28 in 2023.
TEST(StatRanges, MonthAndYearRangesEndOnTheirLastDay) {
    struct Case {
        int y1, m1, y2, m2;
        QDate from, to;
    } cases[] = {
        {2024, 2, 2024, 2, QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {2023, 2, 2023, 2, QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {2024, 1, 2024, 12, QDate(2024, 1, 1), QDate(2024, 12, 31)},
        {2024, 3, 2024, 4, QDate(2024, 3, 1), QDate(2024, 4, 30)},
    };
    for (const Case& c : cases) {
        const StatRange r = MonthStatRange(c.y1, c.m1, c.y2, c.m2);
        EXPECT_EQ(r.from, c.from);
        EXPECT_EQ(r.to, c.to);
    }
    EXPECT_EQ(YearStatRange(2020, 2024).from, QDate(2020, 1, 1));
    EXPECT_EQ(YearStatRange(2020, 2024).to, QDate(2024, 12, 31));
}

// A label is read back as its whole period, from midnight on its first day to 23:59:59.999 on its
// last.
TEST(StatRowPeriods, LabelsReadBackToTheirWholePeriod) {
    const QTime endOfDay(23, 59, 59, 999);
    struct Case {
        StatKind kind;
        const char* label;
        QDate begin, end;
    } cases[] = {
        {StatKind::Day, "2024-02-29", QDate(2024, 2, 29), QDate(2024, 2, 29)},
        {StatKind::Month, "2024-2", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {StatKind::Month, "2024-12", QDate(2024, 12, 1), QDate(2024, 12, 31)},
        {StatKind::Month, "2023-9", QDate(2023, 9, 1), QDate(2023, 9, 30)},
        {StatKind::Year, "2024", QDate(2024, 1, 1), QDate(2024, 12, 31)},
    };
    for (const Case& c : cases) {
        const StatPeriod p = StatRowPeriod(c.kind, QString::fromLatin1(c.label));
        EXPECT_EQ(p.begin, QDateTime(c.begin, QTime(0, 0))) << c.label;
        EXPECT_EQ(p.end, QDateTime(c.end, endOfDay)) << c.label;
    }
    // A label that does not fit its kind, such as a month-shaped "2024-3" given as Day, or an
    // empty label, gives an invalid period.
    EXPECT_FALSE(StatRowPeriod(StatKind::Day, QStringLiteral("2024-3")).isValid());
    EXPECT_FALSE(StatRowPeriod(StatKind::Month, QString()).isValid());
}

// The key is the text of whichever field StatKeyField names for the breakdown type; finaId is the
// account id for account breakdowns and 0 for the others.
struct DetailRow {
    const char* key;
    int finaId;
    int count;
    const char* out;
    const char* in;
};

struct DetailCase {
    const char* name;
    StatType type;
    StatKind kind;
    const char* label;
    std::vector<DetailRow> expected;
};

class StatDetailStatements : public ReportLedger, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(StatDetailStatements, BreakdownRowsInKeyOrderAddUpToThePeriod) {
    const DetailCase& c = GetParam();
    const StatPeriod period = StatRowPeriod(c.kind, QString::fromUtf8(c.label));
    Dataset detail(&conn());
    PrepareFinaStat(detail);
    OpenStatDetail(detail, c.type, period.begin, period.end);
    // The assertion stops the test before c.expected[r - 1] could be read past its end.
    ASSERT_EQ(detail.recordCount(), static_cast<int>(c.expected.size()));
    const QString keyField = StatKeyField(c.type);
    Money out, in;
    for (int r = 1; r <= detail.recordCount(); ++r) {
        detail.setRecNo(r);
        const DetailRow& e = c.expected[r - 1];
        EXPECT_EQ(detail.text(keyField), QString::fromUtf8(e.key)) << r;
        EXPECT_EQ(detail.integer(QStringLiteral("FinaID")), e.finaId) << r;
        EXPECT_EQ(detail.integer(QStringLiteral("StatType")), static_cast<int>(c.type));
        EXPECT_EQ(detail.integer(QStringLiteral("RecNum")), e.count) << e.key;
        EXPECT_EQ(detail.money(QStringLiteral("OutAmt")), Yuan(e.out)) << e.key;
        EXPECT_EQ(detail.money(QStringLiteral("InAmt")), Yuan(e.in)) << e.key;
        EXPECT_EQ(detail.money(QStringLiteral("DiffAmt")), Yuan(e.in) - Yuan(e.out));
        // Of the three key fields, every one except the breakdown's own key must read as a single
        // space.
        for (const char* other : {"FinaName", "Benifit", "ItemName"}) {
            if (QString::fromLatin1(other) != keyField) {
                EXPECT_EQ(detail.text(QString::fromLatin1(other)), QStringLiteral(" "));
            }
        }
        // These sums are checked against the period's statistics row below.
        out += detail.money(QStringLiteral("OutAmt"));
        in += detail.money(QStringLiteral("InAmt"));
    }
    // The breakdown of a period adds up to that period's statistics row.
    Dataset stat(&conn());
    PrepareFinaStat(stat);
    const QString day = QStringLiteral("yyyy-MM-dd");
    // The period's begin and end are turned back into day strings, so the statistics cover exactly
    // that label; direction 0 includes both expenses and incomes.
    OpenStat(stat, c.kind, 0, period.begin.toString(day), period.end.toString(day));
    ASSERT_EQ(stat.recordCount(), 1);
    EXPECT_EQ(stat.money(QStringLiteral("OutAmt")), out);
    EXPECT_EQ(stat.money(QStringLiteral("InAmt")), in);
}

// The year's beneficiaries add up to the 2024 statistics row: counts 1+1+2+4+1+3 give 12, outs
// 95+161+30.5+60 give 346.5, and incomes 200+7+6000 give 6207.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatDetailStatements,
    ::testing::Values(
        // The month's first and last day both count, and the retired account keeps its row.
        DetailCase{"AccountsOfAMonth", StatType::Fina, StatKind::Month, "2024-3",
                   {{"共同账户", 1, 2, "40", "1000"}, {"工行卡", 2, 1, "80", "0"}, {"旧存折", 3, 1, "15", "0"}}},
        DetailCase{"CategoriesOfADay", StatType::Item, StatKind::Day, "2024-03-31",
                   {{"奖金", 0, 1, "0", "1000"}, {"生活用品", 0, 1, "40", "0"}, {"食品用餐", 0, 1, "80", "0"}}},
        DetailCase{"BeneficiariesOfAYear", StatType::Benifit, StatKind::Year, "2024",
                   {{"亲戚", 0, 1, "0", "200"},
                    {"全部", 0, 1, "0", "7"},
                    {"孩子", 0, 2, "95", "0"},
                    {"家庭共同", 0, 4, "161", "0"},
                    {"小乙", 0, 1, "30.5", "0"},
                    {"小甲", 0, 3, "60", "6000"}}},
        DetailCase{"LeapDayAccounts", StatType::Fina, StatKind::Month, "2024-2",
                   {{"共同账户", 1, 1, "30.5", "0"}, {"旧存折", 3, 1, "0", "200"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// In these cases dir 0 finds expenses, 1 finds incomes and 2 finds both. Account "0" leaves the
// account filter off, as "全部" does for the category and the beneficiary, and an empty memo does
// for the memo.
struct FindCase {
    const char* name;
    int dir;
    const char* account;
    const char* from;
    const char* to;
    const char* item;
    const char* benifit;
    const char* memo;
    std::vector<int> ids;
};

class FindStatements : public ReportLedger, public ::testing::WithParamInterface<FindCase> {};

// Each found row splits OccurAmt by its BusiDir: the amount goes into OutAmt for 1 and into InAmt
// for 2, and the other column holds an empty Money.
TEST_P(FindStatements, FiltersOneAtATimeAndTogether) {
    const FindCase& c = GetParam();
    Dataset find(&conn());
    OpenFinaFind(find, c.dir, QString::fromLatin1(c.account), QString::fromLatin1(c.from), QString::fromLatin1(c.to),
                 QString::fromUtf8(c.item), QString::fromUtf8(c.benifit), QString::fromUtf8(c.memo));
    std::vector<int> ids;
    for (int r = 1; r <= find.recordCount(); ++r) {
        find.setRecNo(r);
        ids.push_back(find.integer(QStringLiteral("ID")));
        const int dir = find.integer(QStringLiteral("BusiDir"));
        const Money amount = find.money(QStringLiteral("OccurAmt"));
        EXPECT_EQ(find.money(QStringLiteral("OutAmt")), dir == 1 ? amount : Money());
        EXPECT_EQ(find.money(QStringLiteral("InAmt")), dir == 2 ? amount : Money());
    }
    EXPECT_EQ(ids, c.ids);
}

// The IDs come in ledger order, not ID order; for example, 10 comes before 5 among the expenses.
// In the memo, "_" matches one character and "%" matches any text, while a quote is matched
// literally.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindStatements,
    ::testing::Values(
        FindCase{"ExpensesInLedgerOrder", 0, "0", "2024-01-01", "2024-12-31", "全部", "全部", "", {1, 3, 10, 5, 7, 11, 12, 8}},
        FindCase{"Incomes", 1, "0", "2024-01-01", "2024-12-31", "全部", "全部", "", {2, 4, 6, 13}},
        FindCase{"BothDirectionsOfADay", 2, "0", "2024-03-31", "2024-03-31", "全部", "全部", "", {5, 6, 7}},
        FindCase{"RangeIncludesBothEnds", 0, "0", "2023-12-31", "2024-01-31", "全部", "全部", "", {9, 1}},
        FindCase{"OneAccount", 2, "2", "2024-01-01", "2024-12-31", "全部", "全部", "", {2, 5, 8}},
        FindCase{"RetiredAccountIsFound", 2, "3", "2024-01-01", "2024-12-31", "全部", "全部", "", {4, 10}},
        FindCase{"OneCategory", 0, "0", "2024-01-01", "2024-12-31", "食品用餐", "全部", "", {1, 5, 11, 12}},
        FindCase{"OneBeneficiary", 2, "0", "2024-01-01", "2024-12-31", "全部", "小甲", "", {2, 6, 8}},
        FindCase{"MemoAnywhere", 2, "0", "2023-01-01", "2024-12-31", "全部", "全部", "工资", {2}},
        FindCase{"QuoteInMemo", 2, "0", "2024-01-01", "2024-12-31", "全部", "全部", "O'Brien", {5}},
        FindCase{"QuoteInCategory", 0, "0", "2024-01-01", "2024-12-31", "O'Toys", "全部", "", {10}},
        FindCase{"UnderscoreIsOneCharacter", 2, "0", "2024-01-01", "2024-12-31", "全部", "全部", "一_工资", {2}},
        FindCase{"PercentIsAnyText", 2, "0", "2024-01-01", "2024-12-31", "全部", "全部", "季%奖", {6}},
        FindCase{"AllFiltersTogether", 0, "1", "2024-01-01", "2024-12-31", "食品用餐", "家庭共同", "早", {1}},
        FindCase{"AllFiltersTogetherNoMatch", 1, "1", "2024-01-01", "2024-12-31", "食品用餐", "家庭共同", "早", {}},
        FindCase{"FromAfterToIsEmpty", 2, "0", "2024-12-31", "2024-01-01", "全部", "全部", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The title is the search prefix and the label, followed by a part for each active filter, each
// part ending in a space. The direction appears only for incomes or expenses, and the account part
// uses finaName when the account is not "0".
TEST(FindTitles, TitleNamesPeriodAccountDirectionBeneficiaryAndCategory) {
    struct Case {
        const char* label;
        int dir;
        const char* account;
        const char* finaName;
        const char* item;
        const char* benifit;
        const char* title;
    } cases[] = {
        {"2024-3", FindIn, "0", "", "全部", "全部", "收支查询:2024-3 收入 "},
        {"2024-02-29", FindOut, "0", "", "全部", "全部", "收支查询:2024-02-29 支出 "},
        {"2024-3", FindAll, "2", "工行卡", "全部", "全部", "收支查询:2024-3 账户[工行卡] "},
        {"2024", FindOut, "0", "", "全部", "小甲", "收支查询:2024 支出 受益人[小甲] "},
        {"2024", FindAll, "0", "", "O'Toys", "全部", "收支查询:2024 科目[O'Toys] "},
    };
    for (const Case& c : cases) {
        FindFilter f;
        f.dirIndex = c.dir;
        f.finaValue = QString::fromLatin1(c.account);
        f.itemName = QString::fromUtf8(c.item);
        f.benifit = QString::fromUtf8(c.benifit);
        EXPECT_EQ(FindFromStatTitle(QString::fromLatin1(c.label), f, QString::fromUtf8(c.finaName)),
                  QString::fromUtf8(c.title));
    }
}

}  // namespace

namespace {

// On a user's file, which is never ANALYZEd, the breakdown by account must read the period's
// day totals by day: walking every account's entries through the account index reads the whole
// ledger for a short period and fetches every row out of order for a long one.
TEST_F(ReportLedger, AccountBreakdownReadsThePeriodByDayWithoutStatistics) {
    // Without a sqlite_stat1 table the planner has no statistics, which matches a file that was
    // never ANALYZEd.
    ASSERT_EQ(ScalarInt(conn(), QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    Dataset detail(&conn());
    PrepareFinaStat(detail);
    const StatPeriod period = StatRowPeriod(StatKind::Year, QStringLiteral("2024"));
    OpenStatDetail(detail, StatType::Fina, period.begin, period.end);
    // Column 3 of EXPLAIN QUERY PLAN output is the detail text of each step.
    Statement plan(conn(), QStringLiteral("explain query plan ") + detail.sql());
    QStringList entrySteps;
    while (plan.step()) {
        const QString step = plan.text(3);
        if (step.contains(QStringLiteral("tFinaDetail")) || step.contains(QStringLiteral("tFinaDayFinaSum")))
            entrySteps << step;
    }
    // Exactly one step may touch the entries table or the day totals table, so neither can be read
    // twice.
    ASSERT_EQ(entrySteps.size(), 1) << entrySteps.join(QStringLiteral("; ")).toStdString();
    // SEARCH with a BusiDate range means an index is read only over the period, rather than a SCAN
    // of the whole table.
    EXPECT_TRUE(entrySteps[0].startsWith(QStringLiteral("SEARCH"))) << entrySteps[0].toStdString();
    EXPECT_TRUE(entrySteps[0].contains(QStringLiteral("(BusiDate>? AND BusiDate<?)"))) << entrySteps[0].toStdString();
}

}  // namespace
