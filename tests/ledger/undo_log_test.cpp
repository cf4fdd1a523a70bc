/*
 * Tests UndoLog through the undo fixture: each ledger change made through the helpers becomes one
 * step, and undo and redo must give back the whole file row for row. Long random histories, and
 * histories mixed with new changes, check the order of steps and the dropping of the redo line.
 * Separate tests cover each kind of change and an undo that is refused after another connection
 * changed the ledger. A statement hook fails every statement of an undo, redo or bin operation up
 * to its COMMIT in turn. Account and settings list saves are recorded through RecordListChange.
 */
#include "undo_fixture.h"

namespace vestamor::testing {
namespace {

TEST_F(UndoTest, UndoingEveryChangeGivesBackTheStartingFileAndRedoingGivesBackTheEnd) {
    // Durability is not what this test is about; the ledger rules are.
    WithoutDurability();
    std::mt19937 rng(20261213);
    // Twenty warm-up changes, then clear, give the ledger entries while leaving nothing to undo.
    for (int step = 0; step < 20; ++step)
        RandomChange(rng, step);
    log.clear();
    const QStringList start = AllTables();
    // Buckets by the undo text's prefix, in order post, amend, delete, move and restore; anything
    // else lands in bucket 5, which is the purge, the only other kind RandomChange makes.
    int kinds[6] = {};
    for (int step = 0; step < 2000; ++step) {
        const int before = log.undoCount();
        RandomChange(rng, step);
        // RandomChange can draw a change it cannot make and record nothing, and such draws are not
        // counted.
        if (log.undoCount() > before) {
            // What each change records names it, and the kind decides how it is undone.
            ++kinds[static_cast<int>(log.undoText().startsWith(QStringLiteral("新增"))     ? 0
                                     : log.undoText().startsWith(QStringLiteral("修改"))   ? 1
                                     : log.undoText().startsWith(QStringLiteral("删除"))   ? 2
                                     : log.undoText().startsWith(QStringLiteral("移动"))   ? 3
                                     : log.undoText().startsWith(QStringLiteral("恢复"))   ? 4
                                                                                           : 5)];
        }
    }
    for (int k : kinds)
        EXPECT_GT(k, 20);
    const QStringList end = AllTables();
    const int changes = log.undoCount();
    for (int i = 0; i < changes; ++i) {
        log.undo();
        // The ledger is checked only every 250th undo, which keeps 2000 steps quick.
        if (i % 250 == 0)
            ExpectLedgerTrue();
    }
    EXPECT_FALSE(log.canUndo());
    EXPECT_EQ(AllTables(), start);
    ExpectLedgerTrue();
    for (int i = 0; i < changes; ++i)
        log.redo();
    EXPECT_FALSE(log.canRedo());
    EXPECT_EQ(AllTables(), end);
    ExpectLedgerTrue();
}

TEST_F(UndoTest, UndoAndRedoMixedWithNewChangesWalkTheHistory) {
    // Durability is not what this test is about; the ledger rules are.
    WithoutDurability();
    std::mt19937 rng(7);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // history[k] is the file after the k-th change of the line the log now follows.
    std::vector<QStringList> history{AllTables()};
    // at is both the index into history and the number of steps that can be undone.
    size_t at = 0;
    int undos = 0, redos = 0, cleared = 0;
    for (int step = 0; step < 700; ++step) {
        const int what = pick(0, 9);
        // what 0 to 2 undoes and 3 or 4 redoes, each only when possible; everything else makes a
        // new change.
        if (what < 3 && log.canUndo()) {
            log.undo();
            --at;
            ++undos;
        } else if (what < 5 && log.canRedo()) {
            log.redo();
            ++at;
            ++redos;
        } else {
            const int before = log.undoCount();
            const bool couldRedo = log.canRedo();
            RandomChange(rng, step);
            if (log.undoCount() == before)
                continue;
            // A new change ends the undone line: it can no longer be redone.
            EXPECT_FALSE(log.canRedo());
            cleared += couldRedo ? 1 : 0;
            // Example: history holds files 0 to 5, and two undos leave at at 3. A new change keeps
            // files 0 to 3 and pushes the new file as index 4, and at becomes 4.
            history.resize(++at);
            history.push_back(AllTables());
        }
        // The undo count must equal the position in history, and the file must equal the file
        // stored there.
        ASSERT_EQ(log.undoCount(), static_cast<int>(at)) << "step " << step;
        ASSERT_EQ(AllTables(), history[at]) << "step " << step;
    }
    EXPECT_GT(undos, 50);
    EXPECT_GT(redos, 30);
    EXPECT_GT(cleared, 5);
    ExpectLedgerTrue();
}

TEST_F(UndoTest, UndoOfADeletePutsTheEntryBackAtItsPlaceAndIdAndEmptiesItsBinRow) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const int b = Post(Day(1), 2, Yuan("20"), 2);
    const int c = Post(Day(1), 1, Yuan("30"), 2);
    const int later = Post(Day(3), 1, Yuan("5"), 1);
    const QStringList before = AllTables();
    Delete(a);
    // a was the first entry of Day(1), so b moves up to place 1.
    EXPECT_EQ(Entry(b).dayRecNo, 1);
    EXPECT_NE(BinRowOf(a), 0);
    // undo returns the text of the step it undid.
    EXPECT_EQ(log.undo(), QStringLiteral("删除 2024-01-02 支出 10 账户: 共同账户"));
    EXPECT_EQ(AllTables(), before);
    EXPECT_EQ(Entry(a).dayRecNo, 1);
    EXPECT_EQ(Entry(c).finaRecNo, 2);
    // Account 1 goes 10 out, 30 in and 5 out in order, so the Day(3) entry's balance is 15.
    EXPECT_EQ(Entry(later).finaBal, Yuan("15"));
    EXPECT_EQ(BinRowOf(a), 0);
    // Made again, the delete puts the same bin row back.
    log.redo();
    EXPECT_NE(BinRowOf(a), 0);
    // After the redo, a is out of the ledger again.
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, a));
    ExpectLedgerTrue();
}

