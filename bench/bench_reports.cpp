// The report statements on ledgers of 100 000 and 1 000 000 entries (10 accounts, 20 years, never
// ANALYZEd, like a user's file), each beside a floor: the least the engine must read for the same
// answer. For statistics and the breakdown by account that is the period's day-total rows read
// straight through the index; for the breakdowns by beneficiary and category, the period's
// entries in the index that holds day, key, account, direction and amount; for a drill-down list,
// one screen of its rows. The ratio of the two is what the statement costs beyond that.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "reports/fina_find.h"
#include "reports/fina_stat.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QTemporaryDir>
#include <QTime>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

const char* const kPay[] = {"食品用餐", "服装鞋袜", "生活用品", "水电煤气", "房租物业", "行车交通",
                            "手机电话", "旅游休闲", "学习培训", "亲戚送礼", "医疗药品", "意外支出"};
const char* const kIncome[] = {"工资", "奖金", "补助", "人情礼金", "劳务所得", "意外收入"};
const char* const kBenifit[] = {"家庭共同", "小甲", "小乙", "孩子", "亲戚", "朋友社交"};

struct ReportLedger {
    QTemporaryDir dir;
    Database conn;
};

// Built once per size: entries spread evenly over twenty years with varied categories,
// beneficiaries and memos (one memo in about a thousand carries "发票"), numbered and balanced as
// the ledger keeps them, written in one transaction; then opened as the program opens a stored
// file, which makes the indexes and builds the day totals.
ReportLedger& Ledger(int entries) {
    static std::map<int, std::unique_ptr<ReportLedger>> built;
    auto& slot = built[entries];
    if (slot)
        return *slot;
    slot = std::make_unique<ReportLedger>();
    ReportLedger& l = *slot;
    bool firstRun = false;
    if (!OpenDataFileIn(l.dir.path(), l.conn, firstRun))
        std::abort();
    // The ledger is written as an older version would have left it: without day totals.
    for (const char* name : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        l.conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(name)));
    for (const DayTotalsTable& t : DayTotalsTables())
        l.conn.exec(QStringLiteral("drop table ") + t.name);
    BuildBenchLedger(
        l.conn, entries, 7,
        [](std::mt19937& rng, int dir) {
            EntryTexts texts;
            texts.item = dir == 1 ? kPay[rng() % std::size(kPay)] : kIncome[rng() % std::size(kIncome)];
            const unsigned pick = rng();
            texts.memo = pick % 1000 == 0 ? QByteArray("发票 ") + QByteArray::number(pick % 97)
                                          : QByteArray("备注 ") + QByteArray::number(pick % 5000);
            texts.benifit = kBenifit[rng() % std::size(kBenifit)];
            return texts;
        },
        [](int finaId) { return AccountShape{finaId % 9, finaId == kAccounts}; });
    l.conn.close();
    if (!OpenDataFileIn(l.dir.path(), l.conn, firstRun) || !HasDayTotals(l.conn))
        std::abort();
    return l;
}

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Steps `sql` to its end with `params` bound by name, reading every column of every row.
long long ReadAll(Database& conn, const QString& sql, const QMap<QString, QVariant>& params) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn.handle(), text.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", text.constData(), sqlite3_errmsg(conn.handle()));
        std::abort();
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
        const int index = sqlite3_bind_parameter_index(stmt, name.constData());
        if (index > 0)
            bindVariant(stmt, index, it.value());
    }
    const int columns = sqlite3_column_count(stmt);
    long long rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            else
                benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
        }
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Argument 0 picks the report as the panel runs it (0) or its floor (1), argument 1 the ledger
// size.
template <typename Open>
void Report(benchmark::State& state, Open open, const QString& floorSql, const QMap<QString, QVariant>& params,
            bool stat = true) {
    ReportLedger& l = Ledger(static_cast<int>(state.range(1)));
    if (state.range(0) == 1) {
        long long rows = 0;
        for (auto _ : state)
            rows = ReadAll(l.conn, floorSql, params);
        state.counters["rows"] = static_cast<double>(rows);
        return;
    }
    Dataset d(&l.conn);
    if (stat)
        PrepareFinaStat(d);
    for (auto _ : state)
        open(d);
    state.counters["rows"] = d.recordCount();
}

QMap<QString, QVariant> Range(const QDate& from, const QDate& to) {
    return {{QStringLiteral("FromDate"), Day(from)}, {QStringLiteral("ToDate"), Day(to)}};
}

// The day-total rows of a period: what any statistics of it must read at least; per account for
// the breakdown by account.
const QString kDayTotalRows = QStringLiteral(
    "select BusiDate, BusiDir, RecNum, SumAmt from tFinaDaySum where BusiDate between :FromDate and :ToDate");
const QString kAccountTotalRows = QStringLiteral(
    "select BusiDate, BusiDir, FinaID, RecNum, SumAmt from tFinaDayFinaSum where BusiDate between :FromDate and :ToDate");

void BM_DayStat8Days(benchmark::State& state) {
    const QDate from = kToday.addDays(-7);
    Report(state, [&](Dataset& d) { OpenDayStat(d, 0, Day(from), Day(kToday)); }, kDayTotalRows, Range(from, kToday));
}

void BM_MonthStat1Year(benchmark::State& state) {
    const StatRange r = MonthStatRange(kToday.year(), 1, kToday.year(), 12);
    Report(state, [&](Dataset& d) { OpenMonthStat(d, 0, Day(r.from), Day(r.to)); }, kDayTotalRows,
           Range(r.from, r.to));
}

void BM_YearStat20Years(benchmark::State& state) {
    const StatRange r = YearStatRange(kFirstDay.year(), kToday.year());
    Report(state, [&](Dataset& d) { OpenYearStat(d, 0, Day(r.from), Day(r.to)); }, kDayTotalRows, Range(r.from, r.to));
}

