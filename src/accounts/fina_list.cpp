/*
 * Sets up the account list's record set and answers questions about accounts. PrepareFinaList and
 * OpenFinaList both route every store of a row to WriteFinaRow. Once per record set, they also
 * hook its posts: a name is checked before it is stored, and, when the database records list
 * changes, the account rows before and after the store go in as one undoable change.
 * ActiveAccounts and the lookups built on it read dFinaInfo directly, not through the record set.
 */
#include "accounts/fina_list.h"

#include "accounts/fina_row.h"
#include "data/columns.h"
#include "data/counters.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "data/list_change.h"
#include "data/schema.h"

#include <memory>
#include <optional>

namespace vestamor {

namespace {

// The columns an undo of the account list gives back; the balance belongs to the entries.
QVector<ListRows> AccountRows(Database& conn) {
    return {ReadListRows(conn, QStringLiteral("dFinaInfo"),
                         {QStringLiteral("FinaID"), QStringLiteral("FinaName"), QStringLiteral("FinaBal"),
                          QStringLiteral("FinaProp"), QStringLiteral("MyMemo"), QStringLiteral("IsDel")},
                         {QStringLiteral("FinaBal")})};
}

// Whoever stores an account row through the list's record set, the row is written by the list's
// own statements, the name is checked (the window's own check before a save is not the only door)
// and the save is recorded for undo.
void TakeChargeOfStores(Dataset& qrFinaInfo) {
    qrFinaInfo.setUpdateTable(QStringLiteral("dFinaInfo"));
    qrFinaInfo.setRowWriter(WriteFinaRow);
    // Both Prepare and Open call this, so the property marks a record set that is already hooked.
    // Without it, each call would add another pair of handlers and record every store again.
    static const char kGuarded[] = "vestamorFinaNameGuard";
    if (qrFinaInfo.property(kGuarded).toBool())
        return;
    qrFinaInfo.setProperty(kGuarded, true);
    // The two handlers share this. It is filled before a store only when changes are recorded and
    // emptied after, so afterPost records only a store whose earlier rows were read.
    auto rowsBeforeSave = std::make_shared<std::optional<QVector<ListRows>>>();
    // The record set is also the connection's context, so both handlers go when it is destroyed
    // and the captured reference never outlives it. CheckFinaName runs first, so a refused name
    // throws before any rows are read.
    QObject::connect(&qrFinaInfo, &Dataset::beforePost, &qrFinaInfo, [&qrFinaInfo, rowsBeforeSave] {
        CheckFinaName(qrFinaInfo);
        rowsBeforeSave->reset();
        if (Database* conn = qrFinaInfo.database(); conn && RecordsListChanges(*conn))
            *rowsBeforeSave = AccountRows(*conn);
    });
    QObject::connect(&qrFinaInfo, &Dataset::afterPost, &qrFinaInfo, [&qrFinaInfo, rowsBeforeSave] {
        if (!*rowsBeforeSave)
            return;
        // A snapshot is only taken when beforePost found a database for this same record set.
        Database& conn = *qrFinaInfo.database();
        RecordListChange(conn, ListKind::Accounts, QStringLiteral("账户"), **rowsBeforeSave, AccountRows(conn));
        rowsBeforeSave->reset();
    });
}

}  // namespace

void PrepareFinaList(Dataset& qrFinaInfo) {
    TakeChargeOfStores(qrFinaInfo);
    qrFinaInfo.close();
    // The condition 1=2 gives the table's columns with no rows; the set stays closed.
    qrFinaInfo.setSql(QStringLiteral("select * from dFinaInfo where 1=2"));
}

void OpenFinaList(Dataset& qrFinaInfo) {
    TakeChargeOfStores(qrFinaInfo);
    qrFinaInfo.close();
    qrFinaInfo.setSql(QStringLiteral("select * from dFinaInfo where IsDel=0 order by FinaProp, FinaName"));
    qrFinaInfo.open();
}

void AppendFina(Dataset& qrFinaInfo) { AppendBlankRecord(qrFinaInfo); }

void DeleteFina(Dataset& qrFinaInfo) {
    // There is nothing to retire on a closed or empty list.
    if (!qrFinaInfo.isOpen() || qrFinaInfo.isEmpty())
        return;
    if (!qrFinaInfo.isEditing())
        qrFinaInfo.edit();
    qrFinaInfo.setValue(col::IsDel, true);
    // The row is stored through the list's writer as a change, not a delete. The refresh then
    // leaves it out, because the list shows only IsDel=0.
    qrFinaInfo.post();
    qrFinaInfo.refresh();
}

void AssignFinaID(Dataset& qrFinaInfo) {
    // A row that already has a number keeps it; only 0, as a new row has, takes the next one.
    if (qrFinaInfo.integer(col::FinaID) != 0)
        return;
    Database* db = qrFinaInfo.database();
    if (!db)
        throw DbError(QStringLiteral("数据库未打开"));
    qrFinaInfo.setValue(col::FinaID, GetNextID(*db, col::FinaID));
}

}  // namespace vestamor

namespace vestamor {

void CheckFinaName(const Dataset& qrFinaInfo) {
    const QString name = qrFinaInfo.text(col::FinaName);
    // A name an older version stored is left alone until it is changed.
    if (qrFinaInfo.state() == DatasetState::Edit && qrFinaInfo.oldValue(col::FinaName).toString() == name)
        return;
    if (TextLength(name) > kNameColumnLength)
        throw DbError(QStringLiteral("账户名称超过了%1个字, 请改短后再保存。").arg(kNameColumnLength));
    if (IsAllItemsWord(name))
        throw DbError(QStringLiteral("“全部”在查询中表示所有账户, 不能用作账户名称。"));
}

QList<QPair<QString, int>> ActiveAccounts(Database& conn) {
    QList<QPair<QString, int>> accounts;
    Statement query(conn, QStringLiteral(
        "select FinaName, FinaID from dFinaInfo where (IsDel=0 or IsDel is null) order by FinaProp, FinaName"));
    while (query.step())
        accounts.append({query.text(0), static_cast<int>(query.int64(1))});
    return accounts;
}

int ActiveAccountNamed(Database& conn, const QString& name) {
    // The first match in type-then-name order wins, and each call re-reads the table.
    for (const auto& account : ActiveAccounts(conn)) {
        if (account.first == name)
            return account.second;
    }
    return 0;
}

PickItems ActiveAccountPickItems(Database& conn) {
    PickItems choices{{}, {kAllItemText, QStringLiteral("0")}};
    for (const auto& account : ActiveAccounts(conn))
        choices.items.append({account.first, QString::number(account.second)});
    return choices;
}

}  // namespace vestamor
