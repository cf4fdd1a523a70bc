#include "reports/fina_find.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"

#include <QStringList>

namespace vestamor {

namespace {

const QString kAll = QStringLiteral("全部");

bool HasAccount(const QString& finaValue) { return !finaValue.isEmpty() && finaValue != QLatin1String("0"); }

const QString kFoundColumns = QStringLiteral(
    "select a.ID, a.BusiDate, b.FinaName, b.FinaProp,"
    " case when a.BusiDir=1 then a.OccurAmt else 0 end as OutAmt,"
    " case when a.BusiDir=2 then a.OccurAmt else 0 end as InAmt, a.OccurAmt,"
    " a.MyMemo, a.BusiDir, a.Benifit, a.ItemName, a.FinaBal, a.DutyMan, a.LogMan, a.LogTime,"
    " a.DayRecNo, a.FinaRecNo, a.FinaID"
    " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID where ");
const QString kFoundOrder = QStringLiteral(" order by a.BusiDate, a.DayRecNo, a.ID");
// The same order from the end: the day index read backwards, no sort either.
const QString kFoundOrderBackwards = QStringLiteral(" order by a.BusiDate desc, a.DayRecNo desc, a.ID desc");

// A filter's condition and its values. For the list the account is compared as "+a.FinaID", which
// keeps the engine on the day index: a page is then read in the list's order and stops when full,
// where the account's own index would sort all its later entries for every page.
struct Condition {
    QString text;
    QMap<QString, QVariant> params;
};

Condition BuildCondition(const FindFilter& filter, bool forList) {
    Condition c;
    c.text = QStringLiteral("1=1");
    if (filter.dirIndex == FindOut)
        c.text += QStringLiteral(" and a.BusiDir=1");
    else if (filter.dirIndex == FindIn)
        c.text += QStringLiteral(" and a.BusiDir=2");
    c.text += QStringLiteral(" and a.BusiDate between :FromDate and :ToDate");
    c.params[QStringLiteral("FromDate")] = filter.from;
    c.params[QStringLiteral("ToDate")] = filter.to;
    if (HasAccount(filter.finaValue)) {
        c.text += forList ? QStringLiteral(" and +a.FinaID=:FinaID") : QStringLiteral(" and a.FinaID=:FinaID");
        bool numeric = false;
        const qlonglong finaId = filter.finaValue.toLongLong(&numeric);
        c.params[QStringLiteral("FinaID")] = numeric ? QVariant(finaId) : QVariant(filter.finaValue);
    }
    if (filter.itemName != kAll) {
        c.text += QStringLiteral(" and a.ItemName=:ItemName");
        c.params[QStringLiteral("ItemName")] = filter.itemName;
    }
    if (filter.benifit != kAll) {
        c.text += QStringLiteral(" and a.Benifit=:Benifit");
        c.params[QStringLiteral("Benifit")] = filter.benifit;
    }
    if (!filter.memo.isEmpty()) {
        c.text += QStringLiteral(" and a.MyMemo like :MyMemo");
        c.params[QStringLiteral("MyMemo")] = QString(QLatin1Char('%') + filter.memo + QLatin1Char('%'));
    }
    return c;
}

// A found row's place in the list's order: its day, its place in the day and its ID.
struct FoundKey {
    QVariant day;
    QVariant dayRecNo;
    QVariant id;
};

// The statement of the page at `where`. After or before a row, the day of that row replaces the
// range's start (or end), so the engine seeks straight to it, and the rest of the key is compared
// only within that day: a page costs the same at the end of twenty years as at their start. From
// either end of the list the rows skipped are stepped over in the day index.
PageStatement FoundPage(const Condition& c, const PageAnchor& where, const FoundKey& key, int pageSize) {
    PageStatement page;
    page.params = c.params;
    page.sql = kFoundColumns + c.text;
    page.where = where;
    switch (where.from) {
    case PageAnchor::From::After:
        page.sql += QStringLiteral(" and (a.BusiDate>:FromDate or a.DayRecNo>:KeyDayRecNo"
                                   " or (a.DayRecNo=:KeyDayRecNo and a.ID>:KeyID))");
        page.params[QStringLiteral("FromDate")] = key.day;
        break;
    case PageAnchor::From::Before:
        page.sql += QStringLiteral(" and (a.BusiDate<:ToDate or a.DayRecNo<:KeyDayRecNo"
                                   " or (a.DayRecNo=:KeyDayRecNo and a.ID<:KeyID))");
        page.params[QStringLiteral("ToDate")] = key.day;
        page.backwards = true;
        break;
    case PageAnchor::From::Start:
        break;
    case PageAnchor::From::End:
        page.backwards = true;
        break;
    }
    if (where.from == PageAnchor::From::After || where.from == PageAnchor::From::Before) {
        page.params[QStringLiteral("KeyDayRecNo")] = key.dayRecNo;
        page.params[QStringLiteral("KeyID")] = key.id;
    }
    page.sql += (page.backwards ? kFoundOrderBackwards : kFoundOrder) + QStringLiteral(" limit :PageSize");
    page.params[QStringLiteral("PageSize")] = pageSize;
    if (where.skip > 0) {
        page.sql += QStringLiteral(" offset :Skip");
        page.params[QStringLiteral("Skip")] = where.skip;
    }
    return page;
}

PageStatement FoundPageAfter(const Condition& c, const FoundKey& key, int pageSize) {
    if (!key.day.isValid())
        return FoundPage(c, PageAnchor{}, key, pageSize);
    return FoundPage(c, PageAnchor{PageAnchor::From::After, -1, 0}, key, pageSize);
}

QMap<QString, FieldKind> FoundKinds() {
    // The list only shows the stamp; reading it as a local date-time costs a time-zone look-up
    // per row, which a month of entries feels.
    return {{QStringLiteral("outamt"), FieldKind::Money},
            {QStringLiteral("inamt"), FieldKind::Money},
            {QStringLiteral("logtime"), FieldKind::Text}};
}

}  // namespace

void OpenFinaFind(Dataset& qrFinaFind, const FindFilter& filter, int pageSize, int firstPageSize) {
    const Condition condition = BuildCondition(filter, true);
    qrFinaFind.close();
    qrFinaFind.clearTotals();
    // The whole statement, for whoever reads the dataset's text; the rows come page by page.
    qrFinaFind.setSql(kFoundColumns + condition.text + kFoundOrder);
    qrFinaFind.clearParams();
    for (auto it = condition.params.cbegin(); it != condition.params.cend(); ++it)
        qrFinaFind.setParam(it.key(), it.value());
    const QMap<QString, FieldKind> kinds = FoundKinds();
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        qrFinaFind.setFieldKind(it.key(), it.value());
    qrFinaFind.setPaging(pageSize, [condition](const Dataset& list, const PageAnchor& where, int size) {
        FoundKey key;
        if (where.row >= 0) {
            key.day = list.valueAt(where.row, list.fieldIndex(col::BusiDate));
            key.dayRecNo = list.valueAt(where.row, list.fieldIndex(col::DayRecNo));
            key.id = list.valueAt(where.row, list.fieldIndex(col::ID));
        }
        return FoundPage(condition, where, key, size);
    }, firstPageSize);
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

FindTotals ReadFindTotals(Database& db, const FindFilter& filter) {
    const Condition condition = BuildCondition(filter, false);
    Statement stmt(db, QStringLiteral("select count(*), sum(case when a.BusiDir=1 then a.OccurAmt else 0 end),"
                                      " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end)"
                                      " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID where ") +
                               condition.text);
    for (auto it = condition.params.cbegin(); it != condition.params.cend(); ++it)
        stmt.bind((QLatin1Char(':') + it.key()).toUtf8().constData(), it.value());
    FindTotals totals;
    if (stmt.step()) {
        totals.count = static_cast<int>(stmt.int64(0));
        totals.outAmt = Money::fromUnits(stmt.int64(1));
        totals.inAmt = Money::fromUnits(stmt.int64(2));
    }
    return totals;
}

void SetFindTotals(Dataset& qrFinaFind, const FindTotals& totals) {
    qrFinaFind.setTotals({{QStringLiteral("OutAmt"), QVariant::fromValue(totals.outAmt)},
                          {QStringLiteral("InAmt"), QVariant::fromValue(totals.inAmt)}},
                         totals.count);
}

QStringList FoundRowFields() {
    return {QStringLiteral("ID"),       QStringLiteral("BusiDate"), QStringLiteral("FinaName"),
            QStringLiteral("FinaProp"), QStringLiteral("OutAmt"),   QStringLiteral("InAmt"),
            QStringLiteral("OccurAmt"), QStringLiteral("MyMemo"),   QStringLiteral("BusiDir"),
            QStringLiteral("Benifit"),  QStringLiteral("ItemName"), QStringLiteral("FinaBal"),
            QStringLiteral("DutyMan"),  QStringLiteral("LogMan"),   QStringLiteral("LogTime"),
            QStringLiteral("DayRecNo"), QStringLiteral("FinaRecNo"), QStringLiteral("FinaID")};
}

FoundRowReader::FoundRowReader(Database& db, const FindFilter& filter) : db_(db), filter_(filter) {}

bool FoundRowReader::next(QVector<QVariant>& row) {
    constexpr int kStreamPage = 1000;
    if (used_ >= page_.size()) {
        if (lastPage_)
            return false;
        const Condition condition = BuildCondition(filter_, true);
        PageStatement page;
        if (!started_) {
            page = FoundPageAfter(condition, FoundKey{}, kStreamPage);
        } else {
            const QVector<QVariant>& last = page_.last();
            // ID, BusiDate and DayRecNo stand first, second and sixteenth in the list's columns.
            page = FoundPageAfter(condition, FoundKey{last.at(1), last.at(15), last.at(0)}, kStreamPage);
        }
        started_ = true;
        page_ = Dataset::readPage(db_, page, FoundKinds()).rows;
        used_ = 0;
        lastPage_ = page_.size() < kStreamPage;
        if (page_.isEmpty())
            return false;
    }
    row = page_.at(used_++);
    return true;
}

void ForEachFoundRow(Database& db, const FindFilter& filter, const std::function<bool(const QVector<QVariant>&)>& row) {
    FoundRowReader reader(db, filter);
    QVector<QVariant> values;
    while (reader.next(values))
        if (!row(values))
            return;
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
