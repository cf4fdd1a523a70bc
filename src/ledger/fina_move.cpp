#include "ledger/fina_move.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_change.h"
#include "ledger/write_locks.h"

namespace vestamor {

using namespace uFinaIntf;

namespace {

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
        LockEntryPlaces(db, {selectedId, neighbourId});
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

        // Every entry of the upper one's account between the two goes up one place and loses its
        // amount; every entry of the lower one's account there goes down one and gains its amount.
        ShiftWithinDay(db, u.finaId, day, u.dayRecNo, l.dayRecNo, -1, -sU);
        ShiftWithinDay(db, l.finaId, day, u.dayRecNo, l.dayRecNo, +1, sL);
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
