#pragma once

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace vestamor {

// How a recurring entry comes round: every `every` days, weeks, months or years from `first`.
// Pure date arithmetic; nothing here reads the ledger.
enum class RecurUnit { Days = 1, Weeks = 2, Months = 3, Years = 4 };
enum class RecurEnd { Never = 0, OnDate = 1, AfterCount = 2 };

// A monthly rule's day that means "the month's last day" whatever its length.
inline constexpr int kLastDayOfMonth = -1;

struct RecurRule {
    RecurUnit unit = RecurUnit::Months;
    int every = 1;
    // Months only: the day of the month 1..31 or kLastDayOfMonth. A day the month does not
    // have (the 31st in April, the 30th in February) falls on the month's last day. Other units
    // keep the day of `first`; a yearly 29 February falls on 28 February in a common year.
    int monthDay = 1;
    QDate first;
    RecurEnd end = RecurEnd::Never;
    QDate endDate;  // OnDate: the last day an occurrence may fall on
    int count = 0;  // AfterCount: how many occurrences there are

    bool operator==(const RecurRule&) const = default;
};

// Why the rule cannot be stored, in Chinese; empty when it can.
QString RuleProblem(const RecurRule& rule);

// The `n`-th occurrence (0 is the first), or nothing when the rule has ended before it (by its
// count or its end date) or the rule is not valid.
std::optional<QDate> NthOccurrence(const RecurRule& rule, int n);

// Every occurrence that falls within [from, to], in order.
QVector<QDate> OccurrencesBetween(const RecurRule& rule, const QDate& from, const QDate& to);

// Whether `day` is one of the rule's occurrences.
bool IsOccurrence(const RecurRule& rule, const QDate& day);

}  // namespace vestamor
