/*
 * Builds budget-against-actual reports per category for one direction, income or expense, with
 * months encoded as year*12 + month - 1. LoadInputs reads budgets, per-day actual sums folded into
 * months, carry-over chain starts and settings-list ranks in one pass, reaching back to the
 * earliest chain start. Summarize turns those inputs into sorted report lines for any month range
 * inside what was read, so BudgetForMonths reads once and summarizes each month.
 * FillBudgetFromActual works the other way, writing one year's positive monthly actuals as budgets
 * for another year.
 */
#include "plans/budget_actual.h"

#include "data/database.h"
#include "data/schema.h"
#include "plans/budget_store.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace vestamor {

namespace {

// March 2026 gives 2026*12 + 2 = 24314, and MonthKey(24314) gives "2026-03", the same shape as the
// first seven characters of a day's text read in ReadActuals.
int MonthIndex(int year, int month) { return year * 12 + (month - 1); }
QString MonthKey(int index) {
    return QStringLiteral("%1-%2").arg(index / 12, 4, 10, QLatin1Char('0')).arg(index % 12 + 1, 2, 10, QLatin1Char('0'));
}

struct Actuals {
    MonthActuals byMonth;
};

// The entries of the period summed per day, category and direction by the engine from the
// index alone, then per month here: the day rows are a few thousand a year whatever the
// number of entries.
Actuals ReadActuals(Database& db, int busiDir, const QDate& from, const QDate& to) {
    Actuals a;
    // An invalid or reversed range gives no actuals.
    if (!from.isValid() || !to.isValid() || from > to)
        return a;
    Statement stmt(db, ActualSumSql());
    stmt.bind(":FromDate", from).bind(":ToDate", to);
    QString lastDay, lastMonth;
    while (stmt.step()) {
        const QString day = stmt.text(0);
        // The month cut is recomputed only when the day text changes, which stays correct whatever
        // order the grouped rows come in.
        if (day != lastDay) {
            lastDay = day;
            lastMonth = day.left(7);
        }
        const QString item = stmt.text(1);
        // Rows of the report's own direction add and rows of the other direction subtract: 50
        // spent and a 20 refund in one category in a month give 30.
        const bool own = stmt.int64(2) == busiDir;
        const Money sum = Money::fromUnits(stmt.int64(3));
        a.byMonth[lastMonth][item] += own ? sum : -sum;
    }
    return a;
}

// The categories of a direction in the order of the settings list.
QHash<QString, int> ListOrder(Database& db, int busiDir) {
    QHash<QString, int> order;
    Statement stmt(db, QStringLiteral("select ItemValue from dSysCfg where ItemName=:Kind order by RecNo, ID"));
    // Direction 2 reads the income list; any other value reads the pay list.
    stmt.bind(":Kind", SysCfgKindName(busiDir == 2 ? SysCfgKind::Income : SysCfgKind::Pay));
    while (stmt.step()) {
        const QString item = stmt.text(0);
        // The first occurrence keeps its rank, so ranks are 0, 1, 2, and so on over distinct
        // names.
        if (!order.contains(item))
            order.insert(item, static_cast<int>(order.size()));
    }
    return order;
}

// The budgets of direction `busiDir` between two months, per category and month.
QHash<QString, QMap<int, Money>> ReadBudgets(Database& db, int busiDir, int fromIndex, int toIndex) {
    QHash<QString, QMap<int, Money>> budgets;
    Statement stmt(db, QStringLiteral("select ItemName, BudgetYear, BudgetMonth, BudgetAmt from dBudget"
                                      " where BusiDir=:BusiDir and BudgetYear between :FromYear and :ToYear"));
    // Whole years are selected here and trimmed to exact months below: for 2025-11 to 2026-02 both
    // years are read, and January to October 2025 are dropped.
    stmt.bind(":BusiDir", busiDir).bind(":FromYear", fromIndex / 12).bind(":ToYear", toIndex / 12);
    while (stmt.step()) {
        const int index = MonthIndex(static_cast<int>(stmt.int64(1)), static_cast<int>(stmt.int64(2)));
        if (index >= fromIndex && index <= toIndex)
            budgets[stmt.text(0)].insert(index, Money::fromUnits(stmt.int64(3)));
    }
    return budgets;
}

// The first month with a budget of each category of the direction.
QHash<QString, int> FirstBudgetMonths(Database& db, int busiDir) {
    QHash<QString, int> first;
    Statement stmt(db, QStringLiteral("select ItemName, min(BudgetYear*12+BudgetMonth-1) from dBudget"
                                      " where BusiDir=:BusiDir group by ItemName"));
    stmt.bind(":BusiDir", busiDir);
    while (stmt.step())
        first.insert(stmt.text(0), static_cast<int>(stmt.int64(1)));
    return first;
}

// What a report of direction `busiDir` over some months needs from the file, read once.
struct BudgetInputs {
    // Where each carried category's chain starts: its carry-over's first month, or its first
    // budget when that comes later.
    QHash<QString, int> chainStart;
    QHash<QString, QMap<int, Money>> budgets;
    Actuals actuals;
    QHash<QString, int> order;
};

BudgetInputs LoadInputs(Database& db, int busiDir, int firstMonth, int lastMonth) {
    BudgetInputs in;
    const bool stored = HasBudgetTables(db);
    // Only chains that start before the period need earlier months.
    int readFrom = firstMonth;
    if (stored) {
        const QHash<QString, int> firstBudget = FirstBudgetMonths(db, busiDir);
        for (const BudgetCarry& c : BudgetCarries(db)) {
            // Carries of the other direction, or of categories with no budget in this direction,
            // start no chain.
            if (c.busiDir != busiDir || !firstBudget.contains(c.itemName))
                continue;
            // A carry from 2025-01 with a first budget in 2025-04 starts its chain at 2025-04.
            const int start = std::max(MonthIndex(c.fromYear, c.fromMonth), firstBudget.value(c.itemName));
            in.chainStart.insert(c.itemName, start);
            readFrom = std::min(readFrom, start);
        }
        in.budgets = ReadBudgets(db, busiDir, readFrom, lastMonth);
    }
    // The last month's final day is taken from its first day: for 2026-02, actuals run up to
    // 2026-02-28. Without budget tables, only actuals and list order are read.
    const QDate lastDay(lastMonth / 12, lastMonth % 12 + 1, 1);
    in.actuals = ReadActuals(db, busiDir, QDate(readFrom / 12, readFrom % 12 + 1, 1),
                             QDate(lastDay.year(), lastDay.month(), lastDay.daysInMonth()));
    in.order = ListOrder(db, busiDir);
    return in;
}

// The report of the months [firstMonth, lastMonth] from inputs read for them or a wider range.
BudgetReport Summarize(const BudgetInputs& in, int busiDir, int firstMonth, int lastMonth) {
    BudgetReport report;
    const QHash<QString, QMap<int, Money>>& budgets = in.budgets;
    auto actual = [&in](int month, const QString& item) { return in.actuals.byMonth.value(MonthKey(month)).value(item); };

    QSet<QString> items;
    for (auto b = budgets.cbegin(); b != budgets.cend(); ++b) {
        // lowerBound finds the first budget month at or after firstMonth; the category is listed
        // when that month is still within the period.
        const auto inPeriod = b.value().lowerBound(firstMonth);
        if (inPeriod != b.value().cend() && inPeriod.key() <= lastMonth)
            items.insert(b.key());
    }
    // A category without a budget shows when it cost something in the period (or took
    // something in, for income): an expense category's refunds make no income line.
    QHash<QString, Money> net;
    for (int m = firstMonth; m <= lastMonth; ++m) {
        const QHash<QString, Money> month = in.actuals.byMonth.value(MonthKey(m));
        for (auto a = month.cbegin(); a != month.cend(); ++a)
            net[a.key()] += a.value();
    }
    // Only a positive net over the whole period adds a category, so in an expense report a
    // category whose refunds outweigh its costs stays out.
    for (auto n = net.cbegin(); n != net.cend(); ++n) {
        if (n.value() > Money())
            items.insert(n.key());
    }
    QHash<QString, Money> carriedIn;
    for (auto c = in.chainStart.cbegin(); c != in.chainStart.cend(); ++c) {
        Money carry;
        // The carry sums budget minus actual from the chain start up to the month before the
        // period: with a chain starting in January, budgets of 100, and actuals of 80 and 130, a
        // March report carries 20 - 30 = -10. A chain starting inside the period carries nothing.
        for (int m = c.value(); m < firstMonth; ++m)
            carry = carry + budgets.value(c.key()).value(m) - actual(m, c.key());
        if (!carry.isZero()) {
            carriedIn.insert(c.key(), carry);
            items.insert(c.key());
        }
    }
    for (const QString& item : items) {
        BudgetLine line;
        line.itemName = item;
        line.busiDir = busiDir;
        line.carried = carriedIn.value(item);
        // The carried amount counts as budget, so left is carried plus this period's budgets minus
        // what was spent.
        line.budget = line.carried;
        const QMap<int, Money> own = budgets.value(item);
        for (int m = firstMonth; m <= lastMonth; ++m) {
            line.budget += own.value(m);
            line.spent += actual(m, item);
        }
        line.left = line.budget - line.spent;
        report.lines << line;
        report.budget += line.budget;
        report.spent += line.spent;
        report.left += line.left;
    }
    const QHash<QString, int>& order = in.order;
    // Categories are sorted by settings-list rank, with those missing from the list ranked after
    // all listed ones, and ties broken by name.
    std::sort(report.lines.begin(), report.lines.end(), [&order](const BudgetLine& a, const BudgetLine& b) {
        const int oa = order.value(a.itemName, order.size()), ob = order.value(b.itemName, order.size());
        if (oa != ob)
            return oa < ob;
        return a.itemName < b.itemName;
    });
    return report;
}

BudgetReport Report(Database& db, int busiDir, int firstMonth, int lastMonth) {
    return Summarize(LoadInputs(db, busiDir, firstMonth, lastMonth), busiDir, firstMonth, lastMonth);
}

// The public functions below return empty results for years outside 1000–9999 or months outside
// 1–12.
bool ValidMonth(int year, int month) { return year >= 1000 && year <= 9999 && month >= 1 && month <= 12; }

}  // namespace

