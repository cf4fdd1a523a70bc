#include "undo_fixture.h"

#include <functional>

// Undo and redo while another copy of the program writes the same ledger through a connection
// of its own: an undo either goes through with every number and balance right, or is refused
// with nothing written.

namespace vestamor::testing {
namespace {

QDate May(int day) { return QDate(2024, 5, day); }

// What the other copy does, on its own connection.
struct OtherCopy {
    explicit OtherCopy(const StoreLedger& ledger) { EXPECT_TRUE(ledger.openAnother(conn)); }

    int post(const QDate& day, int finaId, Money amount, int busiDir) {
        Dataset edit(&conn);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDir"), busiDir);
        edit.setValue(QStringLiteral("FinaID"), finaId);
        edit.setValue(QStringLiteral("BusiDate"), day);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount));
        const auto outcome = SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
        return outcome ? outcome->id : 0;
    }
    void amend(int id, const std::function<void(Dataset&)>& change) {
        Dataset edit(&conn);
        LoadFinaEdit(edit, id);
        change(edit);
        SaveFinaEdit(edit, 99, QStringLiteral("另一处"));
    }
    void redate(int id, const QDate& day) {
        amend(id, [&day](Dataset& d) { d.setValue(QStringLiteral("BusiDate"), day); });
    }
    void remove(int id) {
        Dataset edit(&conn);
        LoadFinaEdit(edit, id);
        DeleteFinaEdit(edit);
    }

    Database conn;
};

struct Story {
    const char* name;
    // This copy's changes, then the other copy's; the undo or redo follows. `p` is the first
    // entry posted, `x` the second.
    std::function<void(UndoTest&, int& p, int& x)> mine;
    std::function<void(OtherCopy&, int p, int x)> theirs;
    // Where the entry that comes back stands in its account: its number and balance.
    int xRecNo = 1;
    const char* xBal = "50";
    bool redo = false;
};

class UndoBesideAnotherCopyTest : public UndoTest, public ::testing::WithParamInterface<Story> {
public:
    using LedgerTest::Delete;
    using LedgerTest::Post;
    using LedgerTest::ledger;
};

TEST_P(UndoBesideAnotherCopyTest, TheEntryComesBackAtTheNumbersItsAccountGivesItNow) {
    const Story& story = GetParam();
    int p = 0, x = 0;
    story.mine(*this, p, x);
    {
        OtherCopy other(ledger);
        story.theirs(other, p, x);
    }
    if (story.redo)
        log.redo();
    else
        log.undo();
    ExpectLedgerTrue();
    EXPECT_EQ(Entry(x).finaRecNo, story.xRecNo);
    EXPECT_EQ(Entry(x).finaBal, Yuan(story.xBal));
    // Taken back again, the other copy's entries keep their numbers.
    if (story.redo)
        log.undo();
    else
        log.redo();
    ExpectLedgerTrue();
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, x));
}

void PostPAndXThenDeleteX(UndoTest& t, int& p, int& x) {
    auto& self = static_cast<UndoBesideAnotherCopyTest&>(t);
    p = self.Post(May(11), 2, Money::fromYuan(100), 2);
    x = self.Post(May(15), 2, Money::fromYuan(50), 2);
    self.Delete(x);
}

void PostPAndXThenUndoX(UndoTest& t, int& p, int& x) {
    auto& self = static_cast<UndoBesideAnotherCopyTest&>(t);
    p = self.Post(May(11), 2, Money::fromYuan(100), 2);
    x = self.Post(May(15), 2, Money::fromYuan(50), 2);
    UndoLog::of(self.ledger.conn)->undo();
}

