#include "reports/fina_stat.h"

#include "data/columns.h"
#include "data/dataset.h"

namespace vestamor {

namespace {

// The month label is the year, a hyphen and the month without its leading zero ("2024-3"); the
// ordering takes year and month as numbers, so December comes before November and 2024-10
// before 2024-9.
const char kMonthLabel[] = "substr(a.BusiDate,1,4)||'-'||cast(substr(a.BusiDate,6,2) as integer)";

QString DirCondition(int busiDir) {
    return busiDir == 1 || busiDir == 2 ? QStringLiteral(" and a.BusiDir=:BusiDir") : QString();
}

QString StatSql(StatKind kind, int busiDir) {
    const QString sums = QStringLiteral(
        " Count(1) as RecNum,"
        " sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
        " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt,");
    const QString where =
        QStringLiteral(" from tFinaDetail a where a.BusiDate between :FromDate and :ToDate") + DirCondition(busiDir);
    switch (kind) {
    case StatKind::Day:
        return QStringLiteral("select a.BusiDate as BusiDate,") + sums + QStringLiteral(" 1 as nType") + where +
               QStringLiteral(" group by a.BusiDate order by a.BusiDate desc");
    case StatKind::Month: {
        const QString label = QString::fromLatin1(kMonthLabel);
        return QStringLiteral("select ") + label + QStringLiteral(" as BusiDate,") + sums +
               QStringLiteral(" 2 as nType") + where + QStringLiteral(" group by ") + label +
               QStringLiteral(" order by cast(substr(a.BusiDate,1,4) as integer) desc,"
                              " cast(substr(a.BusiDate,6,2) as integer) desc");
    }
    case StatKind::Year:
        return QStringLiteral("select substr(a.BusiDate,1,4) as BusiDate,") + sums + QStringLiteral(" 3 as nType") +
               where + QStringLiteral(" group by substr(a.BusiDate,1,4) order by substr(a.BusiDate,1,4) desc");
    }
    return QString();
}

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
    qrFinaStat.setSql(StatSql(kind, busiDir));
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

void OpenStatDetail(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin, const QDateTime& end) {
    QString selectList;
    QString key;
    switch (statType) {
    case StatType::Benifit:
        selectList = QStringLiteral("0 as FinaID, ' ' as FinaName, a.Benifit, ' ' as ItemName");
        key = QStringLiteral("a.Benifit");
        break;
    case StatType::Item:
        selectList = QStringLiteral("0 as FinaID, ' ' as FinaName, ' ' as Benifit, a.ItemName");
        key = QStringLiteral("a.ItemName");
        break;
    default:
        statType = StatType::Fina;
        selectList = QStringLiteral("a.FinaID, b.FinaName, ' ' as Benifit, ' ' as ItemName");
        key = QStringLiteral("a.FinaID, b.FinaName");
        break;
    }
    const QString sql =
        statType == StatType::Fina
            // The entries of the period are summed per account first, read in day order (the
            // unary + keeps the planner, which has no statistics on a user's file, from walking
            // every account's entries through the account index instead), and only the few sums
            // meet the account names. Summing the sums per account and name gives the same
            // figures as grouping the joined entries.
            ? QStringLiteral("select %1, %2 as StatType, sum(s.RecNum) as RecNum, sum(s.OutAmt) as OutAmt,"
                             " sum(s.InAmt) as InAmt from (select a.FinaID, Count(1) as RecNum,"
                             " sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
                             " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt"
                             " from tFinaDetail a where a.BusiDate between :BeginDate and :EndDate"
                             " group by +a.FinaID) s inner join dFinaInfo b on s.FinaID=b.FinaID"
                             " group by s.FinaID, b.FinaName order by s.FinaID, b.FinaName")
                  .arg(selectList.replace(QStringLiteral("a.FinaID"), QStringLiteral("s.FinaID")))
                  .arg(static_cast<int>(statType))
            : QStringLiteral("select %1, %2 as StatType, Count(1) as RecNum,"
                             " sum(case when a.BusiDir=1 then a.OccurAmt else 0 end) as OutAmt,"
                             " sum(case when a.BusiDir=2 then a.OccurAmt else 0 end) as InAmt"
                             " from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID"
                             " where a.BusiDate between :BeginDate and :EndDate group by %3 order by %3")
                  .arg(selectList)
                  .arg(static_cast<int>(statType))
                  .arg(key);
    qrFinaStatDetail.close();
    qrFinaStatDetail.setSql(sql);
    qrFinaStatDetail.clearParams();
    // BusiDate holds whole days as "yyyy-MM-dd": bounding by the days of the period takes in
    // every entry of the last day, and a begin with a time of day would leave out the first.
    qrFinaStatDetail.setParam(QStringLiteral("BeginDate"), begin.date());
    qrFinaStatDetail.setParam(QStringLiteral("EndDate"), end.date());
    qrFinaStatDetail.open();
}

}  // namespace vestamor
