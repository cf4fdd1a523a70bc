/*
 * Reads a ledger's contents back as plain values for test assertions. Both helpers work on a file
 * connection or a server one.
 */
#include "temp_ledger.h"

namespace vestamor::testing {

long long ScalarInt(Database& conn, const QString& sql) {
    Statement stmt(conn, sql);
    // A query with no rows gives 0, which a caller cannot tell from a real zero.
    return stmt.step() ? stmt.int64(0) : 0;
}

QStringList TableRows(Database& conn, const QStringList& leaveOut) {
    QStringList rows;
    QStringList skipped{QStringLiteral("sqlite_sequence")};
    skipped << leaveOut;
    // The server folds the names it keeps to lower case.
    Statement tables(conn, conn.isServer() ? QStringLiteral("select tablename from pg_tables"
                                                            " where schemaname=current_schema() order by 1")
                                           : QStringLiteral("select name from sqlite_master where type='table' order by name"));
    while (tables.step()) {
        const QString name = tables.text(0);
        // On the server, names are compared ignoring case because it folds them to lower case, so
        // a mixed-case leaveOut entry still matches.
        if (skipped.contains(name, conn.isServer() ? Qt::CaseInsensitive : Qt::CaseSensitive))
            continue;
        rows << QStringLiteral("== %1").arg(name);
        // The server gives rows that tie on the first column in whatever order it finds them.
        QString order = QStringLiteral("1");
        if (conn.isServer()) {
            // This query returns no rows but still reports the column count, which is used to
            // order by every column. For example, 3 columns gives "order by 1, 2, 3".
            Statement columns(conn, QStringLiteral("select * from %1 where 1=0").arg(name));
            for (int c = 2; c <= columns.columnCount(); ++c)
                order += QStringLiteral(", %1").arg(c);
        }
        Statement stmt(conn, QStringLiteral("select * from %1 order by %2").arg(name, order));
        while (stmt.step()) {
            QStringList values;
            for (int c = 0; c < stmt.columnCount(); ++c)
                values << (stmt.isNull(c) ? QStringLiteral("<null>")
                                          : stmt.value(c).typeName() + QStringLiteral(":") + stmt.text(c));
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

}  // namespace vestamor::testing
