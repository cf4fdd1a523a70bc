/*
 * Tests for MoveFinaDetail, which swaps the list's current entry with its list neighbour within
 * one day and reruns the places and balances this changes. Each test posts entries, opens a list
 * sorted by day and day place, moves one entry located by ID, and reads the stored rows back
 * through Entry. The list picks the neighbour, while the stored numbers decide the new places.
 */
#include "ledger_fixture.h"

#include "data/dataset_helpers.h"
#include "ledger/fina_move.h"

namespace vestamor::testing {
namespace {

const QDate kDay(2024, 5, 3);

class MoveTest : public LedgerTest {
protected:
    MoveTest() : list(&ledger.conn) {}

    // The search list, in ledger order, optionally filtered.
    void OpenList(const QString& where = QStringLiteral("1=1")) {
        // Closing first lets the statement be replaced on a list that is already open. The filter
        // text is pasted into the where clause as it stands.
        list.close();
        list.setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo, a.FinaID, a.OccurAmt, a.BusiDir from tFinaDetail a"
                                   " where %1 order by a.BusiDate, a.DayRecNo").arg(where));
        list.open();
    }
    // MoveFinaDetail acts on the list's current row, so the entry is located first. A failed
    // locate fails the test, but the move still runs on whatever row is current.
    MoveResult MoveId(int id, const char* direction) {
        EXPECT_TRUE(list.locate(QStringLiteral("ID"), id));
        return MoveFinaDetail(list, QString::fromLatin1(direction));
    }

    Dataset list;
};

// Before the move, 500 from the day before, then +100, gives 600, and -40 gives 560. After the
// expense moves up it reads 500-40=460 and the income reads 460+100=560, so the account balance
// does not change.
TEST_F(MoveTest, IncomeThenExpenseSwapped) {
    Post(kDay.addDays(-1), 1, Yuan("500"), 2);
    const int income = Post(kDay, 1, Yuan("100"), 2);
    const int expense = Post(kDay, 1, Yuan("40"), 1);
    EXPECT_EQ(Entry(income).finaBal, Yuan("600"));
    EXPECT_EQ(Entry(expense).finaBal, Yuan("560"));
    OpenList();
    const auto stampsBefore = Entry(expense);
    EXPECT_EQ(MoveId(expense, "up"), MoveResult::Moved);
    EXPECT_EQ(Entry(expense).dayRecNo, 1);
    EXPECT_EQ(Entry(expense).finaBal, Yuan("460"));
    EXPECT_EQ(Entry(income).dayRecNo, 2);
    EXPECT_EQ(Entry(income).finaBal, Yuan("560"));
    EXPECT_EQ(AccountBal(1), Yuan("560"));
    // A move changes places and balances only, so the expense keeps its log time and batch number.
    EXPECT_EQ(Entry(expense).logTime, stampsBefore.logTime);
    EXPECT_EQ(Entry(expense).operBatchNo, stampsBefore.operBatchNo);
    ExpectLedgerTrue();
    // Moving it back down restores the first order; the list rests on the lower row.
    ReopenKeepRecNo(list);
    EXPECT_EQ(MoveId(expense, "Down"), MoveResult::Moved);
    // The list holds the previous day's entry, the expense and the income, so after moving down it
    // rests on row 3.
    EXPECT_EQ(list.recNo(), 3);
    EXPECT_EQ(Entry(income).finaBal, Yuan("600"));
    ExpectLedgerTrue();
}

// Day order is e1, inc, e2. With only expenses listed, e2's neighbour above is e1, so the two swap
// day places 1 and 3 while the hidden income between them keeps its places.
TEST_F(MoveTest, FilteredListSkipsHiddenIncomeBetween) {
    const int e1 = Post(kDay, 1, Yuan("10"), 1);
    const int inc = Post(kDay, 1, Yuan("100"), 2);
    const int e2 = Post(kDay, 1, Yuan("3"), 1);
    const auto incBefore = Entry(inc);
    OpenList(QStringLiteral("a.BusiDir=1"));
    EXPECT_EQ(MoveId(e2, "UP"), MoveResult::Moved);
    EXPECT_EQ(Entry(e2).dayRecNo, 1);
    EXPECT_EQ(Entry(e1).dayRecNo, 3);
    EXPECT_EQ(Entry(inc).dayRecNo, incBefore.dayRecNo);
    EXPECT_EQ(Entry(inc).finaRecNo, incBefore.finaRecNo);
    // The income's balance was -10+100=90. With e2 now first it is -3+100=97, which is 90+10-3.
    EXPECT_EQ(Entry(inc).finaBal, incBefore.finaBal + Yuan("10") - Yuan("3"));
    ExpectLedgerTrue();
}

