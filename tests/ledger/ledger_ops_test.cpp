/*
 * Tests for posting, amending, deleting and cancelling ledger entries through the fixture and the
 * FinaEdit calls. A table of cases each builds a small ledger and runs one operation. Each case
 * lists, for every named entry, the day place, account place and running balance it must end with,
 * plus the final account balances, and one parameterised test checks them all. Further tests cover
 * the editor's state and stamps after each call, failures that must write nothing, and that the
 * ledger's statements are planned as index searches.
 */
#include "ledger_fixture.h"

#include "data/dataset_helpers.h"

#include <functional>

namespace vestamor::testing {
namespace {

const QDate kToday(2024, 5, 10);
const QDate kYesterday = kToday.addDays(-1);
const QDate kLastWeek = kToday.addDays(-7);

// One expected entry: its name in the case's ID map, its place within its day, its place within
// its account, and its balance as decimal text.
struct Expected {
    const char* entry;
    int dayRecNo;
    int finaRecNo;
    const char* finaBal;
};

// The lambda returns the IDs by name, so the expectations can refer to entries without knowing the
// IDs the database gave them.
struct PostingCase {
    const char* name;
    // Builds the ledger and runs the operation under test; names the entries it expects.
    std::function<QMap<QString, int>(LedgerTest&)> run;
    std::vector<Expected> entries;
    std::vector<std::pair<int, const char*>> accounts;
};

// The using declarations make the fixture's protected helpers public. The case lambdas only
// receive a LedgerTest&, so they cast it to PostingCases& to call them.
class PostingCases : public LedgerTest, public ::testing::WithParamInterface<PostingCase> {
public:
    using LedgerTest::Amend;
    using LedgerTest::Delete;
    using LedgerTest::Post;
    using LedgerTest::Yuan;
    using LedgerTest::edit;
};

QMap<QString, int> Ids(std::initializer_list<std::pair<const char*, int>> list) {
    QMap<QString, int> ids;
    for (const auto& [name, id] : list)
        ids[QString::fromLatin1(name)] = id;
    return ids;
}

// The parsed result is dereferenced without a check, so every amount passed here is a literal that
// parses.
Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Direction 2 adds the amount and direction 1 subtracts it, as the first case's -30 shows.
const PostingCase kCases[] = {
    {"FirstExpenseOfAccount",
     [](LedgerTest& t) { return Ids({{"e", static_cast<PostingCases&>(t).Post(kToday, 1, M("30"), 1)}}); },
     {{"e", 1, 1, "-30"}},
     {{1, "-30"}}},
    {"BackdatedExpenseGoesAfterItsDayAndLiftsLaterEntries",
     [](LedgerTest& t) {
         // Account 1 runs week +100, then yest -10, then the backdated -25. That entry goes to the
         // end of yesterday, after other (account 2, day place 2), so back gets day place 3,
         // account place 3 and 100-10-25=65. Today's entries each move one account place later and
         // drop by 25, to 115 and 95.
         auto& c = static_cast<PostingCases&>(t);
         const int week = c.Post(kLastWeek, 1, M("100"), 2);
         const int yest = c.Post(kYesterday, 1, M("10"), 1);
         const int other = c.Post(kYesterday, 2, M("5"), 2);
         const int today1 = c.Post(kToday, 1, M("50"), 2);
         const int today2 = c.Post(kToday, 1, M("20"), 1);
         const int back = c.Post(kYesterday, 1, M("25"), 1);
         return Ids({{"week", week}, {"yest", yest}, {"other", other}, {"today1", today1}, {"today2", today2}, {"back", back}});
     },
     {{"week", 1, 1, "100"}, {"yest", 1, 2, "90"}, {"other", 2, 1, "5"}, {"back", 3, 3, "65"},
      {"today1", 1, 4, "115"}, {"today2", 2, 5, "95"}},
     {{1, "95"}, {2, "5"}}},
    {"EntryBeforeAllOthersTakesPlaceOne",
     [](LedgerTest& t) {
         // Posted last but dated earliest, first takes account place 1 with -1.5. Entries a and b
         // move to places 2 and 3, with 10-1.5=8.5 and 8.5-4=4.5.
         auto& c = static_cast<PostingCases&>(t);
         const int a = c.Post(kYesterday, 1, M("10"), 2);
         const int b = c.Post(kToday, 1, M("4"), 1);
         const int first = c.Post(kLastWeek, 1, M("1.5"), 1);
         return Ids({{"a", a}, {"b", b}, {"first", first}});
     },
     {{"first", 1, 1, "-1.5"}, {"a", 1, 2, "8.5"}, {"b", 1, 3, "4.5"}},
     {{1, "4.5"}}},
    {"DayNumbersAreSharedByAccounts",
     [](LedgerTest& t) {
         // Day places count all accounts together, while account places count each account on its
         // own.
         auto& c = static_cast<PostingCases&>(t);
         return Ids({{"a", c.Post(kToday, 1, M("1"), 2)}, {"b", c.Post(kToday, 2, M("2"), 2)}});
     },
     {{"a", 1, 1, "1"}, {"b", 2, 1, "2"}},
     {{1, "1"}, {2, "2"}}},
    {"TenTimesPointOneIsExactlyOne",
     [](LedgerTest& t) {
         // After ten postings of 0.1, the tenth balance must be exactly 1, with no rounding drift.
         auto& c = static_cast<PostingCases&>(t);
         int last = 0;
         for (int i = 0; i < 10; ++i)
             last = c.Post(kToday, 1, M("0.1"), 2);
         return Ids({{"last", last}});
     },
     {{"last", 10, 10, "1"}},
     {{1, "1"}}},
    {"AmountChangeMovesOwnLaterAndAccountBalances",
     [](LedgerTest& t) {
         // Raising the income by 20 moves its own balance to 120 and the later expense's balance
         // to 120-30=90. The places do not change.
         auto& c = static_cast<PostingCases&>(t);
         const int inc = c.Post(kYesterday, 1, M("100"), 2);
         const int later = c.Post(kToday, 1, M("30"), 1);
         c.Amend(inc, [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(M("120"))); });
         return Ids({{"inc", inc}, {"later", later}});
     },
     {{"inc", 1, 1, "120"}, {"later", 1, 2, "90"}},
     {{1, "90"}}},
    {"DirectionChangeMovesByTwiceTheAmount",
     [](LedgerTest& t) {
         // Turning the -10 into +10 shifts the balances by 20: exp goes from 40 to 60, and later
         // goes from 45 to 65.
         auto& c = static_cast<PostingCases&>(t);
         const int start = c.Post(kLastWeek, 1, M("50"), 2);
         const int exp = c.Post(kYesterday, 1, M("10"), 1);
         const int later = c.Post(kToday, 1, M("5"), 2);
         c.Amend(exp, [](Dataset& d) { d.setValue(QStringLiteral("BusiDir"), 2); });
         return Ids({{"start", start}, {"exp", exp}, {"later", later}});
     },
     {{"start", 1, 1, "50"}, {"exp", 1, 2, "60"}, {"later", 1, 3, "65"}},
     {{1, "65"}}},
    {"AccountChangeMovesEntryToEndOfItsDay",
     [](LedgerTest& t) {
         // Day order is a, b, d2, e. Moving a to account 2 sends it to the end of the day (place
         // 4) and closes the gap, giving b=1, d2=2, e=3. Account 1 is then b at -3 and e at
         // -3+1=-2. Account 2 is d2 at 7 and a at 7+10=17.
         auto& c = static_cast<PostingCases&>(t);
         const int a = c.Post(kToday, 1, M("10"), 2);
         const int b = c.Post(kToday, 1, M("3"), 1);
         const int d2 = c.Post(kToday, 2, M("7"), 2);
         const int e = c.Post(kToday, 1, M("1"), 2);
         c.Amend(a, [](Dataset& d) { d.setValue(QStringLiteral("FinaID"), 2); });
         return Ids({{"a", a}, {"b", b}, {"d2", d2}, {"e", e}});
     },
     {{"b", 1, 1, "-3"}, {"d2", 2, 1, "7"}, {"e", 3, 2, "-2"}, {"a", 4, 2, "17"}},
     {{1, "-2"}, {2, "17"}}},
    {"LaterDaySameAccountNothingBetween",
     [](LedgerTest& t) {
         // b moves to a later day with no account 1 entry between, so only its date and day place
         // change. It stays at account place 2 with 10-4=6.
         auto& c = static_cast<PostingCases&>(t);
         const int a = c.Post(kLastWeek, 1, M("10"), 2);
         const int b = c.Post(kYesterday, 1, M("4"), 1);
         c.Amend(b, [](Dataset& d) { d.setValue(QStringLiteral("BusiDate"), kToday); });
         return Ids({{"a", a}, {"b", b}});
     },
     {{"a", 1, 1, "10"}, {"b", 1, 2, "6"}},
     {{1, "6"}}},
    {"DateChangeAcrossOtherEntriesOfAccount",
     [](LedgerTest& t) {
         // a moves from last week to the end of yesterday, after y. Then b becomes account place 1
         // with -2, y place 2 with 3, and a place 3 with 13, while z stays at place 4 with 12.
         auto& c = static_cast<PostingCases&>(t);
         const int a = c.Post(kLastWeek, 1, M("10"), 2);
         const int b = c.Post(kLastWeek, 1, M("2"), 1);
         const int y = c.Post(kYesterday, 1, M("5"), 2);
         const int z = c.Post(kToday, 1, M("1"), 1);
         c.Amend(a, [](Dataset& d) { d.setValue(QStringLiteral("BusiDate"), kYesterday); });
         return Ids({{"a", a}, {"b", b}, {"y", y}, {"z", z}});
     },
     {{"b", 1, 1, "-2"}, {"y", 1, 2, "3"}, {"a", 2, 3, "13"}, {"z", 1, 4, "12"}},
     {{1, "12"}}},
    {"DeleteOnlyEntryOfDayAndLastOfAccount",
     [](LedgerTest& t) {
         // b is yesterday's only entry and last is account 1's latest. Deleting both leaves a and
         // x untouched, and x keeps day place 1 because last came after it.
         auto& c = static_cast<PostingCases&>(t);
         const int a = c.Post(kLastWeek, 1, M("10"), 2);
         const int b = c.Post(kYesterday, 1, M("3"), 1);
         const int x = c.Post(kToday, 2, M("1"), 2);
         const int last = c.Post(kToday, 1, M("4"), 1);
         c.Delete(b);
         c.Delete(last);
         return Ids({{"a", a}, {"x", x}});
     },
     {{"a", 1, 1, "10"}, {"x", 1, 1, "1"}},
     {{1, "10"}, {2, "1"}}},
};

TEST_P(PostingCases, NumbersAndBalances) {
    const PostingCase& c = GetParam();
    const QMap<QString, int> ids = c.run(*this);
    for (const Expected& e : c.entries) {
        SCOPED_TRACE(e.entry);
        // A name missing from the map gives ID 0. SCOPED_TRACE names the entry in any failure
        // below.
        const auto r = Entry(ids.value(QString::fromLatin1(e.entry)));
        EXPECT_EQ(r.dayRecNo, e.dayRecNo);
        EXPECT_EQ(r.finaRecNo, e.finaRecNo);
        EXPECT_EQ(r.finaBal, M(e.finaBal)) << r.finaBal.toPlainText().toStdString();
    }
    for (const auto& [finaId, bal] : c.accounts)
        EXPECT_EQ(AccountBal(finaId), M(bal)) << "account " << finaId;
    ExpectLedgerTrue();
}

// The last argument names each instance after its case, so failures are reported by case name.
INSTANTIATE_TEST_SUITE_P(Ledger, PostingCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The category offered to the window follows the direction of the outcome it is given, both for
// the fresh editor and for the one left after the save.
TEST_F(LedgerTest, NewEntryStampsAndNextEntryKeepsDirectionAccountDayBeneficiary) {
    // The window gives a new entry the first category of the direction the outcome names.
    auto offerCategory = [&](const EditOutcome& outcome) {
        EXPECT_EQ(outcome.holds, EditorHolds::NewEntry);
        edit.setValue(QStringLiteral("ItemName"), outcome.busiDir == 1 ? QStringLiteral("食品用餐") : QStringLiteral("工资"));
    };
    // A fresh editor reports direction 1, so it is offered the first expense category.
    offerCategory(NewFinaEdit(edit));
    EXPECT_EQ(edit.text(QStringLiteral("ItemName")), QStringLiteral("食品用餐"));
    // The log time is stamped when the editor is prepared, and the save must keep it to the
    // millisecond.
    const QDateTime prepared = edit.dateTime(QStringLiteral("LogTime"));
    edit.setValue(QStringLiteral("BusiDir"), 2);
    edit.setValue(QStringLiteral("FinaID"), 2);
    edit.setValue(QStringLiteral("BusiDate"), kYesterday);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("88.8")));
    edit.setValue(QStringLiteral("Benifit"), QStringLiteral("孩子"));
    edit.setValue(QStringLiteral("DutyMan"), QStringLiteral("小乙"));
    edit.setValue(QStringLiteral("MyMemo"), QStringLiteral("备注"));
    // The result is tested like a pointer. Here it must hold the outcome, whose direction picks
    // the next entry's category.
    const auto saved = SaveFinaEdit(edit, kBatch, QStringLiteral("管理员"));
    ASSERT_TRUE(saved);
    offerCategory(*saved);

