// Undo and redo on large ledgers, each beside the operation it reverses, measured the same way:
// every iteration runs inside an outer transaction rolled back untimed, so each starts from the
// same ledger. "_Op" times the operation with the undo log recording it; "_Undo" times the undo
// of that operation, made untimed just before; "_Redo" times making it again after an untimed undo.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_move.h"
#include "ledger/fina_recycle.h"
#include "ledger/undo_log.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

// The state the operations work on, all on one connection: `edit` holds one entry, `list` holds
// the entries dated `moveDay` in day order, and `yearBackId` is the lowest ID dated that day.
struct BenchLedger {
    QTemporaryDir dir;
    Database conn;
    std::unique_ptr<UndoLog> log;
    std::unique_ptr<Dataset> edit;
    std::unique_ptr<Dataset> list;
    int yearBackId = 0;
    QDate moveDay;
};

BenchLedger& Ledger(int entries) {
    return BenchLedgerOfSize<BenchLedger>(entries, [](BenchLedger& l) {
        l.moveDay = kToday.addYears(-1);
        // kAmendAmount, kChangeDate, kDelete and kRestore all load this one entry, so each works
        // on the same row in every iteration.
        Statement pick(l.conn, QStringLiteral("select min(ID) from tFinaDetail where BusiDate=:BusiDate"));
        pick.bind(":BusiDate", l.moveDay);
        pick.step();
        l.yearBackId = static_cast<int>(pick.int64(0));
        // The undo log and both datasets are made on `conn`, the connection Measure opens and
        // rolls back its transaction on, so each operation and its undo happen inside that
        // transaction.
        l.log = std::make_unique<UndoLog>(l.conn);
        l.edit = std::make_unique<Dataset>(&l.conn);
        l.list = std::make_unique<Dataset>(&l.conn);
        // Rows come in the day's DayRecNo order, so record numbers follow that order; kMove
        // depends on this.
        l.list->setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo from tFinaDetail a where a.BusiDate=:BusiDate"
                                      " order by a.BusiDate, a.DayRecNo"));
        l.list->setParam(QStringLiteral("BusiDate"), l.moveDay);
    });
}

// One operation as the benchmarks make it: `prepare` puts the editor or list in front of it
// (untimed), `run` makes it.
struct Operation {
    std::function<void(BenchLedger&)> prepare;
    std::function<void(BenchLedger&)> run;
};

enum class Timed { Op, Undo, Redo };

// Before the clock runs, in this order: open the transaction, empty the log, prepare, and for Undo
// or Redo also make the operation. For Redo it is then undone as well, so the timed call finds in
// the log exactly the step it reverses or repeats.
void Measure(benchmark::State& state, const Operation& op, Timed timed) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // IMMEDIATE takes SQLite's write lock at BEGIN, so no write inside the timed part waits to
        // upgrade its lock.
        Exec(l.conn.handle(), "BEGIN IMMEDIATE");
        // Emptied each iteration so undo and redo reach only what this iteration made.
        l.log->clear();
        op.prepare(l);
        if (timed != Timed::Op)
            op.run(l);
        if (timed == Timed::Redo)
            l.log->undo();
        state.ResumeTiming();
        switch (timed) {
        case Timed::Op:
            op.run(l);
            break;
        case Timed::Undo:
            l.log->undo();
            break;
        case Timed::Redo:
            l.log->redo();
            break;
        }
        state.PauseTiming();
        // Rolled back with the clock paused. This puts the ledger, the list's order and the
        // recycle bin back as they were before BEGIN.
        Exec(l.conn.handle(), "ROLLBACK");
        state.ResumeTiming();
    }
}

// Dated a year back from kToday, the same day as `moveDay`, in account 3 for 25 yuan.
const Operation kPostYearBack{
    [](BenchLedger& l) {
        NewFinaEdit(*l.edit);
        l.edit->setValue(QStringLiteral("FinaID"), 3);
        l.edit->setValue(QStringLiteral("BusiDate"), kToday.addYears(-1));
        l.edit->setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(25)));
    },
    [](BenchLedger& l) { SaveFinaEdit(*l.edit, 2, QStringLiteral("管理员")); }};

