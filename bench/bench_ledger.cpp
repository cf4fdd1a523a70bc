// Ledger operations on large ledgers, each beside a baseline that runs the same statements
// straight through the SQLCipher C API on the same connection. Every measured write runs inside
// an outer transaction that is rolled back after the iteration (outside the timing), so each
// iteration starts from the same ledger; the operation's own transaction becomes a savepoint,
// and the baseline uses one as well. The cost of the final fsync is therefore not measured.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_move.h"
#include "ledger/ledger_check.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace vestamor;
using namespace vestamor::bench;

namespace {


// Members are destroyed in reverse order, so conn closes before dir removes the database file.
struct BenchLedger {
    QTemporaryDir dir;
    Database conn;
    int yearBackId = 0;  // an entry about a year before the end
    QDate moveDay;       // a day a year back with at least two entries
};

// Built once per size.
BenchLedger& Ledger(int entries) {
    // The lambda runs once on the freshly built ledger. Every write benchmark rolls its changes
    // back, so yearBackId and moveDay stay valid across all runs on that size.
    return BenchLedgerOfSize<BenchLedger>(entries, [](BenchLedger& l) {
        l.moveDay = kToday.addYears(-1);
        // The smallest ID on moveDay is the entry that AmendAmount, ChangeDate and Delete all work
        // on.
        Statement pick(l.conn, QStringLiteral("select min(ID) from tFinaDetail where BusiDate=:BusiDate"));
        pick.bind(":BusiDate", l.moveDay);
        pick.step();
        l.yearBackId = static_cast<int>(pick.int64(0));
        // The floor for a back-dated save: the same entries in a table with only the index that finds
        // an account's later entries, whose key the save does not change.
        Exec(l.conn.handle(), "create table FloorDetail as select ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo,"
                              " Benifit, BusiDir, FinaBal, DutyMan, LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo"
                              " from tFinaDetail order by ID");
        Exec(l.conn.handle(), "create index IX_FloorDetailFinaDate on FloorDetail(FinaID, BusiDate)");
    });
}

// The state every iteration starts from: an outer transaction, rolled back untimed.
template <typename Setup, typename Body>
void RolledBack(benchmark::State& state, BenchLedger& l, Setup setup, Body body) {
    // BEGIN IMMEDIATE takes the write lock at once. The begin, the setup and the rollback are all
    // paused, so only body() is measured, and every iteration meets the same rows.
    for (auto _ : state) {
        state.PauseTiming();
        Exec(l.conn.handle(), "BEGIN IMMEDIATE");
        setup();
        state.ResumeTiming();
        body();
        state.PauseTiming();
        Exec(l.conn.handle(), "ROLLBACK");
        state.ResumeTiming();
    }
}

// The baseline: the statements of an operation, prepared, bound and stepped by hand.
struct Raw {
    // The handle is borrowed from the connection, never closed here, so copying a Raw is harmless.
    sqlite3* db;
    // Prepares sql, binds each named parameter, and returns column 0 of the first row, or 0 when
    // there is no row. SQLite reads NULL as 0, so for example max(DayRecNo) on an empty day yields
    // 0 and the new entry gets 1. Any further rows are stepped through so writes run to
    // completion, and the statement is always finalized.
    long long one(const char* sql, std::initializer_list<std::pair<const char*, QVariant>> params) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        for (const auto& [name, value] : params)
            bindVariant(stmt, sqlite3_bind_parameter_index(stmt, name), value);
        long long result = 0;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            result = sqlite3_column_int64(stmt, 0);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        return result;
    }
};

// Resets the editor to a new entry of 25 yuan on account 3, the account that every post benchmark
// and floor targets.
void EditNew(Dataset& edit, const QDate& day) {
    NewFinaEdit(edit);
    edit.setValue(QStringLiteral("FinaID"), 3);
    edit.setValue(QStringLiteral("BusiDate"), day);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(25)));
}

// The editor's read-back of one row, which the raw baselines repeat so that they do the same reads
// as the measured path.
const char kReadRow[] = "select ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
                        " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo from tFinaDetail where ID=:ID";
