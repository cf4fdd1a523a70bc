// Budgets per category and month against what the entries did: what a budget refuses,
// carry-over both ways across a year end, refunds, and a report that always equals a fresh
// count of the entries whatever was posted, amended or deleted; the sums read through an index.

#include "plans/budget_actual.h"
#include "plans/budget_store.h"
#include "plans_fixture.h"

#include <functional>
#include <map>
#include <random>

namespace vestamor::testing {
namespace {

// Category names as the settings list holds them. 工资 is budgeted with direction 2 (income), the
// others with direction 1.
const QString kFood = QStringLiteral("食品用餐");
const QString kClothes = QStringLiteral("服装鞋袜");
const QString kTravel = QStringLiteral("旅游休闲");
const QString kSalary = QStringLiteral("工资");

// A report line as text: category, budget, carried, spent, left.
QStringList Lines(const BudgetReport& r) {
    QStringList lines;
    for (const BudgetLine& l : r.lines)
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(l.itemName, l.budget.toPlainText(), l.carried.toPlainText(), l.spent.toPlainText(),
                          l.left.toPlainText());
    return lines;
}

// Adds Spend to PlansTest, whose ledger and session every test here uses.
class BudgetTest : public PlansTest {
protected:
    void Spend(const char* day, const char* amount, const QString& item, int busiDir = 1) {
        // Posts one entry through the session. busiDir 1 is spending, and busiDir 2 on an expense
        // category is a refund that comes off that category's spent.
        session.post(Entry(day, 2, amount, busiDir, item));
    }
};

// Every case must throw DbError with a message and leave every table row as it was. The snapshot
// holds the January 100 budget, so even the refused zero over it must keep it.
TEST_F(BudgetTest, AmountsOfZeroOrLessAndBadMonthsWriteNothing) {
    SetBudget(ledger.conn, kFood, 1, 2024, 1, Yuan("100"));
    const QStringList before = TableRows(ledger.conn);
    const struct {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"zero", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 2, Money()); }},
        {"negative", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 2, -Yuan("5")); }},
        {"over the largest amount", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 2, kMaxEntryAmount + Money::fromUnits(1)); }},
        {"zero over a stored one", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 1, Money()); }},
        {"month 13", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 13, Yuan("1")); }},
        {"month 0", [&] { SetBudget(ledger.conn, kFood, 1, 2024, 0, Yuan("1")); }},
        {"no category", [&] { SetBudget(ledger.conn, QStringLiteral(" "), 1, 2024, 2, Yuan("1")); }},
        {"no direction", [&] { SetBudget(ledger.conn, kFood, 3, 2024, 2, Yuan("1")); }},
        {"a whole year of zero", [&] { SetBudgetYear(ledger.conn, kFood, 1, 2024, Money()); }},
        {"one month of twelve negative",
         [&] {
             // Eleven good months sit beside one negative one. The rows compared below prove
             // SetBudgetMonths refuses the batch whole and stores none of the eleven.
             std::array<Money, 12> amounts;
             amounts.fill(Yuan("10"));
             amounts[11] = -Yuan("1");
             SetBudgetMonths(ledger.conn, kClothes, 1, 2024, amounts);
         }},
    };
    for (const auto& c : cases) {
        try {
            c.set();
            // Reached only when the call did not throw.
            ADD_FAILURE() << c.name << " was stored";
        } catch (const DbError& e) {
            EXPECT_FALSE(e.text().isEmpty()) << c.name;
        }
        // Checked after every case, thrown or not, so a refusal may not leave part of its write
        // behind.
        EXPECT_EQ(TableRows(ledger.conn), before) << c.name;
    }
}