const Operation kAmendAmount{
    [](BenchLedger& l) {
        LoadFinaEdit(*l.edit, l.yearBackId);
        // The amount read is the one the rollback restored, so every run adds the same 3 yuan to
        // the same starting value.
        l.edit->setValue(QStringLiteral("OccurAmt"),
                         QVariant::fromValue(l.edit->money(QStringLiteral("OccurAmt")) + Money::fromYuan(3)));
    },
    [](BenchLedger& l) { SaveFinaEdit(*l.edit, 2, QStringLiteral("管理员")); }};

const Operation kChangeDate{
    [](BenchLedger& l) {
        LoadFinaEdit(*l.edit, l.yearBackId);
        // Thirty days after `moveDay`, so the entry leaves its day for another one.
        l.edit->setValue(QStringLiteral("BusiDate"), l.moveDay.addDays(30));
    },
    [](BenchLedger& l) { SaveFinaEdit(*l.edit, 2, QStringLiteral("管理员")); }};

// Only the load is untimed; the delete itself is the timed step.
const Operation kDelete{[](BenchLedger& l) { LoadFinaEdit(*l.edit, l.yearBackId); },
                        [](BenchLedger& l) { DeleteFinaEdit(*l.edit, QStringLiteral("管理员")); }};

const Operation kMove{
    [](BenchLedger& l) {
        // Reopened so the rows are read from the ledger as the rollback left it, then record 2 is
        // selected before it moves UP.
        l.list->close();
        l.list->open();
        l.list->setRecNo(2);
    },
    [](BenchLedger& l) { MoveFinaDetail(*l.list, QStringLiteral("UP")); }};

// The entry deleted untimed, then restored from the bin.
const Operation kRestore{
    [](BenchLedger& l) {
        LoadFinaEdit(*l.edit, l.yearBackId);
        DeleteFinaEdit(*l.edit, QStringLiteral("管理员"));
        // Cleared again after the untimed delete, so the restore is the only step its undo or redo
        // can reach.
        l.log->clear();
    },
    [](BenchLedger& l) {
        // The highest RecycleID, looked up inside the timed part, so the lookup counts in the
        // restore's time.
        Statement last(l.conn, QStringLiteral("select max(RecycleID) from tFinaRecycle"));
        last.step();
        RestoreFromRecycleBin(l.conn, static_cast<int>(last.int64(0)), 0, 2);
    }};

// Makes three functions per operation, one for each Timed value, named as the registrations below
// expect.
#define UNDO_CASE(Name, op)                                                                   \
    void BM_##Name##_Op(benchmark::State& state) { Measure(state, op, Timed::Op); }           \
    void BM_##Name##_Undo(benchmark::State& state) { Measure(state, op, Timed::Undo); }       \
    void BM_##Name##_Redo(benchmark::State& state) { Measure(state, op, Timed::Redo); }

UNDO_CASE(PostYearBack, kPostYearBack)
UNDO_CASE(AmendAmount, kAmendAmount)
UNDO_CASE(ChangeDate, kChangeDate)
UNDO_CASE(Delete, kDelete)
UNDO_CASE(Move, kMove)
UNDO_CASE(Restore, kRestore)

#define LEDGER_SIZES ->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
#define UNDO_BENCHMARKS(Name)                 \
    BENCHMARK(BM_##Name##_Op) LEDGER_SIZES;   \
    BENCHMARK(BM_##Name##_Undo) LEDGER_SIZES; \
    BENCHMARK(BM_##Name##_Redo) LEDGER_SIZES;

UNDO_BENCHMARKS(PostYearBack)
UNDO_BENCHMARKS(AmendAmount)
UNDO_BENCHMARKS(ChangeDate)
UNDO_BENCHMARKS(Delete)
UNDO_BENCHMARKS(Move)
UNDO_BENCHMARKS(Restore)

}  // namespace

int main(int argc, char** argv) {
    // The application object exists for the whole run, and every benchmark runs inside it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
