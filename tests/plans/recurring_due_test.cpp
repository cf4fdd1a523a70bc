// Recurring entries in a ledger: the templates' store and what it refuses, the due list with its
// states, posting through the session (one undo step, never twice, not even from another copy
// of the program), skipping and putting off an occurrence, and what posts by itself.

#include "data/data_file.h"
#include "plans/recurring_due.h"
#include "plans/recurring_store.h"
#include "ledger/undo_log.h"
#include "plans_fixture.h"

#include <functional>

namespace vestamor::testing {
namespace {

RecurringTemplate Monthly(const QString& name, int finaId, const char* amount, const char* first, int day,
                          RecurMode mode = RecurMode::Remind) {
    RecurringTemplate t;
    t.name = name;
    t.finaId = finaId;
    t.busiDir = 1;
    t.occurAmt = Yuan(amount);
    t.itemName = QStringLiteral("房租物业");
    t.benifit = QStringLiteral("家庭共同");
    t.dutyMan = QStringLiteral("小甲");
    t.myMemo = QStringLiteral("每月");
    t.rule.unit = RecurUnit::Months;
    t.rule.monthDay = day;
    t.rule.first = D(first);
    t.mode = mode;
    return t;
}

// One due occurrence as a line: name, rule day, day it falls on, state.
QStringList Lines(const QVector<DueOccurrence>& due) {
    QStringList lines;
    for (const DueOccurrence& o : due) {
        const char* state = o.state == DueState::ToPost ? "待记账" : o.state == DueState::NeedsAccount ? "需选账户" : "仅提醒";
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(o.name, o.occurDate.toString(Qt::ISODate), o.entry.busiDate.toString(Qt::ISODate),
                          QString::fromUtf8(state));
    }
    return lines;
}

class RecurringTest : public PlansTest {
protected:
    int Save(const RecurringTemplate& t, const char* today = "2024-01-01") { return SaveRecurring(ledger.conn, t, D(today)); }
    QVector<DueOccurrence> Due(const char* today, const char* lastRun = "") {
        return DueOccurrences(ledger.conn, D(today), D(lastRun));
    }
    long long Entries() { return Count(QStringLiteral("select count(*) from tFinaDetail")); }
};

TEST_F(RecurringTest, ATemplateReadsBackAsSaved) {
    RecurringTemplate t = Monthly(QStringLiteral("房租"), 2, "2500.5", "2024-01-31", kLastDayOfMonth, RecurMode::Auto);
    t.rule.end = RecurEnd::AfterCount;
    t.rule.count = 12;
    t.aheadDays = 5;
    t.busiDir = 2;
    t.id = Save(t, "2024-01-20");
    t.savedOn = D("2024-01-20");
    EXPECT_EQ(ReadRecurring(ledger.conn, t.id), t);

    t.name = QStringLiteral("房租(新)");
    t.rule.unit = RecurUnit::Weeks;
    t.rule.end = RecurEnd::OnDate;
    t.rule.endDate = D("2025-01-01");
    t.mode = RecurMode::Remind;
    t.occurAmt = Money();
    EXPECT_EQ(Save(t, "2024-02-01"), t.id);
    t.savedOn = D("2024-02-01");
    t.rule.count = 0;     // a count is kept only with its end
    t.rule.monthDay = 0;  // and a day of the month only with a monthly rule
    EXPECT_EQ(RecurringTemplates(ledger.conn), QVector<RecurringTemplate>{t});

    SetRecurringActive(ledger.conn, t.id, false);
    EXPECT_FALSE(ReadRecurring(ledger.conn, t.id)->active);
    DeleteRecurring(ledger.conn, t.id);
    EXPECT_FALSE(ReadRecurring(ledger.conn, t.id).has_value());
}

// Whatever is refused leaves the file as it was, a new template or a stored one changed.
TEST_F(RecurringTest, RefusedTemplatesWriteNothing) {
    RetireAccount(3);
    const struct {
        const char* name;
        std::function<void(RecurringTemplate&)> spoil;
    } cases[] = {
        {"no name", [](RecurringTemplate& t) { t.name = QStringLiteral("  "); }},
        {"no direction", [](RecurringTemplate& t) { t.busiDir = 0; }},
        {"over the largest amount", [](RecurringTemplate& t) { t.occurAmt = kMaxEntryAmount + Money::fromUnits(1); }},
        {"negative", [](RecurringTemplate& t) { t.occurAmt = -Yuan("1"); }},
        {"automatic without an amount", [](RecurringTemplate& t) { t.mode = RecurMode::Auto; t.occurAmt = Money(); }},
        {"automatic below the least amount",
         [](RecurringTemplate& t) { t.mode = RecurMode::Auto; t.occurAmt = kLeastEntryAmount - Money::fromUnits(1); }},
        {"a reminder's amount given below the least", [](RecurringTemplate& t) { t.occurAmt = Money::fromUnits(5); }},
        {"unknown account", [](RecurringTemplate& t) { t.finaId = 99; }},
        {"retired account", [](RecurringTemplate& t) { t.finaId = 3; }},
        {"every 0", [](RecurringTemplate& t) { t.rule.every = 0; }},
        {"day 32", [](RecurringTemplate& t) { t.rule.monthDay = 32; }},
        {"day 0", [](RecurringTemplate& t) { t.rule.monthDay = 0; }},
        {"end before first", [](RecurringTemplate& t) { t.rule.end = RecurEnd::OnDate; t.rule.endDate = D("2023-12-31"); }},
        {"a category too long", [](RecurringTemplate& t) { t.itemName = QString(51, QChar(0x7c73)); }},
        {"reminder a year and more ahead", [](RecurringTemplate& t) { t.aheadDays = 400; }},
    };
    const RecurringTemplate good = Monthly(QStringLiteral("房租"), 2, "100", "2024-01-01", 1);
    for (bool stored : {false, true}) {
        RecurringTemplate base = good;
        if (stored)
            base.id = Save(good);
        const QStringList before = TableRows(ledger.conn);
        for (const auto& c : cases) {
            RecurringTemplate t = base;
            c.spoil(t);
            EXPECT_FALSE(TemplateProblem(ledger.conn, t).isEmpty()) << c.name;
            try {
                Save(t);
                ADD_FAILURE() << c.name << " was saved";
            } catch (const DbError& e) {
                EXPECT_FALSE(e.text().isEmpty()) << c.name;
            }
            EXPECT_EQ(TableRows(ledger.conn), before) << c.name;
        }
    }
    // A reminder may leave the amount open; an automatic entry at the least amount is one.
    RecurringTemplate open = good;
    open.occurAmt = Money();
    EXPECT_GT(Save(open), 0);
    RecurringTemplate least = good;
    least.mode = RecurMode::Auto;
    least.occurAmt = kLeastEntryAmount;
    EXPECT_GT(Save(least), 0);
}

TEST_F(RecurringTest, ReadsOnAFileWithoutTemplatesWriteNothing) {
    const QStringList before = TableRows(ledger.conn);
    EXPECT_TRUE(Due("2024-03-01").isEmpty());
    EXPECT_TRUE(RecurringTemplates(ledger.conn).isEmpty());
    EXPECT_FALSE(RecurringLastRun(ledger.conn).isValid());
    EXPECT_FALSE(ReadRecurring(ledger.conn, 1).has_value());
    EXPECT_FALSE(HasRecurringTables(ledger.conn));
    EXPECT_EQ(TableRows(ledger.conn), before);
    SetRecurringLastRun(ledger.conn, D("2024-03-01"));
    EXPECT_EQ(RecurringLastRun(ledger.conn), D("2024-03-01"));
    SetRecurringLastRun(ledger.conn, D("2024-03-05"));
    EXPECT_EQ(RecurringLastRun(ledger.conn), D("2024-03-05"));
}

TEST_F(RecurringTest, TheDueListGivesEachOccurrenceItsState) {
    Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1, RecurMode::Auto));
    Save(Monthly(QStringLiteral("电话费"), 2, "0", "2024-02-12", 12));      // a bill of no fixed amount
    Save(Monthly(QStringLiteral("健身"), 3, "99", "2024-03-05", 5));        // its account retires below
    RecurringTemplate off = Monthly(QStringLiteral("停用"), 2, "1", "2024-01-01", 1);
    off.active = false;
    Save(off);
    RecurringTemplate ended = Monthly(QStringLiteral("分期"), 2, "300", "2024-01-20", 20);
    ended.rule.end = RecurEnd::AfterCount;
    ended.rule.count = 1;
    Save(ended);
    RetireAccount(3);
    // The reminder of the 12th shows three days ahead; the automatic rent on its day only.
    EXPECT_EQ(Lines(Due("2024-03-10")), (QStringList{
                                            "房租 2024-01-01 2024-01-01 待记账",
                                            "分期 2024-01-20 2024-01-20 待记账",
                                            "房租 2024-02-01 2024-02-01 待记账",
                                            "电话费 2024-02-12 2024-02-12 仅提醒",
                                            "房租 2024-03-01 2024-03-01 待记账",
                                            "健身 2024-03-05 2024-03-05 需选账户",
                                            "电话费 2024-03-12 2024-03-12 仅提醒",
                                        }));
    EXPECT_EQ(Lines(Due("2024-03-08")).size(), 6);
}

