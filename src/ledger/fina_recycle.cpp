#include "ledger/fina_recycle.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_intf.h"
#include "ledger/undo_log.h"

#include <QDateTime>

namespace vestamor {

using namespace uFinaIntf;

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

void PrepareRecycleList(Dataset& list) {
    list.close();
    // Deletions within one millisecond keep their order by the bin's own numbers.
    list.setSql(QStringLiteral(
        "select r.RecycleID, r.ID, r.BusiDate, r.BusiDir, r.OccurAmt, r.FinaID, f.FinaName, f.IsDel, r.ItemName,"
        " r.Benifit, r.MyMemo, r.DutyMan, r.LogMan, r.DelTime, substr(r.DelTime, 1, 19) as DelAt, r.DelMan"
        " from tFinaRecycle r"
        " left join dFinaInfo f on f.FinaID=r.FinaID order by r.DelTime desc, r.RecycleID desc"));
    list.setUpdateTable(QString());
}

int RestoreAccount(Database& db, int recycleId) {
    const auto row = ReadBinRow(db, recycleId);
    if (!row)
        return 0;
    const int finaId = EntryOfBinRow(*row).finaId();
    const auto account = ReadAccount(db, finaId);
    return account && !account->retired ? finaId : 0;
}

int RestoreFromRecycleBin(Database& db, int recycleId, int finaId, int operBatchNo) {
    Transaction tx(db);
    LedgerChangeRecorder change(db, LedgerChangeKind::Restore);
    const auto row = ReadBinRow(db, recycleId);
    if (!row)
        throw DbError(QStringLiteral("回收站中已没有这条记录, 请刷新后再试"));
    change.watchBinRow(recycleId);
    const EntryRow entry = EntryOfBinRow(*row);
    auto text = [&entry](int c) { return entry.values.value(c).toString(); };
    // The entry's own values go through the ledger's post, which numbers it at the end of its
    // day and moves the balances as for any new entry.
    Dataset edit(&db);
    NewFinaEdit(edit);
    edit.setValue(col::BusiDir, entry.busiDir());
    edit.setValue(col::FinaID, finaId != 0 ? finaId : entry.finaId());
    edit.setValue(col::BusiDate, entry.day());
    edit.setValue(col::OccurAmt, QVariant::fromValue(entry.occurAmt()));
    edit.setValue(col::ItemName, text(4));
    edit.setValue(col::MyMemo, text(5));
    edit.setValue(col::Benifit, text(6));
    edit.setValue(col::DutyMan, text(9));
    edit.setValue(col::LogMan, text(10));
    const EditOutcome posted = InsertFinaDetail(edit, operBatchNo);
    Statement del(db, QStringLiteral("delete from tFinaRecycle where RecycleID=:RecycleID"));
    del.bind(":RecycleID", recycleId);
    del.run();
    change.finish();
    tx.commit();
    return posted.id;
}

void PurgeFromRecycleBin(Database& db, int recycleId) {
    Transaction tx(db);
    LedgerChangeRecorder change(db, LedgerChangeKind::Purge);
    change.watchBinRow(recycleId);
    Statement del(db, QStringLiteral("delete from tFinaRecycle where RecycleID=:RecycleID"));
    del.bind(":RecycleID", recycleId);
    del.run();
    change.finish();
    tx.commit();
}

}  // namespace vestamor
