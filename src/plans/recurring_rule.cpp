#include "plans/recurring_rule.h"

#include <algorithm>
#include <limits>

namespace vestamor {

namespace {

// A rule far beyond any household's (every 1 000 years) would only overflow the arithmetic.
constexpr int kMostEvery = 999;

int MonthIndex(const QDate& d) { return d.year() * 12 + (d.month() - 1); }

QDate DayInMonth(int monthIndex, int monthDay) {
    const int year = monthIndex / 12;
    const int month = monthIndex % 12 + 1;
    const int length = QDate(year, month, 1).daysInMonth();
    const int day = monthDay == kLastDayOfMonth ? length : std::min(monthDay, length);
    return QDate(year, month, day);
}

// The month of the first occurrence: the first date's own month when its day there is not
// before the first date, else the next month.
int FirstMonthIndex(const RecurRule& rule) {
    const int index = MonthIndex(rule.first);
    return DayInMonth(index, rule.monthDay) < rule.first ? index + 1 : index;
}

// The n-th date of the rule before its end is applied.
QDate RawOccurrence(const RecurRule& rule, long long n) {
    switch (rule.unit) {
    case RecurUnit::Days:
        return rule.first.addDays(n * rule.every);
    case RecurUnit::Weeks:
        return rule.first.addDays(n * 7 * rule.every);
    case RecurUnit::Months:
        return DayInMonth(static_cast<int>(FirstMonthIndex(rule) + n * rule.every), rule.monthDay);
    case RecurUnit::Years:
        // Always from the first date, so that a 29 February comes back in every leap year
        // (Qt puts it on the 28th in the others).
        return rule.first.addYears(static_cast<int>(n * rule.every));
    }
    return QDate();
}

bool WithinEnd(const RecurRule& rule, long long n, const QDate& day) {
    if (!day.isValid())
        return false;
    if (rule.end == RecurEnd::AfterCount && n >= rule.count)
        return false;
    if (rule.end == RecurEnd::OnDate && day > rule.endDate)
        return false;
    return true;
}

// The smallest n whose date is on or after `day` (the rule's dates only grow with n); an
// estimate from the distance, corrected by a step or two, so a long history is not walked.
long long FirstIndexFrom(const RecurRule& rule, const QDate& day) {
    if (day <= rule.first)
        return 0;
    long long n = 0;
    switch (rule.unit) {
    case RecurUnit::Days:
        n = rule.first.daysTo(day) / rule.every;
        break;
    case RecurUnit::Weeks:
        n = rule.first.daysTo(day) / (7LL * rule.every);
        break;
    case RecurUnit::Months:
        n = (MonthIndex(day) - FirstMonthIndex(rule)) / rule.every;
        break;
    case RecurUnit::Years:
        n = (day.year() - rule.first.year()) / rule.every;
        break;
    }
    n = std::max<long long>(0, n - 1);
    while (RawOccurrence(rule, n).isValid() && RawOccurrence(rule, n) < day)
        ++n;
    return n;
}

}  // namespace

QString RuleProblem(const RecurRule& rule) {
    if (!rule.first.isValid())
        return QStringLiteral("请填写开始日期。");
    if (rule.every < 1 || rule.every > kMostEvery)
        return QStringLiteral("间隔须在 1 到 %1 之间。").arg(kMostEvery);
    switch (rule.unit) {
    case RecurUnit::Days:
    case RecurUnit::Weeks:
    case RecurUnit::Years:
        break;
    case RecurUnit::Months:
        if (rule.monthDay != kLastDayOfMonth && (rule.monthDay < 1 || rule.monthDay > 31))
            return QStringLiteral("每月的日期须在 1 到 31 日之间, 或选“月末”。");
        break;
    default:
        return QStringLiteral("请选择重复的单位(天、周、月、年)。");
    }
    switch (rule.end) {
    case RecurEnd::Never:
        break;
    case RecurEnd::OnDate:
        if (!rule.endDate.isValid())
            return QStringLiteral("请填写结束日期。");
        if (rule.endDate < rule.first)
            return QStringLiteral("结束日期早于开始日期。");
        break;
    case RecurEnd::AfterCount:
        if (rule.count < 1)
            return QStringLiteral("重复次数须至少为 1。");
        break;
    default:
        return QStringLiteral("请选择结束方式。");
    }
    return QString();
}

std::optional<QDate> NthOccurrence(const RecurRule& rule, int n) {
    if (n < 0 || !RuleProblem(rule).isEmpty())
        return std::nullopt;
    const QDate day = RawOccurrence(rule, n);
    if (!WithinEnd(rule, n, day))
        return std::nullopt;
    return day;
}

QVector<QDate> OccurrencesBetween(const RecurRule& rule, const QDate& from, const QDate& to) {
    QVector<QDate> days;
    if (!from.isValid() || !to.isValid() || from > to || !RuleProblem(rule).isEmpty())
        return days;
    for (long long n = FirstIndexFrom(rule, from); n < std::numeric_limits<int>::max(); ++n) {
        const QDate day = RawOccurrence(rule, n);
        if (!WithinEnd(rule, n, day) || day > to)
            break;
        days << day;
    }
    return days;
}

bool IsOccurrence(const RecurRule& rule, const QDate& day) {
    const QVector<QDate> days = OccurrencesBetween(rule, day, day);
    return !days.isEmpty();
}

}  // namespace vestamor
