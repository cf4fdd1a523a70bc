// The dates a recurring entry comes round on: month ends, leap years, weeks, years, and the end
// of a rule by its count or its date.

#include "plans/recurring_rule.h"

#include <gtest/gtest.h>

#include <random>

namespace vestamor {
namespace {

// Parses ISO text only. An empty or malformed string gives an invalid QDate, which the tables
// below use for a rule with no first day or an AfterCount rule with no end date.
QDate D(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

// The day of the month defaults to 1; the last test shows that only monthly rules are checked
// against it.
RecurRule Rule(RecurUnit unit, int every, const char* first, int monthDay = 1) {
    RecurRule r;
    r.unit = unit;
    r.every = every;
    r.first = D(first);
    r.monthDay = monthDay;
    return r;
}

QStringList Texts(const QVector<QDate>& days) {
    QStringList texts;
    for (const QDate& d : days)
        texts << d.toString(Qt::ISODate);
    return texts;
}

// Each index is asked of NthOccurrence on its own rather than read from a running walk. An empty
// answer becomes "-", so a test can see that the sequence has stopped and stays stopped at every
// later index.
QStringList FirstOccurrences(const RecurRule& rule, int n) {
    QStringList texts;
    for (int i = 0; i < n; ++i) {
        const auto day = NthOccurrence(rule, i);
        texts << (day ? day->toString(Qt::ISODate) : QStringLiteral("-"));
    }
    return texts;
}

struct RuleCase {
    const char* name;
    RecurRule rule;
    // The list is separated by single spaces; its word count decides how many indices are asked.
    const char* expected;  // the first occurrences, "-" once the rule has ended
};

// Lets googletest print a case by its name in parameter listings and failure messages.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RuleDates : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleDates, FirstOccurrencesAre) {
    const RuleCase& c = GetParam();
    // Splitting on one space means a doubled, leading or trailing space would add an empty
    // expected entry. For "a count of three" the five words ask for indices 0 to 4, and indices 3
    // and 4 must give "-".
    const QStringList expected = QString::fromLatin1(c.expected).split(QLatin1Char(' '));
    EXPECT_EQ(FirstOccurrences(c.rule, static_cast<int>(expected.size())), expected) << c.name;
}

// Takes the rule by value and returns the altered copy, so one base rule can be reused. For
// AfterCount cases endDate is left invalid, and for OnDate cases the count is 0.
RecurRule Ending(RecurRule r, RecurEnd end, const char* endDate, int count) {
    r.end = end;
    r.endDate = D(endDate);
    r.count = count;
    return r;
}

// Worked cases: from 2024-01-15 on day 10, January's 10th is already past, so index 0 is
// 2024-02-10. Day 30 is cut to 02-29 in February but comes back to 03-30, so the cut never carries
// forward. Every 2 years from 2022-02-28 stays on the 28th in 2024, because the first day and not
// the leap year decides the day.
const RuleCase kRuleCases[] = {
    {"the 31st falls on each month's last day in a leap year", Rule(RecurUnit::Months, 1, "2024-01-31", 31),
     "2024-01-31 2024-02-29 2024-03-31 2024-04-30 2024-05-31"},
    {"the 31st in a common year", Rule(RecurUnit::Months, 1, "2023-01-31", 31), "2023-01-31 2023-02-28 2023-03-31"},
    {"the 30th comes back to the 30th after February", Rule(RecurUnit::Months, 1, "2024-01-30", 30),
     "2024-01-30 2024-02-29 2024-03-30"},
    {"the last day from the middle of a month", Rule(RecurUnit::Months, 1, "2023-01-15", kLastDayOfMonth),
     "2023-01-31 2023-02-28 2023-03-31 2023-04-30"},
    {"a day already past in the first month starts the next", Rule(RecurUnit::Months, 1, "2024-01-15", 10),
     "2024-02-10 2024-03-10"},
    {"the first day itself counts", Rule(RecurUnit::Months, 1, "2024-01-10", 10), "2024-01-10 2024-02-10"},
    {"every 2 months on the 31st", Rule(RecurUnit::Months, 2, "2024-08-31", 31),
     "2024-08-31 2024-10-31 2024-12-31 2025-02-28 2025-04-30"},
    {"the 29th in a common February on the first day itself", Rule(RecurUnit::Months, 12, "2023-02-28", 29),
     "2023-02-28 2024-02-29 2025-02-28"},
    {"weekly", Rule(RecurUnit::Weeks, 1, "2024-02-26"), "2024-02-26 2024-03-04 2024-03-11"},
    {"every 2 weeks across a year end", Rule(RecurUnit::Weeks, 2, "2024-12-20"), "2024-12-20 2025-01-03 2025-01-17"},
    {"every 3 days across a leap day", Rule(RecurUnit::Days, 3, "2024-02-27"), "2024-02-27 2024-03-01 2024-03-04"},
    {"yearly on 29 February", Rule(RecurUnit::Years, 1, "2024-02-29"),
     "2024-02-29 2025-02-28 2026-02-28 2027-02-28 2028-02-29"},
    {"every 2 years on 29 February", Rule(RecurUnit::Years, 2, "2022-02-28"), "2022-02-28 2024-02-28"},
    {"every 2 years from a leap day", Rule(RecurUnit::Years, 2, "2020-02-29"), "2020-02-29 2022-02-28 2024-02-29"},
    {"a count of three", Ending(Rule(RecurUnit::Months, 1, "2024-01-31", 31), RecurEnd::AfterCount, "", 3),
     "2024-01-31 2024-02-29 2024-03-31 - -"},
    {"an end date on an occurrence includes it",
     Ending(Rule(RecurUnit::Months, 1, "2024-01-31", 31), RecurEnd::OnDate, "2024-04-30", 0),
     "2024-01-31 2024-02-29 2024-03-31 2024-04-30 -"},
    {"an end date a day before one leaves it out",
     Ending(Rule(RecurUnit::Months, 1, "2024-01-31", 31), RecurEnd::OnDate, "2024-04-29", 0),
     "2024-01-31 2024-02-29 2024-03-31 -"},
    {"an end date on the first day", Ending(Rule(RecurUnit::Days, 1, "2024-01-01"), RecurEnd::OnDate, "2024-01-01", 0),
     "2024-01-01 -"},
};

// Runs FirstOccurrencesAre once for each case, with the case's name shown by PrintTo.
INSTANTIATE_TEST_SUITE_P(Rules, RuleDates, ::testing::ValuesIn(kRuleCases));

// Both ends of the range are included: 02-28 to 03-01 gives three days across the leap day.
TEST(RecurringRule, OccurrencesWithinARange) {
    const RecurRule daily = Rule(RecurUnit::Days, 1, "2000-01-01");
    EXPECT_EQ(Texts(OccurrencesBetween(daily, D("2024-02-28"), D("2024-03-01"))),
              (QStringList{"2024-02-28", "2024-02-29", "2024-03-01"}));
    const RecurRule monthly = Rule(RecurUnit::Months, 1, "2024-01-31", 31);
    // The range ends on 05-30, one day before May's occurrence, so only April's 30th is found.
    EXPECT_EQ(Texts(OccurrencesBetween(monthly, D("2024-04-01"), D("2024-05-30"))), (QStringList{"2024-04-30"}));
    // Before the first day, the range finds only what lies after it.
    EXPECT_EQ(Texts(OccurrencesBetween(monthly, D("2023-01-01"), D("2024-02-29"))),
              (QStringList{"2024-01-31", "2024-02-29"}));
    // A range whose start is after its end gives nothing rather than failing.
    EXPECT_TRUE(OccurrencesBetween(monthly, D("2024-05-01"), D("2024-04-01")).isEmpty());
    // With a count of 2, a whole-year range still gives only two weeks.
    const RecurRule counted = Ending(Rule(RecurUnit::Weeks, 1, "2024-01-01"), RecurEnd::AfterCount, "", 2);
    EXPECT_EQ(Texts(OccurrencesBetween(counted, D("2024-01-01"), D("2024-12-31"))),
              (QStringList{"2024-01-01", "2024-01-08"}));
    EXPECT_TRUE(IsOccurrence(monthly, D("2024-02-29")));
    EXPECT_FALSE(IsOccurrence(monthly, D("2024-02-28")));
    // 2024-01-15 would be the third weekly date, but the count ends the rule first.
    EXPECT_FALSE(IsOccurrence(counted, D("2024-01-15")));
}

// The range read skips ahead by arithmetic instead of walking from the first day; it must find
// exactly the occurrences the walk finds, for any rule and range.
TEST(RecurringRule, RangesAgreeWithTheSequenceForRandomRules) {
    // The fixed seed makes every run draw the same 400 rules, so a failure repeats, and the
    // message printed below names the rule that failed.
    std::mt19937 rng(20240229);
    const QDate base(2019, 1, 1);
    for (int round = 0; round < 400; ++round) {
        RecurRule r;
        r.unit = static_cast<RecurUnit>(1 + rng() % 4);
        r.every = 1 + static_cast<int>(rng() % 5);
        // About one rule in six uses kLastDayOfMonth; the others use a day from 1 to 31, so short
        // months are often cut.
        r.monthDay = rng() % 6 == 0 ? kLastDayOfMonth : 1 + static_cast<int>(rng() % 31);
        r.first = base.addDays(rng() % 1500);
        // The second draw happens only when the first misses, giving roughly a third AfterCount, a
        // third OnDate and a third the rule's default end.
        if (rng() % 3 == 0) {
            r.end = RecurEnd::AfterCount;
            r.count = 1 + static_cast<int>(rng() % 30);
        } else if (rng() % 2 == 0) {
            r.end = RecurEnd::OnDate;
            r.endDate = r.first.addDays(rng() % 2000);
        }
        // The range may start before the first day and may run past the end, so both clipping
        // paths are exercised.
        const QDate from = base.addDays(rng() % 3000);
        const QDate to = from.addDays(rng() % 900);
        QVector<QDate> walked;
        // The walk may stop at the first date past `to` only because dates grow. The check below
        // enforces this, and without it the walk could stop too early.
        for (int n = 0;; ++n) {
            const auto day = NthOccurrence(r, n);
            if (!day || *day > to)
                break;
            // Recomputes the previous index instead of keeping it, so every step compares two
            // independent NthOccurrence answers.
            ASSERT_TRUE(n == 0 || *day > *NthOccurrence(r, n - 1)) << "dates must grow";
            if (*day >= from)
                walked << *day;
        }
        EXPECT_EQ(Texts(OccurrencesBetween(r, from, to)), Texts(walked))
            << "unit " << static_cast<int>(r.unit) << " every " << r.every << " day " << r.monthDay << " first "
            << r.first.toString(Qt::ISODate).toStdString() << " from " << from.toString(Qt::ISODate).toStdString();
    }
}

// Each refused rule must be named by RuleProblem and must produce nothing from both NthOccurrence
// and OccurrencesBetween, so a bad rule can never post dates.
TEST(RecurringRule, BadRulesAreRefusedWithAReason) {
    const struct {
        const char* name;
        RecurRule rule;
    } cases[] = {
        {"no first day", Rule(RecurUnit::Days, 1, "")},
        {"every 0", Rule(RecurUnit::Weeks, 0, "2024-01-01")},
        {"every -1", Rule(RecurUnit::Days, -1, "2024-01-01")},
        {"day 0", Rule(RecurUnit::Months, 1, "2024-01-01", 0)},
        {"day 32", Rule(RecurUnit::Months, 1, "2024-01-01", 32)},
        {"no unit", Rule(static_cast<RecurUnit>(9), 1, "2024-01-01")},
        {"end before first", Ending(Rule(RecurUnit::Days, 1, "2024-01-02"), RecurEnd::OnDate, "2024-01-01", 0)},
        {"end without a date", Ending(Rule(RecurUnit::Days, 1, "2024-01-02"), RecurEnd::OnDate, "", 0)},
        {"a count of 0", Ending(Rule(RecurUnit::Days, 1, "2024-01-02"), RecurEnd::AfterCount, "", 0)},
    };
    // The wide range from 2000 to 2030 covers every first day in the table, so an empty answer can
    // only come from the refusal.
    for (const auto& c : cases) {
        EXPECT_FALSE(RuleProblem(c.rule).isEmpty()) << c.name;
        EXPECT_FALSE(NthOccurrence(c.rule, 0).has_value()) << c.name;
        EXPECT_TRUE(OccurrencesBetween(c.rule, D("2000-01-01"), D("2030-01-01")).isEmpty()) << c.name;
    }
    // A day of the month matters only to monthly rules.
    EXPECT_TRUE(RuleProblem(Rule(RecurUnit::Weeks, 1, "2024-01-01", 0)).isEmpty());
    // kLastDayOfMonth is accepted as a day of the month, even though days outside 1 to 31 (0 and
    // 32 above) are refused.
    EXPECT_TRUE(RuleProblem(Rule(RecurUnit::Months, 1, "2024-01-01", kLastDayOfMonth)).isEmpty());
}

}  // namespace
}  // namespace vestamor
