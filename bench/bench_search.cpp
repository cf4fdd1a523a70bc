// The search list at 100 000 and 1 000 000 entries (10 accounts, 20 years, never ANALYZEd), as
// the panel runs it: the time until the first screen is painted and the memory the process needs
// for it, and the memo search's first screen and its totals. Each beside a floor, the least work
// the same answer needs: for a screen, one screen of rows read by a direct statement; for the
// totals, one pass over the entries' memos.
//
// Counters: rss_peak_MiB is the process's peak resident memory while the search ran (the peak is
// reset before it), rss_growth_MiB what the search added to it.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>
#include <random>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

constexpr int kScreenRows = 30;

struct SearchLedger {
    QTemporaryDir dir;
    Database conn;
};

// One memo in about a thousand carries "发票", as receipts noted now and then.
SearchLedger& Ledger(int entries) {
    static std::map<int, std::unique_ptr<SearchLedger>> built;
    auto& slot = built[entries];
    if (slot)
        return *slot;
    slot = std::make_unique<SearchLedger>();
    bool firstRun = false;
    if (!OpenDataFileIn(slot->dir.path(), slot->conn, firstRun))
        std::abort();
    BuildBenchLedger(slot->conn, entries, 11, [](std::mt19937& rng, int dir) {
        EntryTexts texts;
        texts.item = dir == 1 ? "食品用餐" : "工资";
        const unsigned pick = rng();
        texts.memo = pick % 1000 == 0 ? QByteArray("发票 ") + QByteArray::number(pick % 97)
                                      : QByteArray("备注 ") + QByteArray::number(pick % 5000);
        texts.benifit = "家庭共同";
        return texts;
    });
    return *slot;
}

FindFilter Everything(const QString& memo = QString()) {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = kFirstDay.toString(Qt::ISODate);
    f.to = kToday.toString(Qt::ISODate);
    f.memo = memo;
    return f;
}

long long StatusKiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Starts the peak resident memory afresh from what the process holds now.
void ResetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The panel shown at the size of a window's search panel.
struct Panel {
    explicit Panel(Database& conn) : find(conn) {
        find.resize(420, 760);
        find.show();
        QApplication::processEvents();
    }
    void paint() { find.resultsPart()->view()->viewport()->repaint(); }
    void settle() {
        while (find.isSearching())
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    TFinaFindPanel find;
};

// arg 0: entries; arg 1: 0 the panel, 1 the floor (one screen of rows by a direct statement).
void Screen(benchmark::State& state, const QString& memo) {
    SearchLedger& l = Ledger(static_cast<int>(state.range(0)));
    const FindFilter filter = Everything(memo);
    if (state.range(1) == 1) {
        QString sql = QStringLiteral(
            "select a.ID, a.BusiDate, b.FinaName, b.FinaProp, a.OccurAmt, a.MyMemo, a.BusiDir, a.Benifit, a.ItemName,"
            " a.FinaBal, a.DutyMan, a.LogMan, a.LogTime, a.DayRecNo, a.FinaRecNo, a.FinaID"
            " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID where a.BusiDate between ?1 and ?2");
        if (!memo.isEmpty())
            sql += QStringLiteral(" and a.MyMemo like ?3");
        sql += QStringLiteral(" order by a.BusiDate, a.DayRecNo limit %1").arg(kScreenRows);
        const QByteArray text = sql.toUtf8();
        const QByteArray from = filter.from.toUtf8(), to = filter.to.toUtf8();
        const QByteArray like = ('%' + memo + '%').toUtf8();
        for (auto _ : state) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(l.conn.handle(), text.constData(), -1, &stmt, nullptr);
            sqlite3_bind_text(stmt, 1, from.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, to.constData(), -1, SQLITE_STATIC);
            if (!memo.isEmpty())
                sqlite3_bind_text(stmt, 3, like.constData(), -1, SQLITE_STATIC);
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
            sqlite3_finalize(stmt);
        }
        return;
    }
    Panel panel(l.conn);
    const Dataset& rows = *panel.find.results();
    ResetPeak();
    const long long before = StatusKiB("VmRSS:");
    double freeMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        panel.find.showFind(filter);
        // The window is free again here; rows read on the side come with its events.
        freeMs += clock.nsecsElapsed() / 1e6;
        while (rows.isEmpty() && panel.find.isSearching())
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        panel.paint();
        state.PauseTiming();
        panel.settle();
        state.ResumeTiming();
    }
    state.counters["window_busy_ms"] = freeMs / static_cast<double>(state.iterations());
    state.counters["rows_held"] = rows.recordCount();
    state.counters["found"] = rows.totalCount();
    state.counters["rss_peak_MiB"] = StatusKiB("VmHWM:") / 1024.0;
    state.counters["rss_growth_MiB"] = (StatusKiB("VmHWM:") - before) / 1024.0;
}

void BM_SearchEverythingFirstScreen(benchmark::State& state) { Screen(state, QString()); }
void BM_SearchMemoFirstScreen(benchmark::State& state) { Screen(state, QStringLiteral("发票")); }

// The memo search's count and sums; the floor passes over every memo once, with no join and
// no sums.
void BM_SearchMemoTotals(benchmark::State& state) {
    SearchLedger& l = Ledger(static_cast<int>(state.range(0)));
    const FindFilter filter = Everything(QStringLiteral("发票"));
    if (state.range(1) == 1) {
        for (auto _ : state) {
            Statement stmt(l.conn, QStringLiteral("select count(*) from tFinaDetail where MyMemo like :MyMemo"));
            stmt.bind(":MyMemo", QStringLiteral("%发票%"));
            stmt.step();
            benchmark::DoNotOptimize(stmt.int64(0));
        }
        return;
    }
    int found = 0;
    for (auto _ : state)
        found = ReadFindTotals(l.conn, filter).count;
    state.counters["found"] = found;
}

// The search of everything's totals, which the panel reads on the side.
void BM_SearchEverythingTotals(benchmark::State& state) {
    SearchLedger& l = Ledger(static_cast<int>(state.range(0)));
    int found = 0;
    for (auto _ : state)
        found = ReadFindTotals(l.conn, Everything()).count;
    state.counters["found"] = found;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"entries", "floor"});
    for (int entries : {100'000, 1'000'000})
        for (int floor : {0, 1})
            b->Args({entries, floor});
    b->Unit(benchmark::kMillisecond)->MinTime(0.5);
}

}  // namespace

BENCHMARK(BM_SearchEverythingFirstScreen)->Apply(Sizes);
BENCHMARK(BM_SearchMemoFirstScreen)->Apply(Sizes);
BENCHMARK(BM_SearchMemoTotals)->Apply(Sizes);
BENCHMARK(BM_SearchEverythingTotals)->ArgNames({"entries"})->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
