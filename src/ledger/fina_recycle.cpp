#include "ledger/fina_recycle.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_intf.h"
#include "ledger/recycle_store.h"
#include "ledger/ledger_change.h"

#include <QDateTime>

namespace vestamor {

using namespace uFinaIntf;

void PrepareRecycleList(Dataset& list) {
    list.close();
    // Deletions within one millisecond keep their order by the bin's own numbers.
    const bool server = list.database() && list.database()->isServer();
    list.setSql(QStringLiteral(
        "select r.RecycleID, r.ID, r.BusiDate, r.BusiDir, r.OccurAmt, r.FinaID, f.FinaName, f.IsDel, r.ItemName,"
        " r.Benifit, r.MyMemo, r.DutyMan, r.LogMan, r.DelTime, %1 as DelAt, r.DelMan"
        " from tFinaRecycle r"
        " left join dFinaInfo f on f.FinaID=r.FinaID order by r.DelTime desc, r.RecycleID desc")
                    .arg(server ? QStringLiteral("to_char(r.DelTime, 'YYYY-MM-DD HH24:MI:SS')")
                                : QStringLiteral("substr(r.DelTime, 1, 19)")));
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
    const EntryRow stored = EntryOfBinRow(*row);
    // The entry's own values go through the ledger's post, which numbers it at the end of its
    // day and moves the balances as for any new entry.
    // Its place, balance, batch and log time are the post's, as for any new entry.
    LedgerEntry entry = EntryOf(stored);
    if (finaId != 0)
        entry.finaId = finaId;
    entry.logTime = QDateTime();
    const LedgerEntry posted = PostEntry(db, entry, operBatchNo);
    RemoveBinRow(db, recycleId);
    change.finish();
    tx.commit();
    return posted.id;
}

void PurgeFromRecycleBin(Database& db, int recycleId) {
    Transaction tx(db);
    LedgerChangeRecorder change(db, LedgerChangeKind::Purge);
    change.watchBinRow(recycleId);
    RemoveBinRow(db, recycleId);
    change.finish();
    tx.commit();
}

}  // namespace vestamor
