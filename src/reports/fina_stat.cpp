#include "reports/fina_stat.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "data/schema.h"

namespace vestamor {

namespace {

// The month label is the year, a hyphen and the month without its leading zero ("2024-3"); the
// ordering takes year and month as numbers, so December comes before November and 2024-10
// before 2024-9.
const char kMonthLabel[] = "substr(a.BusiDate,1,4)||'-'||cast(substr(a.BusiDate,6,2) as integer)";

QString DirCondition(int busiDir) {
    return busiDir == 1 || busiDir == 2 ? QStringLiteral(" and a.BusiDir=:BusiDir") : QString();
}

// The sums of one day, read from the day totals: a few rows per day whatever the number of
// entries. Without them (a file opened read-only before they were built) the entries are summed
// directly, which gives the same figures.
QString DaySums(int busiDir, bool dayTotals) {
    const QString sums =
        dayTotals ? QStringLiteral("select a.BusiDate as BusiDate, sum(a.RecNum) as RecNum,"
                                   " sum(case when a.BusiDir=1 then a.SumAmt else 0 end) as OutAmt,"
                                   " sum(case when a.BusiDir=2 then a.SumAmt else 0 end) as InAmt"
                                   " from tFinaDaySum a")
                  : QStringLiteral("select a.BusiDate as BusiDate, Count(1) as RecNum,"
                                   " sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
                                   " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt"
                                   " from tFinaDetail a");
    return sums + QStringLiteral(" where a.BusiDate between :FromDate and :ToDate") + DirCondition(busiDir) +
           QStringLiteral(" group by a.BusiDate");
}

// Months and years add up the days' sums: the days come grouped in the order the index holds
// them, and only the few day rows are sorted into months or years.
QString StatSql(StatKind kind, int busiDir, bool dayTotals) {
    const QString days = DaySums(busiDir, dayTotals);
    const QString sums = QStringLiteral(" sum(a.RecNum) as RecNum, sum(a.OutAmt) as OutAmt, sum(a.InAmt) as InAmt,");
    const QString from = QStringLiteral(" from (") + days + QStringLiteral(") a");
    switch (kind) {
    case StatKind::Day:
        return QStringLiteral("select a.BusiDate as BusiDate, a.RecNum as RecNum, a.OutAmt as OutAmt,"
                              " a.InAmt as InAmt, 1 as nType") +
               from + QStringLiteral(" order by a.BusiDate desc");
    case StatKind::Month: {
        const QString label = QString::fromLatin1(kMonthLabel);
        return QStringLiteral("select ") + label + QStringLiteral(" as BusiDate,") + sums +
               QStringLiteral(" 2 as nType") + from + QStringLiteral(" group by ") + label +
               QStringLiteral(" order by cast(substr(a.BusiDate,1,4) as integer) desc,"
                              " cast(substr(a.BusiDate,6,2) as integer) desc");
    }
    case StatKind::Year:
        return QStringLiteral("select substr(a.BusiDate,1,4) as BusiDate,") + sums + QStringLiteral(" 3 as nType") +
               from + QStringLiteral(" group by substr(a.BusiDate,1,4) order by substr(a.BusiDate,1,4) desc");
    }
    return QString();
}

bool ReadsDayTotals(Dataset& d) { return d.database() && HasDayTotals(*d.database()); }

}  // namespace

void PrepareFinaStat(Dataset& qrFinaStat) {
    // A day row's label is kept as the text it was grouped by, like the month and year labels.
    qrFinaStat.setFieldKind(col::BusiDate, FieldKind::Text);
    qrFinaStat.setFieldKind(QStringLiteral("RecNum"), FieldKind::Integer);
    qrFinaStat.setFieldKind(col::OutAmt, FieldKind::Money);
    qrFinaStat.setFieldKind(col::InAmt, FieldKind::Money);
    qrFinaStat.setFieldKind(col::FinaID, FieldKind::Integer);
    qrFinaStat.setFieldKind(col::FinaName, FieldKind::Text);
    qrFinaStat.setFieldKind(col::Benifit, FieldKind::Text);
    qrFinaStat.setFieldKind(col::ItemName, FieldKind::Text);
    qrFinaStat.setFieldKind(QStringLiteral("nType"), FieldKind::Integer);
    qrFinaStat.setFieldKind(QStringLiteral("StatType"), FieldKind::Integer);
    qrFinaStat.setFieldReadOnly(QStringLiteral("nType"), true);
    qrFinaStat.setFieldReadOnly(QStringLiteral("StatType"), true);
    qrFinaStat.addCalculatedField(QStringLiteral("DiffAmt"), FieldKind::Money);
    qrFinaStat.setCalcHandler([](Dataset& d) {
        d.setCalcValue(QStringLiteral("DiffAmt"),
                       QVariant::fromValue(d.money(col::InAmt) - d.money(col::OutAmt)));
    });
}

void OpenStat(Dataset& qrFinaStat, StatKind kind, int busiDir, const QString& from, const QString& to) {
    qrFinaStat.close();
    SetStatStatement(qrFinaStat, kind, busiDir, from, to);
    qrFinaStat.open();
}

void SetStatStatement(Dataset& qrFinaStat, StatKind kind, int busiDir, const QString& from, const QString& to) {
    qrFinaStat.setSql(StatSql(kind, busiDir, ReadsDayTotals(qrFinaStat)));
    qrFinaStat.clearParams();
    qrFinaStat.setParam(QStringLiteral("FromDate"), from);
    qrFinaStat.setParam(QStringLiteral("ToDate"), to);
    if (busiDir == 1 || busiDir == 2)
        qrFinaStat.setParam(QStringLiteral("BusiDir"), busiDir);
}

void OpenDayStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to) {
    OpenStat(qrFinaStat, StatKind::Day, busiDir, from, to);
}

void OpenMonthStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to) {
    OpenStat(qrFinaStat, StatKind::Month, busiDir, from, to);
}

void OpenYearStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to) {
    OpenStat(qrFinaStat, StatKind::Year, busiDir, from, to);
}

StatRange MonthStatRange(int fromYear, int fromMonth, int toYear, int toMonth) {
    const QDate first(fromYear, fromMonth, 1);
    const QDate lastMonth(toYear, toMonth, 1);
    return {first, lastMonth.isValid() ? QDate(toYear, toMonth, lastMonth.daysInMonth()) : QDate()};
}

StatRange YearStatRange(int fromYear, int toYear) { return {QDate(fromYear, 1, 1), QDate(toYear, 12, 31)}; }

StatPeriod StatRowPeriod(StatKind kind, const QString& label) {
    const QTime endOfDay(23, 59, 59, 999);
    QDate begin;
    QDate end;
    switch (kind) {
    case StatKind::Day:
        begin = QDate::fromString(label, QStringLiteral("yyyy-MM-dd"));
        end = begin;
        break;
    case StatKind::Month:
        begin = QDate::fromString(label + QStringLiteral("-01"), QStringLiteral("yyyy-M-dd"));
        if (begin.isValid())
            end = QDate(begin.year(), begin.month(), begin.daysInMonth());
        break;
    case StatKind::Year:
        begin = QDate::fromString(label + QStringLiteral("-01-01"), QStringLiteral("yyyy-MM-dd"));
        if (begin.isValid())
            end = QDate(begin.year(), 12, 31);
        break;
    }
    if (!begin.isValid())
        return {};
    return {QDateTime(begin, QTime(0, 0)), QDateTime(end, endOfDay)};
}

QString StatKeyField(StatType statType) {
    switch (statType) {
    case StatType::Benifit:
        return col::Benifit;
    case StatType::Item:
        return col::ItemName;
    default:
        return col::FinaName;
    }
}

QString StatKeyTitle(StatType statType) {
    switch (statType) {
    case StatType::Benifit:
        return QStringLiteral("受益人");
    case StatType::Item:
        return QStringLiteral("科目");
    default:
        return QStringLiteral("账户");
    }
}