    EXPECT_EQ(saved->id, ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    EXPECT_EQ(saved->busiDir, 2);
    const auto r = Entry(saved->id);
    EXPECT_EQ(r.logMan, QStringLiteral("管理员"));
    EXPECT_EQ(r.operBatchNo, kBatch);
    EXPECT_EQ(r.logTime.toString(Qt::ISODateWithMs), prepared.toString(Qt::ISODateWithMs));
    EXPECT_EQ(r.busiDate, kYesterday);

    // After saving, the editor is already a single-record insert for the next entry. It keeps the
    // direction, account, day and beneficiary, takes the category set from the saved outcome, and
    // clears the amount, person and memo.
    EXPECT_EQ(edit.state(), DatasetState::Insert);
    EXPECT_EQ(edit.recordCount(), 1);
    EXPECT_EQ(edit.integer(QStringLiteral("BusiDir")), 2);
    EXPECT_EQ(edit.integer(QStringLiteral("FinaID")), 2);
    EXPECT_EQ(edit.date(QStringLiteral("BusiDate")), kYesterday);
    EXPECT_EQ(edit.text(QStringLiteral("Benifit")), QStringLiteral("孩子"));
    EXPECT_EQ(edit.text(QStringLiteral("ItemName")), QStringLiteral("工资"));
    EXPECT_TRUE(edit.money(QStringLiteral("OccurAmt")).isZero());
    EXPECT_TRUE(edit.text(QStringLiteral("DutyMan")).isEmpty());
    EXPECT_TRUE(edit.text(QStringLiteral("MyMemo")).isEmpty());
}

TEST_F(LedgerTest, MemoOnlyAmendmentRenewsStampsButKeepsBatchAndPlace) {
    const int id = Post(kToday, 1, Yuan("10"), 1);
    const auto before = Entry(id);
    // Batch 99 is offered, but a memo-only change keeps the stored batch, while the log time is
    // renewed.
    Amend(id, [](Dataset& d) { d.setValue(QStringLiteral("MyMemo"), QStringLiteral("改了备注")); }, 99);
    const auto after = Entry(id);
    EXPECT_EQ(after.myMemo, QStringLiteral("改了备注"));
    EXPECT_EQ(after.logMan, QStringLiteral("小乙"));
    EXPECT_GT(after.logTime, before.logTime);
    EXPECT_EQ(after.operBatchNo, kBatch);
    EXPECT_EQ(after.finaBal, before.finaBal);
    EXPECT_EQ(after.finaRecNo, before.finaRecNo);
    // last is the fixture's most recent edit outcome. After an amendment the editor holds the
    // stored entry and stays in browse mode.
    EXPECT_EQ(last.holds, EditorHolds::StoredEntry);
    EXPECT_EQ(last.id, id);
    EXPECT_EQ(edit.state(), DatasetState::Browse);
    EXPECT_EQ(edit.text(QStringLiteral("MyMemo")), QStringLiteral("改了备注"));
    // A second save without changes does nothing.
    EXPECT_FALSE(SaveFinaEdit(edit, 100, QStringLiteral("小乙")));
    EXPECT_EQ(Entry(id).logTime, after.logTime);
}

TEST_F(LedgerTest, ChangeWithinToleranceKeepsBatchButBalancesStayExact) {
    const int id = Post(kYesterday, 1, Yuan("10"), 2);
    const int later = Post(kToday, 1, Yuan("1"), 2);
    // Going from 10 to 10.0008 keeps batch kBatch although 55 is offered. The later entry's
    // balance is still exactly 10.0008+1.
    Amend(id, [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(M("10.0008"))); }, 55);
    EXPECT_EQ(Entry(id).operBatchNo, kBatch);
    EXPECT_EQ(Entry(id).occurAmt, M("10.0008"));
    EXPECT_EQ(Entry(later).finaBal, M("11.0008"));
    // This larger change makes the save take batch 56, and the account balance becomes 10.0019+1.
    Amend(id, [](Dataset& d) { d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(M("10.0019"))); }, 56);
    EXPECT_EQ(Entry(id).operBatchNo, 56);
    EXPECT_EQ(AccountBal(1), M("11.0019"));
    ExpectLedgerTrue();
}

