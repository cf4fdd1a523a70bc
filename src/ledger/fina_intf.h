#pragma once

#include "common/money.h"
#include "data/database.h"
#include "ledger/entry_row.h"
#include "ledger/ledger_entry.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>
#include <set>

namespace vestamor {

// The entry store: every statement on the entry table (tFinaDetail) and on an account's balance.
// The rules (posting, amending, deleting, moving, taking out and putting back) ask these and hold
// no statement of their own, so another store only has to give the same answers. Each runs on
// the connection it is given, normally inside the transaction of the operation that calls it;
// amounts are signed amounts and always go to the engine as Money units.
namespace uFinaIntf {

// Two signed amounts closer than this count as the same amount when an amendment decides what
// it has to stamp.
inline constexpr Money kAmendTolerance = Money::fromUnits(10);

using vestamor::SignedAmount;

// Look-ups. A non-zero `exceptId` leaves that entry's own row out, for an entry that is being
// placed anew while its stored row still holds its old place.
int GetMaxFinaRecNo(Database& db, int finaId, const QDate& busiDate, int exceptId = 0);
int GetMaxFinaRecNoBefore(Database& db, int finaId, int dayRecNo, const QDate& busiDate);
Money GetFinaBal(Database& db, int finaId, int finaRecNo, int exceptId = 0);
int GetMaxDayRecNo(Database& db, const QDate& busiDate, int exceptId = 0);

// Updates.
void ShiftFinaAfterDate(Database& db, int finaId, Money amount, const QDate& busiDate);
void CloseFinaRecNo(Database& db, int finaId, int finaRecNo, Money amount);
void AddFinaBalAfter(Database& db, int finaId, int finaRecNo, Money amount);
void AddAccountBal(Database& db, int finaId, Money amount);
void CloseDayRecNo(Database& db, int dayRecNo, const QDate& busiDate);

// Refuses (DbError, which rolls the operation back) when a balance of account `finaId` from its
// entry `fromFinaRecNo` on, or the account's own balance, lies outside ±kMaxBalance or is no
// longer a whole number of ten-thousandths (the engine turns an overflowing sum into a float).
void CheckBalancesInRange(Database& db, int finaId, int fromFinaRecNo);
// The error for a balance that would leave the range the ledger can hold.
DbError BalanceOutOfRange();
// The sum of two balances or amounts; BalanceOutOfRange when it does not fit.
Money AddBalance(Money a, Money b);

// An account as the ledger needs to know it.
struct AccountInfo {
    QString name;
    bool retired = false;
};
// Account `finaId`, or nothing when there is no such account.
std::optional<AccountInfo> ReadAccount(Database& db, int finaId);


// The stored row of entry `id`, as it is now; nothing when there is no such entry.
std::optional<LedgerEntry> ReadFinaRecord(Database& db, int id);
// The same row exactly as stored, every value of its own kind.
std::optional<EntryRow> ReadEntryRow(Database& db, int id);
// Writes `row` under its own ID, every column as it is.
void InsertEntryRow(Database& db, const EntryRow& row);
// Writes every column of `row` over the stored row of its ID.
void WriteEntryRow(Database& db, const EntryRow& row);
// Takes the row of entry `id` out; the places it leaves are the caller's to close.
void DeleteEntryRow(Database& db, int id);
// How many entries name account `finaId`.
qint64 CountAccountEntries(Database& db, int finaId);
// Writes a new row and returns its ID.
int InsertFinaRecord(Database& db, const LedgerEntry& record);
// Writes every column of the stored row `record.id`.
void UpdateFinaRecord(Database& db, const LedgerEntry& record);

// --- Places of many entries at once --------------------------------------------------------

// An entry's place in its account and the balance after it.
struct AccountPlace {
    int id = 0;
    QDate day;
    int finaRecNo = 0;
    Money finaBal;
};
// The entries of account `finaId` from day `firstDay` on, in their order.
QVector<AccountPlace> ReadAccountPlacesFrom(Database& db, int finaId, const QDate& firstDay);
// The entries of account `finaId` after its entry `finaRecNo`, in their order.
QVector<AccountPlace> ReadAccountPlacesAfter(Database& db, int finaId, int finaRecNo);
// Gives each entry of `places` its number and balance.
void WriteAccountPlaces(Database& db, const QVector<AccountPlace>& places);

// An entry's place in its day.
struct DayPlace {
    int id = 0;
    int dayRecNo = 0;
};
// The entries of `day` after its entry `dayRecNo`, in their order.
QVector<DayPlace> ReadDayPlacesAfter(Database& db, const QDate& day, int dayRecNo);
// Gives each entry of `places` its day number.
void WriteDayPlaces(Database& db, const QVector<DayPlace>& places);

// Makes room at place `dayRecNo` of the day stored as `busiDate`: it and the later entries move
// down one.
void OpenDayRecNo(Database& db, const QVariant& busiDate, int dayRecNo);
// Makes room after entry `finaRecNo` of account `finaId`: the later entries move down one and
// their balances by `amount`.
void OpenFinaRecNo(Database& db, int finaId, int finaRecNo, Money amount);
// The entries of account `finaId` on `day` between the day's places `fromDayRecNo` and
// `toDayRecNo` (both included) move by `step` places in the account and by `amount`.
void ShiftWithinDay(Database& db, int finaId, const QDate& day, int fromDayRecNo, int toDayRecNo, int step,
                    Money amount);
// Entry `id` takes the balance and the numbers given.
void WritePlace(Database& db, int id, Money finaBal, int finaRecNo, int dayRecNo);

// --- What the undo log compares ---------------------------------------------------------

// The stored values of the entries of the day stored as `day`, of the accounts `accounts` only
// unless `wholeDay` (then with their day numbers too), in the day's order: how many, and the
// values strung together.
QVector<QVariant> DayEntriesDigest(Database& db, const QString& day, const std::set<int>& accounts, bool wholeDay);
// Account `finaId`'s balance and flag as stored, and its highest entry number.
QVector<QVariant> AccountDigest(Database& db, int finaId);

// The entry's own balance takes `amount`, it joins batch `operBatchNo`, its time stamp becomes
// now, and the row is stored.
void StampAmend(Database& db, LedgerEntry& record, int operBatchNo, Money amount);

}  // namespace uFinaIntf
}  // namespace vestamor
