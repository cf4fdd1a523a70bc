#pragma once

#include "common/money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// A budget against what the entries of its category did.
//
// What counts: for a budget of direction d (1 支出, 2 收入), the entries of its category in the
// period, those of direction d added and those of the other direction taken off. An expense
// category's income entries are refunds (a returned purchase booked to 服装鞋袜 as 收入), so
// "spent" is what the category really cost; an income category's expenses (a salary clawed
// back) likewise come off what was taken in. Moving one's own money between accounts is not an
// entry here, so there is nothing else to leave out. Every entry counts, whatever its account.

struct BudgetLine {
    QString itemName;
    int busiDir = 1;
    Money budget;   // the period's budget, carry-over included
    Money carried;  // the part of `budget` carried over from before the period (either sign)
    Money spent;
    Money left;     // budget - spent; negative when over
    bool operator==(const BudgetLine&) const = default;
};

struct BudgetReport {
    QVector<BudgetLine> lines;  // the settings list's order of the categories, then the others by name
    Money budget, spent, left;
    bool operator==(const BudgetReport&) const = default;
};

// Every category of direction `busiDir` with a budget in the period, with something carried
// into it, or that cost something in it (took something in, for income) without a budget. A month's budget with carry-over is its own amount plus what was left of the
// month before; a year's is its twelve amounts plus what was left before January (so its
// `left` is what December passes on).
BudgetReport BudgetForMonth(Database& db, int busiDir, int year, int month);
BudgetReport BudgetForYear(Database& db, int busiDir, int year);
// The first day of the first month that has a budget of direction `busiDir`; nothing when none
// has. Before it no month has a budget or anything carried into it.
std::optional<QDate> FirstBudgetedMonth(Database& db, int busiDir);
// Each month of [fromYear-fromMonth, toYear-toMonth] as BudgetForMonth gives it, in their order,
// from one read of the file.
QVector<BudgetReport> BudgetForMonths(Database& db, int busiDir, int fromYear, int fromMonth, int toYear, int toMonth);

// What the entries of each category and direction did in each month of [from, to], as signed by
// the rule above for a budget of direction `busiDir`: key "yyyy-MM", then category.
using MonthActuals = QHash<QString, QHash<QString, Money>>;
MonthActuals ActualByMonth(Database& db, int busiDir, const QDate& from, const QDate& to);

// Replaces the `busiDir` budgets of `toYear` by what was spent (or taken in) per category and
// month in `fromYear`, counted as above; a month where nothing was spent gets no budget. How
// many were written.
int FillBudgetFromActual(Database& db, int fromYear, int toYear, int busiDir = 1);

// The statement that sums the entries: one row per day, category and direction of [:FromDate,
// :ToDate], read in the order of the index that holds them all (IX_tFinaDetailItemDay).
QString ActualSumSql();

}  // namespace vestamor
