/*
 * Reads and writes tFinaRecycle rows as whole lists of values in one fixed column order:
 * RecycleID, then the entry's columns in EntryColumnNames order, then DelTime and DelMan. Each
 * BinRow value is indexed by that order. PutInRecycleBin copies the entry in SQL itself, while
 * ReadBinRow, InsertBinRow and RemoveBinRow all key on RecycleID. This lets an undo write a saved
 * row back under the same number.
 */
#include "ledger/recycle_store.h"

#include "data/database.h"

#include <QDateTime>
#include <QStringList>

namespace vestamor {

namespace {

// The bin keeps an entry's row whole, between its own number and when and by whom it went.
QStringList BinColumnNames() {
    return QStringList{QStringLiteral("RecycleID")} + EntryColumnNames() +
           QStringList{QStringLiteral("DelTime"), QStringLiteral("DelMan")};
}
// Must equal the length of BinColumnNames: N entry columns give N + 3 bin columns.
const int kBinColumnCount = kEntryColumnCount + 3;

}  // namespace

int PutInRecycleBin(Database& db, int id, const QString& delMan) {
    const QString entryColumns = QLatin1String(kEntryColumns);
    // An insert-select: when no entry has this ID, no row is copied.
    Statement stmt(db, QStringLiteral("insert into tFinaRecycle (%1, DelTime, DelMan)"
                                      " select %1, :DelTime, :DelMan from tFinaDetail where ID=:ID")
                           .arg(entryColumns));
    stmt.bind(":DelTime", QDateTime::currentDateTime()).bind(":DelMan", delMan).bind(":ID", id);
    stmt.run();
    return static_cast<int>(db.lastInsertId());
}

std::optional<BinRow> ReadBinRow(Database& db, int recycleId) {
    Statement stmt(db, QStringLiteral("select %1 from tFinaRecycle where RecycleID=:RecycleID")
                           .arg(BinColumnNames().join(QLatin1String(", "))));
    stmt.bind(":RecycleID", recycleId);
    // No row for this RecycleID means nothing is returned.
    if (!stmt.step())
        return std::nullopt;
    BinRow row;
    for (int c = 0; c < kBinColumnCount; ++c)
        row.values << stmt.value(c);
    return row;
}

EntryRow EntryOfBinRow(const BinRow& row) {
    EntryRow entry;
    // Position 0 is RecycleID, so the entry's columns start at 1.
    entry.values = row.values.mid(1, kEntryColumnCount);
    return entry;
}

void InsertBinRow(Database& db, const BinRow& row) {
    const QStringList names = BinColumnNames();
    QStringList params;
    for (const QString& n : names)
        params << QLatin1Char(':') + n;
    // RecycleID is written explicitly, so the row returns under its own number instead of a new
    // one.
    Statement stmt(db, QStringLiteral("insert into tFinaRecycle (%1) values (%2)")
                           .arg(names.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
    for (int c = 0; c < kBinColumnCount; ++c)
        stmt.bind(params[c].toUtf8().constData(), row.values.value(c));
    stmt.run();
}

void RemoveBinRow(Database& db, int recycleId) {
    Statement stmt(db, QStringLiteral("delete from tFinaRecycle where RecycleID=:RecycleID"));
    stmt.bind(":RecycleID", recycleId);
    stmt.run();
}

}  // namespace vestamor
