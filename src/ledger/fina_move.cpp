#include "ledger/fina_move.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_change.h"

namespace vestamor {

using namespace uFinaIntf;

namespace {

// Every entry of account `finaId` on `day` from the upper to the lower place moves by one and
// by `amount`, both signed as the caller needs.
void ShiftWithinDay(Database& db, const QString& sql, const char* amountName, Money amount, int finaId, int dayRecNo1,
                    int dayRecNo2, const QDate& day) {
    Statement stmt(db, sql);
    stmt.bind(amountName, QVariant::fromValue(amount))
        .bind(":FinaID", finaId)
        .bind(":DayRecNo1", dayRecNo1)
        .bind(":DayRecNo2", dayRecNo2)
        .bind(":BusiDate", day);
    stmt.run();
}

void WritePlace(Database& db, int id, Money finaBal, int finaRecNo, int dayRecNo) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaBal=:FinaBal, FinaRecNo=:FinaRecNo,"
                                      " DayRecNo=:DayRecNo where ID=:ID"));
    stmt.bind(":FinaBal", QVariant::fromValue(finaBal))
        .bind(":FinaRecNo", finaRecNo)
        .bind(":DayRecNo", dayRecNo)
        .bind(":ID", id);
    stmt.run();
}

LedgerEntry Stored(Database& db, int id) {
    auto stored = ReadFinaRecord(db, id);
    if (!stored)
        throw DbError(QStringLiteral("记录 %1 已不存在, 请重新查询").arg(id));
    return *stored;
}

}  // namespace

MoveResult MoveFinaDetail(Dataset& list, const QString& direction) {
    const bool up = direction.compare(QLatin1String("UP"), Qt::CaseInsensitive) == 0;
    const bool down = direction.compare(QLatin1String("DOWN"), Qt::CaseInsensitive) == 0;
    if (!list.isOpen() || list.recordCount() < 2 || (!up && !down))
        return MoveResult::NoNeighbour;
    const int here = list.recNo();
    if ((up && here == 1) || (down && here == list.recordCount()))
        return MoveResult::NoNeighbour;
    const int idField = list.fieldIndex(col::ID);
    const int there = up ? here - 1 : here + 1;
    const int selectedId = ValueAsInt(list.valueAt(here - 1, idField), 0);
    const int neighbourId = ValueAsInt(list.valueAt(there - 1, idField), 0);
    if (down)
        list.setRecNo(there);

    return ExchangeWithinDay(*list.database(), selectedId, neighbourId);
}

MoveResult ExchangeWithinDay(Database& db, int selectedId, int neighbourId) {
    if (selectedId == neighbourId)
        return MoveResult::NoNeighbour;
    {
        Transaction tx(db);
        LedgerChangeRecorder change(db, LedgerChangeKind::Move);
        change.watchEntry(selectedId);
        change.watchEntry(neighbourId);
        // The list may be older than the file (a save since it was read); the places stored now
        // are the ones to exchange.
        const LedgerEntry a = Stored(db, selectedId);
        const LedgerEntry b = Stored(db, neighbourId);
        if (a.busiDate != b.busiDate)
            return MoveResult::OtherDay;
        if (a.dayRecNo == b.dayRecNo)
            throw DbError(QStringLiteral("同一天的两条记录序号相同, 请先修复账本"));
        const LedgerEntry& u = a.dayRecNo < b.dayRecNo ? a : b;
        const LedgerEntry& l = a.dayRecNo < b.dayRecNo ? b : a;
        const QDate day = u.busiDate;
        const Money sU = u.signedAmount();
        const Money sL = l.signedAmount();

        ShiftWithinDay(db, QStringLiteral("update tFinaDetail set FinaBal=FinaBal-:OldAmt, FinaRecNo=FinaRecNo-1"
                                      " where FinaID=:FinaID and BusiDate=:BusiDate and DayRecNo>=:DayRecNo1"
                                      " and DayRecNo<=:DayRecNo2"),
                       ":OldAmt", sU, u.finaId, u.dayRecNo, l.dayRecNo, day);
        ShiftWithinDay(db, QStringLiteral("update tFinaDetail set FinaBal=FinaBal+:NewAmt, FinaRecNo=FinaRecNo+1"
                                      " where FinaID=:FinaID and BusiDate=:BusiDate and DayRecNo>=:DayRecNo1"
                                      " and DayRecNo<=:DayRecNo2"),
                       ":NewAmt", sL, l.finaId, u.dayRecNo, l.dayRecNo, day);
        const int rL = GetMaxFinaRecNoBefore(db, l.finaId, u.dayRecNo, day) + 1;
        const int rU = GetMaxFinaRecNoBefore(db, u.finaId, l.dayRecNo, day) + 1;
        const Money bU = (rU > 1 ? GetFinaBal(db, u.finaId, rU - 1) : Money()) + sU;
        const Money bL = (rL > 1 ? GetFinaBal(db, l.finaId, rL - 1) : Money()) + sL;
        WritePlace(db, u.id, bU, rU, l.dayRecNo);
        WritePlace(db, l.id, bL, rL, u.dayRecNo);
        change.finish();
        tx.commit();
    }
    return MoveResult::Moved;
}

}  // namespace vestamor