// The last run bounds the list: what it listed then is not listed again, except for a template
// saved since, whose past was never listed.
TEST_F(RecurringTest, TheLastRunBoundsTheListButNotForTemplatesSavedSince) {
    Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1), "2024-01-01");
    EXPECT_EQ(Lines(Due("2024-03-02", "2024-02-15")), QStringList{"房租 2024-03-01 2024-03-01 待记账"});
    EXPECT_EQ(Lines(Due("2024-03-02", "2024-03-01")), QStringList{});
    Save(Monthly(QStringLiteral("水费"), 2, "50", "2024-01-10", 10), "2024-03-01");
    EXPECT_EQ(Lines(Due("2024-03-02", "2024-03-01")),
              (QStringList{"水费 2024-01-10 2024-01-10 待记账", "水费 2024-02-10 2024-02-10 待记账"}));
}

TEST_F(RecurringTest, WhatPostsByItself) {
    DueOccurrence o;
    o.mode = RecurMode::Auto;
    o.state = DueState::ToPost;
    const QDate today = D("2024-03-31");
    const struct {
        const char* name;
        std::function<void(DueOccurrence&)> change;
        bool freshCopy;
        bool posts;
    } cases[] = {
        {"today", [](DueOccurrence&) {}, false, true},
        {"31 days back", [&](DueOccurrence& x) { x.entry.busiDate = today.addDays(-31); }, false, true},
        {"32 days back", [&](DueOccurrence& x) { x.entry.busiDate = today.addDays(-32); }, false, false},
        {"tomorrow", [&](DueOccurrence& x) { x.entry.busiDate = today.addDays(1); }, false, false},
        {"on a ledger just restored or a copy", [](DueOccurrence&) {}, true, false},
        {"a reminder", [](DueOccurrence& x) { x.mode = RecurMode::Remind; }, false, false},
        {"its account retired", [](DueOccurrence& x) { x.state = DueState::NeedsAccount; }, false, false},
        {"without an amount", [](DueOccurrence& x) { x.state = DueState::ReminderOnly; }, false, false},
        {"put off by hand", [](DueOccurrence& x) { x.postponed = true; }, false, false},
    };
    for (const auto& c : cases) {
        DueOccurrence x = o;
        x.entry.busiDate = today;
        c.change(x);
        EXPECT_EQ(PostsByItself(x, today, c.freshCopy), c.posts) << c.name;
    }
}

