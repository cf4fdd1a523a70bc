// "导出PDF…" of a search that finds 20 000 entries (about 590 pages), as the panel runs it: the
// rows read through the list's own statement, then laid out and written to a PDF file. Measured
// whole, and in its two parts: reading the rows (on the window's thread, in slices) and the PDF
// made from the rows read (on a thread of its own).
//
// Counters: pages is the number of pages written, MiB the size of the file.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "widgets/data_grid.h"
#include "widgets/grid_report.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

constexpr int kEntries = 20'000;

struct SearchLedger {
    QTemporaryDir dir;
    Database conn;
};

// Memos of a few words, now and then a longer one that wraps in its column.
SearchLedger& Ledger() {
    static std::unique_ptr<SearchLedger> built;
    if (built)
        return *built;
    built = std::make_unique<SearchLedger>();
    bool firstRun = false;
    if (!OpenDataFileIn(built->dir.path(), built->conn, firstRun))
        std::abort();
    BuildBenchLedger(built->conn, kEntries, 17, [](std::mt19937& rng, int dir) {
        EntryTexts texts;
        texts.item = dir == 1 ? "食品用餐" : "工资";
        const unsigned pick = rng();
        texts.memo = pick % 50 == 0 ? QByteArray("超市采购 牛奶 面包 鸡蛋 水果 蔬菜 共 ") + QByteArray::number(pick % 97) + " 件"
                                    : QByteArray("备注 ") + QByteArray::number(pick % 5000);
        texts.benifit = "家庭共同";
        return texts;
    });
    return *built;
}

// The search panel with every entry of the twenty years found, its totals read.
TFinaFindPanel& Panel() {
    static std::unique_ptr<TFinaFindPanel> panel;
    if (panel)
        return *panel;
    panel = std::make_unique<TFinaFindPanel>(Ledger().conn);
    panel->resize(420, 760);
    panel->show();
    FindFilter everything;
    everything.dirIndex = FindAll;
    everything.from = kFirstDay.toString(Qt::ISODate);
    everything.to = kToday.toString(Qt::ISODate);
    panel->showFind(everything);
    while (panel->isSearching())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return *panel;
}

GridReport ReadReport() { return GridReport::ofGrid(*Panel().resultsPart()); }

int WritePdf(const GridReport& report, const QString& path) {
    const ReportOutcome outcome = WriteReportPdf(report, path);
    if (!outcome.done()) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
        std::abort();
    }
    return outcome.pages;
}

// arg 0: 0 the whole export, 1 reading the rows only, 2 the PDF of rows already read.
void BM_SearchPdf(benchmark::State& state) {
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("search.pdf"));
    const int part = static_cast<int>(state.range(0));
    // The ledger is built and searched before the clock starts.
    Panel();
    std::unique_ptr<GridReport> read;
    if (part == 2)
        read = std::make_unique<GridReport>(ReadReport());
    int pages = 0;
    for (auto _ : state) {
        if (part == 0) {
            pages = WritePdf(ReadReport(), path);
        } else if (part == 1) {
            const GridReport report = ReadReport();
            benchmark::DoNotOptimize(report.rowCount());
        } else {
            pages = WritePdf(*read, path);
        }
    }
    if (part != 1) {
        state.counters["pages"] = pages;
        state.counters["MiB"] = static_cast<double>(QFile(path).size()) / (1 << 20);
    }
}

}  // namespace

BENCHMARK(BM_SearchPdf)
    ->ArgNames({"part"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
