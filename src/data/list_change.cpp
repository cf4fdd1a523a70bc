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
        for (int c = 0; c < columns.size(); ++c)
            values << stmt.value(c + 1);
        list.rows.insert(static_cast<int>(stmt.int64(0)), values);
    }
    return list;
}

bool RecordsListChanges(const Database& db) { return db.changeJournal() && db.changeJournal()->recordsChanges(); }

void RecordListChange(Database& db, ListKind kind, const QString& caption, const QVector<ListRows>& before,
                      const QVector<ListRows>& after) {
    if (RecordsListChanges(db))
        db.changeJournal()->recordListChange(kind, caption, before, after);
}

}  // namespace vestamor
