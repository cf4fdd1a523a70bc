// Posting a batch of entries (a bill import, say) into large ledgers: the batch as one posting
// with the undo log recording it, its undo in one step, and beside them the floor, the least
// work the same file needs: the batch's rows written through one prepared insert and each
// touched account's later entries rewritten in one pass. Each iteration runs inside an outer
// transaction rolled back untimed, so every one starts from the same ledger.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "ledger/fina_edit.h"
#include "ledger/undo_log.h"

#include <QCoreApplication>
#include <QDate>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

struct BenchLedger {
    QTemporaryDir dir;
    Database conn;
    std::unique_ptr<UndoLog> log;
};

BenchLedger& Ledger(int entries) {
    return BenchLedgerOfSize<BenchLedger>(entries, [](BenchLedger& l) {
        l.log = std::make_unique<UndoLog>(l.conn);
    });
}

// `count` entries spread over the ledger's last year and its ten accounts.
QVector<LedgerEntry> Batch(int count) {
    std::mt19937 rng(7);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QVector<LedgerEntry> entries;
    for (int i = 0; i < count; ++i) {
        LedgerEntry e;
        e.busiDate = kToday.addDays(-pick(0, 364));
        e.finaId = pick(1, kAccounts);
        e.busiDir = pick(1, 2);
        e.occurAmt = Money::fromUnits(pick(100, 5'000'000));
        e.itemName = e.busiDir == 1 ? QStringLiteral("食品用餐") : QStringLiteral("工资");
        e.benifit = QStringLiteral("家庭共同");
        e.logMan = QStringLiteral("管理员");
        e.myMemo = QStringLiteral("账单导入");
        entries << e;
    }
    return entries;
}

enum class Timed { Post, Undo, Floor };

void Measure(benchmark::State& state, Timed timed) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    const QVector<LedgerEntry> batch = Batch(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        Exec(l.conn.handle(), "BEGIN IMMEDIATE");
        l.log->clear();
        if (timed == Timed::Undo)
            PostEntries(l.conn, batch, 2);
        state.ResumeTiming();
        switch (timed) {
        case Timed::Post:
            PostEntries(l.conn, batch, 2);
            break;
        case Timed::Undo:
            l.log->undo();
            break;
        case Timed::Floor: {
            QMap<int, QDate> firstDay;
            for (const LedgerEntry& e : batch)
                if (!firstDay.contains(e.finaId) || e.busiDate < firstDay[e.finaId])
                    firstDay[e.finaId] = e.busiDate;
            Statement rewrite(l.conn, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+1"
                                                     " where FinaID=:FinaID and BusiDate>=:BusiDate"));
            for (auto it = firstDay.cbegin(); it != firstDay.cend(); ++it) {
                rewrite.reset();
                rewrite.bind(":FinaID", it.key()).bind(":BusiDate", it.value());
                rewrite.run();
            }
            Statement insert(l.conn, QStringLiteral(
                "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal,"
                " LogMan, DayRecNo, FinaRecNo, OperBatchNo) values (:BusiDate, :OccurAmt, :FinaID, :ItemName, :MyMemo,"
                " :Benifit, :BusiDir, 0, :LogMan, 0, 0, 2)"));
            for (const LedgerEntry& e : batch) {
                insert.reset();
                insert.bind(":BusiDate", e.busiDate).bind(":OccurAmt", QVariant::fromValue(e.occurAmt))
                    .bind(":FinaID", e.finaId).bind(":ItemName", e.itemName).bind(":MyMemo", e.myMemo)
                    .bind(":Benifit", e.benifit).bind(":BusiDir", e.busiDir).bind(":LogMan", e.logMan);
                insert.run();
            }
            break;
        }
        }
        state.PauseTiming();
        Exec(l.conn.handle(), "ROLLBACK");
        state.ResumeTiming();
    }
}

void BM_BulkPost(benchmark::State& state) { Measure(state, Timed::Post); }
void BM_BulkPost_Undo(benchmark::State& state) { Measure(state, Timed::Undo); }
void BM_BulkPost_Floor(benchmark::State& state) { Measure(state, Timed::Floor); }

#define BATCHES                                                                                               \
    ->Args({100'000, 1'000})->Args({100'000, 10'000})->Args({1'000'000, 1'000})->Args({1'000'000, 10'000}) \
        ->Unit(benchmark::kMillisecond)->Iterations(3)

BENCHMARK(BM_BulkPost) BATCHES;
BENCHMARK(BM_BulkPost_Undo) BATCHES;
BENCHMARK(BM_BulkPost_Floor) BATCHES;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
