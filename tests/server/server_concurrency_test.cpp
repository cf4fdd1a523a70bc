#include "store_ledger.h"
#include "temp_ledger.h"

#include "data/database.h"
#include "ledger/fina_edit.h"
#include "ledger/ledger_check.h"
#include "ledger/undo_log.h"
#include "ledger/write_locks.h"

#include <QDate>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>
#include <vector>

// Several copies of the program writing one server ledger at once.

namespace vestamor::testing {
namespace {

void AddAccounts(Database& db) {
    for (int finaId : {2, 3, 4}) {
        Statement stmt(db, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                          " values (:FinaID, :FinaName, 0, 0, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
        stmt.run();
    }
}

QStringList Rows(Database& db, const char* sql) {
    QStringList rows;
    Statement stmt(db, QString::fromLatin1(sql));
    while (stmt.step()) {
        QStringList values;
        for (int c = 0; c < stmt.columnCount(); ++c)
            values << (stmt.isNull(c) ? QStringLiteral("<null>") : stmt.text(c));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

const QDate kFirstDay(2026, 3, 1);

class ServerWritersTest : public ::testing::Test {
protected:
    ServerWritersTest() : url(NewServerLedger()) {
        QString failure;
        EXPECT_TRUE(server.openServer(url, &failure)) << failure.toStdString();
        AddAccounts(server);
    }
    ~ServerWritersTest() override {
        server.close();
        DropServerLedger(url);
    }

    QString url;
    Database server;
};

// Four writers, each posting to its own account half the time and to any account the other half,
// on ten days: nothing acknowledged is lost, and the numbers, balances and day totals are exactly
// those that posting the same entries one at a time, in the order the server took them, gives.
TEST_F(ServerWritersTest, FourWritersLeaveWhatPostingOneAtATimeLeaves) {
    constexpr int kWriters = 4;
    constexpr int kPosts = 200;
    std::vector<std::vector<LedgerEntry>> acknowledged(kWriters);
    std::vector<QString> failures(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            Database db;
            QString error;
            if (!db.openServer(url, &error)) {
                failures[w] = error;
                return;
            }
            std::mt19937 rng(7000 + w);
            auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
            for (int i = 0; i < kPosts; ++i) {
                LedgerEntry e;
                e.busiDate = kFirstDay.addDays(pick(0, 9));
                e.finaId = pick(0, 1) ? w + 1 : pick(1, kWriters);
                e.busiDir = pick(1, 2);
                e.occurAmt = Money::fromUnits(pick(100, 5'000'000));
                e.itemName = QStringLiteral("第%1笔").arg(i);
                e.logMan = QStringLiteral("写者%1").arg(w);
                try {
                    acknowledged[w].push_back(PostEntry(db, e, 100 + w));
                } catch (const DbError& x) {
                    failures[w] = x.text();
                    return;
                }
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        EXPECT_TRUE(failures[w].isEmpty()) << "writer " << w << ": " << failures[w].toStdString();

    const LedgerCheck check = CheckLedger(server);
    EXPECT_TRUE(check.ok()) << (check.ok() ? std::string() : check.breaches.first().text.toStdString());
    EXPECT_EQ(check.entryCount, kWriters * kPosts);

    // The server numbers a day's entries in the order their writers got the day, and gives IDs in
    // that order too: posting by ID one at a time is the order the server took them in.
    std::map<int, LedgerEntry> byId;
    for (const auto& mine : acknowledged)
        for (const LedgerEntry& e : mine)
            byId[e.id] = e;
    ASSERT_EQ(static_cast<int>(byId.size()), kWriters * kPosts);
    TempLedger file;
    AddAccounts(file.conn);
    file.conn.exec(QStringLiteral("PRAGMA synchronous=OFF"));
    for (const auto& [id, e] : byId) {
        LedgerEntry again = e;
        again.id = 0;
        const LedgerEntry posted = PostEntry(file.conn, again, e.operBatchNo);
        // Each writer was told the numbers and balance one at a time gives at its moment.
        ASSERT_EQ(posted.dayRecNo, e.dayRecNo) << "entry " << id;
        ASSERT_EQ(posted.finaRecNo, e.finaRecNo) << "entry " << id;
        ASSERT_EQ(posted.finaBal, e.finaBal) << "entry " << id;
    }
    const char* sqls[] = {
        "select BusiDate, DayRecNo, FinaID, FinaRecNo, FinaBal, OccurAmt, BusiDir, ItemName, LogMan, OperBatchNo"
        " from tFinaDetail order by ID",
        "select FinaID, FinaBal from dFinaInfo order by FinaID",
        "select BusiDate, BusiDir, RecNum, SumAmt from tFinaDaySum order by BusiDate, BusiDir",
        "select BusiDate, BusiDir, FinaID, RecNum, SumAmt from tFinaDayFinaSum order by BusiDate, BusiDir, FinaID",
    };
    for (const char* sql : sqls)
        EXPECT_EQ(Rows(server, sql), Rows(file.conn, sql)) << sql;
}

// An undo is a write like any other: it waits for the day its change touched (whose numbers it
// moves), and goes through once that is free.
TEST_F(ServerWritersTest, AnUndoWaitsForTheDayOfItsChange) {
    Database other;
    QString error;
    ASSERT_TRUE(other.openServer(url, &error)) << error.toStdString();
    UndoLog log(other);
    LedgerEntry e;
    e.busiDate = kFirstDay.addDays(3);
    e.finaId = 2;
    e.busiDir = 2;
    e.occurAmt = Money::fromUnits(880000);
    const int id = PostEntry(other, e, 9).id;
    ASSERT_TRUE(log.canUndo());
    other.exec(QStringLiteral("set lock_timeout = '300ms'"));
    {
        Transaction holding(server);
        LockLedgerPlaces(server, {}, {e.busiDate});
        try {
            log.undo();
            ADD_FAILURE() << "the undo did not wait";
        } catch (const DbError& x) {
            EXPECT_EQ(x.serverState(), QByteArray("55P03")) << x.text().toStdString();
        }
    }
    // Nothing of the undo was written.
    EXPECT_EQ(Rows(server, "select count(*) from tFinaDetail"), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(CheckLedger(server).ok());
    LedgerEntry again = e;
    again.occurAmt = Money::fromUnits(10000);
    PostEntry(other, again, 9);
    log.undo();
    EXPECT_EQ(Rows(server, "select ID, OccurAmt from tFinaDetail"), QStringList{QStringLiteral("%1|880000").arg(id)});
    EXPECT_TRUE(CheckLedger(server).ok());
}

struct WaitCase {
    const char* name;
    int finaId;
    int day;  // days after kFirstDay
    bool waits;
};

class LockWaitTest : public ServerWritersTest, public ::testing::WithParamInterface<WaitCase> {};

// A writer holding account 1 on the first day: another writer waits only when it needs the same
// account or the same day.
TEST_P(LockWaitTest, AWriterWaitsOnlyForItsAccountOrItsDay) {
    Transaction holding(server);
    LockLedgerPlaces(server, {1}, {kFirstDay});
    Database other;
    QString error;
    ASSERT_TRUE(other.openServer(url, &error)) << error.toStdString();
    // Waiting is seen as giving up after a short while, instead of waiting for ever.
    other.exec(QStringLiteral("set lock_timeout = '300ms'"));
    LedgerEntry e;
    e.busiDate = kFirstDay.addDays(GetParam().day);
    e.finaId = GetParam().finaId;
    e.busiDir = 1;
    e.occurAmt = Money::fromUnits(12345);
    bool waited = false;
    try {
        PostEntry(other, e, 9);
    } catch (const DbError& x) {
        EXPECT_EQ(x.serverState(), QByteArray("55P03")) << x.text().toStdString();
        waited = true;
    }
    EXPECT_EQ(waited, GetParam().waits);
    EXPECT_FALSE(other.inTransaction());
}

INSTANTIATE_TEST_SUITE_P(Ledger, LockWaitTest,
                         ::testing::Values(WaitCase{"OtherAccountOtherDay", 2, 1, false},
                                           WaitCase{"SameAccountOtherDay", 1, 1, true},
                                           WaitCase{"OtherAccountSameDay", 2, 0, true},
                                           WaitCase{"SameAccountSameDay", 1, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestamor::testing
