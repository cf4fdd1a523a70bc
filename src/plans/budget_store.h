#pragma once

#include "common/money.h"

#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace vestamor {

class Database;

// Monthly budgets per category and direction (an expense category's limit; an income
// category's target), kept in tables of their own beside the entries. Every amount is above
// zero: a month without a budget has no row.

struct BudgetAmount {
    QString itemName;
    int busiDir = 1;
    int year = 0;
    int month = 0;  // 1..12
    Money amount;
    bool operator==(const BudgetAmount&) const = default;
};

// Carry-over for a category: from the month (year, month) on, what is left of a month's budget
// adds to the next month's and what was overspent comes off it, across year ends too.
struct BudgetCarry {
    QString itemName;
    int busiDir = 1;
    int fromYear = 0;
    int fromMonth = 1;
    bool operator==(const BudgetCarry&) const = default;
};

void EnsureBudgetTables(Database& db);
// Whether a budget has ever been set in this file; the reads below answer "nothing" without
// writing when it has not.
bool HasBudgetTables(Database& db);

// Each refuses (DbError in Chinese, nothing written) an amount of zero or less or above
// kMaxEntryAmount, a category that is empty or too long, a direction other than 1 or 2 and a
// month outside 1..12; each is one transaction.
void SetBudget(Database& db, const QString& itemName, int busiDir, int year, int month, Money amount);
// The same amount for all twelve months of `year`.
void SetBudgetYear(Database& db, const QString& itemName, int busiDir, int year, Money amount);
// Twelve amounts, January first.
void SetBudgetMonths(Database& db, const QString& itemName, int busiDir, int year, const std::array<Money, 12>& amounts);
// Takes a month's budget away (there is no budget of zero).
void ClearBudget(Database& db, const QString& itemName, int busiDir, int year, int month);

// Every budget of `year`, by category, direction and month.
QVector<BudgetAmount> BudgetAmounts(Database& db, int year);

// Switches carry-over on from a month, or off (`carry` empty) for the category.
void SetBudgetCarry(Database& db, const QString& itemName, int busiDir, std::optional<BudgetCarry> carry);
QVector<BudgetCarry> BudgetCarries(Database& db);

// Replaces the budgets of `toYear` by those of `fromYear`, month by month; how many were
// written. Nothing is replaced when `fromYear` has none.
int CopyBudgetYear(Database& db, int fromYear, int toYear);
// Replaces the budgets of `year` in direction `busiDir` (0: both) by `amounts`, in one
// transaction; each amount is judged as SetBudget judges it.
void ReplaceBudgetYear(Database& db, int year, int busiDir, const QVector<BudgetAmount>& amounts);

}  // namespace vestamor
