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
    qrFinaStat.setSql(StatSql(kind, busiDir, ReadsDayTotals(qrFinaStat)));
    qrFinaStat.clearParams();
    qrFinaStat.setParam(QStringLiteral("FromDate"), from);
    qrFinaStat.setParam(QStringLiteral("ToDate"), to);
    if (busiDir == 1 || busiDir == 2)
        qrFinaStat.setParam(QStringLiteral("BusiDir"), busiDir);
    qrFinaStat.open();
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

// Every breakdown sums the period's entries per key and account first and lets only those few
// sums meet the account names: summing the sums per key gives the same figures as grouping the
// joined entries, and entries of an account that has no row stay out as the join leaves them.
// The sums per account come from the day totals; those per beneficiary or category from an
// index that holds day, key, account, direction and amount, read in day order for the period
// alone. Neither needs statistics on the file to be chosen, since nothing else holds the columns
// the inner query reads.
QString DetailSql(StatType statType, bool dayTotals) {
    const QString inner =
        statType == StatType::Fina && dayTotals
            ? QStringLiteral("select a.FinaID, sum(a.RecNum) as RecNum,"
                             " sum(case when a.BusiDir=1 then a.SumAmt else 0 end) as OutAmt,"
                             " sum(case when a.BusiDir=2 then a.SumAmt else 0 end) as InAmt"
                             " from tFinaDaySum a where a.BusiDate between :BeginDate and :EndDate group by %1")
            : QStringLiteral("select %1 Count(1) as RecNum,"
                             " sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
                             " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt"
                             " from tFinaDetail a where a.BusiDate between :BeginDate and :EndDate group by %2");
    switch (statType) {
    case StatType::Benifit:
        return QStringLiteral("select 0 as FinaID, ' ' as FinaName, s.Benifit, ' ' as ItemName, 2 as StatType,"
                              " sum(s.RecNum) as RecNum, sum(s.OutAmt) as OutAmt, sum(s.InAmt) as InAmt from (") +
               inner.arg(QStringLiteral("a.Benifit, a.FinaID,"), QStringLiteral("a.Benifit, a.FinaID")) +
               QStringLiteral(") s inner join dFinaInfo b on s.FinaID=b.FinaID group by s.Benifit order by s.Benifit");
    case StatType::Item:
        return QStringLiteral("select 0 as FinaID, ' ' as FinaName, ' ' as Benifit, s.ItemName, 3 as StatType,"
                              " sum(s.RecNum) as RecNum, sum(s.OutAmt) as OutAmt, sum(s.InAmt) as InAmt from (") +
               inner.arg(QStringLiteral("a.ItemName, a.FinaID,"), QStringLiteral("a.ItemName, a.FinaID")) +
               QStringLiteral(") s inner join dFinaInfo b on s.FinaID=b.FinaID group by s.ItemName order by s.ItemName");
    default:
        // The unary + keeps the planner, which has no statistics on a user's file, from walking
        // every account's entries through the account index when it reads the entries.
        return QStringLiteral("select s.FinaID, b.FinaName, ' ' as Benifit, ' ' as ItemName, 1 as StatType,"
                              " sum(s.RecNum) as RecNum, sum(s.OutAmt) as OutAmt, sum(s.InAmt) as InAmt from (") +
               (dayTotals ? inner.arg(QStringLiteral("a.FinaID"))
                          : inner.arg(QStringLiteral("a.FinaID,"), QStringLiteral("+a.FinaID"))) +
               QStringLiteral(") s inner join dFinaInfo b on s.FinaID=b.FinaID"
                              " group by s.FinaID, b.FinaName order by s.FinaID, b.FinaName");
    }
}

}  // namespace

void OpenStatDetail(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin, const QDateTime& end) {
    qrFinaStatDetail.close();
    qrFinaStatDetail.setSql(DetailSql(statType, ReadsDayTotals(qrFinaStatDetail)));
    qrFinaStatDetail.clearParams();
    // BusiDate holds whole days as "yyyy-MM-dd": bounding by the days of the period takes in
    // every entry of the last day, and a begin with a time of day would leave out the first.
    qrFinaStatDetail.setParam(QStringLiteral("BeginDate"), begin.date());
    qrFinaStatDetail.setParam(QStringLiteral("EndDate"), end.date());
    qrFinaStatDetail.open();
}

}  // namespace vestamor