TEST_F(UndoTest, UndoOfAPostTakesTheEntryOutWithoutBinningIt) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const QStringList before = AllTables();
    const int b = Post(Day(0), 1, Yuan("35.5"), 1, QStringLiteral("早饭"));
    // b falls on an earlier day in the same account, so a becomes that account's second entry.
    EXPECT_EQ(Entry(a).finaRecNo, 2);
    EXPECT_TRUE(log.undoText().startsWith(QStringLiteral("新增 2024-01-01 支出 35.5 账户: 共同账户")));
    log.undo();
    EXPECT_EQ(AllTables(), before);
    EXPECT_EQ(BinRowOf(b), 0);
    // Undoing a post leaves the bin empty.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaRecycle")), 0);
}

TEST_F(UndoTest, UndoOfAnAmendmentRestoresEveryColumnAndTheOtherEntriesStamps) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const int b = Post(Day(1), 1, Yuan("20"), 2);
    const int c = Post(Day(2), 1, Yuan("30"), 1);
    const QStringList before = AllTables();
    struct Case {
        const char* name;
        std::function<void(Dataset&)> change;
    } cases[] = {
        {"memo", [](Dataset& d) { d.setValue(QStringLiteral("MyMemo"), QStringLiteral("改了")); }},
        {"amount", [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("99"))); }},
        {"within tolerance",
         [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("10") + Money::fromUnits(3))); }},
        {"direction", [](Dataset& d) { d.setValue(QStringLiteral("BusiDir"), 2); }},
        {"day", [](Dataset& d) { d.setValue(QStringLiteral("BusiDate"), Day(2)); }},
        {"account and day",
         [](Dataset& d) {
             d.setValue(QStringLiteral("FinaID"), 3);
             d.setValue(QStringLiteral("BusiDate"), Day(0));
         }},
    };
    // Each case starts from the same file, because the undo at the end of the previous case must
    // have given it back exactly.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Amend(a, k.change);
        EXPECT_NE(AllTables(), before);
        EXPECT_TRUE(log.undoText().startsWith(QStringLiteral("修改 ")));
        log.undo();
        EXPECT_EQ(AllTables(), before);
    }
    (void)b;
    (void)c;
}

