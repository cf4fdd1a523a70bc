/*
 * Stores monthly budgets in dBudget and carry-over starts in dBudgetCarry; the tables are created
 * by the first write. Every write first checks its input with Judge outside any transaction, so
 * refused input never creates the tables. It then opens a transaction, calls EnsureBudgetTables
 * and writes each month through Write. Reads, ClearBudget and switching carry-over off return at
 * once when the tables are missing, without creating them. ReplaceBudgetYear deletes a year's rows
 * and writes them again, and CopyBudgetYear uses it to copy a whole year.
 */
#include "plans/budget_store.h"

#include "data/database.h"
#include "data/schema.h"

namespace vestamor {

namespace {

// The first check that fails decides the message. Years must be 1000..9999 and months 1..12. Zero
// counts as no budget and is refused here; a month is taken away with ClearBudget instead.
void Judge(const QString& itemName, int busiDir, int year, int month, Money amount) {
    if (itemName.trimmed().isEmpty())
        throw DbError(QStringLiteral("请选择预算的科目。"));
    if (TextLength(itemName) > kNameColumnLength)
        throw DbError(QStringLiteral("科目超过了%1个字。").arg(kNameColumnLength));
    if (busiDir != 1 && busiDir != 2)
        throw DbError(QStringLiteral("请选择预算的收支方向(支出或收入)。"));
    if (year < 1000 || year > 9999 || month < 1 || month > 12)
        throw DbError(QStringLiteral("预算的年月无效(%1 年 %2 月)。").arg(year).arg(month));
    if (amount.isNegative() || amount.isZero())
        throw DbError(QStringLiteral("“%1” %2 年 %3 月的预算须大于 0; 不设预算请清除这个月。")
                          .arg(itemName)
                          .arg(year)
                          .arg(month));
    if (amount > kMaxEntryAmount)
        throw DbError(AmountVerdictText(AmountVerdict::TooLarge));
}

// An upsert: it updates the row for the category, direction, year and month first, and inserts
// only when db.changes() shows no row was updated. UX_dBudgetMonth allows at most one such row.
// Write does not open a transaction itself; every caller in this file holds one.
void Write(Database& db, const BudgetAmount& b) {
    Judge(b.itemName, b.busiDir, b.year, b.month, b.amount);
    Statement update(db, QStringLiteral("update dBudget set BudgetAmt=:BudgetAmt where ItemName=:ItemName"
                                        " and BusiDir=:BusiDir and BudgetYear=:BudgetYear and BudgetMonth=:BudgetMonth"));
    update.bind(":ItemName", b.itemName)
        .bind(":BusiDir", b.busiDir)
        .bind(":BudgetYear", b.year)
        .bind(":BudgetMonth", b.month)
        .bind(":BudgetAmt", QVariant::fromValue(b.amount));
    update.run();
    if (db.changes() > 0)
        return;
    Statement insert(db, QStringLiteral("insert into dBudget(ItemName, BusiDir, BudgetYear, BudgetMonth, BudgetAmt)"
                                        " values(:ItemName, :BusiDir, :BudgetYear, :BudgetMonth, :BudgetAmt)"));
    insert.bind(":ItemName", b.itemName)
        .bind(":BusiDir", b.busiDir)
        .bind(":BudgetYear", b.year)
        .bind(":BudgetMonth", b.month)
        .bind(":BudgetAmt", QVariant::fromValue(b.amount));
    insert.run();
}

}  // namespace

// Both tables are needed. A file holding only one of them counts as having no budgets, and
// EnsureBudgetTables creates the missing one.
bool HasBudgetTables(Database& db) {
    return HasTable(db, QStringLiteral("dBudget")) && HasTable(db, QStringLiteral("dBudgetCarry"));
}

void EnsureBudgetTables(Database& db) {
    if (HasBudgetTables(db))
        return;
    Transaction tx(db);
    db.exec(QStringLiteral("create table if not exists dBudget(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " ItemName VARCHAR(50), BusiDir INTEGER, BudgetYear INTEGER, BudgetMonth INTEGER,"
                           " BudgetAmt MONEY)"));
    // This unique index means Write's update touches at most one row, and a duplicate insert fails
    // instead of adding a second budget for the same month.
    db.exec(QStringLiteral("create unique index if not exists UX_dBudgetMonth"
                           " on dBudget(ItemName, BusiDir, BudgetYear, BudgetMonth)"));
    // Serves the year filter of BudgetAmounts and of ReplaceBudgetYear's delete.
    db.exec(QStringLiteral("create index if not exists IX_dBudgetYear on dBudget(BudgetYear, BudgetMonth)"));
    db.exec(QStringLiteral("create table if not exists dBudgetCarry(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " ItemName VARCHAR(50), BusiDir INTEGER, FromYear INTEGER, FromMonth INTEGER)"));
    // One carry-over start per category and direction. SetBudgetCarry keeps to this by deleting
    // before it inserts.
    db.exec(QStringLiteral("create unique index if not exists UX_dBudgetCarry on dBudgetCarry(ItemName, BusiDir)"));
    tx.commit();
}

void SetBudget(Database& db, const QString& itemName, int busiDir, int year, int month, Money amount) {
    Judge(itemName, busiDir, year, month, amount);
    Transaction tx(db);
    EnsureBudgetTables(db);
    Write(db, {itemName, busiDir, year, month, amount});
    tx.commit();
}

void SetBudgetYear(Database& db, const QString& itemName, int busiDir, int year, Money amount) {
    std::array<Money, 12> amounts;
    amounts.fill(amount);
    SetBudgetMonths(db, itemName, busiDir, year, amounts);
}

// All twelve months are judged before the transaction opens, so one bad month means none of them
// is written.
void SetBudgetMonths(Database& db, const QString& itemName, int busiDir, int year, const std::array<Money, 12>& amounts) {
    for (int m = 1; m <= 12; ++m)
        Judge(itemName, busiDir, year, m, amounts[m - 1]);
    Transaction tx(db);
    EnsureBudgetTables(db);
    for (int m = 1; m <= 12; ++m)
        Write(db, {itemName, busiDir, year, m, amounts[m - 1]});
    tx.commit();
}

// Not judged. Clearing a month that has no row deletes nothing and raises no error.
void ClearBudget(Database& db, const QString& itemName, int busiDir, int year, int month) {
    if (!HasBudgetTables(db))
        return;
    Statement stmt(db, QStringLiteral("delete from dBudget where ItemName=:ItemName and BusiDir=:BusiDir"
                                      " and BudgetYear=:BudgetYear and BudgetMonth=:BudgetMonth"));
    stmt.bind(":ItemName", itemName).bind(":BusiDir", busiDir).bind(":BudgetYear", year).bind(":BudgetMonth", month);
    stmt.run();
}

// Amounts are read back as Money units from the MONEY column. The order by name is what
// BudgetTableModel::load uses to list categories that are off the list.
QVector<BudgetAmount> BudgetAmounts(Database& db, int year) {
    QVector<BudgetAmount> list;
    if (!HasBudgetTables(db))
        return list;
    Statement stmt(db, QStringLiteral("select ItemName, BusiDir, BudgetYear, BudgetMonth, BudgetAmt from dBudget"
                                      " where BudgetYear=:BudgetYear order by ItemName, BusiDir, BudgetMonth"));
    stmt.bind(":BudgetYear", year);
    while (stmt.step()) {
        list.append({stmt.text(0), static_cast<int>(stmt.int64(1)), static_cast<int>(stmt.int64(2)),
                     static_cast<int>(stmt.int64(3)), Money::fromUnits(stmt.int64(4))});
    }
    return list;
}

// An invalid start is refused even when the tables do not exist. Switching off with no tables
// writes nothing. Otherwise the old row is deleted and, when switching on, the new row is inserted
// in the same transaction, so a category never ends up with two starts.
void SetBudgetCarry(Database& db, const QString& itemName, int busiDir, std::optional<BudgetCarry> carry) {
    if (carry && (carry->fromYear < 1000 || carry->fromYear > 9999 || carry->fromMonth < 1 || carry->fromMonth > 12))
        throw DbError(QStringLiteral("结转的起始年月无效(%1 年 %2 月)。").arg(carry->fromYear).arg(carry->fromMonth));
    if (!carry && !HasBudgetTables(db))
        return;
    Transaction tx(db);
    EnsureBudgetTables(db);
    Statement forget(db, QStringLiteral("delete from dBudgetCarry where ItemName=:ItemName and BusiDir=:BusiDir"));
    forget.bind(":ItemName", itemName).bind(":BusiDir", busiDir);
    forget.run();
    if (carry) {
        Statement insert(db, QStringLiteral("insert into dBudgetCarry(ItemName, BusiDir, FromYear, FromMonth)"
                                            " values(:ItemName, :BusiDir, :FromYear, :FromMonth)"));
        insert.bind(":ItemName", itemName).bind(":BusiDir", busiDir).bind(":FromYear", carry->fromYear).bind(":FromMonth", carry->fromMonth);
        insert.run();
    }
    tx.commit();
}

QVector<BudgetCarry> BudgetCarries(Database& db) {
    QVector<BudgetCarry> list;
    if (!HasBudgetTables(db))
        return list;
    Statement stmt(db, QStringLiteral("select ItemName, BusiDir, FromYear, FromMonth from dBudgetCarry order by ItemName, BusiDir"));
    while (stmt.step())
        list.append({stmt.text(0), static_cast<int>(stmt.int64(1)), static_cast<int>(stmt.int64(2)),
                     static_cast<int>(stmt.int64(3))});
    return list;
}

// busiDir 0 accepts amounts of both directions and, in the SQL, deletes both. Any other value
// deletes only that direction and refuses amounts of the other. Every amount is checked before
// anything is deleted, so refused input leaves the year as it was.
void ReplaceBudgetYear(Database& db, int year, int busiDir, const QVector<BudgetAmount>& amounts) {
    for (const BudgetAmount& b : amounts) {
        if (b.year != year || (busiDir != 0 && b.busiDir != busiDir))
            throw DbError(QStringLiteral("预算不属于 %1 年。").arg(year));
        Judge(b.itemName, b.busiDir, b.year, b.month, b.amount);
    }
    Transaction tx(db);
    EnsureBudgetTables(db);
    Statement forget(db, QStringLiteral("delete from dBudget where BudgetYear=:BudgetYear and (:BusiDir=0 or BusiDir=:BusiDir)"));
    forget.bind(":BudgetYear", year).bind(":BusiDir", busiDir);
    forget.run();
    for (const BudgetAmount& b : amounts)
        Write(db, b);
    tx.commit();
}

// Both directions of `toYear` are replaced (busiDir 0). For example, 24 rows in `fromYear` delete
// every row of `toYear`, write those 24 and return 24. An empty `fromYear` returns 0 without
// touching `toYear`.
int CopyBudgetYear(Database& db, int fromYear, int toYear) {
    QVector<BudgetAmount> amounts = BudgetAmounts(db, fromYear);
    if (amounts.isEmpty())
        return 0;
    for (BudgetAmount& b : amounts)
        b.year = toYear;
    ReplaceBudgetYear(db, toYear, 0, amounts);
    return static_cast<int>(amounts.size());
}

}  // namespace vestamor
