#include "ledger/recycle_store.h"

#include "data/database.h"

#include <QDateTime>
#include <QStringList>

namespace vestamor {

namespace {

const char kBinColumns[] =
    "RecycleID, ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan, LogMan,"
    " LogTime, DayRecNo, FinaRecNo, OperBatchNo, DelTime, DelMan";
constexpr int kBinColumnCount = 18;

}  // namespace

int PutInRecycleBin(Database& db, int id, const QString& delMan) {
    Statement stmt(db, QStringLiteral(
        "insert into tFinaRecycle (ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
        " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo, DelTime, DelMan)"
        " select ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
        " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo, :DelTime, :DelMan from tFinaDetail where ID=:ID"));
    stmt.bind(":DelTime", QDateTime::currentDateTime()).bind(":DelMan", delMan).bind(":ID", id);
    stmt.run();
    return static_cast<int>(db.lastInsertId());
}

std::optional<BinRow> ReadBinRow(Database& db, int recycleId) {
    Statement stmt(db, QStringLiteral("select %1 from tFinaRecycle where RecycleID=:RecycleID").arg(QLatin1String(kBinColumns)));
    stmt.bind(":RecycleID", recycleId);
    if (!stmt.step())
        return std::nullopt;
    BinRow row;
    for (int c = 0; c < kBinColumnCount; ++c)
        row.values << stmt.value(c);
    return row;
}

EntryRow EntryOfBinRow(const BinRow& row) {
    EntryRow entry;
    entry.values = row.values.mid(1, 15);
    return entry;
}

void InsertBinRow(Database& db, const BinRow& row) {
    QStringList names = QString::fromLatin1(kBinColumns).split(QLatin1Char(','));
    QStringList params;
    for (QString& n : names) {
        n = n.trimmed();
        params << QLatin1Char(':') + n;
    }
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