TEST_F(UndoTest, UndoOfAMoveExchangesTheEntriesBack) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    Post(Day(1), 2, Yuan("20"), 2);
    const int c = Post(Day(1), 1, Yuan("30"), 2);
    const QStringList before = AllTables();
    // c starts third on Day(1), so two moves bring it to the top.
    ASSERT_TRUE(MoveUp(c));
    ASSERT_TRUE(MoveUp(c));
    EXPECT_EQ(Entry(c).dayRecNo, 1);
    // c is in account 1 too, so once it comes first, a becomes that account's second entry.
    EXPECT_EQ(Entry(a).finaRecNo, 2);
    log.undo();
    log.undo();
    EXPECT_EQ(AllTables(), before);
    ExpectLedgerTrue();
}

// Another copy of the program works on the same file through a connection of its own.
struct Interference {
    const char* name;
    // mine is the ID of the entry this copy posted and then amended.
    std::function<void(Database& other, int mine)> change;
};

class UndoRefusedTest : public UndoTest, public ::testing::WithParamInterface<Interference> {};

// After the clear only mine's post and amend are in the log. The undo of the amend must then be
// refused with a message holding 无法撤销, write nothing and leave no transaction open. The undo count
// still drops from 2 to 1.
TEST_P(UndoRefusedTest, UndoIsRefusedAndNothingWrittenWhenTheLedgerChangedUnderIt) {
    Post(Day(1), 2, Yuan("20"), 2);
    Post(Day(5), 1, Yuan("1"), 2);
    log.clear();
    const int mine = Post(Day(1), 1, Yuan("10"), 1);
    Amend(mine, [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("12"))); });
    ASSERT_EQ(log.undoCount(), 2);
    {
        Database other;
        ASSERT_TRUE(ledger.openAnother(other));
        GetParam().change(other, mine);
    }
    const QStringList before = AllTables();
    try {
        log.undo();
        ADD_FAILURE() << "undo went ahead";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("无法撤销"))) << e.text().toStdString();
    }
    EXPECT_EQ(AllTables(), before);
    EXPECT_FALSE(ledger.conn.inTransaction());
    EXPECT_EQ(log.undoCount(), 1);
    ExpectLedgerTrue();
}

// Posts 3 yuan into account finaId on the given day through the other connection.
Interference PostThrough(const char* name, int dayOffset, int finaId) {
    return {name, [dayOffset, finaId](Database& other, int) {
                Dataset edit(&other);
                NewFinaEdit(edit);
                edit.setValue(QStringLiteral("FinaID"), finaId);
                edit.setValue(QStringLiteral("BusiDate"), QDate(2024, 1, 1).addDays(dayOffset));
                edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(3)));
                SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
            }};
}

// mine is on Day(1) in account 1: it is amended or deleted elsewhere, or the same account gets a
// post on a later or an earlier day.
INSTANTIATE_TEST_SUITE_P(
    Ledger, UndoRefusedTest,
    ::testing::Values(Interference{"EntryAmended",
                                   [](Database& other, int mine) {
                                       Dataset edit(&other);
                                       LoadFinaEdit(edit, mine);
                                       edit.setValue(QStringLiteral("MyMemo"), QStringLiteral("另一处改的"));
                                       SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
                                   }},
                      Interference{"EntryDeleted",
                                   [](Database& other, int mine) {
                                       Dataset edit(&other);
                                       LoadFinaEdit(edit, mine);
                                       DeleteFinaEdit(edit);
                                   }},
                      PostThrough("SameAccountLaterDay", 9, 1),
                      PostThrough("SameAccountEarlierDay", 0, 1)),
    [](const auto& info) { return std::string(info.param.name); });