TEST_F(LedgerTest, DeleteAndCancelOfNewAndStoredEntries) {
    const int id = Post(kToday, 1, Yuan("5"), 2);
    const QStringList before = Tables();
    // A new, unsaved entry is only discarded.
    NewFinaEdit(edit);
    // An unsaved new entry has nothing stored, so deleting it only empties the editor.
    const auto discarded = DeleteFinaEdit(edit);
    ASSERT_TRUE(discarded);
    EXPECT_EQ(discarded->holds, EditorHolds::Nothing);
    EXPECT_EQ(discarded->id, 0);
    EXPECT_TRUE(edit.isEmpty());
    EXPECT_EQ(Tables(), before);
    EXPECT_FALSE(DeleteFinaEdit(edit));  // empty editor: nothing

    // Cancel restores the loaded values and returns to browse mode without writing.
    LoadFinaEdit(edit, id);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("6")));
    CancelFinaEdit(edit);
    EXPECT_EQ(edit.money(QStringLiteral("OccurAmt")), Yuan("5"));
    EXPECT_EQ(edit.state(), DatasetState::Browse);
    EXPECT_EQ(Tables(), before);

    // Deleting uses the stored values even with the editor showing others.
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("6")));
    edit.setValue(QStringLiteral("BusiDir"), 1);
    // The deletion reverses the stored +5, not the shown -6, so account 1 drops to zero. The
    // editor then starts a new entry with the stored direction 2.
    const auto deleted = DeleteFinaEdit(edit);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(AccountBal(1), Money());
    EXPECT_EQ(edit.state(), DatasetState::Insert);
    EXPECT_EQ(edit.integer(QStringLiteral("BusiDir")), 2);
    EXPECT_EQ(deleted->id, id);
    EXPECT_EQ(deleted->holds, EditorHolds::NewEntry);
    EXPECT_EQ(deleted->busiDir, 2);
    ExpectLedgerTrue();
}