// Rewrites every column as a full-row save does; DayRecNo and FinaRecNo are assigned to
// themselves, so they are written but left unchanged.
const char kUpdateRow[] = "update tFinaDetail set BusiDate=:BusiDate, OccurAmt=:OccurAmt, FinaID=:FinaID,"
                          " ItemName='x', MyMemo='', Benifit='', BusiDir=1, FinaBal=FinaBal+1, DutyMan='', LogMan='',"
                          " LogTime='2024-01-01 00:00:00.000', DayRecNo=DayRecNo, FinaRecNo=FinaRecNo, OperBatchNo=2"
                          " where ID=:ID";

// The new entry takes the day's next DayRecNo and the place after account 3's last entry on or
// before the day, starting from that entry's balance less 25. For example, if that entry has
// FinaRecNo 40, the new row gets 41, and every later-dated entry of the account moves down one
// place.
void RawPost(Raw r, const QDate& day) {
    const QVariant money = QVariant::fromValue(Money::fromYuan(-25));
    // Inside RolledBack's outer transaction this nests, as the save's own transaction does.
    r.one("SAVEPOINT p", {});
    const long long n = r.one("select max(DayRecNo) as MaxDayRecNo from tFinaDetail where BusiDate=:BusiDate", {{":BusiDate", day}});
    const long long f = r.one("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail where FinaID=:FinaID and BusiDate<=:BusiDate",
                              {{":FinaID", 3}, {":BusiDate", day}});
    const long long b = r.one("select FinaBal from tFinaDetail where FinaID=:FinaID and FinaRecNo=:FinaRecNo",
                              {{":FinaID", 3}, {":FinaRecNo", f}});
    r.one("insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
          " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values (:BusiDate, :OccurAmt, :FinaID, '', '', '', 1,"
          " :FinaBal, '', '', '2024-01-01 00:00:00.000', :DayRecNo, :FinaRecNo, 2)",
          {{":BusiDate", day}, {":OccurAmt", QVariant::fromValue(Money::fromYuan(25))}, {":FinaID", 3},
           {":FinaBal", QVariant::fromValue(Money::fromUnits(b) + Money::fromYuan(-25))}, {":DayRecNo", n + 1},
           {":FinaRecNo", f + 1}});
    // Only strictly later dates shift: the new entry already comes after every same-day entry of
    // the account, since f counts BusiDate <= day.
    r.one("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID and BusiDate>:BusiDate",
          {{":OccurAmt", money}, {":FinaID", 3}, {":BusiDate", day}});
    r.one("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID", {{":OccurAmt", money}, {":FinaID", 3}});
    r.one("RELEASE p", {});
    r.one(kReadRow, {{":ID", 0}});  // the editor opens on the next new entry
}

// The edit is set up untimed in setup, and only SaveFinaEdit is measured.
void BM_PostToday(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    RolledBack(state, l, [&] { EditNew(edit, kToday); }, [&] { SaveFinaEdit(edit, 2, QStringLiteral("管理员")); });
}
void BM_PostToday_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    RolledBack(state, l, [] {}, [&] { RawPost(Raw{l.conn.handle()}, kToday); });
}
// A year back, the save must also shift a year of account 3's later entries, so the cost grows
// with the ledger's size.
void BM_PostYearBack(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    RolledBack(state, l, [&] { EditNew(edit, kToday.addYears(-1)); }, [&] { SaveFinaEdit(edit, 2, QStringLiteral("管理员")); });
}
void BM_PostYearBack_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    RolledBack(state, l, [] {}, [&] { RawPost(Raw{l.conn.handle()}, kToday.addYears(-1)); });
}

// Saving a new entry dated state.range(1) years back: every later entry of its account moves one
// place down and takes the amount into its balance.
void BM_PostBack(benchmark::State& state) {
    // state.range(1) is 1 or 5 years, so the shifted span grows fivefold between the two.
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    const QDate day = kToday.addYears(-static_cast<int>(state.range(1)));
    RolledBack(state, l, [&] { EditNew(edit, day); }, [&] { SaveFinaEdit(edit, 2, QStringLiteral("管理员")); });
}
// The least work the same save needs: one update of exactly those later entries.
void BM_PostBack_Floor(benchmark::State& state) {
    // Neither the insert nor the dFinaInfo update is included, only the shift of the later rows on
    // FloorDetail.
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    const QDate day = kToday.addYears(-static_cast<int>(state.range(1)));
    const QVariant money = QVariant::fromValue(Money::fromYuan(-25));
    RolledBack(state, l, [] {}, [&] {
        r.one("update FloorDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID"
              " and BusiDate>:BusiDate", {{":OccurAmt", money}, {":FinaID", 3}, {":BusiDate", day}});
    });
}