// SetBudgetYear puts one amount in all twelve months, SetBudgetMonths puts one amount per month,
// and a single SetBudget replaces one month. CopyBudgetYear then makes the target year an exact
// copy of the source.
TEST_F(BudgetTest, AYearAtOnceTwelveAmountsAndCopies) {
    SetBudgetYear(ledger.conn, kFood, 1, 2023, Yuan("500"));
    std::array<Money, 12> amounts;
    for (int m = 0; m < 12; ++m)
        amounts[m] = Money::fromYuan(100 + m);
    SetBudgetMonths(ledger.conn, kClothes, 1, 2023, amounts);
    SetBudget(ledger.conn, kFood, 1, 2023, 12, Yuan("900"));  // replaces December
    const QVector<BudgetAmount> year = BudgetAmounts(ledger.conn, 2023);
    // Twelve months each for 食品用餐 and 服装鞋袜.
    ASSERT_EQ(year.size(), 24);
    for (const BudgetAmount& b : year) {
        // 服装鞋袜 month m sits at index m − 1 and holds 100 + (m − 1) = 99 + m yuan: January 100,
        // December 111.
        const Money expected = b.itemName == kFood ? (b.month == 12 ? Yuan("900") : Yuan("500")) : Money::fromYuan(99 + b.month);
        EXPECT_EQ(b.amount, expected) << b.itemName.toStdString() << " " << b.month;
    }
    ClearBudget(ledger.conn, kFood, 1, 2023, 12);
    // Clearing 食品用餐's December leaves 23 rows.
    EXPECT_EQ(BudgetAmounts(ledger.conn, 2023).size(), 23);

    // This July 2024 row has no match in 2023, so the equality below shows the copy replaced the
    // whole target year rather than merging into it.
    SetBudget(ledger.conn, kTravel, 1, 2024, 7, Yuan("3000"));  // replaced by the copy
    // Returns how many months it copied.
    EXPECT_EQ(CopyBudgetYear(ledger.conn, 2023, 2024), 23);
    QVector<BudgetAmount> copied = BudgetAmounts(ledger.conn, 2024);
    QVector<BudgetAmount> original = BudgetAmounts(ledger.conn, 2023);
    // Only the year may differ between source and copy.
    for (BudgetAmount& b : original)
        b.year = 2024;
    EXPECT_EQ(copied, original);
    // A source year without budgets copies nothing, returns 0 and leaves the target's rows as they
    // were.
    EXPECT_EQ(CopyBudgetYear(ledger.conn, 2010, 2024), 0);  // nothing to copy keeps what is there
    EXPECT_EQ(BudgetAmounts(ledger.conn, 2024).size(), 23);
}

// Traced: 食品用餐's January nets 30 + 20 − 5 = 45, the only amount written. 服装鞋袜's March nets 80 −
// 100 = −20, which gives no budget. The uncategorised April entry and the 2024 entry fall outside.
// So one month is filled, and the 2024 income target is kept.
TEST_F(BudgetTest, AYearFilledFromLastYearsSpending) {
    Spend("2023-01-05", "30", kFood);
    Spend("2023-01-20", "20", kFood);
    Spend("2023-01-21", "5", kFood, 2);  // a refund
    Spend("2023-03-01", "80", kClothes);
    Spend("2023-03-02", "100", kClothes, 2);  // more back than spent: nothing to budget
    Spend("2023-04-01", "7", QString());      // no category
    Spend("2024-01-01", "999", kFood);        // another year
    SetBudget(ledger.conn, kSalary, 2, 2024, 1, Yuan("8000"));  // an income target stays
    EXPECT_EQ(FillBudgetFromActual(ledger.conn, 2023, 2024), 1);
    EXPECT_EQ(BudgetAmounts(ledger.conn, 2024),
              (QVector<BudgetAmount>{{kSalary, 2, 2024, 1, Yuan("8000")}, {kFood, 1, 2024, 1, Yuan("45")}}));
}