// A post to another account on another day does not touch mine, so the undo still goes through.
TEST_F(UndoTest, ChangesElsewhereDoNotStopAnUndo) {
    const int mine = Post(Day(1), 1, Yuan("10"), 1);
    {
        Database other;
        ASSERT_TRUE(ledger.openAnother(other));
        Dataset edit(&other);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("FinaID"), 2);
        edit.setValue(QStringLiteral("BusiDate"), Day(4));
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("3")));
        SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
    }
    log.undo();
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, mine));
    ExpectLedgerTrue();
}

// Fails the k-th statement of an undo, for every k up to its COMMIT: every table stays as it
// was and the change stays in the log; then the undo goes through.
struct UndoFaultCase {
    const char* name;
    std::function<void(UndoTest&, int a, int b)> change;
};

// The using declarations make the fixture's members public, so the lambdas in the case list can
// reach them through a cast.
class UndoFaultTest : public UndoTest, public ::testing::WithParamInterface<UndoFaultCase> {
public:
    using LedgerTest::Amend;
    using LedgerTest::Delete;
    using LedgerTest::Post;
    using LedgerTest::ledger;
    using UndoTest::BinRowOf;
    using UndoTest::log;
    using UndoTest::MoveUp;
};

// Fails the k-th statement of `step` (an undo or a redo), for every k up to its COMMIT.
void ExpectFaultsLeaveTables(Database& conn, const std::function<void()>& step,
                             const std::function<QStringList()>& tables, const std::function<int()>& pending) {
    const QStringList before = tables();
    const int waiting = pending();
    int k = 1;
    for (;; ++k) {
        int seen = 0;
        bool committed = false;
        conn.setStatementHook([&](const QString& sql) {
            if (committed)
                return;
            ++seen;
            if (sql.startsWith(QLatin1String("COMMIT")))
                committed = seen != k;
            if (seen == k)
                throw DbError(QStringLiteral("模拟故障"));
        });
        bool failed = false;
        try {
            step();
        } catch (const DbError&) {
            failed = true;
        }
        conn.setStatementHook(nullptr);
        if (!failed)
            break;
        SCOPED_TRACE(::testing::Message() << "statement " << k);
        // After each failure no transaction may be left open, the tables must be unchanged and
        // pending must be unchanged.
        ASSERT_FALSE(conn.inTransaction());
        ASSERT_EQ(tables(), before);
        ASSERT_EQ(pending(), waiting);
    }
    // At least three runs must have failed before one went through, and that one moved pending
    // down by one and changed the tables.
    EXPECT_GT(k, 3);
    EXPECT_EQ(pending(), waiting - 1);
    EXPECT_NE(tables(), before);
}

TEST_P(UndoFaultTest, FailingStatementInsideUndoOrRedoLeavesEveryTableUnchanged) {
    Post(Day(0), 1, Yuan("50"), 2);
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const int b = Post(Day(1), 2, Yuan("20"), 2);
    Post(Day(2), 1, Yuan("1"), 1);
    // The clear leaves the parameter's change as the only step in the log.
    log.clear();
    GetParam().change(*this, a, b);
    ASSERT_EQ(log.undoCount(), 1);
    const QStringList after = AllTables();
    auto tables = [this] { return AllTables(); };
    {
        SCOPED_TRACE("undo");
        ExpectFaultsLeaveTables(ledger.conn, [this] { log.undo(); }, tables, [this] { return log.undoCount(); });
    }
    ExpectLedgerTrue();
    {
        SCOPED_TRACE("redo");
        // The redo, too, must survive every failure and end at the file the change left behind.
        ExpectFaultsLeaveTables(ledger.conn, [this] { log.redo(); }, tables, [this] { return log.redoCount(); });
    }
    EXPECT_EQ(AllTables(), after);
    ExpectLedgerTrue();
}

