/*
 * Lists the recurring occurrences that are due and records what the household does with each one:
 * post it, skip it or put it off. DueOccurrences walks the active templates and expands each rule
 * between a start day and a horizon. It drops days that already have a tRecurringLink row and
 * moves days that have a tRecurringDelay row. PostAutomatic filters that list through
 * PostsByItself and hands it to PostOccurrences, which posts through the session and writes the
 * link rows in the same transaction. A link row is what marks an occurrence handled; a skip writes
 * one with FinaDetailID 0.
 */
#include "plans/recurring_due.h"

#include "data/database.h"
#include "data/list_change.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_session.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace vestamor {

namespace {

// An empty or unparseable text gives an invalid QDate, so a bad stored day never matches a rule
// day.
QDate ReadDate(const Statement& stmt, int column) { return QDate::fromString(stmt.text(column), Qt::ISODate); }

// The day from which a template's occurrences are looked for.
QDate ListFrom(const RecurringTemplate& t, const QDate& lastRun) {
    // With no last run, or when the template was saved on or after the last run, listing restarts
    // at the rule's first day so an edited rule's past days come back; the link rows then drop
    // those already handled. Otherwise it starts the day after lastRun, never before first.
    // Example: first on the 5th, lastRun the 10th and saved before it gives the 11th; saved on the
    // 10th gives the 5th.
    if (!lastRun.isValid() || (t.savedOn.isValid() && t.savedOn >= lastRun))
        return t.rule.first;
    return std::max(t.rule.first, lastRun.addDays(1));
}

DueState StateOf(const RecurringTemplate& t, const std::optional<uFinaIntf::AccountInfo>& account) {
    // A missing or retired account wins over the amount check, so a template with no amount and no
    // usable account is NeedsAccount, not ReminderOnly.
    if (!account || account->retired)
        return DueState::NeedsAccount;
    return t.occurAmt.isZero() ? DueState::ReminderOnly : DueState::ToPost;
}

// The entry's id is left at its default; PostOccurrences sets it to 0 again before posting.
LedgerEntry EntryOf(const RecurringTemplate& t, const QDate& day) {
    LedgerEntry e;
    e.busiDate = day;
    e.occurAmt = t.occurAmt;
    e.finaId = t.finaId;
    e.itemName = t.itemName;
    e.myMemo = t.myMemo;
    e.benifit = t.benifit;
    e.busiDir = t.busiDir;
    e.dutyMan = t.dutyMan;
    return e;
}

// Any link row counts, whether it points to a posted entry or is a skip with FinaDetailID 0.
bool IsHandled(Database& db, int recurringId, const QDate& occurDate) {
    Statement stmt(db, QStringLiteral("select 1 from tRecurringLink where RecurringID=:RecurringID and OccurDate=:OccurDate"));
    stmt.bind(":RecurringID", recurringId).bind(":OccurDate", occurDate);
    return stmt.step();
}

QString HandledText(const QString& name, const QDate& occurDate) {
    return QStringLiteral("“%1” %2 这一期已经记账或已跳过, 账本没有改动。")
        .arg(name, occurDate.toString(QStringLiteral("yyyy-MM-dd")));
}

// Falls back to a numbered label when the template is gone, so the error text still names the
// occurrence.
QString NameOf(Database& db, int recurringId) {
    const auto t = ReadRecurring(db, recurringId);
    return t ? t->name : QStringLiteral("编号 %1").arg(recurringId);
}

// The whole table as an undo gives it back; reading it all keeps the template's ID out of the
// statement, and the undo log keeps only the rows that changed.
QVector<ListRows> RowsOf(Database& db, const QString& table, const QStringList& columns) {
    return {ReadListRows(db, table, columns)};
}

const QStringList& DelayColumns() {
    static const QStringList columns{QStringLiteral("RecurringID"), QStringLiteral("OccurDate"), QStringLiteral("PutOffTo")};
    return columns;
}

}  // namespace