// Refunds come off what a category spent; a category spent on without a budget shows as over;
// the lines follow the settings list.
TEST_F(BudgetTest, TheFirstBudgetedMonthIsTheEarliestOfItsDirection) {
    // With no budget at all in a direction, the result is empty.
    EXPECT_FALSE(FirstBudgetedMonth(ledger.conn, 1));
    SetBudget(ledger.conn, kFood, 1, 2024, 3, Yuan("100"));
    SetBudget(ledger.conn, kClothes, 1, 2023, 11, Yuan("50"));
    // This is the earliest month of any category in direction 1: 服装鞋袜's November 2023 comes before
    // 食品用餐's March 2024, and it is given as that month's first day.
    EXPECT_EQ(FirstBudgetedMonth(ledger.conn, 1), D("2023-11-01"));
    // Expense budgets do not count for direction 2.
    EXPECT_FALSE(FirstBudgetedMonth(ledger.conn, 2));
}

// March 2024 traced: 食品用餐 spends 100 − 30 = 70 of 200, leaving 130. 服装鞋袜 spends 50 with no budget,
// leaving −50. 旅游休闲 stays at 1000. Totals: 1200 budgeted, 120 spent, 1080 left.
TEST_F(BudgetTest, RefundsAndCategoriesWithoutABudget) {
    SetBudget(ledger.conn, kFood, 1, 2024, 3, Yuan("200"));
    SetBudget(ledger.conn, kTravel, 1, 2024, 3, Yuan("1000"));
    Spend("2024-03-01", "100", kFood);
    Spend("2024-03-31", "30", kFood, 2);
    Spend("2024-03-15", "50", kClothes);
    // February 29 and April 1 lie just outside March, but both count in the year: 食品用餐 spends 70 +
    // 70 + 70 = 210 against the 200 budgeted, leaving −10.
    Spend("2024-02-29", "70", kFood);      // the month before
    Spend("2024-04-01", "70", kFood);      // and after
    // Income, so it shows only in the direction-2 report.
    Spend("2024-03-10", "9000", kSalary, 2);
    const BudgetReport march = BudgetForMonth(ledger.conn, 1, 2024, 3);
    EXPECT_EQ(Lines(march), (QStringList{"食品用餐 200 0 70 130", "服装鞋袜 0 0 50 -50", "旅游休闲 1000 0 0 1000"}));
    EXPECT_EQ(march.budget, Yuan("1200"));
    EXPECT_EQ(march.spent, Yuan("120"));
    EXPECT_EQ(march.left, Yuan("1080"));
    // The refund of 食品用餐 is no income to budget.
    EXPECT_EQ(Lines(BudgetForMonth(ledger.conn, 2, 2024, 3)), QStringList{"工资 0 0 9000 -9000"});
    EXPECT_EQ(Lines(BudgetForYear(ledger.conn, 1, 2024)),
              (QStringList{"食品用餐 200 0 210 -10", "服装鞋袜 0 0 50 -50", "旅游休闲 1000 0 0 1000"}));
    // May has no budget and no entries, so it has no lines.
    EXPECT_TRUE(BudgetForMonth(ledger.conn, 1, 2024, 5).lines.isEmpty());
}

// One carry-over scenario and the amounts it must give.
struct CarryCase {
    const char* name;
    // The month carry-over starts from; months before it pass nothing on.
    int fromYear, fromMonth;  // 0: no carry-over
    const char* spentNov;
    const char* spentDec;
    const char* janBudget;  // January 2024's budget, carry-over included
    const char* yearLeft;   // what 2023 leaves (its budget with carry-in, less its spending)
};

// Runs AcrossTheYearEnd once for each CarryCase given below.
class CarryOver : public BudgetTest, public ::testing::WithParamInterface<CarryCase> {};

// Names the case in gtest output instead of dumping its bytes.
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

