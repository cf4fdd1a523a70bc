#pragma once

// The large ledgers the benchmarks run on: entries spread evenly over twenty years across ten
// accounts, numbered and balanced in C++ exactly as the ledger keeps them, written in one
// transaction through one prepared insert, with the program's indexes made afterwards. The
// ledgers are never ANALYZEd: a user's file never is, so the plans measured are the ones users get.

#include "data/data_file.h"
#include "data/database.h"
#include "data/schema.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace vestamor::bench {

inline const QDate kFirstDay(2005, 1, 1);
inline const QDate kToday = kFirstDay.addYears(20).addDays(-1);
inline constexpr int kAccounts = 10;

inline void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, message);
        std::abort();
    }
}

// What an entry says besides its numbers; the picker may draw from the generator.
struct EntryTexts {
    QByteArray item;
    QByteArray memo;
    QByteArray benifit;
};
using TextPicker = std::function<EntryTexts(std::mt19937& rng, int busiDir)>;

struct AccountShape {
    int prop = 0;
    bool retired = false;
};
using AccountShaper = std::function<AccountShape(int finaId)>;

// Fills the open, freshly created ledger `conn` with `entries` entries.
inline void BuildBenchLedger(Database& conn, int entries, unsigned seed, const TextPicker& pickTexts,
                             const AccountShaper& shapeAccount = {}) {
    sqlite3* db = conn.handle();
    Exec(db, "BEGIN IMMEDIATE");
    for (int finaId = 2; finaId <= kAccounts; ++finaId) {
        const AccountShape shape = shapeAccount ? shapeAccount(finaId) : AccountShape{};
        const QByteArray sql = QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                              " values (%1, '账户%1', 0, %2, %3)")
                                   .arg(finaId)
                                   .arg(shape.prop)
                                   .arg(shape.retired ? 1 : 0)
                                   .toUtf8();
        Exec(db, sql.constData());
    }
    std::mt19937 rng(seed);
    const int days = static_cast<int>(kFirstDay.daysTo(kToday)) + 1;
    std::vector<int> recNo(kAccounts + 1, 0);
    std::vector<long long> bal(kAccounts + 1, 0);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir,"
                       " FinaBal, DutyMan, LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values"
                       " (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '小甲', '管理员', ?9, ?10, ?11, ?12)",
                       -1, &insert, nullptr);
    int written = 0;
    for (int d = 0; d < days; ++d) {
        const int today = static_cast<int>(static_cast<long long>(entries) * (d + 1) / days) - written;
        const QByteArray day = kFirstDay.addDays(d).toString(Qt::ISODate).toUtf8();
        const QByteArray stamp = day + " 12:00:00.000";
        for (int i = 0; i < today; ++i) {
            const int finaId = 1 + static_cast<int>(rng() % kAccounts);
            const int dir = rng() % 3 == 0 ? 2 : 1;
            const long long amount = 100 + rng() % 5'000'000;
            bal[finaId] += dir == 1 ? -amount : amount;
            const EntryTexts texts = pickTexts(rng, dir);
            sqlite3_bind_text(insert, 1, day.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, amount);
            sqlite3_bind_int(insert, 3, finaId);
            sqlite3_bind_text(insert, 4, texts.item.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 5, texts.memo.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 6, texts.benifit.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 7, dir);
            sqlite3_bind_int64(insert, 8, bal[finaId]);
            sqlite3_bind_text(insert, 9, stamp.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 10, i + 1);
            sqlite3_bind_int(insert, 11, ++recNo[finaId]);
            // One run of the program a day: each day's entries share a batch number.
            sqlite3_bind_int(insert, 12, d + 1);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        written += today;
    }
    sqlite3_finalize(insert);
    for (int finaId = 1; finaId <= kAccounts; ++finaId) {
        const QByteArray sql =
            QStringLiteral("update dFinaInfo set FinaBal=%1 where FinaID=%2").arg(bal[finaId]).arg(finaId).toUtf8();
        Exec(db, sql.constData());
    }
    // The next run takes a batch of its own, as it would in a user's file: the recent-entries list
    // of a new run starts empty.
    const QByteArray counter =
        QStringLiteral("insert into dIDInfo (IDType, IDValue) values ('OperBatchNo', %1)").arg(days).toUtf8();
    Exec(db, counter.constData());
    Exec(db, "COMMIT");
    EnsureIndexes(conn);
}

// The one kind of entry most benchmarks post: alike but for day, account, direction and amount.
inline EntryTexts PlainEntryTexts(std::mt19937&, int) {
    return EntryTexts{QByteArray("食品用餐"), QByteArray(), QByteArray("家庭共同")};
}

// Makes a new ledger by the program's own schema in `folder`, open on `conn`, and fills it with
// `entries` entries; stops the run when the ledger cannot be made.
inline void MakeBenchLedger(const QString& folder, Database& conn, int entries, unsigned seed = 42,
                            const TextPicker& pickTexts = PlainEntryTexts) {
    bool firstRun = false;
    if (!OpenDataFileIn(folder, conn, firstRun))
        std::abort();
    BuildBenchLedger(conn, entries, seed, pickTexts);
}

// One ledger per size for the whole benchmark program, made the first time that size is asked
// for (`Ledger` holds a QTemporaryDir `dir` and a Database `conn`); `ready` then adds what the
// benchmark needs beside it (an undo log, a session, an entry to work on).
template <typename Ledger>
Ledger& BenchLedgerOfSize(int entries, const std::function<void(Ledger&)>& ready = {}) {
    static std::map<int, std::unique_ptr<Ledger>> built;
    auto& slot = built[entries];
    if (!slot) {
        slot = std::make_unique<Ledger>();
        MakeBenchLedger(slot->dir.path(), slot->conn, entries);
        if (ready)
            ready(*slot);
    }
    return *slot;
}

}  // namespace vestamor::bench