// The same save as the user makes it: its own transaction, committed and synced to disk. The
// entry is deleted again, untimed, so that every iteration starts from the same ledger.
void BM_PostBackCommitted(benchmark::State& state) {
    // There is no outer transaction here, so the timed save commits on its own.
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    const QDate day = kToday.addYears(-static_cast<int>(state.range(1)));
    long long pagesWritten = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EditNew(edit, day);
        int current = 0;
        int highest = 0;
        // With the reset flag set to 1, this call zeroes the counter, so the read after the save
        // counts only the pages the save wrote.
        sqlite3_db_status(l.conn.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
        state.ResumeTiming();
        const auto saved = SaveFinaEdit(edit, 2, QStringLiteral("管理员"));
        state.PauseTiming();
        sqlite3_db_status(l.conn.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
        // Only the last iteration's count survives into the counter.
        pagesWritten = current;
        // A failed save or delete would leave the next iteration a different ledger, so the run
        // aborts instead; the delete, also committed, stays untimed.
        if (!saved)
            std::abort();
        LoadFinaEdit(edit, saved->id);
        if (!DeleteFinaEdit(edit))
            std::abort();
        state.ResumeTiming();
    }
    // Each page holding a later entry of the account is written to the journal and to the file.
    state.counters["pages"] = static_cast<double>(pagesWritten);
}
// The same save with the write-ahead log in place of the rollback journal, to weigh the two: the
// log writes each changed page once and syncs once, where the journal writes it twice.
void BM_PostBackCommittedWal(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    // Changed on the ledger shared by this size and set back after the run, so the other
    // benchmarks keep the rollback journal; no transaction is open at either change.
    l.conn.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // The inner run fetches the same ledger, because state.range(0) is unchanged.
    BM_PostBackCommitted(state);
    l.conn.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
}
// Its floor: one committed update of exactly the later entries of the account, in a table with
// only the index that finds them.
void BM_PostBackCommitted_Floor(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    const QDate day = kToday.addYears(-static_cast<int>(state.range(1)));
    // :Step and :OccurAmt let the same statement undo itself: +1 and -25 yuan timed, then -1 and
    // +25 untimed, each in its own committed autocommit transaction, which restores every row
    // exactly.
    const char* shift = "update FloorDetail set FinaRecNo=FinaRecNo+:Step, FinaBal=FinaBal+:OccurAmt"
                        " where FinaID=:FinaID and BusiDate>:BusiDate";
    for (auto _ : state) {
        r.one(shift, {{":Step", 1}, {":OccurAmt", QVariant::fromValue(Money::fromYuan(-25))}, {":FinaID", 3},
                      {":BusiDate", day}});
        state.PauseTiming();
        r.one(shift, {{":Step", -1}, {":OccurAmt", QVariant::fromValue(Money::fromYuan(25))}, {":FinaID", 3},
                      {":BusiDate", day}});
        state.ResumeTiming();
    }
}

// Adds 3 yuan to the year-back entry, so the save must lift the balance of each later entry of its
// account.
void BM_AmendAmount(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    RolledBack(state, l, [&] {
        LoadFinaEdit(edit, l.yearBackId);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(edit.money(QStringLiteral("OccurAmt")) + Money::fromYuan(3)));
    }, [&] { SaveFinaEdit(edit, 2, QStringLiteral("管理员")); });
}
void BM_AmendAmount_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    RolledBack(state, l, [] {}, [&] {
        const QVariant delta = QVariant::fromValue(Money::fromYuan(3));
        r.one("SAVEPOINT p", {});
        const long long finaId = r.one("select FinaID from tFinaDetail where ID=:ID", {{":ID", l.yearBackId}});
        r.one(kReadRow, {{":ID", l.yearBackId}});
        r.one(kUpdateRow, {{":BusiDate", l.moveDay}, {":OccurAmt", delta}, {":FinaID", finaId}, {":ID", l.yearBackId}});
        const long long recNo = r.one("select FinaRecNo from tFinaDetail where ID=:ID", {{":ID", l.yearBackId}});
        // Balances move only after the entry's own place, FinaRecNo > recNo; places do not change,
        // because the date stays the same.
        r.one("update tFinaDetail set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID and FinaRecNo>:FinaRecNo",
              {{":OccurAmt", delta}, {":FinaID", finaId}, {":FinaRecNo", recNo}});
        r.one("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID", {{":OccurAmt", delta}, {":FinaID", finaId}});
        r.one("RELEASE p", {});
        r.one(kReadRow, {{":ID", l.yearBackId}});  // the editor reads the entry back
    });
}