// The bin's own writes are one transaction with the ledger's: a failure anywhere leaves the bin
// as it was too.
TEST_F(UndoTest, FailingStatementInsideABinOperationLeavesEveryTableUnchanged) {
    const int a = Post(Day(1), 1, Yuan("10"), 1);
    const int b = Post(Day(1), 2, Yuan("20"), 2);
    Post(Day(1), 1, Yuan("5"), 2);
    // Each operation that goes through adds one change to undo: "pending" counts down by one.
    auto pending = [this] { return -log.undoCount(); };
    auto tables = [this] { return AllTables(); };
    {
        SCOPED_TRACE("delete");
        // The entry is loaded again on each attempt, because a failed delete leaves it in place.
        ExpectFaultsLeaveTables(ledger.conn, [&] { LoadFinaEdit(edit, a); DeleteFinaEdit(edit, QStringLiteral("小甲")); },
                                tables, pending);
    }
    {
        SCOPED_TRACE("restore");
        ExpectFaultsLeaveTables(ledger.conn, [&] { RestoreFromRecycleBin(ledger.conn, BinRowOf(a), 0, 9); }, tables,
                                pending);
    }
    // The delete is made without faults, so b has a bin row to purge.
    Delete(b);
    {
        SCOPED_TRACE("purge");
        ExpectFaultsLeaveTables(ledger.conn, [&] { PurgeFromRecycleBin(ledger.conn, BinRowOf(b)); }, tables, pending);
    }
    ExpectLedgerTrue();
}

