// Budgets and recurring entries on a ledger of 1 000 000 entries (10 accounts, 20 years, never
// ANALYZEd, like a user's file), each beside a floor: the least the engine must read for the same
// answer. For a budget against actual that is one grouped sum of the period's entries by day,
// category and direction straight from the index that holds them; for the due list, the
// templates' rows and their links.

#include "bench_ledger_builder.h"
#include "data/database.h"
#include "plans/budget_actual.h"
#include "plans/budget_store.h"
#include "plans/recurring_due.h"
#include "plans/recurring_store.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <memory>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

const char* const kPay[] = {"食品用餐", "服装鞋袜", "生活用品", "水电煤气", "房租物业", "行车交通",
                            "手机电话", "旅游休闲", "学习培训", "亲戚送礼", "医疗药品", "意外支出"};
const char* const kIncome[] = {"工资", "奖金", "补助", "人情礼金", "劳务所得", "意外收入"};
constexpr int kTemplates = 200;

struct PlansLedger {
    QTemporaryDir dir;
    Database conn;
};

// Built once: the entries with varied categories; a budget for every expense category in the
// last year, half of them carrying over from its January; 200 templates of every kind whose
// occurrences up to ten days ago are handled (posted or skipped).
PlansLedger& Ledger() {
    static std::unique_ptr<PlansLedger> built;
    if (built)
        return *built;
    built = std::make_unique<PlansLedger>();
    PlansLedger& l = *built;
    MakeBenchLedger(l.dir.path(), l.conn, 1'000'000, 7, [](std::mt19937& rng, int dir) {
        EntryTexts texts;
        texts.item = dir == 1 ? kPay[rng() % std::size(kPay)] : kIncome[rng() % std::size(kIncome)];
        texts.benifit = "家庭共同";
        return texts;
    });
    const int year = kToday.year();
    for (size_t i = 0; i < std::size(kPay); ++i) {
        const QString item = QString::fromUtf8(kPay[i]);
        SetBudgetYear(l.conn, item, 1, year - 1, Money::fromYuan(40'000));
        SetBudgetYear(l.conn, item, 1, year, Money::fromYuan(50'000));
        if (i % 2 == 0)
            SetBudgetCarry(l.conn, item, 1, BudgetCarry{item, 1, year, 1});
    }
    const RecurUnit units[] = {RecurUnit::Months, RecurUnit::Weeks, RecurUnit::Days, RecurUnit::Years};
    for (int n = 0; n < kTemplates; ++n) {
        RecurringTemplate t;
        t.name = QStringLiteral("定期%1").arg(n);
        t.finaId = 1 + n % kAccounts;
        t.occurAmt = Money::fromYuan(10 + n);
        t.itemName = QString::fromUtf8(kPay[n % std::size(kPay)]);
        t.mode = n % 2 == 0 ? RecurMode::Remind : RecurMode::Auto;
        t.rule.unit = units[n % 4];
        t.rule.every = t.rule.unit == RecurUnit::Days ? 3 + n % 5 : 1 + n % 2;
        t.rule.monthDay = n % 7 == 0 ? kLastDayOfMonth : 1 + n % 31;
        t.rule.first = kToday.addDays(-(365 + 7 * n));
        SaveRecurring(l.conn, t, t.rule.first);
    }
    Transaction tx(l.conn);
    Statement link(l.conn, QStringLiteral("insert into tRecurringLink(RecurringID, OccurDate, FinaDetailID)"
                                          " values(:RecurringID, :OccurDate, 0)"));
    for (const RecurringTemplate& t : RecurringTemplates(l.conn)) {
        for (const QDate& day : OccurrencesBetween(t.rule, t.rule.first, kToday.addDays(-10))) {
            link.bind(":RecurringID", t.id).bind(":OccurDate", day);
            link.run();
        }
    }
    tx.commit();
    return l;
}

long long Step(Database& conn, const char* sql, const QDate& from, const QDate& to) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(conn.handle(), sql, -1, &stmt, nullptr);
    const QByteArray f = from.toString(Qt::ISODate).toUtf8(), t = to.toString(Qt::ISODate).toUtf8();
    sqlite3_bind_text(stmt, 1, f.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(stmt) > 1)
        sqlite3_bind_text(stmt, 2, t.constData(), -1, SQLITE_TRANSIENT);
    long long rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ++rows;
    sqlite3_finalize(stmt);
    return rows;
}

// The period's entries grouped by day, category and direction from the covering index, read
// without turning a row into anything: what any budget report of the period must read.
const char kEntrySums[] = "select BusiDate, ItemName, BusiDir, sum(OccurAmt) from tFinaDetail"
                          " where BusiDate between ?1 and ?2 group by BusiDate, ItemName, BusiDir";

// The floor of a year's report: the year's sums read and dropped.
void YearSumsFloor(benchmark::State& state, PlansLedger& l, int year) {
    long long rows = 0;
    for (auto _ : state)
        rows = Step(l.conn, kEntrySums, QDate(year, 1, 1), QDate(year, 12, 31));
    state.counters["rows"] = static_cast<double>(rows);
}

// Argument 0: the report (0) or its floor (1).
void BM_BudgetYear(benchmark::State& state) {
    PlansLedger& l = Ledger();
    const int year = kToday.year();
    if (state.range(0) == 1)
        return YearSumsFloor(state, l, year);
    BudgetReport r;
    for (auto _ : state)
        r = BudgetForYear(l.conn, 1, year);
    state.counters["rows"] = static_cast<double>(r.lines.size());
}

void BM_BudgetMonth(benchmark::State& state) {
    PlansLedger& l = Ledger();
    const QDate month(kToday.year(), 12, 1);
    if (state.range(0) == 1) {
        long long rows = 0;
        for (auto _ : state)
            rows = Step(l.conn, kEntrySums, month, QDate(month.year(), 12, 31));
        state.counters["rows"] = static_cast<double>(rows);
        return;
    }
    BudgetReport r;
    for (auto _ : state)
        r = BudgetForMonth(l.conn, 1, month.year(), 12);
    state.counters["rows"] = static_cast<double>(r.lines.size());
}

// The twelve months of the year each with its budget against what was spent, as the month
// statistics show them beside their rows; the floor is the year's sums, as for BM_BudgetYear.
void BM_BudgetMonths(benchmark::State& state) {
    PlansLedger& l = Ledger();
    const int year = kToday.year();
    if (state.range(0) == 1)
        return YearSumsFloor(state, l, year);
    QVector<BudgetReport> months;
    for (auto _ : state)
        months = BudgetForMonths(l.conn, 1, year, 1, year, 12);
    state.counters["rows"] = static_cast<double>(months.size());
}

// Argument 1: without a last run (every template from its first day) or with yesterday's.
void BM_DueList(benchmark::State& state) {
    PlansLedger& l = Ledger();
    const QDate lastRun = state.range(1) == 1 ? kToday.addDays(-1) : QDate();
    if (state.range(0) == 1) {
        long long rows = 0;
        for (auto _ : state) {
            rows = Step(l.conn, "select * from dRecurring where IsActive=1 and FirstDate<=?1", kToday.addDays(400), QDate());
            rows += Step(l.conn, "select RecurringID, OccurDate from tRecurringLink where OccurDate>=?1",
                         lastRun.isValid() ? lastRun : QDate(1900, 1, 1), QDate());
        }
        state.counters["rows"] = static_cast<double>(rows);
        return;
    }
    QVector<DueOccurrence> due;
    for (auto _ : state)
        due = DueOccurrences(l.conn, kToday, lastRun);
    state.counters["rows"] = static_cast<double>(due.size());
}

BENCHMARK(BM_BudgetYear)->ArgName("floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetMonth)->ArgName("floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BudgetMonths)->ArgName("floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueList)->ArgNames({"floor", "lastRun"})->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