QVector<DueOccurrence> DueOccurrences(Database& db, const QDate& today, const QDate& lastRun) {
    QVector<DueOccurrence> due;
    // Returns empty rather than creating tables, so listing never writes to a file that lacks
    // them.
    if (!today.isValid() || !HasRecurringTables(db))
        return due;
    Statement links(db, QStringLiteral("select OccurDate from tRecurringLink where RecurringID=:RecurringID"
                                       " and OccurDate between :FromDate and :ToDate"));
    // Delay rows whose occurrence already has a link are left out, so an occurrence put off and
    // then posted or skipped is not listed again.
    Statement delays(db, QStringLiteral("select d.OccurDate, d.PutOffTo from tRecurringDelay d where d.RecurringID=:RecurringID"
                                        " and not exists (select 1 from tRecurringLink l where l.RecurringID=d.RecurringID"
                                        " and l.OccurDate=d.OccurDate)"));
    // Accounts are cached by FinaID, so templates sharing an account read it once per call; a
    // missing account is cached as nullopt too.
    QHash<int, std::optional<uFinaIntf::AccountInfo>> accounts;
    for (const RecurringTemplate& t : RecurringTemplates(db)) {
        if (!t.active)
            continue;
        // Only 提醒 templates look ahead. Example: aheadDays 3 and today the 10th gives a horizon of
        // the 13th; 自动 templates always stop at today.
        const QDate horizon = today.addDays(t.mode == RecurMode::Remind ? t.aheadDays : 0);
        const QDate from = ListFrom(t, lastRun);
        if (!accounts.contains(t.finaId))
            accounts.insert(t.finaId, uFinaIntf::ReadAccount(db, t.finaId));
        const DueState state = StateOf(t, accounts.value(t.finaId));
        // Captures t and state by reference, so it is only valid within this loop iteration.
        auto add = [&](const QDate& occurDate, const QDate& day, bool postponed) {
            DueOccurrence o;
            o.recurringId = t.id;
            o.name = t.name;
            o.mode = t.mode;
            o.occurDate = occurDate;
            o.entry = EntryOf(t, day);
            o.postponed = postponed;
            o.state = state;
            due << o;
        };
        QMap<QDate, QDate> putOff;
        delays.reset();
        delays.bind(":RecurringID", t.id);
        while (delays.step())
            putOff.insert(ReadDate(delays, 0), ReadDate(delays, 1));
        // A day put off is listed from its new day, wherever its rule's day lies.
        for (auto p = putOff.cbegin(); p != putOff.cend(); ++p) {
            // Not bounded below by from: a day put off before lastRun still shows once its new day
            // comes. A delay whose rule day is no longer an occurrence of the current rule, for
            // example after the rule was edited, is ignored.
            if (p.value() <= horizon && IsOccurrence(t.rule, p.key()))
                add(p.key(), p.value(), true);
        }
        // This check comes after the postponed pass on purpose, so put-off days are still listed
        // when no regular day remains.
        if (from > horizon)
            continue;
        QSet<QDate> handled;
        links.reset();
        links.bind(":RecurringID", t.id).bind(":FromDate", from).bind(":ToDate", horizon);
        while (links.step())
            handled.insert(ReadDate(links, 0));
        for (const QDate& day : OccurrencesBetween(t.rule, from, horizon)) {
            // A day with a delay row is listed only under its new day above, or not at all while
            // that new day lies past the horizon.
            if (!handled.contains(day) && !putOff.contains(day))
                add(day, day, false);
        }
    }
    // Sorts by the day the entry would be posted on, not the rule day. The id and rule day are
    // tie-breaks that make the order fixed when two templates share a name.
    std::stable_sort(due.begin(), due.end(), [](const DueOccurrence& a, const DueOccurrence& b) {
        if (a.entry.busiDate != b.entry.busiDate)
            return a.entry.busiDate < b.entry.busiDate;
        if (a.name != b.name)
            return a.name < b.name;
        if (a.recurringId != b.recurringId)
            return a.recurringId < b.recurringId;
        return a.occurDate < b.occurDate;
    });
    return due;
}

// Example with kAutoPostDays 31: an occurrence dated 31 days before today still posts by itself;
// one dated 32 days back is only listed.
bool PostsByItself(const DueOccurrence& o, const QDate& today, bool ledgerIsFreshCopy) {
    // A day the household put off by hand is theirs to post.
    if (ledgerIsFreshCopy || o.mode != RecurMode::Auto || o.state != DueState::ToPost || o.postponed)
        return false;
    const QDate day = o.entry.busiDate;
    return day.isValid() && day <= today && day >= today.addDays(-kAutoPostDays);
}

QVector<LedgerEntry> PostOccurrences(LedgerSession& session, const QVector<DueOccurrence>& occurrences) {
    if (occurrences.isEmpty())
        return {};
    // Refuses the same occurrence twice in one call before anything is written; otherwise the
    // second link insert would hit the unique index inside the transaction.
    QSet<QPair<int, QDate>> seen;
    QVector<LedgerEntry> entries;
    for (const DueOccurrence& o : occurrences) {
        if (!o.occurDate.isValid() || o.recurringId <= 0)
            throw DbError(QStringLiteral("“%1”缺少所属的定期收支或日期, 账本没有改动。").arg(o.name));
        if (seen.contains({o.recurringId, o.occurDate}))
            throw DbError(HandledText(o.name, o.occurDate));
        seen.insert({o.recurringId, o.occurDate});
        LedgerEntry e = o.entry;
        // Zeroed so the session stores each occurrence as a new entry.
        e.id = 0;
        entries << e;
    }
    Database& db = session.connection();
    EnsureRecurringTables(db);
    RowsAlongside links;
    links.table = kRecurringLinkTable;
    links.columns = RecurringLinkColumns();
    links.caption = QStringLiteral("定期收支");
    // Pairs posted[i] with occurrences[i] by index, so posted must hold one stored entry per
    // occurrence, in the same order as entries.
    links.write = [&occurrences](Database& conn, const QVector<LedgerEntry>& posted) {
        // Inside the posting's transaction, which holds the file's write lock: whatever another
        // copy of the program posted before it is seen here, and nothing can come in between.
        for (const DueOccurrence& o : occurrences) {
            if (IsHandled(conn, o.recurringId, o.occurDate))
                throw DbError(HandledText(o.name, o.occurDate));
        }
        Statement insert(conn, QStringLiteral("insert into tRecurringLink(RecurringID, OccurDate, FinaDetailID, LinkTime)"
                                              " values(:RecurringID, :OccurDate, :FinaDetailID, :LinkTime)"));
        const QDateTime now = QDateTime::currentDateTime();
        QVector<int> ids;
        for (qsizetype i = 0; i < occurrences.size(); ++i) {
            insert.bind(":RecurringID", occurrences[i].recurringId)
                .bind(":OccurDate", occurrences[i].occurDate)
                .bind(":FinaDetailID", posted[i].id)
                .bind(":LinkTime", now);
            insert.run();
            ids << static_cast<int>(conn.lastInsertId());
        }
        return ids;
    };
    return session.post(entries, links);
}