// Posting is one step: undone, the entries and links go together and the occurrences are due
// again; made again, they are not.
TEST_F(RecurringTest, PostUndoRedo) {
    Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1));
    QVector<DueOccurrence> due = Due("2024-02-01");
    ASSERT_EQ(due.size(), 2);
    due[1].entry.occurAmt = Yuan("2100");      // the household changed the amount
    due[1].entry.busiDate = D("2024-02-03");   // and the day
    const QVector<LedgerEntry> posted = PostOccurrences(session, due);
    ASSERT_EQ(posted.size(), 2);
    const auto second = session.entry(posted[1].id);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->occurAmt, Yuan("2100"));
    EXPECT_EQ(second->busiDate, D("2024-02-03"));
    EXPECT_EQ(second->itemName, QStringLiteral("房租物业"));
    EXPECT_EQ(second->benifit, QStringLiteral("家庭共同"));
    EXPECT_EQ(second->dutyMan, QStringLiteral("小甲"));
    EXPECT_EQ(second->myMemo, QStringLiteral("每月"));
    EXPECT_EQ(second->logMan, QStringLiteral("管理员"));
    EXPECT_EQ(Count(QStringLiteral("select count(*) from tRecurringLink where OccurDate='2024-02-01' and FinaDetailID=%1")
                        .arg(posted[1].id)),
              1);
    EXPECT_TRUE(Due("2024-02-05").isEmpty());
    EXPECT_EQ(session.undoLog().undoCount(), 1);
    EXPECT_EQ(session.undoLog().undoText().toStdString(), "定期收支 2 条记录");

    session.undo();
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from tRecurringLink")), 0);
    EXPECT_EQ(Lines(Due("2024-02-05")),
              (QStringList{"房租 2024-01-01 2024-01-01 待记账", "房租 2024-02-01 2024-02-01 待记账"}));
    session.redo();
    EXPECT_EQ(Entries(), 2);
    EXPECT_TRUE(Due("2024-02-05").isEmpty());
}