INSTANTIATE_TEST_SUITE_P(
    Ledger, UndoFaultTest,
    ::testing::Values(
        UndoFaultCase{"Post", [](UndoTest& t, int, int) { static_cast<UndoFaultTest&>(t).Post(QDate(2024, 1, 2), 1, Money::fromYuan(7), 1); }},
        UndoFaultCase{"AmendDay",
                      [](UndoTest& t, int a, int) {
                          static_cast<UndoFaultTest&>(t).Amend(a, [](Dataset& d) {
                              d.setValue(QStringLiteral("BusiDate"), QDate(2024, 1, 3));
                          });
                      }},
        UndoFaultCase{"AmendAmount",
                      [](UndoTest& t, int a, int) {
                          static_cast<UndoFaultTest&>(t).Amend(a, [](Dataset& d) {
                              d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(33)));
                          });
                      }},
        UndoFaultCase{"Delete", [](UndoTest& t, int a, int) { static_cast<UndoFaultTest&>(t).Delete(a); }},
        UndoFaultCase{"Move", [](UndoTest& t, int, int b) { static_cast<UndoFaultTest&>(t).MoveUp(b); }},
        UndoFaultCase{"Restore",
                      [](UndoTest& t, int a, int) {
                          auto& f = static_cast<UndoFaultTest&>(t);
                          f.Delete(a);
                          // The clear drops the delete, so only the restore is in the log; the
                          // purge case below does the same.
                          f.log.clear();
                          RestoreFromRecycleBin(f.ledger.conn, f.BinRowOf(a), 0, 9);
                      }},
        UndoFaultCase{"Purge",
                      [](UndoTest& t, int a, int) {
                          auto& f = static_cast<UndoFaultTest&>(t);
                          f.Delete(a);
                          f.log.clear();
                          PurgeFromRecycleBin(f.ledger.conn, f.BinRowOf(a));
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestamor::testing

namespace vestamor::testing {
namespace {

// The account list's save as its panel records it: the rows before and after, the balance left
// to the entries.
class ListUndoTest : public UndoTest {
protected:
    QVector<ListRows> Accounts() {
        // FinaBal is named again in the second list, which per the class comment leaves the
        // balance to the entries.
        return {ReadListRows(ledger.conn, QStringLiteral("dFinaInfo"),
                             {QStringLiteral("FinaID"), QStringLiteral("FinaName"), QStringLiteral("FinaBal"),
                              QStringLiteral("FinaProp"), QStringLiteral("MyMemo"), QStringLiteral("IsDel")},
                             {QStringLiteral("FinaBal")})};
    }
    // Reads the rows before and after the statement and records the pair as one step named 账户.
    void ChangeAccounts(const QString& sql) {
        const QVector<ListRows> before = Accounts();
        ledger.conn.exec(sql);
        RecordListChange(ledger.conn, ListKind::Accounts, QStringLiteral("账户"), before, Accounts());
    }
};

TEST_F(ListUndoTest, AccountChangesUndoAroundTheEntriesBalances) {
    const QStringList start = AllTables();
    ChangeAccounts(QStringLiteral("update dFinaInfo set FinaName='现金', MyMemo='钱包' where FinaID=2"));
    // Entries posted after the rename move the balance, which the undo leaves to them.
    Post(Day(1), 2, Yuan("10"), 2);
    ChangeAccounts(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel) values (9, '新账户', 0, 0, 0)"));
    ChangeAccounts(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=3"));
    const QStringList end = AllTables();
    // The first undo takes back the retirement of account 3, and the second takes back the added
    // account 9.
    EXPECT_EQ(log.undo(), QStringLiteral("修改 账户"));
    log.undo();
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaID=9")), 0);
    log.undo();
    log.undo();
    EXPECT_EQ(AllTables(), start);
    for (int i = 0; i < 4; ++i)
        log.redo();
    EXPECT_EQ(AllTables(), end);
    ExpectLedgerTrue();
}

// Another copy posts to account 9 after it was added, so undoing the add is refused and nothing is
// written.
TEST_F(ListUndoTest, AnAddedAccountStaysWhenAnotherCopyPostedToIt) {
    ChangeAccounts(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel) values (9, '新账户', 0, 0, 0)"));
    {
        Database other;
        ASSERT_TRUE(ledger.openAnother(other));
        Dataset edit(&other);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("FinaID"), 9);
        edit.setValue(QStringLiteral("BusiDate"), Day(1));
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("3")));
        SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
    }
    const QStringList before = AllTables();
    EXPECT_THROW(log.undo(), DbError);
    EXPECT_EQ(AllTables(), before);
    ExpectLedgerTrue();
}

TEST_F(ListUndoTest, ASettingsListSaveUndoesAndRedoes) {
    const QStringList columns{QStringLiteral("ItemName"), QStringLiteral("ItemValue"), QStringLiteral("ItemValue2"),
                              QStringLiteral("ItemDesc"), QStringLiteral("RecNo")};
    const QStringList start = AllTables();
    const QVector<ListRows> before{ReadListRows(ledger.conn, QStringLiteral("dSysCfg"), columns)};
    // Drops place 2 of the Benifit list, moves later rows up a place while renaming them, and adds
    // a new row; one record covers it all.
    ledger.conn.exec(QStringLiteral("delete from dSysCfg where ItemName='Benifit' and RecNo=2;"
                                    " update dSysCfg set ItemValue='全家', RecNo=RecNo-1 where ItemName='Benifit' and RecNo>2;"
                                    " insert into dSysCfg (ItemName, ItemValue, RecNo) values ('Benifit', '宠物', 9)"));
    RecordListChange(ledger.conn, ListKind::Settings, QStringLiteral("受益人"), before,
                     {ReadListRows(ledger.conn, QStringLiteral("dSysCfg"), columns)});
    const QStringList end = AllTables();
    EXPECT_EQ(log.undoText(), QStringLiteral("修改 受益人"));
    log.undo();
    EXPECT_EQ(AllTables(), start);
    log.redo();
    EXPECT_EQ(AllTables(), end);
}

}  // namespace
}  // namespace vestamor::testing