void BM_DayStat20Years(benchmark::State& state) {
    const StatRange r = YearStatRange(kFirstDay.year(), kToday.year());
    Report(state, [&](Dataset& d) { OpenDayStat(d, 0, Day(r.from), Day(r.to)); }, kDayTotalRows, Range(r.from, r.to));
}

QString DetailFloor(StatType type) {
    switch (type) {
    case StatType::Benifit:
        return QStringLiteral("select BusiDate, Benifit, BusiDir, FinaID, OccurAmt from tFinaDetail"
                              " indexed by IX_tFinaDetailBenifitDay where BusiDate between :FromDate and :ToDate");
    case StatType::Item:
        return QStringLiteral("select BusiDate, ItemName, BusiDir, FinaID, OccurAmt from tFinaDetail"
                              " indexed by IX_tFinaDetailItemDay where BusiDate between :FromDate and :ToDate");
    default:
        return kAccountTotalRows;
    }
}

// The breakdown by each key over the last year or all twenty (argument 3: years).
void BM_StatDetail(benchmark::State& state) {
    const StatType type = static_cast<StatType>(state.range(2));
    const QDateTime end(kToday, QTime(0, 0));
    const QDateTime begin(kToday.addYears(-static_cast<int>(state.range(3))).addDays(1), QTime(0, 0));
    Report(state, [&](Dataset& d) { OpenStatDetail(d, type, begin, end); }, DetailFloor(type),
           Range(begin.date(), end.date()));
}

// A drill-down from a year's breakdown row into the search list (argument 2: 1 account, 2
// beneficiary, 3 category), as the panel opens it today: every matching row is read.
void BM_DrillDownYear(benchmark::State& state) {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = Day(kToday.addYears(-1).addDays(1));
    f.to = Day(kToday);
    QMap<QString, QVariant> params = Range(kToday.addYears(-1).addDays(1), kToday);
    switch (state.range(2)) {
    case 1:
        f.finaValue = QStringLiteral("3");
        params[QStringLiteral("FinaID")] = 3;
        break;
    case 2:
        f.benifit = QString::fromUtf8(kBenifit[2]);
        params[QStringLiteral("Benifit")] = f.benifit;
        break;
    default:
        f.itemName = QString::fromUtf8(kPay[0]);
        params[QStringLiteral("ItemName")] = f.itemName;
        break;
    }
    Dataset probe(&Ledger(static_cast<int>(state.range(1))).conn);
    OpenFinaFind(probe, f);
    // One screen of the same list.
    const QString screen = probe.sql() + QStringLiteral(" limit 40");
    Report(state, [&](Dataset& d) { OpenFinaFind(d, f); }, screen, params, false);
}

void BM_FindMemoEverything(benchmark::State& state) {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = Day(kFirstDay);
    f.to = Day(kToday);
    f.memo = QStringLiteral("发票");
    QMap<QString, QVariant> params = Range(kFirstDay, kToday);
    params[QStringLiteral("MyMemo")] = QStringLiteral("%发票%");
    Dataset probe(&Ledger(static_cast<int>(state.range(1))).conn);
    OpenFinaFind(probe, f);
    Report(state, [&](Dataset& d) { OpenFinaFind(d, f); }, probe.sql() + QStringLiteral(" limit 40"), params, false);
}

// Opening a stored file of the older shape: its day totals built from its entries, beside the
// floor of reading the entries' day, direction, account and amount once in the order of the file.
void BM_BuildDayTotals(benchmark::State& state) {
    ReportLedger& l = Ledger(static_cast<int>(state.range(1)));
    if (state.range(0) == 1) {
        for (auto _ : state)
            ReadAll(l.conn, QStringLiteral("select BusiDate, BusiDir, FinaID, OccurAmt from tFinaDetail"), {});
        return;
    }
    for (auto _ : state) {
        Transaction tx(l.conn);
        FillDayTotals(l.conn);
        // Rolled back, so that every run builds on the same file.
    }
}

const std::vector<int64_t> kSizes = {100'000, 1'000'000};

#define REPORT(bm)                                                                                          \
    BENCHMARK(bm)->ArgNames({"floor", "entries"})->ArgsProduct({{0, 1}, kSizes})->Unit(benchmark::kMillisecond)
REPORT(BM_DayStat8Days);
REPORT(BM_MonthStat1Year);
REPORT(BM_YearStat20Years);
REPORT(BM_DayStat20Years);
BENCHMARK(BM_StatDetail)
    ->ArgNames({"floor", "entries", "key", "years"})
    ->ArgsProduct({{0, 1}, kSizes, {1, 2, 3}, {1, 20}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrillDownYear)
    ->ArgNames({"floor", "entries", "key"})
    ->ArgsProduct({{0, 1}, kSizes, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
REPORT(BM_FindMemoEverything);
REPORT(BM_BuildDayTotals)->Iterations(3);

// The rest of what such an open builds once: the two indexes the breakdowns by beneficiary and by
// category read (made under other names in a transaction that is rolled back).
void BM_BuildBreakdownIndexes(benchmark::State& state) {
    ReportLedger& l = Ledger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Transaction tx(l.conn);
        l.conn.exec(QStringLiteral("create index IX_BenchItemDay on tFinaDetail(BusiDate, ItemName, BusiDir, FinaID,"
                                   " OccurAmt)"));
        l.conn.exec(QStringLiteral("create index IX_BenchBenifitDay on tFinaDetail(BusiDate, Benifit, BusiDir, FinaID,"
                                   " OccurAmt)"));
    }
}
BENCHMARK(BM_BuildBreakdownIndexes)->ArgName("entries")->Arg(100'000)->Arg(1'000'000)->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
