#include "data/recycle_bin.h"

#include "data/schema.h"

namespace vestamor {

void EnsureRecycleBin(Database& conn) {
    // The entry's columns keep tFinaDetail's types, so that a row goes in and comes back out
    // exactly as it was stored.
    TryExecSQL(conn, QStringLiteral(
        "create table if not exists tFinaRecycle(RecycleID INTEGER CONSTRAINT PK_tFinaRecycle PRIMARY KEY AUTOINCREMENT,"
        " ID INTEGER, BusiDate DATE, OccurAmt MONEY, FinaID INTEGER, ItemName VARCHAR(50), MyMemo TEXT,"
        " Benifit VARCHAR(50), BusiDir INTEGER, FinaBal MONEY, DutyMan VARCHAR(50), LogMan VARCHAR(50),"
        " LogTime DATETIME, DayRecNo INTEGER, FinaRecNo INTEGER, OperBatchNo INTEGER,"
        " DelTime DATETIME, DelMan VARCHAR(50))"));
    // The bin window lists the newest deletion first.
    TryExecSQL(conn, QStringLiteral("create index if not exists IX_tFinaRecycleDelTime on tFinaRecycle(DelTime)"));
}

}  // namespace vestamor
