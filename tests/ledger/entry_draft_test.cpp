/*
 * Tests the entry draft an editor uses to start, amend, adjust, save and delete ledger entries,
 * checking each result against the stored rows, the account balances and the signals the draft
 * emits. The DraftTest fixture owns one draft on the fixture's ledger and turns every holdsChanged
 * and fieldChanged signal into a word in events, so a case can compare the exact order of
 * notifications. Cases drive the draft directly, read back stored entries through the fixture's
 * helpers, and end with ExpectLedgerTrue. The last test replays scripted steps on the record-set
 * functions and on a second draft over a separate ledger, and requires both to store the same
 * entries and balances.
 */
#include "ledger_fixture.h"
#include "draft_stage.h"

#include "ledger/entry_draft.h"

#include <QMetaEnum>
#include <QThread>

#include <exception>
#include <functional>
#include <thread>

namespace vestamor::testing {
namespace {

// Days are relative to today because a new draft starts on the current date; kDayBefore is a day
// that differs from that default, so setting it always gives a change.
const QDate kDay = QDate::currentDate();
const QDate kDayBefore = kDay.addDays(-1);
// The user name passed to save and delete; the posted entry's logMan must equal it.
const QString kUser = QStringLiteral("管理员");

using DraftField = EntryDraft::Field;

// The draft on the fixture's ledger, with every signal it gives written down in order. Open to
// the cases' own steps.
class DraftTest : public LedgerTest {
public:
    // The draft is built on ledger.conn, which exists here because the LedgerTest base is
    // constructed before this member. The signals are connected in the constructor so that even
    // the first startNew's holds signal is recorded.
    DraftTest() : draft(ledger.conn) {
        QObject::connect(&draft, &EntryDraft::holdsChanged, [this] { events << QStringLiteral("holds"); });
        QObject::connect(&draft, &EntryDraft::fieldChanged, [this](DraftField field) {
            // The word is the enumerator's own name from Qt's meta-object, so the expected lists
            // ("Amount", "Day", ...) are the names of EntryDraft::Field; renaming an enumerator
            // changes what every case expects.
            events << QString::fromLatin1(QMetaEnum::fromType<DraftField>().valueToKey(static_cast<int>(field)));
        });
    }

    std::string Stage() const { return StageWord(draft); }

    // The stored entries without their log times, which follow the clock.
    static QVector<LedgerEntry> Entries(Database& conn) {
        QVector<LedgerEntry> entries;
        Statement ids(conn, QStringLiteral("select ID from tFinaDetail order by ID"));
        while (ids.step()) {
            // An ID whose entry no longer reads still adds a default LedgerEntry, so the vector
            // keeps one element per row and two ledgers compare row for row.
            LedgerEntry e = uFinaIntf::ReadFinaRecord(conn, static_cast<int>(ids.int64(0))).value_or(LedgerEntry{});
            e.logTime = QDateTime();
            entries << e;
        }
        return entries;
    }