// Moving the entry 30 days later closes its old places and opens new ones in both the day order
// and the account order.
void BM_ChangeDate(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    RolledBack(state, l, [&] {
        LoadFinaEdit(edit, l.yearBackId);
        edit.setValue(QStringLiteral("BusiDate"), l.moveDay.addDays(30));
    }, [&] { SaveFinaEdit(edit, 2, QStringLiteral("管理员")); });
}
void BM_ChangeDate_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    const QDate to = l.moveDay.addDays(30);
    RolledBack(state, l, [] {}, [&] {
        const int id = l.yearBackId;
        r.one("SAVEPOINT p", {});
        const long long finaId = r.one("select FinaID from tFinaDetail where ID=:ID", {{":ID", id}});
        const long long day = r.one("select DayRecNo from tFinaDetail where ID=:ID", {{":ID", id}});
        const long long rec = r.one("select FinaRecNo from tFinaDetail where ID=:ID", {{":ID", id}});
        const QVariant s = QVariant::fromValue(Money::fromYuan(1));
        // First the entry is taken out: the later entries of the old day close up, and the
        // account's later entries move up one place and drop its amount, a fixed 1 yuan here.
        r.one("update tFinaDetail set DayRecNo=DayRecNo-1 where BusiDate=:BusiDate and DayRecNo>:DayRecNo",
              {{":BusiDate", l.moveDay}, {":DayRecNo", day}});
        r.one("update tFinaDetail set FinaRecNo=FinaRecNo-1, FinaBal=FinaBal-:OccurAmt where FinaID=:FinaID and FinaRecNo>:FinaRecNo",
              {{":OccurAmt", s}, {":FinaID", finaId}, {":FinaRecNo", rec}});
        // ID<>:ID keeps the row, which still holds its old values, out of its own new place.
        const long long n = r.one("select max(DayRecNo) as MaxDayRecNo from tFinaDetail where BusiDate=:BusiDate and ID<>:ID",
                                  {{":BusiDate", to}, {":ID", id}});
        const long long f = r.one("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail where FinaID=:FinaID and"
                                  " BusiDate<=:BusiDate and ID<>:ID", {{":FinaID", finaId}, {":BusiDate", to}, {":ID", id}});
        r.one("select FinaBal from tFinaDetail where FinaID=:FinaID and FinaRecNo=:FinaRecNo and ID<>:ID",
              {{":FinaID", finaId}, {":FinaRecNo", f}, {":ID", id}});
        // For example, if the entry held FinaRecNo 50 and the account's last entry up to the new
        // day now holds 70, the row takes 71 and the account's entries after the new day shift
        // down one.
        r.one("update tFinaDetail set BusiDate=:BusiDate, DayRecNo=:DayRecNo, FinaRecNo=:FinaRecNo where ID=:ID",
              {{":BusiDate", to}, {":DayRecNo", n + 1}, {":FinaRecNo", f + 1}, {":ID", id}});
        r.one("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID and BusiDate>:BusiDate",
              {{":OccurAmt", s}, {":FinaID", finaId}, {":BusiDate", to}});
        // Two balance updates, one for the removal and one for the reinsertion.
        r.one("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID", {{":OccurAmt", s}, {":FinaID", finaId}});
        r.one("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID", {{":OccurAmt", s}, {":FinaID", finaId}});
        r.one("RELEASE p", {});
        r.one(kReadRow, {{":ID", id}});
    });
}