TEST_F(MoveTest, DifferentAccountsLeaveOtherDaysAlone) {
    const int prevA = Post(kDay.addDays(-1), 1, Yuan("1"), 2);
    const int prevB = Post(kDay.addDays(-1), 2, Yuan("2"), 2);
    const int u = Post(kDay, 1, Yuan("5"), 1);
    const int mid = Post(kDay, 2, Yuan("7"), 2);
    const int l = Post(kDay, 2, Yuan("9"), 1);
    const int nextA = Post(kDay.addDays(1), 1, Yuan("4"), 2);
    const auto prevABefore = Entry(prevA), prevBBefore = Entry(prevB), nextABefore = Entry(nextA);
    OpenList(QStringLiteral("a.ID<>%1").arg(mid));
    EXPECT_EQ(MoveId(l, "UP"), MoveResult::Moved);
    EXPECT_EQ(Entry(l).dayRecNo, 1);
    EXPECT_EQ(Entry(u).dayRecNo, 3);
    // Account 2 now runs prevB (+2), l (-9), mid (+7). l takes account place 2 with 2-9=-7, and
    // mid moves to place 3 with -7+7=0.
    EXPECT_EQ(Entry(l).finaRecNo, 2);
    EXPECT_EQ(Entry(l).finaBal, Yuan("-7"));
    EXPECT_EQ(Entry(mid).finaRecNo, 3);
    EXPECT_EQ(Entry(mid).finaBal, Yuan("0"));
    for (const auto& before : {prevABefore, prevBBefore, nextABefore}) {
        EXPECT_EQ(Entry(before.id).dayRecNo, before.dayRecNo) << before.id;
        EXPECT_EQ(Entry(before.id).finaRecNo, before.finaRecNo) << before.id;
        EXPECT_EQ(Entry(before.id).finaBal, before.finaBal) << before.id;
    }
    ExpectLedgerTrue();
}

TEST_F(MoveTest, FirstTwoEntriesOfAccount) {
    const int a = Post(kDay, 1, Yuan("8"), 2);
    const int b = Post(kDay, 1, Yuan("3"), 1);
    OpenList();
    EXPECT_EQ(MoveId(b, "UP"), MoveResult::Moved);
    EXPECT_EQ(Entry(b).finaBal, Yuan("-3"));
    EXPECT_EQ(Entry(a).finaBal, Yuan("5"));
    EXPECT_EQ(Entry(b).finaRecNo, 1);
    ExpectLedgerTrue();
}

TEST_F(MoveTest, RefusalsWriteNothing) {
    const int single = Post(kDay.addDays(-1), 1, Yuan("1"), 2);
    OpenList();
    const auto before = Tables();
    EXPECT_EQ(MoveId(single, "UP"), MoveResult::NoNeighbour);
    EXPECT_EQ(MoveId(single, "DOWN"), MoveResult::NoNeighbour);
    const int x = Post(kDay, 1, Yuan("2"), 2);
    const int y = Post(kDay, 2, Yuan("3"), 2);
    OpenList();
    const auto before2 = Tables();
    // The first and last rows have no neighbour. A neighbour on another day gives OtherDay
    // whatever the case of the direction, and an unknown direction such as LEFT gives NoNeighbour.
    struct Refusal {
        int id;
        const char* direction;
        MoveResult result;
    } refusals[] = {
        {single, "UP", MoveResult::NoNeighbour},
        {y, "down", MoveResult::NoNeighbour},
        {x, "UP", MoveResult::OtherDay},
        {single, "dOwN", MoveResult::OtherDay},
        {x, "LEFT", MoveResult::NoNeighbour},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(MoveId(r.id, r.direction), r.result) << r.id << r.direction;
        EXPECT_EQ(Tables(), before2);
    }
    // The two snapshots differ, which shows that Tables does reflect the entries posted between
    // them.
    EXPECT_NE(before, before2);
}

TEST_F(MoveTest, StaleListStillMovesByStoredPlaces) {
    const int a = Post(kDay, 1, Yuan("1"), 2);
    const int b = Post(kDay, 1, Yuan("2"), 1);
    const int c = Post(kDay, 2, Yuan("4"), 2);
    OpenList();
    EXPECT_EQ(MoveId(c, "UP"), MoveResult::Moved);
    // The list is not read again: its numbers are old, the stored ones are used.
    EXPECT_EQ(MoveId(b, "UP"), MoveResult::Moved);
    EXPECT_EQ(MoveId(a, "DOWN"), MoveResult::Moved);
    EXPECT_EQ(Entry(a).dayRecNo, 1);
    EXPECT_EQ(Entry(b).dayRecNo, 3);
    ExpectLedgerTrue();
}

}  // namespace
}  // namespace vestamor::testing