// November to January 1 000 a month; what November and December leave goes into January.
TEST_P(CarryOver, AcrossTheYearEnd) {
    const CarryCase& c = GetParam();
    for (const auto& [year, month] : {std::pair{2023, 11}, {2023, 12}, {2024, 1}})
        SetBudget(ledger.conn, kFood, 1, year, month, Yuan("1000"));
    // A fromYear of 0 leaves carry-over off, so January keeps its plain 1000.
    if (c.fromYear != 0)
        SetBudgetCarry(ledger.conn, kFood, 1, BudgetCarry{kFood, 1, c.fromYear, c.fromMonth});
    Spend("2023-11-10", c.spentNov, kFood);
    Spend("2023-12-10", c.spentDec, kFood);
    // With this refund, December nets spentDec − 100.
    Spend("2023-12-11", "100", kFood, 2);  // a refund counts in the carry too
    Spend("2024-01-10", "400", kFood);
    const BudgetReport jan = BudgetForMonth(ledger.conn, 1, 2024, 1);
    ASSERT_EQ(jan.lines.size(), 1);
    EXPECT_EQ(jan.lines[0].budget, Yuan(c.janBudget));
    // The carry alone is the budget less the 1000 set, so 1400 gives 400.
    EXPECT_EQ(jan.lines[0].carried, Yuan(c.janBudget) - Yuan("1000"));
    EXPECT_EQ(jan.lines[0].left, Yuan(c.janBudget) - Yuan("400"));
    // Nothing comes into 2023 before November here, so carries inside the year cancel out. Its
    // 2000 of budgets less its net spending gives yearLeft, whichever month the carry starts.
    const BudgetReport year = BudgetForYear(ledger.conn, 1, 2023);
    ASSERT_EQ(year.lines.size(), 1);
    EXPECT_EQ(year.lines[0].left, Yuan(c.yearLeft));
    // The year that follows starts from what December passed on to January.
    const BudgetReport next = BudgetForYear(ledger.conn, 1, 2024);
    ASSERT_EQ(next.lines.size(), 1);
    EXPECT_EQ(next.lines[0].carried, Yuan(c.janBudget) - Yuan("1000"));
    EXPECT_EQ(next.lines[0].left, Yuan(c.janBudget) - Yuan("400"));
    // The months read at once (as the month statistics read them) are each month read alone.
    const QVector<BudgetReport> months = BudgetForMonths(ledger.conn, 1, 2023, 10, 2024, 2);
    ASSERT_EQ(months.size(), 5);
    for (int i = 0; i < months.size(); ++i) {
        const QDate month = QDate(2023, 10, 1).addMonths(i);
        EXPECT_EQ(months[i], BudgetForMonth(ledger.conn, 1, month.year(), month.month())) << month.toString().toStdString();
    }
}

// "both months under": November leaves 1000 − 800 = 200 and December 1000 − (900 − 100) = 200, so
// January has 1000 + 400 = 1400 and 2023 leaves 2000 − 1600 = 400. "over then under" from
// November: −500 then +500 carry nothing, so January stays 1000. Starting in December drops
// November's −500, so January gets 1500.
INSTANTIATE_TEST_SUITE_P(Budgets, CarryOver,
                         ::testing::Values(
                             CarryCase{"none", 0, 0, "800", "900", "1000", "400"},
                             CarryCase{"both months under", 2023, 1, "800", "900", "1400", "400"},
                             CarryCase{"both months over", 2023, 1, "1200", "1300", "600", "-400"},
                             CarryCase{"over then under", 2023, 11, "1500", "600", "1000", "0"},
                             CarryCase{"the carry starts in December", 2023, 12, "1500", "600", "1500", "0"},
                             CarryCase{"the carry starts in January", 2024, 1, "1500", "600", "1000", "0"}));