INSTANTIATE_TEST_SUITE_P(
    Ledger, UndoBesideAnotherCopyTest,
    ::testing::Values(
        Story{"UndoDeleteAfterTheOtherRedatedAnEarlierEntryPastIt", PostPAndXThenDeleteX,
              [](OtherCopy& o, int p, int) { o.redate(p, May(18)); }},
        Story{"UndoDeleteAfterTheOtherDeletedAnEarlierEntryAndPostedItLater", PostPAndXThenDeleteX,
              [](OtherCopy& o, int p, int) {
                  o.remove(p);
                  o.post(May(18), 2, Money::fromYuan(100), 2);
              }},
        Story{"RedoPostAfterTheOtherRedatedAnEarlierEntryPastIt", PostPAndXThenUndoX,
              [](OtherCopy& o, int p, int) { o.redate(p, May(18)); }, 1, "50", true},
        Story{"UndoDeleteAfterTheOtherPostedAndDeletedOnTheSameDayInAnotherAccount", PostPAndXThenDeleteX,
              [](OtherCopy& o, int, int) {
                  const int first = o.post(May(15), 3, Money::fromYuan(7), 1);
                  o.post(May(15), 3, Money::fromYuan(8), 1);
                  o.remove(first);
              },
              2, "150"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first story as the issue was found: the entry comes back before the re-dated one.
TEST_F(UndoTest, AnEntryPutBackTakesItsPlaceBeforeAnEntryMovedPastItByAnotherCopy) {
    const int p = Post(May(11), 2, Money::fromYuan(100), 2);
    const int x = Post(May(15), 2, Money::fromYuan(50), 2);
    Delete(x);
    {
        OtherCopy other(ledger);
        other.redate(p, May(18));
    }
    log.undo();
    EXPECT_EQ(Entry(x).finaRecNo, 1);
    EXPECT_EQ(Entry(x).finaBal, Yuan("50"));
    EXPECT_EQ(Entry(p).finaRecNo, 2);
    EXPECT_EQ(Entry(p).finaBal, Yuan("150"));
    ExpectLedgerTrue();
    // And the redo after it takes the entry out of the place it has now.
    log.redo();
    EXPECT_EQ(Entry(p).finaRecNo, 1);
    EXPECT_EQ(Entry(p).finaBal, Yuan("100"));
    ExpectLedgerTrue();
}

TEST_F(UndoTest, EntriesOfAnotherAccountOnTheSameDayDoNotStopAnUndo) {
    const int mine = Post(Day(1), 1, Yuan("10"), 1);
    Amend(mine, [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("12"))); });
    {
        OtherCopy other(ledger);
        const int before = other.post(Day(1), 3, Yuan("3"), 2);
        other.post(Day(1), 3, Yuan("4"), 2);
        other.remove(before);
    }
    log.undo();
    EXPECT_EQ(Entry(mine).occurAmt, Yuan("10"));
    log.undo();
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, mine));
    ExpectLedgerTrue();
}

// Two copies writing at random, this one undoing and redoing between: the ledger check holds
// after every step, and a refused step writes nothing.
TEST_F(UndoTest, RandomWritesOfTwoCopiesWithUndoAndRedoKeepTheLedgerTrue) {
    WithoutDurability();
    OtherCopy other(ledger);
    std::mt19937 rng(20261213);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int undone = 0, redone = 0, refused = 0;
    for (int step = 0; step < 1500; ++step) {
        const int what = pick(0, 9);
        if (what < 3) {
            const QVector<int> ids = EntryIds();
            const int op = ids.isEmpty() ? 0 : pick(0, 3);
            if (op == 0) {
                other.post(Day(pick(0, 7)), pick(1, 3), Money::fromUnits(pick(100, 2'000'000)), pick(1, 2));
            } else {
                const int id = ids[pick(0, static_cast<int>(ids.size()) - 1)];
                if (op == 1)
                    other.redate(id, Day(pick(0, 7)));
                else if (op == 2)
                    other.amend(id, [&](Dataset& d) {
                        d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromUnits(pick(100, 2'000'000))));
                        d.setValue(QStringLiteral("FinaID"), pick(1, 3));
                    });
                else
                    other.remove(id);
            }
        } else if (what < 6 && (log.canUndo() || log.canRedo())) {
            const bool doUndo = log.canUndo() && (!log.canRedo() || pick(0, 2) > 0);
            const QStringList before = AllTables();
            try {
                if (doUndo) {
                    log.undo();
                    ++undone;
                } else {
                    log.redo();
                    ++redone;
                }
            } catch (const DbError&) {
                ++refused;
                ASSERT_EQ(AllTables(), before) << "step " << step;
            }
            const LedgerCheck check = CheckLedger(ledger.conn);
            ASSERT_TRUE(check.ok()) << "step " << step << ": " << check.breaches.first().text.toStdString();
        } else {
            RandomChange(rng, step);
        }
    }
    EXPECT_GT(undone, 100);
    EXPECT_GT(redone, 30);
    EXPECT_GT(refused, 10);
    ExpectLedgerTrue();
}

}  // namespace
}  // namespace vestamor::testing
