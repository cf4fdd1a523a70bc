/*
 * Hands out stored counter values from dIDInfo: GetNextID reads and raises one counter row inside
 * a single transaction, and GetOperBatchNo applies it to the "OperBatchNo" counter on a dataset's
 * connection.
 */
#include "data/counters.h"

#include "data/database.h"
#include "data/dataset.h"

namespace vestamor {

int GetNextID(Database& connection, const QString& idType) {
    Transaction tx(connection);
    Dataset query(&connection);
    query.setSql(QStringLiteral("select * from dIDInfo where IDType=:IDType"));
    query.setParam(QStringLiteral("IDType"), idType);
    query.setUpdateTable(QStringLiteral("dIDInfo"));
    query.open();
    // A counter with no row yet starts at 1 and gets its row appended below; one holding 7 returns
    // 8.
    const int value = query.isEmpty() ? 1 : query.integer(QStringLiteral("IDValue")) + 1;
    if (query.isEmpty())
        query.append();
    else
        query.edit();
    query.setValue(QStringLiteral("IDType"), idType);
    query.setValue(QStringLiteral("IDValue"), value);
    query.post();
    tx.commit();
    return value;
}

int GetOperBatchNo(Dataset& dataset) {
    // A dataset without a connection throws DbError instead of reaching GetNextID.
    if (!dataset.database())
        throw DbError(QStringLiteral("数据库未打开"));
    return GetNextID(*dataset.database(), QStringLiteral("OperBatchNo"));
}

}  // namespace vestamor
