/*
 * Tests the numbering counters kept as rows of dIDInfo, one row per IDType. GetNextID and
 * GetOperBatchNo each raise the stored value and return it, creating the row at 1 when it is
 * missing. The stored value is always the last number handed out, so it survives a reopen and is
 * shared by every connection to the file. Runs with two connections, taking turns or racing on
 * threads, must give every number exactly once. A statement made to fail through the connection's
 * statement hook must leave no transaction open and consume no number.
 */
#include "data_test_util.h"
#include "temp_ledger.h"

#include "data/counters.h"
#include "data/data_file.h"
#include "data/dataset.h"

#include <QSet>

#include <thread>

using namespace vestamor;
using vestamor::testing::Column;
using vestamor::testing::FailingHook;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

TEST(Counters, BatchNumbersOfANewFileRunOneTwoThreeAndSurviveAReopen) {
    TempLedger ledger;
    Dataset qr(&ledger.conn);
    EXPECT_EQ(GetOperBatchNo(qr), 1);
    EXPECT_EQ(GetOperBatchNo(qr), 2);
    EXPECT_EQ(GetOperBatchNo(qr), 3);
    // The row keeps the last number handed out, so the next call returns the stored value plus
    // one.
    EXPECT_EQ(Column(ledger.conn, "select IDValue from dIDInfo where IDType = 'OperBatchNo'"), QStringList{"3"});

    ledger.conn.close();
    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileIn(ledger.folder(), ledger.conn, firstRun));
    EXPECT_EQ(GetOperBatchNo(qr), 4);
    // Two rows: FinaID, which a new ledger seeds, and OperBatchNo, which the first call above
    // created.
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo"), 2);
}

TEST(Counters, AccountNumbersContinueAfterTheDefaultAccount) {
    TempLedger ledger;
    // A new ledger seeds FinaID at 1 for its default account, so the first number taken here is 2.
    EXPECT_EQ(GetNextID(ledger.conn, QStringLiteral("FinaID")), 2);
    EXPECT_EQ(GetNextID(ledger.conn, QStringLiteral("FinaID")), 3);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo where IDType = 'FinaID'"), 1);
}

TEST(Counters, AMissingCounterStartsAtOneAndGetsItsRow) {
    TempLedger ledger;
    // Names reach the statement as a bound value, quotes and all.
    for (const QString& name : {QStringLiteral("Widget"), QStringLiteral("O'Brien"), QStringLiteral("计数")}) {
        EXPECT_EQ(GetNextID(ledger.conn, name), 1) << name.toStdString();
        EXPECT_EQ(GetNextID(ledger.conn, name), 2) << name.toStdString();
    }
    // One new row for each of the three names, plus the seeded FinaID row.
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo"), 4);

    ledger.conn.exec(QStringLiteral("delete from dIDInfo where IDType = 'FinaID'"));
    // Once its row is gone, a counter restarts at 1.
    EXPECT_EQ(GetNextID(ledger.conn, QStringLiteral("FinaID")), 1);
}

// Strict alternation gives exactly 1 to 20 in order: each call reads the value the other
// connection has just committed, not a cached one.
TEST(Counters, TwoConnectionsTakingTurnsNeverRepeat) {
    TempLedger ledger;
    Database other;
    bool firstRun = false;
    ASSERT_TRUE(OpenDataFileIn(ledger.folder(), other, firstRun));
    QList<int> taken;
    for (int i = 0; i < 10; ++i) {
        taken << GetNextID(ledger.conn, QStringLiteral("OperBatchNo"));
        taken << GetNextID(other, QStringLiteral("OperBatchNo"));
    }
    QList<int> expected;
    for (int i = 1; i <= 20; ++i)
        expected << i;
    EXPECT_EQ(taken, expected);
}

TEST(Counters, TwoProgramsAtOnceNeverGetTheSameNumber) {
    TempLedger ledger;
    constexpr int kEach = 30;
    QList<int> results[2];
    std::string errors[2];
    // Each thread opens its own connection. Any exception is caught and kept as text, so a failure
    // shows up in errors instead of ending the thread.
    auto take = [&](int who) {
        try {
            Database conn;
            bool firstRun = false;
            QString failure;
            if (!OpenDataFileIn(ledger.folder(), conn, firstRun, &failure))
                throw DbError(failure);
            for (int i = 0; i < kEach; ++i)
                results[who] << GetNextID(conn, QStringLiteral("OperBatchNo"));
        } catch (const std::exception& e) {
            errors[who] = e.what();
        }
    };
    std::thread a(take, 0), b(take, 1);
    a.join();
    b.join();
    EXPECT_EQ(errors[0], "");
    EXPECT_EQ(errors[1], "");
    QSet<int> all;
    for (const QList<int>& list : results)
        for (int n : list)
            all.insert(n);
    // Sixty distinct numbers that also cover 1 to 60 means no number was repeated and none was
    // skipped.
    EXPECT_EQ(all.size(), 2 * kEach);
    for (int n = 1; n <= 2 * kEach; ++n)
        EXPECT_TRUE(all.contains(n)) << n;
}

TEST(Counters, AFailedWriteHandsOutNothing) {
    TempLedger ledger;
    EXPECT_EQ(GetNextID(ledger.conn, QStringLiteral("OperBatchNo")), 1);
    // The failure is forced first at the UPDATE and then at the COMMIT. Either way the call
    // throws, no transaction stays open, and the stored value stays at 1.
    for (const char* needle : {"UPDATE dIDInfo", "COMMIT"}) {
        FailingHook failing{QString::fromLatin1(needle)};
        ledger.conn.setStatementHook(failing.hook());
        EXPECT_THROW(GetNextID(ledger.conn, QStringLiteral("OperBatchNo")), DbError) << needle;
        ledger.conn.setStatementHook(nullptr);
        EXPECT_FALSE(ledger.conn.inTransaction());
        EXPECT_EQ(Column(ledger.conn, "select IDValue from dIDInfo where IDType = 'OperBatchNo'"), QStringList{"1"});
    }
    FailingHook failing{QStringLiteral("INSERT INTO dIDInfo")};
    ledger.conn.setStatementHook(failing.hook());
    // A fresh name whose INSERT fails leaves no row behind.
    EXPECT_THROW(GetNextID(ledger.conn, QStringLiteral("Fresh")), DbError);
    ledger.conn.setStatementHook(nullptr);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo where IDType = 'Fresh'"), 0);
    // The counter resumes at 2, so none of the failed calls used up a number.
    EXPECT_EQ(GetNextID(ledger.conn, QStringLiteral("OperBatchNo")), 2);
}

TEST(Counters, BatchNumberNeedsAConnection) {
    // A Dataset with no connection makes GetOperBatchNo throw DbError.
    Dataset detached;
    EXPECT_THROW(GetOperBatchNo(detached), DbError);
}

}  // namespace