// After any mix of posts, amendments and deletes the report is what a count of the entries as
// they stand gives, carry-over included.
TEST_F(BudgetTest, TheReportEqualsARecountAfterRandomChanges) {
    // The empty string stands for entries without a category.
    const QString items[] = {kFood, kClothes, kTravel, kSalary, QString()};
    const QDate first(2023, 10, 1);
    // 食品用餐 has 250 in November 2023 and 300 in every month of 2024, with carry-over from January
    // 2023. 服装鞋袜 has 120.5 in February 2024, and 工资 has an income target of 800 in the same month.
    SetBudgetYear(ledger.conn, kFood, 1, 2024, Yuan("300"));
    SetBudget(ledger.conn, kFood, 1, 2023, 11, Yuan("250"));
    SetBudgetCarry(ledger.conn, kFood, 1, BudgetCarry{kFood, 1, 2023, 1});
    SetBudget(ledger.conn, kClothes, 1, 2024, 2, Yuan("120.5"));
    SetBudget(ledger.conn, kSalary, 2, 2024, 2, Yuan("800"));
    // Fixed seed, so a failing round can be replayed.
    std::mt19937 rng(7);
    std::vector<int> ids;
    auto randomEntry = [&] {
        LedgerEntry e;
        // Up to 239 days after October 1, 2023, that is up to May 27, 2024, which is inside the
        // months checked.
        e.busiDate = first.addDays(rng() % 240);
        e.finaId = 1 + static_cast<int>(rng() % 3);
        // From 10 to 2 000 009 units, never zero.
        e.occurAmt = Money::fromUnits(10 + rng() % 2'000'000);
        // One entry in four is direction 2.
        e.busiDir = rng() % 4 == 0 ? 2 : 1;
        e.itemName = items[rng() % std::size(items)];
        return e;
    };
    // What the entries say, counted here from their rows: month → category → signed sum.
    auto recount = [&](int busiDir) {
        std::map<int, std::map<QString, Money>> spent;
        Statement stmt(ledger.conn, QStringLiteral("select BusiDate, ItemName, BusiDir, OccurAmt from tFinaDetail"));
        while (stmt.step()) {
            const QDate day = QDate::fromString(stmt.text(0), Qt::ISODate);
            const Money amount = Money::fromUnits(stmt.int64(3));
            spent[day.year() * 12 + day.month() - 1][stmt.text(1)] += stmt.int64(2) == busiDir ? amount : -amount;
        }
        return spent;
    };
    auto check = [&](int round) {
        const auto spent = recount(1);
        auto spentIn = [&](int month, const QString& item) {
            const auto m = spent.find(month);
            if (m == spent.end())
                return Money();
            const auto i = m->second.find(item);
            return i == m->second.end() ? Money() : i->second;
        };
        // Runs from October 2023 (24285) to June 2024 (24293). June has 食品用餐's 300 and its carry
        // but no entries.
        for (int month = 2023 * 12 + 9; month < 2024 * 12 + 6; ++month) {
            const BudgetReport r = BudgetForMonth(ledger.conn, 1, month / 12, month % 12 + 1);
            std::map<QString, BudgetLine> lines;
            for (const BudgetLine& l : r.lines)
                lines[l.itemName] = l;
            // 食品用餐 carries from its first budget, November 2023.
            Money foodCarry;
            // Each month from November 2023 (24286) up to this one adds its budget less its net
            // spending: 250 in November, nothing in December, 300 in 2024. October's entries are
            // never subtracted.
            for (int m = 2023 * 12 + 10; m < month; ++m)
                foodCarry += (m == 2023 * 12 + 10 ? Yuan("250") : m >= 2024 * 12 ? Yuan("300") : Money()) - spentIn(m, kFood);
            const Money foodBase = month == 2023 * 12 + 10 ? Yuan("250") : month >= 2024 * 12 ? Yuan("300") : Money();
            // 2024 × 12 + 1 is February 2024.
            const Money clothesBase = month == 2024 * 12 + 1 ? Yuan("120.5") : Money();
            Money total;
            // Covers all five categories, even those without a budget, so a line shown or missing
            // wrongly fails.
            for (const QString& item : {kFood, kClothes, kTravel, kSalary, QString()}) {
                const Money base = item == kFood ? foodBase : item == kClothes ? clothesBase : Money();
                const Money carried = item == kFood ? foodCarry : Money();
                const auto line = lines.find(item);
                // Without a budget a category shows when it cost something (refunds alone do not list it).
                const bool spentOn = spentIn(month, item) > Money();
                const bool listed = !base.isZero() || !carried.isZero() || spentOn;
                ASSERT_EQ(line != lines.end(), listed) << "round " << round << " month " << month << " " << item.toStdString();
                if (!listed)
                    continue;
                EXPECT_EQ(line->second.budget, base + carried) << round << " " << month << " " << item.toStdString();
                EXPECT_EQ(line->second.carried, carried) << round << " " << month;
                EXPECT_EQ(line->second.spent, spentIn(month, item)) << round << " " << month << " " << item.toStdString();
                EXPECT_EQ(line->second.left, base + carried - spentIn(month, item)) << round << " " << month;
                total += line->second.spent;
            }
            // The report's spent must be the sum of its lines.
            EXPECT_EQ(r.spent, total) << round << " " << month;
        }
        // The year of income targets against a recount too.
        const auto taken = recount(2);
        Money salary;
        for (const auto& [month, byItem] : taken) {
            if (month / 12 == 2024 && byItem.count(kSalary))
                salary += byItem.at(kSalary);
        }
        const BudgetReport income = BudgetForYear(ledger.conn, 2, 2024);
        bool found = false;
        for (const BudgetLine& l : income.lines) {
            if (l.itemName != kSalary)
                continue;
            found = true;
            EXPECT_EQ(l.spent, salary) << round;
            // The year's target is the single 800 of February.
            EXPECT_EQ(l.budget, Yuan("800")) << round;
        }
        EXPECT_TRUE(found) << round;
    };
    // Each round posts 1–3 entries half the time (and always when none are left); otherwise it
    // amends one (30%) or deletes one (20%).
    for (int round = 0; round < 120; ++round) {
        const unsigned op = rng() % 10;
        if (ids.empty() || op < 5) {
            QVector<LedgerEntry> batch;
            for (unsigned n = 1 + rng() % 3; n > 0; --n)
                batch << randomEntry();
            // ids keeps only live entries, so later amendments and deletes pick existing ones.
            for (const LedgerEntry& e : session.post(batch))
                ids.push_back(e.id);
        } else if (op < 8) {
            const int id = ids[rng() % ids.size()];
            // Keeps the entry's id and finaId and takes a fresh date, amount, category and
            // direction.
            LedgerEntry e = *session.entry(id);
            const LedgerEntry fresh = randomEntry();
            e.busiDate = fresh.busiDate;
            e.occurAmt = fresh.occurAmt;
            e.itemName = fresh.itemName;
            e.busiDir = fresh.busiDir;
            session.amend(e);
        } else {
            const auto at = ids.begin() + static_cast<long>(rng() % ids.size());
            session.remove(*at);
            ids.erase(at);
        }
        // Checked every 15th round and once more after the last.
        if (round % 15 == 14)
            check(round);
    }
    check(-1);
}

// A file never ANALYZEd (a user's) sums a period from the index that holds day, category,
// direction and amount, in its order: a range seek, no table rows, no sort.
TEST_F(BudgetTest, TheSumsReadARangeOfTheCategoryIndex) {
    // With no sqlite_stat1 table, the planner has only the schema to go by.
    ASSERT_EQ(Count(QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    Statement plan(ledger.conn, QStringLiteral("explain query plan ") + ActualSumSql());
    QStringList steps;
    while (plan.step())
        steps << plan.text(3);
    const std::string shown = steps.join(QStringLiteral("; ")).toStdString();
    // A single step means no extra table lookup and no temporary sort for the grouping.
    ASSERT_EQ(steps.size(), 1) << shown;
    EXPECT_TRUE(steps[0].startsWith(QStringLiteral("SEARCH"))) << shown;
    // COVERING means the sum reads everything from the index, and the two bounds on BusiDate make
    // it a range seek.
    EXPECT_TRUE(steps[0].contains(QStringLiteral("COVERING INDEX IX_tFinaDetailItemDay (BusiDate>? AND BusiDate<?)"))) << shown;
}

}  // namespace
}  // namespace vestamor::testing
