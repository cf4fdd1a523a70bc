#pragma once

#include "ledger/ledger_entry.h"
#include "plans/recurring_store.h"

#include <QDate>
#include <QVector>

namespace vestamor {

class Database;
class LedgerSession;

// What an occurrence on the due list needs before it can be posted.
enum class DueState {
    ToPost,        // 待记账: everything is there
    NeedsAccount,  // 需选择账户: its account was retired or is gone; never posted onto it
    ReminderOnly,  // 仅提醒: the template has no amount; the household gives it
};

// One occurrence of a template that has not been posted or skipped.
struct DueOccurrence {
    int recurringId = 0;
    QString name;
    RecurMode mode = RecurMode::Remind;
    // The rule's day: what identifies the occurrence, whatever day it is posted on.
    QDate occurDate;
    // The entry it would become, on the day it falls on now (its rule's day, or the day it was
    // put off to). The household may change the day, amount and account before posting.
    LedgerEntry entry;
    bool postponed = false;
    DueState state = DueState::ToPost;
};

// Every occurrence of the active templates that is neither posted nor skipped, from the
// template's first day (or the day after `lastRun`, the day the list was last handled, unless
// the template was saved since) up to `today`, and for 提醒 templates up to their reminder days
// ahead of it; an occurrence that was put off is listed on the day it was put off to, whenever
// its rule's day was. By day, then name. Writes nothing.
QVector<DueOccurrence> DueOccurrences(Database& db, const QDate& today, const QDate& lastRun);

// Occurrences older than this many days are never posted by themselves, only listed: after a
// long absence the household looks before a year of rent goes in.
inline constexpr int kAutoPostDays = 31;

// Whether `o` is posted without asking: a 自动 template's occurrence with all it needs, whose
// day has come but lies no more than kAutoPostDays back. Never when `ledgerIsFreshCopy`: the
// caller passes true when this run opened a ledger just put back from a backup (--restore, or a
// restore from the menu), a copy opened from another place than the household's own ledger
// (read-only, from a backup folder, an export), or a ledger whose last run lies after today (a
// copy from another computer, a clock set back). Such a file's links describe a moment that is
// not now, so what it posts would double what the household's own ledger already holds.
bool PostsByItself(const DueOccurrence& o, const QDate& today, bool ledgerIsFreshCopy);

// Posts `occurrences` as their entries say (amount, day and account as the household left
// them), each linked to its template and rule day, through the session in one transaction and
// one undo step; returns the entries as stored. DbError with nothing written when one of them
// was already posted or skipped (checked inside the transaction, so another copy of the program
// on the same file cannot post it as well), or an entry is refused.
QVector<LedgerEntry> PostOccurrences(LedgerSession& session, const QVector<DueOccurrence>& occurrences);

// The 自动 occurrences due by `today` that PostsByItself allows, posted as one step; what was
// posted (nothing when none).
QVector<LedgerEntry> PostAutomatic(LedgerSession& session, const QDate& today, const QDate& lastRun,
                                   bool ledgerIsFreshCopy);

// "跳过": the occurrence is marked as handled without an entry, so it is not listed again.
// Recorded as a step of the undo log; DbError when it was already posted or skipped.
void SkipOccurrence(Database& db, int recurringId, const QDate& occurDate);
// "推迟": the occurrence is listed on `newDay` instead. Recorded as a step of the undo log;
// DbError when it was already posted or skipped or `newDay` is before its rule's day.
void PostponeOccurrence(Database& db, int recurringId, const QDate& occurDate, const QDate& newDay);

}  // namespace vestamor