void BM_Delete(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset edit(&l.conn);
    // The load is in setup, so only the delete is measured.
    RolledBack(state, l, [&] { LoadFinaEdit(edit, l.yearBackId); }, [&] { DeleteFinaEdit(edit); });
}
void BM_Delete_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    RolledBack(state, l, [] {}, [&] {
        const int id = l.yearBackId;
        r.one("SAVEPOINT p", {});
        r.one(kReadRow, {{":ID", id}});
        const long long finaId = r.one("select FinaID from tFinaDetail where ID=:ID", {{":ID", id}});
        const long long rec = r.one("select FinaRecNo from tFinaDetail where ID=:ID", {{":ID", id}});
        r.one("delete from tFinaDetail where ID=:ID", {{":ID", id}});
        const QVariant s = QVariant::fromValue(Money::fromYuan(1));
        // The day's later entries close up; the account's later entries move up one place and drop
        // the amount.
        r.one("update tFinaDetail set DayRecNo=DayRecNo-1 where BusiDate=:BusiDate and DayRecNo>:DayRecNo",
              {{":BusiDate", l.moveDay}, {":DayRecNo", 1}});
        r.one("update tFinaDetail set FinaRecNo=FinaRecNo-1, FinaBal=FinaBal-:OccurAmt where FinaID=:FinaID and FinaRecNo>:FinaRecNo",
              {{":OccurAmt", s}, {":FinaID", finaId}, {":FinaRecNo", rec}});
        r.one("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID", {{":OccurAmt", s}, {":FinaID", finaId}});
        r.one("RELEASE p", {});
        r.one(kReadRow, {{":ID", 0}});  // the editor opens on the next new entry
    });
}

// The list holds moveDay's entries in day order; setup reopens it on its second row, which
// MoveFinaDetail("UP") exchanges with the row above.
void BM_Move(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Dataset list(&l.conn);
    list.setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo from tFinaDetail a where a.BusiDate=:BusiDate"
                               " order by a.BusiDate, a.DayRecNo"));
    list.setParam(QStringLiteral("BusiDate"), l.moveDay);
    RolledBack(state, l, [&] { list.close(); list.open(); list.setRecNo(2); },
               [&] { MoveFinaDetail(list, QStringLiteral("UP")); });
}
void BM_Move_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    Raw r{l.conn.handle()};
    const QDate day = l.moveDay;
    // The same two entries the measured move exchanges: the first two of the day.
    struct Place {
        // Read once, untimed, before the loop; the rollback after each iteration keeps these
        // values true.
        long long id, finaId, dayRecNo, recNo;
    } place[2];
    {
        Statement rows(l.conn, QStringLiteral("select ID, FinaID, DayRecNo, FinaRecNo from tFinaDetail where"
                                              " BusiDate=:BusiDate order by DayRecNo limit 2"));
        rows.bind(":BusiDate", day);
        for (Place& p : place) {
            rows.step();
            p = {rows.int64(0), rows.int64(1), rows.int64(2), rows.int64(3)};
        }
    }
    const Place& u = place[0];
    const Place& lo = place[1];
    RolledBack(state, l, [] {}, [&] {
        const QVariant s = QVariant::fromValue(Money::fromYuan(1));
        r.one("SAVEPOINT p", {});
        r.one(kReadRow, {{":ID", lo.id}});
        r.one(kReadRow, {{":ID", u.id}});
        // Across the span between the two DayRecNos, the upper entry's amount leaves its account's
        // entries and the lower one's enters, each moving one place.
        r.one("update tFinaDetail set FinaBal=FinaBal-:OldAmt, FinaRecNo=FinaRecNo-1 where FinaID=:FinaID and"
              " BusiDate=:BusiDate and DayRecNo>=:DayRecNo1 and DayRecNo<=:DayRecNo2",
              {{":OldAmt", s}, {":FinaID", u.finaId}, {":BusiDate", day}, {":DayRecNo1", u.dayRecNo}, {":DayRecNo2", lo.dayRecNo}});
        r.one("update tFinaDetail set FinaBal=FinaBal+:NewAmt, FinaRecNo=FinaRecNo+1 where FinaID=:FinaID and"
              " BusiDate=:BusiDate and DayRecNo>=:DayRecNo1 and DayRecNo<=:DayRecNo2",
              {{":NewAmt", s}, {":FinaID", lo.finaId}, {":BusiDate", day}, {":DayRecNo1", u.dayRecNo}, {":DayRecNo2", lo.dayRecNo}});
        const char* before = "select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail where FinaID=:FinaID and"
                             " (BusiDate<:BusiDate or (BusiDate=:nowBusiDate and DayRecNo<:DayRecNo) ) ";
        // Each entry's new place is one past the last entry of its account that comes before the
        // other's old DayRecNo. For example, with DayRecNo 1 and 2, lo takes 1 and lands after its
        // account's entries dated before the day.
        const long long rL = r.one(before, {{":FinaID", lo.finaId}, {":BusiDate", day}, {":nowBusiDate", day}, {":DayRecNo", u.dayRecNo}}) + 1;
        const long long rU = r.one(before, {{":FinaID", u.finaId}, {":BusiDate", day}, {":nowBusiDate", day}, {":DayRecNo", lo.dayRecNo}}) + 1;
        const char* bal = "select FinaBal from tFinaDetail where FinaID=:FinaID and FinaRecNo=:FinaRecNo";
        const long long bU = r.one(bal, {{":FinaID", u.finaId}, {":FinaRecNo", rU - 1}});
        const long long bL = r.one(bal, {{":FinaID", lo.finaId}, {":FinaRecNo", rL - 1}});
        const char* write = "update tFinaDetail set FinaBal=:FinaBal, FinaRecNo=:FinaRecNo, DayRecNo=:DayRecNo where ID=:ID";
        // The two rows exchange DayRecNo and take their predecessors' balances.
        r.one(write, {{":FinaBal", QVariant::fromValue(Money::fromUnits(bU))}, {":FinaRecNo", rU}, {":DayRecNo", lo.dayRecNo}, {":ID", u.id}});
        r.one(write, {{":FinaBal", QVariant::fromValue(Money::fromUnits(bL))}, {":FinaRecNo", rL}, {":DayRecNo", u.dayRecNo}, {":ID", lo.id}});
        r.one("RELEASE p", {});
    });
}