TEST_F(LedgerTest, NewEntryDropsUnsavedAmendmentInsteadOfStoringIt) {
    const int id = Post(kToday, 1, Yuan("5"), 2);
    LoadFinaEdit(edit, id);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("500")));
    // Starting a new entry drops the pending change to 500 rather than saving it, and leaves a
    // single new record.
    NewFinaEdit(edit);
    EXPECT_EQ(Entry(id).occurAmt, Yuan("5"));
    EXPECT_EQ(edit.recordCount(), 1);
    ExpectLedgerTrue();
}

TEST_F(LedgerTest, AmendmentUsesStoredPlaceNotTheOneLoaded) {
    const int a = Post(kToday, 1, Yuan("10"), 2);
    const int b = Post(kToday, 1, Yuan("3"), 1);
    // The comment on this line refers to account place 1, where a stands at balance 10.
    LoadFinaEdit(edit, a);  // loaded as place 1
    // Meanwhile another entry is placed before it (a backdated post on another editor).
    Dataset other(&ledger.conn);
    // This entry is given no direction, so it keeps the one NewFinaEdit sets. The balances below
    // show it is an expense of 1, dated yesterday, that takes account place 1 ahead of a.
    NewFinaEdit(other);
    other.setValue(QStringLiteral("FinaID"), 1);
    other.setValue(QStringLiteral("BusiDate"), kYesterday);
    other.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("1")));
    SaveFinaEdit(other, kBatch, QStringLiteral("小甲"));
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("20")));
    SaveFinaEdit(edit, kBatch, QStringLiteral("小甲"));
    // The save reads a's current place, not the loaded one, so a becomes -1+20=19 and b becomes
    // 19-3=16.
    EXPECT_EQ(Entry(a).finaBal, Yuan("19"));
    EXPECT_EQ(Entry(b).finaBal, Yuan("16"));
    ExpectLedgerTrue();
}

