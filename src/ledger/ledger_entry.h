#pragma once

#include "common/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vestamor {

// Minus the amount for an expense (direction 1), plus it for any other direction.
constexpr Money SignedAmount(Money occurAmt, int busiDir) { return busiDir == 1 ? -occurAmt : occurAmt; }

// One entry of the ledger as a plain value: what the user gives it (day, direction, amount,
// account, category, beneficiary, handler, memo) and what the ledger gives it when it is posted
// (ID, numbers, balance, stamps). Read from the file and written to it by the ledger's own
// statements only; the editor, the recycle bin and every other way in hand the session such
// values.
struct LedgerEntry {
    int id = 0;
    QDate busiDate;
    Money occurAmt;
    int finaId = 0;
    QString itemName;
    QString myMemo;
    QString benifit;
    int busiDir = 0;
    Money finaBal;
    QString dutyMan;
    QString logMan;
    QDateTime logTime;
    int dayRecNo = 0;
    int finaRecNo = 0;
    int operBatchNo = 0;

    Money signedAmount() const { return SignedAmount(occurAmt, busiDir); }
    bool operator==(const LedgerEntry&) const = default;
};

}  // namespace vestamor
