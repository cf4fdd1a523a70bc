#pragma once

#include "common/money.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vestamor {

class Database;

// One place where the stored numbers or balances are not what the entries make them.
struct LedgerBreach {
    enum class Kind {
        BadDate,         // BusiDate is not a whole day
        DayNumber,       // DayRecNo of the entry is not its place in its day
        AccountNumber,   // FinaRecNo of the entry is not its place in its account
        RunningBalance,  // FinaBal of the entry is not the sum up to it
        AccountBalance,  // FinaBal of the account row is not the sum of its entries
        UnknownAccount,  // the entry's account has no row in dFinaInfo
        DayTotal,        // a row of the day totals is not the sum of its entries
    };
    Kind kind;
    int entryId = 0;  // 0 for a breach of an account row
    int finaId = 0;
    QString text;     // one line for the user
};

struct LedgerCheck {
    QVector<LedgerBreach> breaches;
    int entryCount = 0;
    int accountCount = 0;
    bool ok() const { return breaches.isEmpty(); }
    QString summary() const;
};

// Reads the whole ledger once and compares every stored DayRecNo, FinaRecNo and FinaBal, and
// every account balance, with what the entries in ledger order (BusiDate, DayRecNo, ID) make
// them, and the day totals (when the file has them) with a fresh sum of the entries. Writes
// nothing.
LedgerCheck CheckLedger(Database& conn);

struct LedgerRepair {
    int entriesChanged = 0;
    int accountsChanged = 0;
    int dayTotalsChanged = 0;  // rows of the day totals that were wrong, missing or too many
    QStringList lines;  // what changed, one line per entry or account
    QString summary() const;
};

// Recomputes DayRecNo, FinaRecNo and both FinaBal columns from the entries, keeping the present
// order (BusiDate, DayRecNo, ID), and cuts a BusiDate that carries a time of day to its day.
// The day totals are made anew from the entries (and the table made, when the file has none).
// One transaction; only entries whose values differ are written.
LedgerRepair RepairLedger(Database& conn);

}  // namespace vestamor
