/*
 * Tests the recycle bin through the undo fixture: deleting an entry copies its stored columns, the
 * deletion time and who deleted it into tFinaRecycle; restoring posts a new entry at the end of
 * its day; purging drops only the bin row. Restoring needs a usable account: RestoreAccount gives
 * the one to use, and 0 makes the restore fall back to it. The ledger check and repair ignore the
 * bin. Opening a file that lacks the bin table creates it.
 */
#include "undo_fixture.h"

#include "data/data_file.h"
#include "data/recycle_bin.h"

namespace vestamor::testing {
namespace {

using RecycleBinTest = UndoTest;

TEST_F(RecycleBinTest, DeleteKeepsEveryStoredColumnWithWhenAndWhoInTheBin) {
    const int a = Post(Day(1), 2, Yuan("12.3456"), 1, QStringLiteral("午饭"));
    // A value of an older version's kind must come back as it was stored.
    ledger.conn.exec(QStringLiteral("update tFinaDetail set LogTime='2020-01-01 08:00:00' where ID=%1").arg(a));
    QStringList stored;
    {
        // Each column is kept as its storage type name plus its text, so a value that changed type
        // but not text still fails the comparison.
        Statement stmt(ledger.conn, QStringLiteral("select %1 from tFinaDetail where ID=%2").arg(QLatin1String(kEntryColumns)).arg(a));
        ASSERT_TRUE(stmt.step());
        for (int c = 0; c < stmt.columnCount(); ++c)
            stored << stmt.value(c).typeName() + QStringLiteral(":") + stmt.text(c);
    }
    // One second of slack keeps a delete in the same second from looking earlier than this mark.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    LoadFinaEdit(edit, a);
    ASSERT_TRUE(DeleteFinaEdit(edit, QStringLiteral("小乙")));
    Statement bin(ledger.conn, QStringLiteral("select %1, DelTime, DelMan from tFinaRecycle").arg(QLatin1String(kEntryColumns)));
    ASSERT_TRUE(bin.step());
    QStringList binned;
    // The first fifteen bin columns are compared, so the test holds only when kEntryColumns names
    // fifteen columns; DelTime is column 15 and DelMan column 16.
    for (int c = 0; c < 15; ++c)
        binned << bin.value(c).typeName() + QStringLiteral(":") + bin.text(c);
    EXPECT_EQ(binned, stored);
    const QDateTime deleted = QDateTime::fromString(bin.text(15), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_GE(deleted, before);
    EXPECT_EQ(bin.text(16), QStringLiteral("小乙"));
    EXPECT_FALSE(bin.step());
}

TEST_F(RecycleBinTest, RestorePostsAtTheEndOfItsDayAfterLaterPosts) {
    const int a = Post(Day(1), 1, Yuan("10"), 1, QStringLiteral("一"));
    const int b = Post(Day(1), 2, Yuan("20"), 2, QStringLiteral("二"));
    Post(Day(1), 1, Yuan("30"), 2);
    Post(Day(3), 1, Yuan("4"), 1);
    // After the delete and the two later posts, Day(1) holds b, the 30 post, the 5 post and the 6
    // post, at places 1 to 4.
    Delete(a);
    Post(Day(1), 1, Yuan("5"), 1);
    Post(Day(1), 2, Yuan("6"), 2);
    const Money accountBefore = AccountBal(1);
    const int recycleId = BinRowOf(a);
    // 1 is a's own account, still open, so it is the one to restore to.
    ASSERT_EQ(RestoreAccount(ledger.conn, recycleId), 1);
    // The 0 keeps the account RestoreAccount gives; 42 becomes the new entry's operBatchNo.
    const int restored = RestoreFromRecycleBin(ledger.conn, recycleId, 0, 42);
    EXPECT_NE(restored, a);
    const auto r = Entry(restored);
    EXPECT_EQ(r.busiDate, Day(1));
    // The restore goes after the four entries already on Day(1), so it takes place 5.
    EXPECT_EQ(r.dayRecNo, 5);
    // Account 1's entries in order are the 30 post, the 5 post, the restored entry and then the
    // Day(3) post, so it is the third.
    EXPECT_EQ(r.finaRecNo, 3);
    EXPECT_EQ(r.occurAmt, Yuan("10"));
    EXPECT_EQ(r.myMemo, QStringLiteral("一"));
    EXPECT_EQ(r.operBatchNo, 42);
    EXPECT_EQ(AccountBal(1), accountBefore - Yuan("10"));
    EXPECT_EQ(Entry(b).dayRecNo, 1);
    EXPECT_EQ(BinRowOf(a), 0);
    ExpectLedgerTrue();
    // Undone, the restore puts the row back into the bin as it was.
    log.undo();
    EXPECT_EQ(BinRowOf(a), recycleId);
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, restored));
    ExpectLedgerTrue();
}

TEST_F(RecycleBinTest, RestoreToARetiredOrMissingAccountNeedsAnother) {
    AddAccount(4);
    const int a = Post(Day(1), 2, Yuan("10"), 1);
    const int b = Post(Day(1), 4, Yuan("10"), 1);
    Delete(a);
    Delete(b);
    ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=2"));
    ledger.conn.exec(QStringLiteral("delete from dFinaInfo where FinaID=4"));
    for (int id : {a, b}) {
        const int recycleId = BinRowOf(id);
        // Account 2 is retired and account 4 is gone, so neither can be restored to; 0 then means
        // no usable account.
        EXPECT_EQ(RestoreAccount(ledger.conn, recycleId), 0);
        const QStringList before = AllTables();
        EXPECT_THROW(RestoreFromRecycleBin(ledger.conn, recycleId, 0, 42), DbError);
        EXPECT_EQ(AllTables(), before);
        // Naming account 3 outright lets the restore go through.
        const int restored = RestoreFromRecycleBin(ledger.conn, recycleId, 3, 42);
        EXPECT_EQ(Entry(restored).finaId, 3);
    }
    ExpectLedgerTrue();
}

TEST_F(RecycleBinTest, PurgeRemovesTheRowAndTheListShowsTheNewestFirst) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const int b = Post(Day(2), 1, Yuan("20"), 1);
    Delete(a);
    Delete(b);
    Dataset bin(&ledger.conn);
    PrepareRecycleList(bin);
    bin.open();
    ASSERT_EQ(bin.recordCount(), 2);
    // b was deleted last, so it is listed first.
    EXPECT_EQ(bin.integer(QStringLiteral("ID")), b);
    EXPECT_EQ(bin.text(QStringLiteral("FinaName")), QStringLiteral("共同账户"));
    const QStringList ledgerRows = Tables();
    PurgeFromRecycleBin(ledger.conn, BinRowOf(b));
    EXPECT_EQ(BinIds(), QVector<int>{BinRowOf(a)});
    EXPECT_EQ(Tables(), ledgerRows);
}

