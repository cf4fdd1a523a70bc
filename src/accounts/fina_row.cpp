/*
 * Turns an account row of the list's record set into a FinaRow and stores it in dFinaInfo. An
 * added row is written by an insert of every column. A changed one is written by an update keyed
 * on ID that leaves FinaBal alone. A delete is refused with a DbError.
 */
#include "accounts/fina_row.h"

#include "data/columns.h"
#include "data/database.h"

namespace vestamor {

namespace {

qint64 InsertFinaRow(Database& db, const FinaRow& row) {
    Statement stmt(db, QStringLiteral(
        "INSERT INTO dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel)"
        " VALUES (:FinaID, :FinaName, :FinaBal, :FinaProp, :MyMemo, :IsDel)"));
    stmt.bind(":FinaID", row.finaId)
        .bind(":FinaName", TextOrNull(row.name))
        .bind(":FinaBal", QVariant::fromValue(row.balance))
        .bind(":FinaProp", row.type)
        .bind(":MyMemo", TextOrNull(row.memo))
        .bind(":IsDel", row.retired);
    stmt.run();
    // This is returned as the added row's key; later updates find the row by it in their WHERE ID.
    return db.lastInsertId();
}

void UpdateFinaRow(Database& db, const FinaRow& row) {
    Statement stmt(db, QStringLiteral(
        "UPDATE dFinaInfo SET FinaID=:FinaID, FinaName=:FinaName, FinaProp=:FinaProp, MyMemo=:MyMemo,"
        " IsDel=:IsDel WHERE ID=:ID"));
    stmt.bind(":FinaID", row.finaId)
        .bind(":FinaName", TextOrNull(row.name))
        .bind(":FinaProp", row.type)
        .bind(":MyMemo", TextOrNull(row.memo))
        .bind(":IsDel", row.retired)
        .bind(":ID", row.id);
    stmt.run();
}

}  // namespace

FinaRow FinaRow::fromValues(const RowValues& row) {
    FinaRow account;
    account.id = RowValue(row, col::ID).toInt();
    account.finaId = RowValue(row, col::FinaID).toInt();
    account.name = RowValue(row, col::FinaName).toString();
    // The value is coerced to money first, so the balance converts from whatever form the record
    // set holds it in.
    account.balance = Dataset::coerce(FieldKind::Money, RowValue(row, col::FinaBal)).value<Money>();
    account.type = RowValue(row, col::FinaProp).toInt();
    account.memo = RowValue(row, col::MyMemo).toString();
    account.retired = RowValue(row, col::IsDel).toBool();
    return account;
}

QVariant WriteFinaRow(Database& db, RowChange change, const RowValues& row) {
    const FinaRow account = FinaRow::fromValues(row);
    switch (change) {
    case RowChange::Inserted:
        return InsertFinaRow(db, account);
    case RowChange::Modified:
        UpdateFinaRow(db, account);
        // An update keeps the key the row already had.
        return account.id;
    case RowChange::Deleted:
        // Deleted breaks out of the switch, as does any value the switch does not name, and
        // reaches the refusal below.
        break;
    }
    throw DbError(QStringLiteral("账户只能停用, 不能从账本中删除: 它的收支记录还要用到它。"));
}

}  // namespace vestamor
