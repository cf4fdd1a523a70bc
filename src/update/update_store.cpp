/*
 * Keeps two kinds of rows in the ledger's dSysCfg table: the last understood update reply, stored
 * as text under one item name, and one row per version holding the date it was last shown. Every
 * function first checks that the connection is open and then uses only the first matching row by
 * ID. The two writers look that row up, update it if found or else insert one with RecNo 1, and
 * commit only after the write has run.
 */
#include "update/update_store.h"

#include "data/database.h"

#include <QVariant>

#include <cstdlib>

namespace vestamor {

namespace {

const QString kParamKind = QStringLiteral("UpdateParam");
const QString kShowKind = QStringLiteral("UpdateShow");

// Throws before any statement is built, so a closed connection fails the same way in every
// function.
Database& Open(Database& conn) {
    if (!conn.isOpen())
        throw DbError(QStringLiteral("数据库未连接"));
    return conn;
}

// Dates in the showing rows are whole numbers; anything else reads as 0.
qint64 WholeNumber(const QString& text) {
    bool ok = false;
    // Text that is not a whole number within int range, such as "12.5", reads as 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Empty text is stored and matched as empty text, never as null: a reply with no version still
// finds its own showing row.
QVariant AsText(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

}  // namespace

QString LoadUpdateParam(Database& conn) {
    Statement query(Open(conn), QStringLiteral("select ItemValue from dSysCfg where ItemName=:Kind order by ID"));
    query.bind(":Kind", kParamKind);
    // With no row the result is a null string, which the caller treats as nothing stored.
    return query.step() ? query.text(0) : QString();
}

void SaveUpdateParam(Database& conn, const QString& text) {
    Open(conn);
    // The lookup and the write share one transaction; commit is reached only if neither throws.
    Transaction transaction(conn);
    Statement find(conn, QStringLiteral("select ID from dSysCfg where ItemName=:Kind order by ID"));
    find.bind(":Kind", kParamKind);
    if (find.step()) {
        Statement update(conn, QStringLiteral("update dSysCfg set ItemValue=:Value where ID=:ID"));
        update.bind(":Value", AsText(text)).bind(":ID", QVariant::fromValue<qlonglong>(find.int64(0)));
        update.run();
    } else {
        Statement insert(conn, QStringLiteral("insert into dSysCfg(ItemName, ItemValue, RecNo) values(:Kind, :Value, 1)"));
        insert.bind(":Kind", kParamKind).bind(":Value", AsText(text));
        insert.run();
    }
    transaction.commit();
}

bool UpdateShown(Database& conn, const QString& version, const QString& date) {
    Statement query(
        Open(conn),
        QStringLiteral("select ItemValue2 from dSysCfg where ItemName=:Kind and ItemValue=:Ver order by ID"));
    query.bind(":Kind", kShowKind).bind(":Ver", AsText(version));
    if (!query.step())
        return false;
    const qint64 shownDate = WholeNumber(query.text(0));
    const qint64 newDate = WholeNumber(date);
    // Example: a row shown with date 100 and a new date of 104 differ by 4, so the notice counts
    // as already shown. A new date of 105 shows it again. Two non-numeric dates both read as 0 and
    // count as shown.
    return std::abs(shownDate - newDate) < 5;
}

void MarkUpdateShown(Database& conn, const QString& version, const QString& date) {
    Open(conn);
    Transaction transaction(conn);
    Statement find(conn, QStringLiteral("select ID from dSysCfg where ItemName=:Kind and ItemValue=:Ver order by ID"));
    find.bind(":Kind", kShowKind).bind(":Ver", AsText(version));
    if (find.step()) {
        Statement update(conn, QStringLiteral("update dSysCfg set ItemValue2=:Date where ID=:ID"));
        update.bind(":Date", AsText(date)).bind(":ID", QVariant::fromValue<qlonglong>(find.int64(0)));
        update.run();
    } else {
        Statement insert(conn, QStringLiteral(
            "insert into dSysCfg(ItemName, ItemValue, ItemValue2, RecNo) values(:Kind, :Ver, :Date, 1)"));
        insert.bind(":Kind", kShowKind).bind(":Ver", AsText(version)).bind(":Date", AsText(date));
        insert.run();
    }
    transaction.commit();
}

}  // namespace vestamor
