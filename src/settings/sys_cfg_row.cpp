/*
 * Turns a settings list's record values into a SysCfgRow and writes one pending change of it to
 * dSysCfg, choosing INSERT, UPDATE or DELETE by the change kind; WriteSysCfgRow is the row writer
 * the settings dataset is given, and it returns the row's key.
 */
#include "settings/sys_cfg_row.h"

#include "data/columns.h"
#include "data/database.h"

namespace vestamor {

namespace {

// Binds the five value columns that INSERT and UPDATE share; the key is bound apart, because an
// insert lets the table assign it.
void BindItem(Statement& stmt, const SysCfgRow& row) {
    stmt.bind(":ItemName", TextOrNull(row.kindName))
        .bind(":ItemValue", TextOrNull(row.item))
        .bind(":ItemValue2", TextOrNull(row.item2))
        .bind(":ItemDesc", TextOrNull(row.description))
        .bind(":RecNo", row.position);
}

}  // namespace

SysCfgRow SysCfgRow::fromValues(const RowValues& row) {
    SysCfgRow item;
    item.id = RowValue(row, col::ID).toInt();
    item.kindName = RowValue(row, col::ItemName).toString();
    item.item = RowValue(row, col::ItemValue).toString();
    item.item2 = RowValue(row, col::ItemValue2).toString();
    item.description = RowValue(row, col::ItemDesc).toString();
    item.position = RowValue(row, col::RecNo).toInt();
    return item;
}

QVariant WriteSysCfgRow(Database& db, RowChange change, const RowValues& row) {
    const SysCfgRow item = SysCfgRow::fromValues(row);
    switch (change) {
    case RowChange::Inserted: {
        Statement stmt(db, QStringLiteral("INSERT INTO dSysCfg (ItemName, ItemValue, ItemValue2, ItemDesc, RecNo)"
                                          " VALUES (:ItemName, :ItemValue, :ItemValue2, :ItemDesc, :RecNo)"));
        BindItem(stmt, item);
        stmt.run();
        // An added row has no key yet (id 0), so the key the table just assigned is returned.
        return QVariant::fromValue(db.lastInsertId());
    }
    case RowChange::Modified: {
        Statement stmt(db, QStringLiteral("UPDATE dSysCfg SET ItemName=:ItemName, ItemValue=:ItemValue,"
                                          " ItemValue2=:ItemValue2, ItemDesc=:ItemDesc, RecNo=:RecNo WHERE ID=:ID"));
        BindItem(stmt, item);
        stmt.bind(":ID", item.id);
        stmt.run();
        return item.id;
    }
    case RowChange::Deleted: {
        Statement stmt(db, QStringLiteral("DELETE FROM dSysCfg WHERE ID=:ID"));
        stmt.bind(":ID", item.id);
        stmt.run();
        return item.id;
    }
    }
    // Reached only for a change value outside the three cases; the result is then an empty
    // QVariant.
    return {};
}

}  // namespace vestamor
