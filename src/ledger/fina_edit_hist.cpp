/*
 * Reads the entries of one operation batch, newest first, with each account's name and the amount
 * split by direction into OutAmt and InAmt. Prepare sets the statement once, Open reads the batch
 * afresh, and Reopen reads it again keeping the current row.
 */
#include "ledger/fina_edit_hist.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"

namespace vestamor {

void PrepareFinaEditHist(Dataset& ds) {
    // A direction other than 1 or 2 gives 0 in both columns; the inner join leaves out entries
    // whose account has no dFinaInfo row.
    ds.setSql(QStringLiteral(
        "select a.*, case when BusiDir=1 then a.OccurAmt else 0 end as OutAmt,"
        " case when BusiDir=2 then a.OccurAmt else 0 end as InAmt, b.FinaName"
        " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID"
        " where a.OperBatchNo=:OperBatchNo order by LogTime desc"));
    ds.setFieldKind(col::OutAmt, FieldKind::Money);
    ds.setFieldKind(col::InAmt, FieldKind::Money);
}

void OpenFinaEditHist(Dataset& ds, int operBatchNo) {
    ds.close();
    ds.setParam(QStringLiteral("OperBatchNo"), operBatchNo);
    ds.open();
}

void ReopenFinaEditHist(Dataset& ds, int operBatchNo) {
    // A closed set has no row to keep, so it is opened plainly.
    if (!ds.isOpen()) {
        OpenFinaEditHist(ds, operBatchNo);
        return;
    }
    ds.setParam(QStringLiteral("OperBatchNo"), operBatchNo);
    ReopenKeepRecNo(ds);
}

}  // namespace vestamor
