// The report statements on a 1 000 000-entry ledger (10 accounts, 20 years), each beside a
// floor: the same statement text with the same bound values, prepared, stepped and read
// column by column straight through the SQLCipher C API. The difference is what the dataset
// costs (typed values, calculated fields) on top of the engine.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "reports/fina_find.h"
#include "reports/fina_stat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QMap>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

constexpr int kEntries = 1'000'000;

const char* const kPay[] = {"食品用餐", "服装鞋袜", "生活用品", "水电煤气", "房租物业", "行车交通",
                            "手机电话", "旅游休闲", "学习培训", "亲戚送礼", "医疗药品", "意外支出"};
const char* const kIncome[] = {"工资", "奖金", "补助", "人情礼金", "劳务所得", "意外收入"};
const char* const kBenifit[] = {"家庭共同", "小甲", "小乙", "孩子", "亲戚", "朋友社交"};

struct ReportLedger {
    QTemporaryDir dir;
    Database conn;
};

// Built once: entries spread evenly over twenty years with varied categories, beneficiaries and
// memos (one memo in about a thousand carries "发票"), numbered and balanced as the ledger keeps
// them, written in one transaction, indexes made afterwards.
ReportLedger& Ledger() {
    static std::unique_ptr<ReportLedger> built;
    if (built)
        return *built;
    built = std::make_unique<ReportLedger>();
    ReportLedger& l = *built;
    bool firstRun = false;
    if (!OpenDataFileIn(l.dir.path(), l.conn, firstRun))
        std::abort();
    BuildBenchLedger(
        l.conn, kEntries, 7,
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
    return l;
}

QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The floor: the statement the dataset ran, with the same values bound by name, every column of
// every row read.
void Floor(benchmark::State& state, Database& conn, const QString& sql, const QMap<QString, QVariant>& params) {
    const QByteArray text = sql.toUtf8();
    long long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(conn.handle(), text.constData(), -1, &stmt, nullptr);
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            const QByteArray name = (QLatin1Char(':') + it.key()).toUtf8();
            bindVariant(stmt, sqlite3_bind_parameter_index(stmt, name.constData()), it.value());
        }
        const int columns = sqlite3_column_count(stmt);
        rows = 0;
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
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// A report as the panel runs it, and its floor.
template <typename Open>
void Report(benchmark::State& state, Open open, const QMap<QString, QVariant>& params, bool stat = true) {
    ReportLedger& l = Ledger();
    Dataset d(&l.conn);
    if (stat)
        PrepareFinaStat(d);
    open(d);
    if (state.range(0) == 1) {
        Floor(state, l.conn, d.sql(), params);
        return;
    }
    for (auto _ : state)
        open(d);
    state.counters["rows"] = d.recordCount();
}

QMap<QString, QVariant> Range(const QDate& from, const QDate& to) {
    return {{QStringLiteral("FromDate"), Day(from)}, {QStringLiteral("ToDate"), Day(to)}};
}

void BM_DayStat8Days(benchmark::State& state) {
    const QDate from = kToday.addDays(-7);
    Report(state, [&](Dataset& d) { OpenDayStat(d, 0, Day(from), Day(kToday)); }, Range(from, kToday));
}

void BM_MonthStat1Year(benchmark::State& state) {
    const StatRange r = MonthStatRange(kToday.year(), 1, kToday.year(), 12);
    Report(state, [&](Dataset& d) { OpenMonthStat(d, 0, Day(r.from), Day(r.to)); }, Range(r.from, r.to));
}

void BM_YearStat20Years(benchmark::State& state) {
    const StatRange r = YearStatRange(kFirstDay.year(), kToday.year());
    Report(state, [&](Dataset& d) { OpenYearStat(d, 0, Day(r.from), Day(r.to)); }, Range(r.from, r.to));
}

void BM_StatDetailMonth(benchmark::State& state) {
    const StatType type = static_cast<StatType>(state.range(1));
    const StatPeriod p = StatRowPeriod(StatKind::Month, QStringLiteral("%1-%2").arg(kToday.year()).arg(kToday.month()));
    Report(state, [&](Dataset& d) { OpenStatDetail(d, type, p.begin, p.end); },
           {{QStringLiteral("BeginDate"), p.begin.date()}, {QStringLiteral("EndDate"), p.end.date()}});
}

// The breakdown by each key over one year and over all twenty (argument 2: years).
void BM_StatDetailYears(benchmark::State& state) {
    const StatType type = static_cast<StatType>(state.range(1));
    const QDateTime end(kToday, QTime(0, 0));
    const QDateTime begin(kToday.addYears(-static_cast<int>(state.range(2))).addDays(1), QTime(0, 0));
    Report(state, [&](Dataset& d) { OpenStatDetail(d, type, begin, end); },
           {{QStringLiteral("BeginDate"), begin.date()}, {QStringLiteral("EndDate"), end.date()}});
}

FindFilter MonthFilter() {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = Day(QDate(kToday.year(), kToday.month(), 1));
    f.to = Day(kToday);
    return f;
}

void BM_FindMonth(benchmark::State& state) {
    const FindFilter f = MonthFilter();
    Report(state, [&](Dataset& d) { OpenFinaFind(d, f); }, Range(QDate::fromString(f.from, Qt::ISODate), kToday),
           false);
}

void BM_FindMemoEverything(benchmark::State& state) {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = Day(kFirstDay);
    f.to = Day(kToday);
    f.memo = QStringLiteral("发票");
    QMap<QString, QVariant> params = Range(kFirstDay, kToday);
    params[QStringLiteral("MyMemo")] = QStringLiteral("%发票%");
    Report(state, [&](Dataset& d) { OpenFinaFind(d, f); }, params, false);
}

// Argument 0: the report through the dataset; 1: its floor.
#define REPORT(bm) BENCHMARK(bm)->ArgName("floor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)
REPORT(BM_DayStat8Days);
REPORT(BM_MonthStat1Year);
REPORT(BM_YearStat20Years);
BENCHMARK(BM_StatDetailMonth)
    ->ArgNames({"floor", "key"})
    ->ArgsProduct({{0, 1}, {1, 2, 3}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatDetailYears)
    ->ArgNames({"floor", "key", "years"})
    ->ArgsProduct({{0, 1}, {1, 2, 3}, {1, 20}})
    ->Unit(benchmark::kMillisecond);
REPORT(BM_FindMonth);
REPORT(BM_FindMemoEverything);

}  // namespace

BENCHMARK_MAIN();