TEST_F(LedgerTest, AmendingAnEntryDeletedMeanwhileFailsAndKeepsTheInput) {
    const int id = Post(kToday, 1, Yuan("5"), 2);
    const int other = Post(kToday, 1, Yuan("2"), 2);
    LoadFinaEdit(edit, id);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("9")));
    Dataset second(&ledger.conn);
    LoadFinaEdit(second, id);
    // The second editor deletes the entry first, which moves other up to day place 1.
    DeleteFinaEdit(second);
    const QStringList before = Tables();
    // The save must fail with DbError, write nothing, and leave the editor in edit mode with the
    // typed amount, so the input is not lost.
    EXPECT_THROW(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")), DbError);
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(edit.state(), DatasetState::Edit);
    EXPECT_EQ(edit.money(QStringLiteral("OccurAmt")), Yuan("9"));
    EXPECT_EQ(Entry(other).dayRecNo, 1);
    ExpectLedgerTrue();
}

TEST_F(LedgerTest, SaveWithoutDayIsRefused) {
    NewFinaEdit(edit);
    edit.setValue(QStringLiteral("FinaID"), 1);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("1")));
    edit.setValue(QStringLiteral("BusiDate"), QVariant());
    // A new entry whose day was cleared must be refused, store no row and stay in insert mode.
    EXPECT_THROW(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")), DbError);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail")), 0);
    EXPECT_EQ(edit.state(), DatasetState::Insert);
}

