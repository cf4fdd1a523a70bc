#include "ledger/day_totals.h"

#include "data/database.h"
#include "data/schema.h"

#include <sqlcipher/sqlite3.h>

#include <map>
#include <tuple>

namespace vestamor::uDayTotals {

namespace {

// A column's value as the grouping tells values apart: by storage class, then by value.
QString KeyPart(Statement& stmt, int column) {
    switch (sqlite3_column_type(stmt.handle(), column)) {
    case SQLITE_NULL:
        return QStringLiteral("\x01");
    case SQLITE_INTEGER:
        return QStringLiteral("i") + QString::number(stmt.int64(column));
    case SQLITE_FLOAT:
        return QStringLiteral("f") + QString::number(sqlite3_column_double(stmt.handle(), column), 'g', 17);
    default:
        return QStringLiteral("t") + stmt.text(column);
    }
}

QString Shown(Statement& stmt, int column) {
    return stmt.isNull(column) ? QStringLiteral("(空)") : stmt.text(column);
}

struct Totals {
    QString busiDate;
    QString busiDir;
    QString finaId;
    long long count = 0;
    Money sum;
    int rows = 0;
};

using Key = std::tuple<QString, QString, QString>;

std::map<Key, Totals> Read(Database& db, const QString& sql) {
    std::map<Key, Totals> rows;
    Statement stmt(db, sql);
    while (stmt.step()) {
        Totals& t = rows[{KeyPart(stmt, 0), KeyPart(stmt, 1), KeyPart(stmt, 2)}];
        t.busiDate = Shown(stmt, 0);
        t.busiDir = Shown(stmt, 1);
        t.finaId = Shown(stmt, 2);
        t.count += stmt.int64(3);
        t.sum += Money::fromUnits(stmt.int64(4));
        ++t.rows;
    }
    return rows;
}

QString Direction(const QString& busiDir) {
    if (busiDir == QLatin1String("1"))
        return QStringLiteral("支出");
    if (busiDir == QLatin1String("2"))
        return QStringLiteral("收入");
    return busiDir;
}

}  // namespace

QVector<DayTotalMismatch> CompareDayTotals(Database& db) {
    QVector<DayTotalMismatch> mismatches;
    if (!HasDayTotals(db))
        return mismatches;
    const auto stored = Read(db, QStringLiteral("select BusiDate, BusiDir, FinaID, RecNum, SumAmt from tFinaDaySum"));
    const auto entries = Read(db, QStringLiteral("select BusiDate, BusiDir, FinaID, count(*), coalesce(sum(OccurAmt), 0)"
                                                 " from tFinaDetail group by BusiDate, BusiDir, FinaID"));
    auto report = [&mismatches](const Totals* s, const Totals* e) {
        const Totals& any = s ? *s : *e;
        DayTotalMismatch m;
        m.busiDate = any.busiDate;
        m.busiDir = any.busiDir;
        m.finaId = any.finaId;
        m.storedCount = s ? s->count : 0;
        m.storedSum = s ? s->sum : Money();
        m.entryCount = e ? e->count : 0;
        m.entrySum = e ? e->sum : Money();
        const QString where = QStringLiteral("日合计 (日期 %1, %2, 账户 %3)").arg(m.busiDate, Direction(m.busiDir), m.finaId);
        if (s && s->rows > 1)
            m.text = QStringLiteral("%1: 表中重复 %2 行").arg(where).arg(s->rows);
        else
            m.text = QStringLiteral("%1: 记为 %2 笔 共 %3, 各记录为 %4 笔 共 %5")
                         .arg(where)
                         .arg(m.storedCount)
                         .arg(m.storedSum.toPlainText())
                         .arg(m.entryCount)
                         .arg(m.entrySum.toPlainText());
        mismatches.append(m);
    };
    for (const auto& [key, s] : stored) {
        const auto e = entries.find(key);
        if (e == entries.end())
            report(&s, nullptr);
        else if (s.rows > 1 || s.count != e->second.count || s.sum != e->second.sum)
            report(&s, &e->second);
    }
    for (const auto& [key, e] : entries) {
        if (!stored.count(key))
            report(nullptr, &e);
    }
    return mismatches;
}

void RebuildDayTotals(Database& db) {
    CreateDayTotals(db);
    FillDayTotals(db);
}

}  // namespace vestamor::uDayTotals