QVector<LedgerEntry> PostAutomatic(LedgerSession& session, const QDate& today, const QDate& lastRun,
                                   bool ledgerIsFreshCopy) {
    // Returns before reading anything, so a restored or copied ledger posts nothing at all.
    if (ledgerIsFreshCopy)
        return {};
    QVector<DueOccurrence> own;
    for (const DueOccurrence& o : DueOccurrences(session.connection(), today, lastRun)) {
        if (PostsByItself(o, today, ledgerIsFreshCopy))
            own << o;
    }
    return PostOccurrences(session, own);
}

void SkipOccurrence(Database& db, int recurringId, const QDate& occurDate) {
    if (!occurDate.isValid())
        throw DbError(QStringLiteral("请选择要跳过的一期。"));
    EnsureRecurringTables(db);
    // Read once up front; the same flag decides both snapshots and whether an undo step is
    // written.
    const bool recording = RecordsListChanges(db);
    QVector<ListRows> before, after;
    {
        Transaction tx(db);
        // Checked inside the transaction, so a link written by another copy of the program between
        // listing and skipping is seen and refused.
        if (IsHandled(db, recurringId, occurDate))
            throw DbError(HandledText(NameOf(db, recurringId), occurDate));
        if (recording)
            before = RowsOf(db, kRecurringLinkTable, RecurringLinkColumns());
        Statement insert(db, QStringLiteral("insert into tRecurringLink(RecurringID, OccurDate, FinaDetailID, LinkTime)"
                                            " values(:RecurringID, :OccurDate, 0, :LinkTime)"));
        insert.bind(":RecurringID", recurringId).bind(":OccurDate", occurDate).bind(":LinkTime", QDateTime::currentDateTime());
        insert.run();
        if (recording)
            after = RowsOf(db, kRecurringLinkTable, RecurringLinkColumns());
        tx.commit();
    }
    // The undo step is written only after the commit; a throw inside the block leaves neither the
    // row nor a step.
    if (recording)
        RecordListChange(db, ListKind::Settings, QStringLiteral("跳过定期收支"), before, after);
}

void PostponeOccurrence(Database& db, int recurringId, const QDate& occurDate, const QDate& newDay) {
    if (!occurDate.isValid() || !newDay.isValid())
        throw DbError(QStringLiteral("请选择推迟到的日期。"));
    // A new day equal to the rule day is allowed; only an earlier one is refused.
    if (newDay < occurDate)
        throw DbError(QStringLiteral("推迟到的日期早于这一期的日期(%1)。").arg(occurDate.toString(QStringLiteral("yyyy-MM-dd"))));
    EnsureRecurringTables(db);
    const bool recording = RecordsListChanges(db);
    QVector<ListRows> before, after;
    {
        Transaction tx(db);
        if (IsHandled(db, recurringId, occurDate))
            throw DbError(HandledText(NameOf(db, recurringId), occurDate));
        if (recording)
            before = RowsOf(db, QStringLiteral("tRecurringDelay"), DelayColumns());
        Statement update(db, QStringLiteral("update tRecurringDelay set PutOffTo=:PutOffTo"
                                            " where RecurringID=:RecurringID and OccurDate=:OccurDate"));
        update.bind(":PutOffTo", newDay).bind(":RecurringID", recurringId).bind(":OccurDate", occurDate);
        update.run();
        // No row was updated, so the occurrence has no delay yet and one is inserted. Putting it
        // off again replaces the earlier new day through the update instead, keeping one row per
        // occurrence.
        if (db.changes() == 0) {
            Statement insert(db, QStringLiteral("insert into tRecurringDelay(RecurringID, OccurDate, PutOffTo)"
                                                " values(:RecurringID, :OccurDate, :PutOffTo)"));
            insert.bind(":RecurringID", recurringId).bind(":OccurDate", occurDate).bind(":PutOffTo", newDay);
            insert.run();
        }
        if (recording)
            after = RowsOf(db, QStringLiteral("tRecurringDelay"), DelayColumns());
        tx.commit();
    }
    if (recording)
        RecordListChange(db, ListKind::Settings, QStringLiteral("推迟定期收支"), before, after);
}

}  // namespace vestamor