QString ActualSumSql() {
    // One row is returned per day, category and direction, with the amounts summed in money units.
    return QStringLiteral("select BusiDate, ItemName, BusiDir, sum(OccurAmt) from tFinaDetail"
                          " where BusiDate between :FromDate and :ToDate group by BusiDate, ItemName, BusiDir");
}

MonthActuals ActualByMonth(Database& db, int busiDir, const QDate& from, const QDate& to) {
    return ReadActuals(db, busiDir, from, to).byMonth;
}

BudgetReport BudgetForMonth(Database& db, int busiDir, int year, int month) {
    if (!ValidMonth(year, month))
        return {};
    return Report(db, busiDir, MonthIndex(year, month), MonthIndex(year, month));
}

std::optional<QDate> FirstBudgetedMonth(Database& db, int busiDir) {
    if (!HasBudgetTables(db))
        return std::nullopt;
    Statement stmt(db, QStringLiteral("select min(BudgetYear*12+BudgetMonth-1) from dBudget where BusiDir=:BusiDir"));
    stmt.bind(":BusiDir", busiDir);
    // min() yields a single null row when the direction has no budgets.
    if (!stmt.step() || stmt.isNull(0))
        return std::nullopt;
    const int first = static_cast<int>(stmt.int64(0));
    return QDate(first / 12, first % 12 + 1, 1);
}