// An occurrence posted is refused a second time: from a list read before it was posted, from
// another copy of the program on the same file, and by the file itself.
TEST_F(RecurringTest, AnOccurrenceIsNeverPostedTwice) {
    const int id = Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1));
    const QVector<DueOccurrence> due = Due("2024-01-01");
    ASSERT_EQ(due.size(), 1);
    Database other;
    ASSERT_TRUE(other.open(ledger.path(), DatabaseKey(), false));
    LedgerSession otherSession(other, 12, QStringLiteral("另一处"));
    const QVector<DueOccurrence> otherDue = DueOccurrences(other, D("2024-01-01"), QDate());
    ASSERT_EQ(otherDue.size(), 1);

    PostOccurrences(session, due);
    const QStringList after = TableRows(ledger.conn);
    EXPECT_THROW(PostOccurrences(session, due), DbError);
    EXPECT_THROW(PostOccurrences(otherSession, otherDue), DbError);
    EXPECT_THROW(PostOccurrences(session, {due[0], due[0]}), DbError);
    EXPECT_EQ(TableRows(ledger.conn), after);
    EXPECT_EQ(otherSession.undoLog().undoCount(), 0);

    Statement twice(ledger.conn, QStringLiteral("insert into tRecurringLink(RecurringID, OccurDate, FinaDetailID)"
                                                " values(:RecurringID, :OccurDate, 0)"));
    twice.bind(":RecurringID", id).bind(":OccurDate", D("2024-01-01"));
    EXPECT_THROW(twice.run(), DbError);
}

TEST_F(RecurringTest, AnEntryTheLedgerRefusesPostsNothing) {
    Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1));
    Save(Monthly(QStringLiteral("电话费"), 3, "0", "2024-01-01", 1));
    RetireAccount(3);
    QVector<DueOccurrence> due = Due("2024-01-01");
    ASSERT_EQ(Lines(due), (QStringList{"房租 2024-01-01 2024-01-01 待记账", "电话费 2024-01-01 2024-01-01 需选账户"}));
    const QStringList before = TableRows(ledger.conn);
    EXPECT_THROW(PostOccurrences(session, due), DbError);  // onto a retired account
    due[1].entry.finaId = 2;
    EXPECT_THROW(PostOccurrences(session, due), DbError);  // without an amount
    EXPECT_EQ(TableRows(ledger.conn), before);
    due[1].entry.occurAmt = Yuan("88.8");
    EXPECT_EQ(PostOccurrences(session, due).size(), 2);
    EXPECT_TRUE(Due("2024-01-01").isEmpty());
}