// Each look-up and update of the ledger must find its rows through an index, so that its cost
// follows the rows it touches and not the size of the ledger.
TEST_F(LedgerTest, LedgerStatementsSeekByIndex) {
    // Literal values in the shapes of the ledger's look-ups and updates. Each plan must contain an
    // index search and no scan.
    const char* statements[] = {
        "select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail where FinaID=1 and BusiDate<='2024-01-01'",
        "select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail where FinaID=1 and (BusiDate<'2024-01-01' or"
        " (BusiDate='2024-01-01' and DayRecNo<3) ) ",
        "select FinaBal from tFinaDetail where FinaID=1 and FinaRecNo=4",
        "select max(DayRecNo) as MaxDayRecNo from tFinaDetail where BusiDate='2024-01-01'",
        "update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+1 where FinaID=1 and BusiDate>'2024-01-01'",
        "update tFinaDetail set FinaRecNo=FinaRecNo-1, FinaBal=FinaBal-1 where FinaID=1 and FinaRecNo>4",
        "update tFinaDetail set FinaBal=FinaBal+1 where FinaID=1 and FinaRecNo>4",
        "update dFinaInfo set FinaBal=FinaBal+1 where FinaID=1",
        "update tFinaDetail set DayRecNo=DayRecNo-1 where BusiDate='2024-01-01' and DayRecNo>2",
        "update tFinaDetail set FinaBal=FinaBal-1, FinaRecNo=FinaRecNo-1 where FinaID=1 and"
        " BusiDate='2024-01-01' and DayRecNo>=1 and DayRecNo<=3",
        "select * from tFinaDetail where OperBatchNo=3",
    };
    for (const char* sql : statements) {
        // Column 3 of an EXPLAIN QUERY PLAN row is its detail text, such as a SEARCH or SCAN line.
        Statement plan(ledger.conn, QStringLiteral("explain query plan ") + QString::fromLatin1(sql));
        QStringList details;
        while (plan.step())
            details << plan.text(3);
        const QString text = details.join(QStringLiteral("; "));
        EXPECT_TRUE(text.contains(QStringLiteral("SEARCH"))) << sql << " -> " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("SCAN"))) << sql << " -> " << text.toStdString();
    }
}

}  // namespace
}  // namespace vestamor::testing