    // The number of rows in the recycle table; each delete of a stored entry must add exactly one.
    long long BinRows() { return ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaRecycle")); }

    using LedgerTest::ledger;
    using LedgerTest::Post;
    // Declared after the base's ledger and built from its connection; one draft serves every case
    // of a test, so cases that loop reset it first.
    EntryDraft draft;
    // One word per signal, in emission order: "holds" for holdsChanged, otherwise the field's
    // enumerator name. Cases clear it just before the step they examine.
    QStringList events;
};

TEST_F(DraftTest, ANewEntryIsTypedPostedAndFollowedByTheNextOne) {
    // Taken before startNew so the blank entry's stamp can be bounded from below.
    const QDateTime before = QDateTime::currentDateTime();
    const EditOutcome started = draft.startNew();
    EXPECT_EQ(started.holds, EditorHolds::NewEntry);
    EXPECT_EQ(started.id, 0);
    EXPECT_EQ(started.busiDir, 1);
    EXPECT_EQ(Stage(), "new");
    EXPECT_TRUE(draft.isEditing());
    const LedgerEntry blank = draft.entry();
    EXPECT_EQ(blank.busiDate, QDate::currentDate());
    EXPECT_GE(blank.logTime, before);
    EXPECT_EQ(blank.busiDir, 1);
    EXPECT_EQ(blank.id, 0);
    EXPECT_TRUE(blank.occurAmt.isZero());
    EXPECT_EQ(blank.finaId, 0);
    EXPECT_TRUE(blank.itemName.isEmpty() && blank.benifit.isEmpty() && blank.dutyMan.isEmpty() && blank.myMemo.isEmpty());
    // Only the holds signal: filling in the defaults of a new entry emits no field signals.
    EXPECT_EQ(events, QStringList{QStringLiteral("holds")});

    events.clear();
    // Each setter is called once with a value that differs from the blank, so each emits exactly
    // one field signal in call order.
    draft.setDirection(2);
    draft.setAccount(2);
    draft.setDay(kDayBefore);
    draft.setAmount(Yuan("88.8"));
    draft.setCategory(QStringLiteral("奖金"));
    draft.setBeneficiary(QStringLiteral("孩子"));
    draft.setHandler(QStringLiteral("小乙"));
    draft.setMemo(QStringLiteral("备注"));
    // A value given again changes nothing and says nothing.
    draft.setAmount(Yuan("88.80"));
    draft.setAccount(2);
    EXPECT_EQ(events, QStringList({"Direction", "Account", "Day", "Amount", "Category", "Beneficiary", "Handler", "Memo"}));
    EXPECT_EQ(Stage(), "new");

    events.clear();
    // Saving a new entry returns an outcome that still holds a new entry, because the draft moves
    // straight on to the next one.
    const auto saved = draft.save(kBatch, kUser);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->holds, EditorHolds::NewEntry);
    EXPECT_EQ(saved->busiDir, 2);
    // The saved ID must be the highest in the table, that is, the row this save inserted.
    ASSERT_EQ(saved->id, ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    const LedgerEntry posted = Entry(saved->id);
    EXPECT_EQ(posted.busiDir, 2);
    EXPECT_EQ(posted.finaId, 2);
    EXPECT_EQ(posted.busiDate, kDayBefore);
    EXPECT_EQ(posted.occurAmt, Yuan("88.8"));
    EXPECT_EQ(posted.itemName, QStringLiteral("奖金"));
    EXPECT_EQ(posted.benifit, QStringLiteral("孩子"));
    EXPECT_EQ(posted.dutyMan, QStringLiteral("小乙"));
    EXPECT_EQ(posted.myMemo, QStringLiteral("备注"));
    EXPECT_EQ(posted.logMan, kUser);
    EXPECT_EQ(posted.operBatchNo, kBatch);
    // Stamped when it was begun, not when it was saved.
    EXPECT_EQ(posted.logTime.toString(Qt::ISODateWithMs), blank.logTime.toString(Qt::ISODateWithMs));
    // The balance equals this one entry's amount, so the save also moved account 2's balance.
    EXPECT_EQ(AccountBal(2), Yuan("88.8"));

    // The next entry keeps direction, account, day and beneficiary; the rest starts again.
    EXPECT_EQ(events, QStringList{QStringLiteral("holds")});
    EXPECT_EQ(Stage(), "new");
    const LedgerEntry next = draft.entry();
    EXPECT_EQ(next.id, 0);
    EXPECT_EQ(next.busiDir, 2);
    EXPECT_EQ(next.finaId, 2);
    EXPECT_EQ(next.busiDate, kDayBefore);
    EXPECT_EQ(next.benifit, QStringLiteral("孩子"));
    EXPECT_TRUE(next.occurAmt.isZero());
    EXPECT_TRUE(next.itemName.isEmpty() && next.dutyMan.isEmpty() && next.myMemo.isEmpty() && next.logMan.isEmpty());
    // The next entry gets a fresh stamp, never earlier than the first one.
    EXPECT_GE(next.logTime, blank.logTime);
    ExpectLedgerTrue();
}

// A stored entry loaded, changed, and then given up, saved or adjusted in its amount only.
TEST_F(DraftTest, AStoredEntryIsAmendedCancelledOrAdjusted) {
    enum class Then { Cancel, Save, Adjust };
    struct Case {
        const char* name;
        std::function<void(EntryDraft&)> change;
        Then then;
        QStringList events;  // from the change on
        bool refused;        // the ledger refuses it: the draft keeps what was typed
        const char* amount;  // the stored entry's afterwards
        QDate day;
        int batch;
    };
    // Traces: "amount, cancelled" emits Amount on the change and Amount again when cancel puts
    // back the stored 10, with no holds because the stored entry is still held. "amount within the
    // tolerance, saved" stores 10.0008, which differs from 10 by 0.0008, yet keeps batch kBatch,
    // whereas adjusting the same amount stamps batch 9. "day, adjusted" is refused by
    // adjustAmount, so the day and batch stay as posted.
    const Case cases[] = {
        {"amount, cancelled", [](EntryDraft& d) { d.setAmount(Yuan("12")); }, Then::Cancel, {"Amount", "Amount"},
         false, "10", kDay, kBatch},
        {"direction and memo, cancelled",
         [](EntryDraft& d) {
             d.setDirection(1);
             d.setMemo(QStringLiteral("改了"));
         },
         Then::Cancel, {"Direction", "Memo", "Direction", "Memo"}, false, "10", kDay, kBatch},
        {"amount, saved", [](EntryDraft& d) { d.setAmount(Yuan("12")); }, Then::Save, {"Amount", "holds"}, false, "12",
         kDay, 9},
        // A change within the tolerance counts as none for the batch; an adjustment always stamps.
        {"amount within the tolerance, saved", [](EntryDraft& d) { d.setAmount(Yuan("10.0008")); }, Then::Save,
         {"Amount", "holds"}, false, "10.0008", kDay, kBatch},
        {"amount within the tolerance, adjusted", [](EntryDraft& d) { d.setAmount(Yuan("10.0008")); }, Then::Adjust,
         {"Amount", "holds"}, false, "10.0008", kDay, 9},
        {"amount, adjusted", [](EntryDraft& d) { d.setAmount(Yuan("7")); }, Then::Adjust, {"Amount", "holds"}, false,
         "7", kDay, 9},
        {"day, saved", [](EntryDraft& d) { d.setDay(kDayBefore); }, Then::Save, {"Day", "holds"}, false, "10",
         kDayBefore, 9},
        {"day, adjusted", [](EntryDraft& d) { d.setDay(kDayBefore); }, Then::Adjust, {"Day"}, true, "10", kDay, kBatch},
        // As a record set does, a value given at all starts the amendment, and the save stamps it.
        {"the same amount, saved", [](EntryDraft& d) { d.setAmount(Yuan("10")); }, Then::Save, {"holds"}, false, "10",
         kDay, kBatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case posts two fresh entries of direction 2 on account 1; later is posted second,
        // so it is the account's last entry and carries the balance checked at the end of the
        // case.
        const int id = Post(kDay, 1, Yuan("10"), 2);
        const int later = Post(kDay, 1, Yuan("1"), 2);
        const EditOutcome loaded = draft.load(id);
        EXPECT_EQ(loaded.id, id);
        EXPECT_EQ(loaded.holds, EditorHolds::StoredEntry);
        EXPECT_EQ(loaded.busiDir, 2);
        // A loaded entry is only shown: nothing is being edited until a field is set.
        EXPECT_EQ(Stage(), "shown");
        EXPECT_FALSE(draft.isEditing());
        EXPECT_EQ(draft.entry(), Entry(id));
        EXPECT_EQ(draft.stored(), Entry(id));
        // Snapshot of every table, so a cancel or a refusal can be shown to write nothing.
        const QStringList before = Tables();

        events.clear();
        // Any setter on a shown entry moves the draft to amending, while stored() still returns
        // the row as it is in the file.
        c.change(draft);
        EXPECT_EQ(Stage(), "amending");
        EXPECT_EQ(draft.stored(), Entry(id));
        const LedgerEntry typed = draft.entry();
        // Left empty by cancel and by a refused step, which is what the checks further down rely
        // on.
        std::optional<EditOutcome> outcome;
        try {
            switch (c.then) {
            case Then::Cancel:
                draft.cancel();
                break;
            case Then::Save:
                outcome = draft.save(9, QStringLiteral("小乙"));
                break;
            case Then::Adjust:
                outcome = draft.adjustAmount(9);
                break;
            }
            // Reached only when the step did not throw.
            EXPECT_FALSE(c.refused);
        } catch (const DbError&) {
            EXPECT_TRUE(c.refused);
        }
        EXPECT_EQ(events, c.events);

        const LedgerEntry stored = Entry(id);
        EXPECT_EQ(stored.occurAmt, Yuan(c.amount));
        EXPECT_EQ(stored.busiDate, c.day);
        EXPECT_EQ(stored.operBatchNo, c.batch);
        if (c.refused || c.then == Then::Cancel) {
            EXPECT_EQ(Tables(), before);
            EXPECT_FALSE(outcome);
        }
        if (c.refused) {
            EXPECT_EQ(Stage(), "amending");
            EXPECT_EQ(draft.entry(), typed);
        } else {
            // Shown as the file holds it now, and nothing more to save.
            EXPECT_EQ(Stage(), "shown");
            EXPECT_EQ(draft.entry(), stored);
            EXPECT_EQ(draft.stored(), stored);
            // Once shown again there is nothing pending, so another save returns no outcome and
            // writes nothing.
            EXPECT_FALSE(draft.save(10, kUser));
        }
        if (outcome) {
            EXPECT_EQ(outcome->id, id);
            EXPECT_EQ(outcome->holds, EditorHolds::StoredEntry);
            EXPECT_EQ(outcome->busiDir, 2);
            // The account's last entry carries its balance, moved by the difference.
            EXPECT_EQ(Entry(later).finaBal, AccountBal(1));
        }
        ExpectLedgerTrue();
    }
}

TEST_F(DraftTest, DeleteDiscardsANewEntryAndDeletesAStoredOneAsStored) {
    struct Case {
        const char* name;
        // The draft is prepared through the fixture so a case can both post an entry and act on
        // the draft.
        std::function<int(DraftTest&)> prepare;  // the stored entry to be deleted; 0: none
        bool held;
        EditorHolds holdsAfter;
        int busiDirAfter;
    };
    // Nothing held: deleteEntry returns no outcome and emits nothing. A new entry: it is
    // discarded, nothing is written, and the draft then holds nothing. A stored entry: its row
    // goes to the recycle table and the draft holds a new entry of the deleted one's direction, 2
    // here.
    const Case cases[] = {
        {"nothing held", [](DraftTest&) { return 0; }, false, EditorHolds::Nothing, 0},
        {"a new entry",
         [](DraftTest& t) {
             t.draft.startNew();
             t.draft.setAccount(1);
             t.draft.setAmount(Yuan("3"));
             return 0;
         },
         true, EditorHolds::Nothing, 0},
        {"a stored income shown", [](DraftTest& t) { return t.draft.load(t.Post(kDay, 1, Yuan("5"), 2)).id; }, true,
         EditorHolds::NewEntry, 2},
        // The stored values decide what goes, whatever the editor shows meanwhile.
        {"a stored income amended into an expense",
         [](DraftTest& t) {
             const int id = t.draft.load(t.Post(kDay, 1, Yuan("5"), 2)).id;
             t.draft.setDirection(1);
             t.draft.setAmount(Yuan("6"));
             return id;
         },
         true, EditorHolds::NewEntry, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Used to put the draft back to holding nothing before each case, so cases do not inherit
        // each other's state.
        draft.load(0);
        const int id = c.prepare(*this);
        const QStringList before = Tables();
        const long long binned = BinRows();
        events.clear();
        const auto outcome = draft.deleteEntry(QStringLiteral("小乙"));
        ASSERT_EQ(outcome.has_value(), c.held);
        if (!outcome) {
            EXPECT_TRUE(events.isEmpty());
            continue;
        }
        EXPECT_EQ(events, QStringList{QStringLiteral("holds")});
        EXPECT_EQ(outcome->id, id);
        EXPECT_EQ(outcome->holds, c.holdsAfter);
        EXPECT_EQ(outcome->busiDir, c.busiDirAfter);
        EXPECT_EQ(draft.holds(), c.holdsAfter);
        if (id == 0) {
            EXPECT_EQ(Tables(), before);
            continue;
        }
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail where ID=%1").arg(id)), 0);
        EXPECT_EQ(BinRows(), binned + 1);
        // 50000 is the stored amount 5 in ten-thousandths of a yuan, so the case amended to 6 must
        // bin the stored 5, not the typed value; DelMan must be the user passed to deleteEntry.
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaRecycle where ID=%1 and OccurAmt=50000"
                                                        " and DelMan='小乙'").arg(id)),
                  1);
        // Every stored entry of these cases is posted and then deleted, and the new-entry cases
        // write nothing, so account 1 returns to zero after each case.
        EXPECT_EQ(AccountBal(1), Money());
        // A fresh entry of the deleted one's direction.
        EXPECT_EQ(Stage(), "new");
        EXPECT_EQ(draft.entry().busiDir, 2);
        EXPECT_EQ(draft.entry().busiDate, QDate::currentDate());
        EXPECT_EQ(draft.entry().finaId, 0);
        EXPECT_TRUE(draft.entry().occurAmt.isZero());
        ExpectLedgerTrue();
    }
}

// Whatever the ledger refuses, nothing is written and the draft keeps every value as typed.
TEST_F(DraftTest, ARefusedSaveKeepsWhatWasTyped) {
    struct Case {
        const char* name;
        std::function<void(DraftTest&)> type;
        const char* why;  // words the refusal's text holds
        const char* stage;
    };
    // Fills in an account, an amount and a memo, so a refusal can be shown to keep all three.
    auto typeNew = [](DraftTest& t, int finaId, const char* amount) {
        t.draft.startNew();
        t.draft.setAccount(finaId);
        t.draft.setAmount(Yuan(amount));
        t.draft.setMemo(QStringLiteral("打的字"));
    };
    const Case cases[] = {
        {"a new entry without a day",
         [&](DraftTest& t) {
             typeNew(t, 1, "4");
             t.draft.setDay(QDate());
         },
         "请填写日期", "new"},
        {"a new entry to a retired account",
         [&](DraftTest& t) {
             typeNew(t, 3, "4");
             // The account is retired after it was chosen, so the refusal can only come at save
             // time.
             t.ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=3"));
         },
         "已删除", "new"},
        {"a new entry of no amount", [&](DraftTest& t) { typeNew(t, 1, "0"); }, "金额不应该为0", "new"},
        {"an amendment of an entry deleted since it was loaded",
         [](DraftTest& t) {
             const int id = t.Post(kDay, 1, Yuan("5"), 2);
             t.draft.load(id);
             t.draft.setAmount(Yuan("9"));
             t.draft.setMemo(QStringLiteral("打的字"));
             // The row is deleted on the same connection without going through the draft, so the
             // draft still believes it is amending a stored entry.
             DeleteEntry(t.ledger.conn, id, QStringLiteral("另一处"));
         },
         "已不存在", "amending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.type(*this);
        const LedgerEntry typed = draft.entry();
        const QStringList before = Tables();
        events.clear();
        try {
            draft.save(kBatch, kUser);
            // Reached only if the save did not throw.
            ADD_FAILURE() << "saved";
        } catch (const DbError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(c.why))) << error.what();
        }
        EXPECT_EQ(Tables(), before);
        // A refused save emits nothing and leaves the stage as it was before the save.
        EXPECT_TRUE(events.isEmpty());
        EXPECT_EQ(Stage(), c.stage);
        EXPECT_EQ(draft.entry(), typed);
        EXPECT_EQ(draft.entry().myMemo, QStringLiteral("打的字"));
    }
}

// An entry gone since it was listed leaves the draft empty, and an empty draft takes nothing.
// Every write goes through the window's runner, which may run it on a thread of its own; the draft
// takes its new state only once the write is back, and a refusal thrown there reaches the caller.
TEST_F(DraftTest, WritesGoThroughTheRunnerAndTheDraftFollowsAfterIt) {
    int writes = 0;
    // Starts true and is and-ed by each write, so it stays true only if every write ran off the
    // draft's thread.
    bool otherThread = true;
    draft.setWriteRunner([&](const std::function<void()>& write) {
        ++writes;
        // The exception is caught on the worker and rethrown after the join, because an exception
        // escaping a std::thread's function ends the program.
        std::exception_ptr failure;
        std::thread worker([&] {
            otherThread = otherThread && QThread::currentThread() != draft.thread();
            try {
                write();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        // Joined before returning, so from the draft's side the runner finishes the write before
        // it continues.
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    });
    draft.startNew();
    draft.setAccount(1);
    draft.setAmount(Yuan("12.5"));
    const auto posted = draft.save(kBatch, kUser);
    ASSERT_TRUE(posted);
    // The save is the first write; the adjustment and the memo save below make the second and
    // third.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Stage(), "new");
    ASSERT_TRUE(uFinaIntf::ReadFinaRecord(ledger.conn, posted->id));

    draft.load(posted->id);
    draft.setAmount(Yuan("13"));
    EXPECT_EQ(draft.adjustAmount(kBatch).holds, EditorHolds::StoredEntry);
    EXPECT_EQ(uFinaIntf::ReadFinaRecord(ledger.conn, posted->id)->occurAmt, Yuan("13"));
    draft.setMemo(QStringLiteral("改"));
    ASSERT_TRUE(draft.save(kBatch, kUser));
    EXPECT_EQ(writes, 3);

    // Loading, cancelling and starting write nothing.
    draft.setMemo(QStringLiteral("不存"));
    draft.cancel();
    draft.startNew();
    EXPECT_EQ(writes, 3);

    // A refusal comes back through the runner and leaves what was typed.
    draft.setAccount(99);
    draft.setAmount(Yuan("1"));
    EXPECT_THROW(draft.save(kBatch, kUser), DbError);
    EXPECT_EQ(writes, 4);
    EXPECT_EQ(draft.entry().finaId, 99);
    EXPECT_EQ(Stage(), "new");

    draft.load(posted->id);
    ASSERT_TRUE(draft.deleteEntry(kUser));
    // The delete is the fifth write, and afterwards the entry no longer reads from the file.
    EXPECT_EQ(writes, 5);
    EXPECT_FALSE(uFinaIntf::ReadFinaRecord(ledger.conn, posted->id));
    EXPECT_TRUE(otherThread);
}

TEST_F(DraftTest, AnEntryGoneSinceItWasListedLeavesNothingToWorkOn) {
    const int id = Post(kDay, 1, Yuan("5"), 2);
    draft.load(id);
    draft.setAmount(Yuan("6"));
    DeleteEntry(ledger.conn, id, kUser);
    events.clear();
    // The outcome echoes the requested ID but holds nothing, with direction 0.
    const EditOutcome outcome = draft.load(id);
    EXPECT_EQ(outcome.id, id);
    EXPECT_EQ(outcome.holds, EditorHolds::Nothing);
    EXPECT_EQ(outcome.busiDir, 0);
    EXPECT_EQ(Stage(), "none");
    EXPECT_EQ(events, QStringList{QStringLiteral("holds")});

    events.clear();
    const QStringList before = Tables();
    // Setters and cancel on a draft that holds nothing emit no signals and change no value.
    draft.setAmount(Yuan("7"));
    draft.setDirection(2);
    draft.setMemo(QStringLiteral("x"));
    draft.cancel();
    EXPECT_FALSE(draft.save(kBatch, kUser));
    EXPECT_FALSE(draft.deleteEntry(kUser));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(Stage(), "none");
    EXPECT_EQ(draft.entry(), LedgerEntry());
    EXPECT_EQ(Tables(), before);
}

// The same steps taken on the editor's record set and on the draft store the same ledger and
// report the same outcomes: they follow one set of rules.
TEST_F(DraftTest, TheDraftAndTheRecordSetStoreTheSameLedger) {
    // One step of a script, applied in turn to the record set and to the draft.
    struct Step {
        enum Kind { New, Load, Set, Save, Adjust, Delete, Cancel } kind;
        const char* column = "";  // Set: the field; Load: unused
        QVariant value = {};      // Set: the value; Load: the entry's ID
    };
    // Shorthand for a Set step naming a column and the value to give it.
    auto set = [](const char* column, const QVariant& value) { return Step{Step::Set, column, value}; };
    auto money = [](const char* text) { return QVariant::fromValue(Yuan(text)); };
    const struct Script {
        const char* name;
        QVector<Step> steps;
    } scripts[] = {
        {"two new entries in a row",
         {{Step::New}, set("BusiDir", 2), set("FinaID", 2), set("BusiDate", kDayBefore), set("OccurAmt", money("5")),
          set("Benifit", QStringLiteral("孩子")), set("ItemName", QStringLiteral("工资")), {Step::Save},
          set("OccurAmt", money("6.5")), {Step::Save}}},
        {"a new entry given up", {{Step::New}, set("FinaID", 1), set("OccurAmt", money("5")), {Step::Cancel}, {Step::Save}}},
        {"an amendment to another account and day",
         {{Step::Load, "", 1}, set("FinaID", 3), set("BusiDate", kDay.addDays(-3)), set("OccurAmt", money("11")),
          {Step::Save}}},
        {"an amendment within the tolerance", {{Step::Load, "", 2}, set("OccurAmt", money("4.0005")), {Step::Save}}},
        {"an adjustment", {{Step::Load, "", 2}, set("OccurAmt", money("4")), {Step::Adjust}}},
        {"an amendment given up", {{Step::Load, "", 2}, set("MyMemo", QStringLiteral("不要了")), {Step::Cancel}, {Step::Save}}},
        {"a delete after a change of direction", {{Step::Load, "", 3}, set("BusiDir", 2), {Step::Delete}}},
    };

    // A separate ledger, so the record set and the draft never see each other's writes; accounts 2
    // and 3 are added so the scripts' accounts exist on both sides.
    TempLedger other;
    for (int finaId : {2, 3}) {
        Statement stmt(other.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                  " values (:FinaID, :FinaName, 0, 0, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
        stmt.run();
    }
    EntryDraft onOther(other.conn);
    // Both ledgers are seeded by drafts with the same three entries, so the IDs the scripts load
    // name the same entries on both.
    for (Database* conn : {&ledger.conn, &other.conn}) {
        for (int i = 0; i < 3; ++i) {
            EntryDraft seed(*conn);
            seed.startNew();
            seed.setAccount(1 + i % 2);
            seed.setAmount(Money::fromYuan(2 * (i + 1)));
            seed.setDay(kDay.addDays(-i));
            seed.save(kBatch, kUser);
        }
    }
    ASSERT_EQ(Entries(ledger.conn), Entries(other.conn));

    // Renders an outcome as "id holds direction", or "none", so the two sides' outcome lists
    // compare as plain text.
    auto outcomeText = [](const std::optional<EditOutcome>& o) {
        return o ? QStringLiteral("%1 %2 %3").arg(o->id).arg(static_cast<int>(o->holds)).arg(o->busiDir)
                 : QStringLiteral("none");
    };
    // Scripts run in order on the same two ledgers, each starting where the last one left off; "an
    // adjustment" loads entry 2 after the amendment within the tolerance has already changed it.
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        QStringList byRecordSet;
        QStringList byDraft;
        for (const Step& step : script.steps) {
            switch (step.kind) {
            case Step::New:
                byRecordSet << outcomeText(NewFinaEdit(edit));
                byDraft << outcomeText(onOther.startNew());
                break;
            case Step::Load:
                byRecordSet << outcomeText(LoadFinaEdit(edit, step.value.toInt()));
                byDraft << outcomeText(onOther.load(step.value.toInt()));
                break;
            case Step::Set: {
                // Each column name maps to the matching draft setter; a column with no setter
                // fails the test instead of being silently skipped.
                const QString column = QString::fromLatin1(step.column);
                edit.setValue(column, step.value);
                if (column == QLatin1String("BusiDir"))
                    onOther.setDirection(step.value.toInt());
                else if (column == QLatin1String("FinaID"))
                    onOther.setAccount(step.value.toInt());
                else if (column == QLatin1String("BusiDate"))
                    onOther.setDay(step.value.toDate());
                else if (column == QLatin1String("OccurAmt"))
                    onOther.setAmount(step.value.value<Money>());
                else if (column == QLatin1String("ItemName"))
                    onOther.setCategory(step.value.toString());
                else if (column == QLatin1String("Benifit"))
                    onOther.setBeneficiary(step.value.toString());
                else if (column == QLatin1String("MyMemo"))
                    onOther.setMemo(step.value.toString());
                else
                    ADD_FAILURE() << step.column;
                break;
            }
            case Step::Save:
                byRecordSet << outcomeText(SaveFinaEdit(edit, kBatch + 1, kUser));
                byDraft << outcomeText(onOther.save(kBatch + 1, kUser));
                break;
            case Step::Adjust:
                byRecordSet << outcomeText(AdjustFinaDetailAmt(edit, kBatch + 1));
                byDraft << outcomeText(onOther.adjustAmount(kBatch + 1));
                break;
            case Step::Delete:
                byRecordSet << outcomeText(DeleteFinaEdit(edit, kUser));
                byDraft << outcomeText(onOther.deleteEntry(kUser));
                break;
            // Cancel returns no outcome, so it adds nothing to either list.
            case Step::Cancel:
                CancelFinaEdit(edit);
                onOther.cancel();
                break;
            }
        }
        // Both sides must report the same outcomes in the same order.
        EXPECT_EQ(byDraft, byRecordSet);
        EXPECT_EQ(Entries(other.conn), Entries(ledger.conn));
        for (int finaId : {1, 2, 3}) {
            // The second ledger's balances are read directly and compared with the fixture's
            // balances, account by account.
            Statement bal(other.conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=:FinaID"));
            bal.bind(":FinaID", finaId);
            ASSERT_TRUE(bal.step());
            EXPECT_EQ(Money::fromUnits(bal.int64(0)), AccountBal(finaId)) << "account " << finaId;
        }
        // What each shows next is the same entry.
        LedgerEntry shown = onOther.entry();
        // Cleared because the record-set side below carries no stamp to compare with.
        shown.logTime = QDateTime();
        LedgerEntry inRecordSet;
        // An empty record set compares against a default entry, which must match a draft that
        // holds nothing.
        if (!edit.isEmpty()) {
            inRecordSet.id = edit.integer(QStringLiteral("ID"));
            inRecordSet.busiDate = edit.date(QStringLiteral("BusiDate"));
            inRecordSet.occurAmt = edit.money(QStringLiteral("OccurAmt"));
            inRecordSet.finaId = edit.integer(QStringLiteral("FinaID"));
            inRecordSet.busiDir = edit.integer(QStringLiteral("BusiDir"));
            inRecordSet.benifit = edit.text(QStringLiteral("Benifit"));
        }
        EXPECT_EQ(shown.id, inRecordSet.id);
        EXPECT_EQ(shown.busiDate, inRecordSet.busiDate);
        EXPECT_EQ(shown.occurAmt, inRecordSet.occurAmt);
        EXPECT_EQ(shown.finaId, inRecordSet.finaId);
        EXPECT_EQ(shown.busiDir, inRecordSet.busiDir);
        EXPECT_EQ(shown.benifit, inRecordSet.benifit);
    }
    ExpectLedgerTrue();
}

}  // namespace
}  // namespace vestamor::testing
