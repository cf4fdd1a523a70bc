#include "accounts/fina_list.h"

#include "data/counters.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"

namespace vestamor {

void PrepareFinaList(Dataset& qrFinaInfo) {
    qrFinaInfo.close();
    qrFinaInfo.setSql(QStringLiteral("select * from dFinaInfo where 1=2"));
    qrFinaInfo.setUpdateTable(QStringLiteral("dFinaInfo"));
}

void OpenFinaList(Dataset& qrFinaInfo) {
    qrFinaInfo.close();
    qrFinaInfo.setSql(QStringLiteral("select * from dFinaInfo where IsDel=0 order by FinaProp, FinaName"));
    qrFinaInfo.open();
}

void AppendFina(Dataset& qrFinaInfo) { AppendBlankRecord(qrFinaInfo); }

void DeleteFina(Dataset& qrFinaInfo) {
    if (!qrFinaInfo.isOpen() || qrFinaInfo.isEmpty())
        return;
    if (!qrFinaInfo.isEditing())
        qrFinaInfo.edit();
    qrFinaInfo.setValue(QStringLiteral("IsDel"), true);
    qrFinaInfo.post();
    qrFinaInfo.refresh();
}

void AssignFinaID(Dataset& qrFinaInfo) {
    if (qrFinaInfo.integer(QStringLiteral("FinaID")) != 0)
        return;
    Database* db = qrFinaInfo.database();
    if (!db)
        throw DbError(QStringLiteral("数据库未打开"));
    qrFinaInfo.setValue(QStringLiteral("FinaID"), GetNextID(*db, QStringLiteral("FinaID")));
}

}  // namespace vestamor
