#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vestamor {

class Dataset;

// Statistics kind, stored in every statistics row as nType.
enum class StatKind { Day = 1, Month = 2, Year = 3 };

// Breakdown kind, stored in every breakdown row as StatType; None is a drill-down from the
// statistics grid itself.
enum class StatType { None = 0, Fina = 1, Benifit = 2, Item = 3 };

// Gives the statistics or breakdown dataset its calculated DiffAmt (InAmt - OutAmt) and the money
// kinds of its sums. Done once, before the first open.
void PrepareFinaStat(Dataset& qrFinaStat);

// The statistics statements. From and to are days as "yyyy-MM-dd", both included. Direction 0
// counts both directions, 1 or 2 only that one. Rows are the periods with entries, newest first;
// entries of retired accounts are counted.
void OpenDayStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to);
void OpenMonthStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to);
void OpenYearStat(Dataset& qrFinaStat, int busiDir, const QString& from, const QString& to);
void OpenStat(Dataset& qrFinaStat, StatKind kind, int busiDir, const QString& from, const QString& to);
// The same statement and values set but not run, for a read elsewhere (Dataset::wholeReader);
// rows already held stay until it is taken in.
void SetStatStatement(Dataset& qrFinaStat, StatKind kind, int busiDir, const QString& from, const QString& to);

struct StatRange {
    QDate from;
    QDate to;
};
// The range of the month kind: the first day of the start month to the last day of the end month.
StatRange MonthStatRange(int fromYear, int fromMonth, int toYear, int toMonth);
// The range of the year kind: 1 January of the start year to 31 December of the end year.
StatRange YearStatRange(int fromYear, int toYear);

// The period a statistics row's BusiDate label stands for: a day ("2024-03-05"), a month
// ("2024-3") or a year ("2024"). The end is the end of its last day. Invalid when the label
// does not read as the kind.
struct StatPeriod {
    QDateTime begin;
    QDateTime end;
    bool isValid() const { return begin.isValid() && end.isValid(); }
};
StatPeriod StatRowPeriod(StatKind kind, const QString& label);

// The breakdown of a period by account, beneficiary or category, in ascending order of the key.
// The join to the accounts does not look at IsDel, so retired accounts keep their rows.
void OpenStatDetail(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin, const QDateTime& end);
void SetStatDetailStatement(Dataset& qrFinaStatDetail, StatType statType, const QDateTime& begin,
                            const QDateTime& end);

// The key field a breakdown kind shows and its title.
QString StatKeyField(StatType statType);
QString StatKeyTitle(StatType statType);

}  // namespace vestamor