TEST_F(RecycleBinTest, CheckIgnoresTheBinAndRepairLeavesItAlone) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    Post(Day(1), 1, Yuan("20"), 1);
    Delete(a);
    // The binned row's numbers are those of a place the ledger no longer has.
    ledger.conn.exec(QStringLiteral("update tFinaRecycle set FinaBal=123456, DayRecNo=9"));
    // The filter relies on 123456 showing up in the bin row alone, and the assertion checks that.
    const QStringList bin = AllTables().filter(QStringLiteral("123456"));
    ASSERT_EQ(bin.size(), 1);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=FinaBal+1"));
    EXPECT_FALSE(CheckLedger(ledger.conn).ok());
    RepairLedger(ledger.conn);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());
    // Repair fixes the entries' balances but leaves the bin row's made-up numbers as they were.
    EXPECT_EQ(AllTables().filter(QStringLiteral("123456")), bin);
}

TEST_F(RecycleBinTest, AFileWithoutTheBinGetsItOnOpen) {
    ledger.conn.exec(QStringLiteral("drop table tFinaRecycle"));
    ledger.conn.close();
    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileIn(ledger.folder(), ledger.conn, firstRun));
    // The file already exists, so opening it is not a first run.
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from sqlite_master where name='tFinaRecycle'")), 1);
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    Delete(a);
    EXPECT_NE(BinRowOf(a), 0);
}

}  // namespace
}  // namespace vestamor::testing