QVector<BudgetReport> BudgetForMonths(Database& db, int busiDir, int fromYear, int fromMonth, int toYear, int toMonth) {
    QVector<BudgetReport> months;
    if (!ValidMonth(fromYear, fromMonth) || !ValidMonth(toYear, toMonth))
        return months;
    const int first = MonthIndex(fromYear, fromMonth);
    const int last = MonthIndex(toYear, toMonth);
    if (first > last)
        return months;
    const BudgetInputs in = LoadInputs(db, busiDir, first, last);
    // The inputs are read once for the whole range; each month's carry is recomputed from its
    // chain start.
    for (int m = first; m <= last; ++m)
        months << Summarize(in, busiDir, m, m);
    return months;
}

BudgetReport BudgetForYear(Database& db, int busiDir, int year) {
    if (!ValidMonth(year, 1))
        return {};
    return Report(db, busiDir, MonthIndex(year, 1), MonthIndex(year, 12));
}

int FillBudgetFromActual(Database& db, int fromYear, int toYear, int busiDir) {
    if (!ValidMonth(fromYear, 1))
        return 0;
    const MonthActuals actuals = ActualByMonth(db, busiDir, QDate(fromYear, 1, 1), QDate(fromYear, 12, 31));
    QVector<BudgetAmount> amounts;
    for (auto month = actuals.cbegin(); month != actuals.cend(); ++month) {
        // The month number is taken from characters 5–6 of the "yyyy-MM" key.
        const int m = month.key().mid(5, 2).toInt();
        for (auto item = month.value().cbegin(); item != month.value().cend(); ++item) {
            // Entries without a category have nothing to budget; a month that took in more
            // than it spent has no spending to repeat.
            if (item.key().trimmed().isEmpty() || item.value() <= Money())
                continue;
            // Each amount is capped at kMaxEntryAmount and filed under toYear with the same month
            // it had in fromYear.
            amounts.append({item.key(), busiDir, toYear, m, std::min(item.value(), kMaxEntryAmount)});
        }
    }
    // When there is nothing to budget, nothing is written and the result is 0.
    if (amounts.isEmpty())
        return 0;
    ReplaceBudgetYear(db, toYear, busiDir, amounts);
    return static_cast<int>(amounts.size());
}

}  // namespace vestamor
