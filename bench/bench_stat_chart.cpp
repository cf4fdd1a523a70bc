// What the statistics chart costs to draw again from the rows already read: after a selector
// change or a save it follows the record set at once, so a redraw and its first paint should
// stay well under a frame for the periods a person asks for, and be measured where they are many.
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "reports/fina_stat.h"
#include "reports/stat_chart.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtCharts/QChartView>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vestamor;

namespace {

struct Rows {
    QTemporaryDir dir;
    Database conn;
    Dataset periods{&conn};
    Dataset breakdown{&conn};
};

// `count` day rows, newest first as the statistics list them, with amounts of four decimals and
// now and then a large one; made by the statement itself, so no ledger needs building.
Rows& Read(int count) {
    static Rows rows;
    static bool opened = false;
    if (!opened) {
        bool firstRun = false;
        if (!OpenDataFileIn(rows.dir.path(), rows.conn, firstRun))
            std::abort();
        PrepareFinaStat(rows.periods);
        PrepareFinaStat(rows.breakdown);
        opened = true;
    }
    rows.periods.close();
    rows.periods.setSql(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i+1 from n where i+1<:Count)"
        " select date('2026-12-13', '-'||i||' days') as BusiDate, 1+i%5 as RecNum,"
        " (i*7919)%100000/100.0 + (case when i%97=0 then 99999999 else 0 end) as OutAmt,"
        " (i*104729)%300000/100.0 as InAmt, 1 as nType from n order by i"));
    rows.periods.clearParams();
    rows.periods.setParam(QStringLiteral("Count"), count);
    rows.periods.open();
    return rows;
}

// arg 0: periods drawn (8 days, a month, a year, ten years).
void BM_RedrawPeriods(benchmark::State& state) {
    Rows& rows = Read(static_cast<int>(state.range(0)));
    StatChart chart(&rows.periods, &rows.breakdown);
    chart.resize(432, 250);
    chart.show();
    for (auto _ : state) {
        // What a recount tells the chart; it redraws at once while shown.
        Q_EMIT rows.periods.rowsReset();
        benchmark::DoNotOptimize(chart.periodView()->grab());
    }
    state.SetItemsProcessed(state.iterations() * rows.periods.recordCount());
}

// The same rows drawn for a page.
void BM_PictureOfPeriods(benchmark::State& state) {
    Rows& rows = Read(static_cast<int>(state.range(0)));
    const StatChart chart(&rows.periods, &rows.breakdown);
    for (auto _ : state)
        benchmark::DoNotOptimize(chart.picture(QSize(720, 400)));
    state.SetItemsProcessed(state.iterations() * rows.periods.recordCount());
}

}  // namespace

BENCHMARK(BM_RedrawPeriods)->ArgName("periods")->Arg(8)->Arg(31)->Arg(365)->Arg(3650)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureOfPeriods)->ArgName("periods")->Arg(8)->Arg(365)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
