#pragma once

#include "common/money.h"
#include "data/dataset.h"

#include <QString>
#include <QVariant>

namespace vestamor {

class Database;

// One account as dFinaInfo keeps it. A text the file holds as NULL reads as a null string and is
// written back as NULL.
struct FinaRow {
    int id = 0;         // the row's key; 0 until it is stored
    int finaId = 0;     // the account's number, which its entries name
    QString name;
    Money balance;      // kept by the entries from the moment the account exists
    int type = 0;       // FinaProp: cash, bank savings, ...
    QString memo;
    bool retired = false;  // IsDel

    // The row as the account list's record set holds it; DbError when a column is missing.
    static FinaRow fromValues(const RowValues& row);
};

// How the account list stores its rows. An added account is written whole, its balance as the
// list gives it (a new account's is nothing); a changed one gets its number, name, type, memo
// and retirement, never its balance, which the entries may have moved since the list was read.
// Accounts are retired, not deleted: their entries keep naming them, so a delete is refused.
// Returns the key of an added row.
QVariant WriteFinaRow(Database& db, RowChange change, const RowValues& row);

}  // namespace vestamor
