/*
 * Reads and writes rows of list tables by ID for undo, and hands recorded list changes to the
 * connection's change journal. ReadListRows snapshots a table as a map from ID to column values,
 * and WriteListRow later uses one such row to delete, update or insert row `id`. Table and column
 * names are pasted into the SQL text, while IDs and values are bound.
 */
#include "data/list_change.h"

#include "data/database.h"

namespace vestamor {

ListRows ReadListRows(Database& db, const QString& table, const QStringList& columns, const QStringList& ledgerColumns,
                      const QString& where) {
    ListRows list{table, columns, ledgerColumns, {}};
    Statement stmt(db, QStringLiteral("select ID, %1 from %2%3")
                           .arg(columns.join(QLatin1String(", ")), table,
                                where.isEmpty() ? QString() : QStringLiteral(" where ") + where));
    while (stmt.step()) {
        QVector<QVariant> values;
        // Column 0 is the ID, so value c is read from column c+1.
        for (int c = 0; c < columns.size(); ++c)
            values << stmt.value(c + 1);
        list.rows.insert(static_cast<int>(stmt.int64(0)), values);
    }
    return list;
}

std::optional<QVector<QVariant>> ReadListRow(Database& db, const QString& table, const QStringList& columns, int id) {
    // No ID column here, so values start at column 0.
    Statement stmt(db, QStringLiteral("select %1 from %2 where ID=:ID").arg(columns.join(QLatin1String(", ")), table));
    stmt.bind(":ID", id);
    if (!stmt.step())
        return std::nullopt;
    QVector<QVariant> values;
    for (int c = 0; c < columns.size(); ++c)
        values << stmt.value(c);
    return values;
}

void WriteListRow(Database& db, const QString& table, const QStringList& columns, const QStringList& ledgerColumns,
                  int id, bool exists, const std::optional<QVector<QVariant>>& then) {
    // No `then` means the row is to go; a row that is absent already needs nothing done.
    if (!then) {
        if (!exists)
            return;
        Statement stmt(db, QStringLiteral("delete from %1 where ID=:ID").arg(table));
        stmt.bind(":ID", id);
        stmt.run();
        return;
    }
    QStringList params, sets;
    // Example: columns [Name, Balance] with ledgerColumns [Balance] give params ":p0, :p1" and
    // sets "Name=:p0".
    for (int c = 0; c < columns.size(); ++c) {
        params << QStringLiteral(":p%1").arg(c);
        if (!ledgerColumns.contains(columns[c]))
            sets << QStringLiteral("%1=:p%2").arg(columns[c]).arg(c);
    }
    // An update writes only `sets`; an insert writes every column with all params.
    const QString sql = exists ? QStringLiteral("update %1 set %2 where ID=:ID").arg(table, sets.join(QLatin1String(", ")))
                               : QStringLiteral("insert into %1 (ID, %2) values (:ID, %3)")
                                     .arg(table, columns.join(QLatin1String(", ")), params.join(QLatin1String(", ")));
    Statement stmt(db, sql);
    stmt.bind(":ID", id);
    for (int c = 0; c < columns.size(); ++c) {
        // On an update, ledger columns are left unbound because their parameters do not appear in
        // the statement.
        if (!exists || !ledgerColumns.contains(columns[c]))
            stmt.bind(QStringLiteral(":p%1").arg(c).toUtf8().constData(), then->value(c));
    }
    stmt.run();
}

// False when no journal is attached to the connection.
bool RecordsListChanges(const Database& db) { return db.changeJournal() && db.changeJournal()->recordsChanges(); }

void RecordListChange(Database& db, ListKind kind, const QString& caption, const QVector<ListRows>& before,
                      const QVector<ListRows>& after) {
    if (RecordsListChanges(db))
        db.changeJournal()->recordListChange(kind, caption, before, after);
}

}  // namespace vestamor
