/*
 * Checks the stored day-total tables against a fresh grouping of tFinaDetail, and rebuilds them.
 * For each table from DayTotalsTables, Read loads the stored rows, and separately a group-by of
 * the entries on the same key columns, into maps keyed by a type-aware string. CompareDayTotals
 * then walks both maps. It reports keys found on one side only, stored keys held twice, sums not
 * stored as integers, and counts or sums that differ.
 */
#include "ledger/day_totals.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/server_schema.h"

#include <map>

namespace vestamor::uDayTotals {

namespace {

// A column's value as the grouping tells values apart: by storage class, then by value.
QString KeyPart(Statement& stmt, int column) {
    // The type prefix keeps an integer 1 apart from a text "1". Null gets a part of its own, which
    // no prefixed part equals.
    switch (stmt.storedType(column)) {
    case StoredType::Null:
        return QStringLiteral("\x01");
    case StoredType::Integer:
        return QStringLiteral("i") + QString::number(stmt.int64(column));
    case StoredType::Float:
        // Seventeen significant digits keep two different doubles from printing alike.
        return QStringLiteral("f") + QString::number(stmt.real(column), 'g', 17);
    default:
        return QStringLiteral("t") + stmt.text(column);
    }
}

QString Shown(Statement& stmt, int column) {
    return stmt.isNull(column) ? QStringLiteral("(空)") : stmt.text(column);
}

struct Totals {
    QStringList shown;  // the key as the user reads it
    long long count = 0;
    Money sum;
    // This counts how many result rows had this key. Only a stored table can give more than one,
    // since the entry side is grouped.
    int rows = 0;
    // A sum stored as anything but a whole number of ten-thousandths (a hand-edited file): read
    // as a number it would pass for its whole part.
    QString notWhole;
};

// Rows of `sql`: the key's columns first, then the count and the sum.
std::map<QString, Totals> Read(Database& db, const QString& sql, int keyColumns) {
    std::map<QString, Totals> rows;
    Statement stmt(db, sql);
    while (stmt.step()) {
        QString key;
        QStringList shown;
        for (int c = 0; c < keyColumns; ++c) {
            // Each part ends with a separator, so column boundaries belong to the key and adjacent
            // values cannot run together.
            key += KeyPart(stmt, c) + QLatin1Char('\x02');
            shown << Shown(stmt, c);
        }
        Totals& t = rows[key];
        t.shown = shown;
        // Duplicated keys add up, so a repeated stored row also shows as a larger count.
        t.count += stmt.int64(keyColumns);
        t.sum += Money::fromUnits(stmt.int64(keyColumns + 1));
        // A null sum is accepted. A float or text sum keeps its text for the report.
        const StoredType sumType = stmt.storedType(keyColumns + 1);
        if (sumType != StoredType::Integer && sumType != StoredType::Null)
            t.notWhole = stmt.text(keyColumns + 1);
        ++t.rows;
    }
    return rows;
}

QString Described(const DayTotalsTable& table, const QStringList& shown) {
    QStringList parts;
    for (int i = 0; i < table.key.size() && i < shown.size(); ++i) {
        const QString& column = table.key[i];
        const QString& value = shown[i];
        if (column == QLatin1String("BusiDate"))
            parts << QStringLiteral("日期 %1").arg(value);
        else if (column == QLatin1String("BusiDir"))
            parts << (value == QLatin1String("1")   ? QStringLiteral("支出")
                      : value == QLatin1String("2") ? QStringLiteral("收入")
                                                    : QStringLiteral("方向 %1").arg(value));
        else if (column == QLatin1String("FinaID"))
            parts << QStringLiteral("账户 %1").arg(value);
        else
            parts << value;
    }
    return QStringLiteral("%1 (%2)").arg(table.name, parts.join(QStringLiteral(", ")));
}

}  // namespace

QVector<DayTotalMismatch> CompareDayTotals(Database& db) {
    QVector<DayTotalMismatch> mismatches;
    if (!HasDayTotals(db))
        return mismatches;
    for (const DayTotalsTable& table : DayTotalsTables()) {
        const QString key = table.key.join(QStringLiteral(", "));
        const auto stored =
            Read(db, QStringLiteral("select %1, RecNum, SumAmt from %2").arg(key, table.name), table.key.size());
        // Entries are grouped on the same key. coalesce makes a group whose amounts are all null
        // sum to 0 rather than null.
        const auto entries = Read(db,
                                  QStringLiteral("select %1, count(*), coalesce(sum(OccurAmt), 0) from tFinaDetail"
                                                 " group by %1")
                                      .arg(key),
                                  table.key.size());
        auto report = [&](const Totals* s, const Totals* e) {
            DayTotalMismatch m;
            m.table = table.name;
            // Whichever side exists supplies the shown key. A missing side reads as count 0 and an
            // empty Money.
            m.key = (s ? s : e)->shown;
            m.storedCount = s ? s->count : 0;
            m.storedSum = s ? s->sum : Money();
            m.entryCount = e ? e->count : 0;
            m.entrySum = e ? e->sum : Money();
            const QString where = QStringLiteral("日合计 %1").arg(Described(table, m.key));
            // Each key gets one message: duplicated stored rows first, then a non-integer sum,
            // else the two counts and sums.
            if (s && s->rows > 1)
                m.text = QStringLiteral("%1: 表中重复 %2 行").arg(where).arg(s->rows);
            else if (s && !s->notWhole.isEmpty())
                m.text = QStringLiteral("%1: 合计存为 %2 (万分之一元的单位), 不是整数").arg(where, s->notWhole);
            else
                m.text = QStringLiteral("%1: 记为 %2 笔 共 %3, 各记录为 %4 笔 共 %5")
                             .arg(where)
                             .arg(m.storedCount)
                             .arg(m.storedSum.toPlainText())
                             .arg(m.entryCount)
                             .arg(m.entrySum.toPlainText());
            mismatches.append(m);
        };
        // std::map keeps keys sorted, so reports follow key-string order within each table.
        for (const auto& [k, s] : stored) {
            const auto e = entries.find(k);
            if (e == entries.end())
                report(&s, nullptr);
            else if (s.rows > 1 || !s.notWhole.isEmpty() || s.count != e->second.count || s.sum != e->second.sum)
                report(&s, &e->second);
        }
        // This catches entry groups that have no stored row at all.
        for (const auto& [k, e] : entries) {
            if (!stored.count(k))
                report(nullptr, &e);
        }
    }
    return mismatches;
}

void RebuildDayTotals(Database& db) {
    // A server database takes its own rebuild. Otherwise the table is created and then filled from
    // the entries.
    if (db.isServer()) {
        RebuildServerDayTotals(db);
        return;
    }
    CreateDayTotals(db);
    FillDayTotals(db);
}

}  // namespace vestamor::uDayTotals