TEST_F(RecurringTest, SkippingAndPuttingOff) {
    const int id = Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1));
    SkipOccurrence(ledger.conn, id, D("2024-01-01"));
    EXPECT_EQ(Lines(Due("2024-01-28")), QStringList{});
    EXPECT_THROW(SkipOccurrence(ledger.conn, id, D("2024-01-01")), DbError);
    EXPECT_THROW(PostponeOccurrence(ledger.conn, id, D("2024-01-01"), D("2024-01-05")), DbError);
    // A skip is a step of the undo log like any other change.
    session.undo();
    EXPECT_EQ(Lines(Due("2024-01-28")), QStringList{"房租 2024-01-01 2024-01-01 待记账"});
    session.redo();
    EXPECT_EQ(Lines(Due("2024-01-28")), QStringList{});

    // Put off from the 1st of February to the 10th: not listed before, listed then (even after
    // a later last run), posted on the new day and linked to the rule's day.
    PostponeOccurrence(ledger.conn, id, D("2024-02-01"), D("2024-02-06"));
    PostponeOccurrence(ledger.conn, id, D("2024-02-01"), D("2024-02-10"));
    EXPECT_THROW(PostponeOccurrence(ledger.conn, id, D("2024-02-01"), D("2024-01-31")), DbError);
    EXPECT_EQ(Lines(Due("2024-02-05")), QStringList{});
    const QVector<DueOccurrence> due = Due("2024-02-10", "2024-02-05");
    EXPECT_EQ(Lines(due), QStringList{"房租 2024-02-01 2024-02-10 待记账"});
    ASSERT_EQ(due.size(), 1);
    EXPECT_TRUE(due[0].postponed);
    const QVector<LedgerEntry> posted = PostOccurrences(session, due);
    EXPECT_EQ(posted[0].busiDate, D("2024-02-10"));
    EXPECT_EQ(Lines(Due("2024-02-25")), QStringList{});
    session.undo();
    EXPECT_EQ(Lines(Due("2024-02-25")), QStringList{"房租 2024-02-01 2024-02-10 待记账"});
    session.undo();  // the second putting off
    EXPECT_EQ(Lines(Due("2024-02-25")), QStringList{"房租 2024-02-01 2024-02-06 待记账"});
}

// The automatic entries of the last 31 days post by themselves in one step; older ones wait in
// the list; a ledger just restored or opened as a copy posts nothing.
TEST_F(RecurringTest, AutomaticEntriesPostOnlyRecentOnes) {
    Save(Monthly(QStringLiteral("房租"), 2, "2000", "2024-01-01", 1, RecurMode::Auto));
    Save(Monthly(QStringLiteral("电话费"), 2, "50", "2024-01-01", 1));
    EXPECT_TRUE(PostAutomatic(session, D("2024-03-15"), QDate(), true).isEmpty());
    EXPECT_EQ(Entries(), 0);
    const QVector<LedgerEntry> posted = PostAutomatic(session, D("2024-03-15"), QDate(), false);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].busiDate, D("2024-03-01"));
    EXPECT_EQ(session.undoLog().undoCount(), 1);
    EXPECT_TRUE(PostAutomatic(session, D("2024-03-15"), QDate(), false).isEmpty());
    EXPECT_EQ(Lines(Due("2024-03-15")), (QStringList{
                                            "房租 2024-01-01 2024-01-01 待记账",
                                            "电话费 2024-01-01 2024-01-01 待记账",
                                            "房租 2024-02-01 2024-02-01 待记账",
                                            "电话费 2024-02-01 2024-02-01 待记账",
                                            "电话费 2024-03-01 2024-03-01 待记账",
                                        }));
}

}  // namespace
}  // namespace vestamor::testing
