#include "reports/fina_find.h"

#include "data/columns.h"
#include "data/dataset.h"

namespace vestamor {

namespace {

const QString kAll = QStringLiteral("全部");

bool HasAccount(const QString& finaValue) { return !finaValue.isEmpty() && finaValue != QLatin1String("0"); }

}  // namespace

void OpenFinaFind(Dataset& qrFinaFind, const FindFilter& filter) {
    QString condition = QStringLiteral("1=1");
    if (filter.dirIndex == FindOut)
        condition += QStringLiteral(" and a.BusiDir=1");
    else if (filter.dirIndex == FindIn)
        condition += QStringLiteral(" and a.BusiDir=2");
    condition += QStringLiteral(" and a.BusiDate between :FromDate and :ToDate");
    if (HasAccount(filter.finaValue))
        condition += QStringLiteral(" and a.FinaID=:FinaID");
    if (filter.itemName != kAll)
        condition += QStringLiteral(" and a.ItemName=:ItemName");
    if (filter.benifit != kAll)
        condition += QStringLiteral(" and a.Benifit=:Benifit");
    if (!filter.memo.isEmpty())
        condition += QStringLiteral(" and a.MyMemo like :MyMemo");

    qrFinaFind.close();
    qrFinaFind.setSql(QStringLiteral(
        "select a.ID, a.BusiDate, b.FinaName, b.FinaProp,"
        " case when a.BusiDir=1 then a.OccurAmt else 0 end as OutAmt,"
        " case when a.BusiDir=2 then a.OccurAmt else 0 end as InAmt, a.OccurAmt,"
        " a.MyMemo, a.BusiDir, a.Benifit, a.ItemName, a.FinaBal, a.DutyMan, a.LogMan, a.LogTime,"
        " a.DayRecNo, a.FinaRecNo, a.FinaID"
        " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID"
        " where ") + condition + QStringLiteral(" order by a.BusiDate, a.DayRecNo"));
    qrFinaFind.setFieldKind(col::OutAmt, FieldKind::Money);
    qrFinaFind.setFieldKind(col::InAmt, FieldKind::Money);
    // The list only shows the stamp; reading it as a local date-time costs a time-zone look-up
    // per row, which a month of entries feels.
    qrFinaFind.setFieldKind(col::LogTime, FieldKind::Text);
    qrFinaFind.clearParams();
    qrFinaFind.setParam(QStringLiteral("FromDate"), filter.from);
    qrFinaFind.setParam(QStringLiteral("ToDate"), filter.to);
    if (HasAccount(filter.finaValue)) {
        bool numeric = false;
        const qlonglong finaId = filter.finaValue.toLongLong(&numeric);
        qrFinaFind.setParam(QStringLiteral("FinaID"), numeric ? QVariant(finaId) : QVariant(filter.finaValue));
    }
    if (filter.itemName != kAll)
        qrFinaFind.setParam(QStringLiteral("ItemName"), filter.itemName);
    if (filter.benifit != kAll)
        qrFinaFind.setParam(QStringLiteral("Benifit"), filter.benifit);
    if (!filter.memo.isEmpty())
        qrFinaFind.setParam(QStringLiteral("MyMemo"), QLatin1Char('%') + filter.memo + QLatin1Char('%'));
    qrFinaFind.open();
}

void OpenFinaFind(Dataset& qrFinaFind, int dirIndex, const QString& finaValue, const QString& from, const QString& to,
                  const QString& itemName, const QString& benifit, const QString& memo) {
    FindFilter filter;
    filter.dirIndex = dirIndex;
    filter.finaValue = finaValue;
    filter.from = from;
    filter.to = to;
    filter.itemName = itemName;
    filter.benifit = benifit;
    filter.memo = memo;
    OpenFinaFind(qrFinaFind, filter);
}

QString FindFromStatTitle(const QString& periodLabel, const FindFilter& filter, const QString& finaName) {
    QString title = QStringLiteral("收支查询:%1 ").arg(periodLabel);
    if (HasAccount(filter.finaValue))
        title += QStringLiteral("账户[%1] ").arg(finaName);
    if (filter.dirIndex == FindOut)
        title += QStringLiteral("支出 ");
    else if (filter.dirIndex == FindIn)
        title += QStringLiteral("收入 ");
    if (filter.benifit != kAll)
        title += QStringLiteral("受益人[%1] ").arg(filter.benifit);
    if (filter.itemName != kAll)
        title += QStringLiteral("科目[%1] ").arg(filter.itemName);
    return title;
}

}  // namespace vestamor