void BM_CheckLedger(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    // An inconsistent ledger stops the run, since the timing of a failing check would mean
    // nothing.
    for (auto _ : state)
        if (!CheckLedger(l.conn).ok())
            state.SkipWithError("ledger not true");
}
// The floor for reading every entry: one scan in ledger order.
void BM_CheckLedger_Raw(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(l.conn.handle(), "select ID, BusiDate, FinaID, OccurAmt, BusiDir, DayRecNo, FinaRecNo, FinaBal"
                                            " from tFinaDetail order by BusiDate, DayRecNo", -1, &stmt, nullptr);
        long long sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Summing the columns forces each value to be fetched, and sqlite3_column_bytes makes
            // the date be read as text.
            sum += sqlite3_column_int64(stmt, 0) + sqlite3_column_bytes(stmt, 1) + sqlite3_column_int64(stmt, 7);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
}
void BM_RepairLedger(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    // Rolled back after each iteration, so every repair runs over the same ledger.
    RolledBack(state, l, [] {}, [&] { RepairLedger(l.conn); });
}

#define LEDGER_SIZES ->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_PostToday) LEDGER_SIZES;
BENCHMARK(BM_PostToday_Raw) LEDGER_SIZES;
BENCHMARK(BM_PostYearBack) LEDGER_SIZES;
BENCHMARK(BM_PostYearBack_Raw) LEDGER_SIZES;
// The product gives four runs: 100 000 and 1 000 000 entries, each with dates 1 and 5 years back.
#define BACK_DATED ->ArgsProduct({{100'000, 1'000'000}, {1, 5}})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PostBack) BACK_DATED;
BENCHMARK(BM_PostBack_Floor) BACK_DATED;
BENCHMARK(BM_PostBackCommitted) BACK_DATED;
BENCHMARK(BM_PostBackCommittedWal) BACK_DATED;
BENCHMARK(BM_PostBackCommitted_Floor) BACK_DATED;
BENCHMARK(BM_AmendAmount) LEDGER_SIZES;
BENCHMARK(BM_AmendAmount_Raw) LEDGER_SIZES;
BENCHMARK(BM_ChangeDate) LEDGER_SIZES;
BENCHMARK(BM_ChangeDate_Raw) LEDGER_SIZES;
BENCHMARK(BM_Delete) LEDGER_SIZES;
BENCHMARK(BM_Delete_Raw) LEDGER_SIZES;
BENCHMARK(BM_Move) LEDGER_SIZES;
BENCHMARK(BM_Move_Raw) LEDGER_SIZES;
// The later Unit call overrides the microseconds set inside LEDGER_SIZES.
BENCHMARK(BM_CheckLedger) LEDGER_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLedger_Raw) LEDGER_SIZES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepairLedger) LEDGER_SIZES->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The Qt application object exists for the whole run, before any ledger is built.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