namespace {

// Every breakdown sums the period first, and only the few sums meet the account names or are
// summed again per key; the figures are those of grouping the entries joined to their accounts.
// Neither way needs statistics on the file to be chosen.
QString DetailSql(StatType statType, bool dayTotals) {
    const QString sums = QStringLiteral(
        " sum(s.RecNum) as RecNum, sum(s.OutAmt) as OutAmt, sum(s.InAmt) as InAmt from (");
    const QString entrySums = QStringLiteral(
        " Count(1) as RecNum, sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
        " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt from tFinaDetail a"
        " where a.BusiDate between :BeginDate and :EndDate");
    // Beneficiaries and categories: each day's entries per key, read from the index that holds
    // day, key, direction, account and amount in the order the grouping wants, so no entry is
    // sorted; only the day rows are. An entry counts when its account has a row, as the join to
    // the accounts would count it (account numbers are unique); the unary + keeps that test from
    // sending the planner to the account index, which would fetch every entry's row.
    auto byKey = [&](const QString& key, const QString& selectList, int type) {
        return QStringLiteral("select %1, %2 as StatType,").arg(selectList).arg(type) + sums +
               QStringLiteral("select a.BusiDate, a.%1,").arg(key) + entrySums +
               QStringLiteral(" and +a.FinaID in (select b.FinaID from dFinaInfo b) group by a.BusiDate, a.%1) s"
                              " group by s.%1 order by s.%1")
                   .arg(key);
    };
    switch (statType) {
    case StatType::Benifit:
        return byKey(QStringLiteral("Benifit"), QStringLiteral("0 as FinaID, ' ' as FinaName, s.Benifit, ' ' as ItemName"),
                     2);
    case StatType::Item:
        return byKey(QStringLiteral("ItemName"), QStringLiteral("0 as FinaID, ' ' as FinaName, ' ' as Benifit, s.ItemName"),
                     3);
    default:
        break;
    }
    // Accounts: the day totals per account, or without them the entries, summed per account
    // (the unary + keeps the planner from walking every account's entries through the account
    // index) before they meet the account names.
    const QString inner =
        dayTotals ? QStringLiteral("select a.FinaID, sum(a.RecNum) as RecNum,"
                                   " sum(case when a.BusiDir=1 then a.SumAmt else 0 end) as OutAmt,"
                                   " sum(case when a.BusiDir=2 then a.SumAmt else 0 end) as InAmt"
                                   " from tFinaDayFinaSum a where a.BusiDate between :BeginDate and :EndDate"
                                   " group by a.FinaID")
                  : QStringLiteral("select a.FinaID,") + entrySums + QStringLiteral(" group by +a.FinaID");
    return QStringLiteral("select s.FinaID, b.FinaName, ' ' as Benifit, ' ' as ItemName, 1 as StatType,") + sums +
           inner +
           QStringLiteral(") s inner join dFinaInfo b on s.FinaID=b.FinaID"
                          " group by s.FinaID, b.FinaName order by s.FinaID, b.FinaName");
}

}  // namespace

void OpenStatDetail(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin, const QDateTime& end) {
    qrFinaStatDetail.close();
    SetStatDetailStatement(qrFinaStatDetail, statType, begin, end);
    qrFinaStatDetail.open();
}

void SetStatDetailStatement(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin,
                            const QDateTime& end) {
    qrFinaStatDetail.setSql(DetailSql(statType, ReadsDayTotals(qrFinaStatDetail)));
    qrFinaStatDetail.clearParams();
    // BusiDate holds whole days as "yyyy-MM-dd": bounding by the days of the period takes in
    // every entry of the last day, and a begin with a time of day would leave out the first.
    qrFinaStatDetail.setParam(QStringLiteral("BeginDate"), begin.date());
    qrFinaStatDetail.setParam(QStringLiteral("EndDate"), end.date());
}

}  // namespace vestamor
