#pragma once

#include "common/money.h"
#include "data/database.h"
#include "ledger/ledger_entry.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vestamor {

// The numbering and balance statements of the ledger. Each runs on the connection it is given,
// normally inside the transaction of the operation that calls it; amounts are signed amounts and
// always go to the engine as Money units.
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
// Writes a new row and returns its ID.
int InsertFinaRecord(Database& db, const LedgerEntry& record);
// Writes every column of the stored row `record.id`.
void UpdateFinaRecord(Database& db, const LedgerEntry& record);

// The entry's own balance takes `amount`, it joins batch `operBatchNo`, its time stamp becomes
// now, and the row is stored.
void StampAmend(Database& db, LedgerEntry& record, int operBatchNo, Money amount);

}  // namespace uFinaIntf
}  // namespace vestamor
