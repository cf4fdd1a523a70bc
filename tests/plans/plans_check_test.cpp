// The recurring entries' and budgets' tables in the ledger's --check and --repair: what no longer
// fits the ledger is named, a link to an entry that is gone is mended (its occurrence is due
// again), and what needs the household's choice is left and keeps the check failing.

#include "ledger/ledger_cli.h"
#include "plans/budget_store.h"
#include "plans/plans_check.h"
#include "plans/recurring_due.h"
#include "plans/recurring_store.h"
#include "plans_fixture.h"

#include <QTextStream>

namespace vestamor::testing {
namespace {

class PlansCheckTest : public PlansTest {
protected:
    // A monthly rent on account `finaId` from January 2024, saved on 1 January.
    int Rent(const QString& name, int finaId, const QString& item = QStringLiteral("房租物业")) {
        RecurringTemplate t;
        t.name = name;
        t.finaId = finaId;
        t.busiDir = 1;
        t.occurAmt = Yuan("2500");
        t.itemName = item;
        t.rule.unit = RecurUnit::Months;
        t.rule.monthDay = 5;
        t.rule.first = D("2024-01-05");
        return SaveRecurring(ledger.conn, t, D("2024-01-01"));
    }

    int RunCommand(const char* flag, QString* said) {
        QTextStream out(said);
        const CompanionTables plans{CheckPlanTables, RepairPlanTables};
        return RunLedgerCommand({QString::fromLatin1(flag)}, ledger.path(), out, out, {plans}).value_or(-1);
    }
};

TEST_F(PlansCheckTest, EveryTableThatNoLongerFitsTheLedgerIsNamed) {
    Rent(QStringLiteral("房租"), 2);
    const QVector<LedgerEntry> posted = PostOccurrences(session, DueOccurrences(ledger.conn, D("2024-01-05"), QDate()));
    ASSERT_EQ(posted.size(), 1);
    SetBudget(ledger.conn, QStringLiteral("食品用餐"), 1, 2024, 1, Yuan("500"));
    EXPECT_EQ(CheckPlanTables(ledger.conn), QStringList());

    // An account row gone, a category no list has, an entry deleted behind the links' back.
    Rent(QStringLiteral("车位"), 3);
    Rent(QStringLiteral("网费"), 2, QStringLiteral("宽带"));
    ledger.conn.exec(QStringLiteral("delete from dFinaInfo where FinaID=3"));
    ledger.conn.exec(QStringLiteral("insert into dBudget(ItemName, BusiDir, BudgetYear, BudgetMonth, BudgetAmt)"
                                    " values('旅游', 2, 2024, 1, 10000)"));
    Statement gone(ledger.conn, QStringLiteral("delete from tFinaDetail where ID=:ID"));
    gone.bind(":ID", posted.first().id);
    gone.run();

    QStringList found = CheckPlanTables(ledger.conn);
    found.sort();
    QStringList expected{
                  QStringLiteral("定期收支“车位”的账户 (编号 3) 不存在"),
                  QStringLiteral("定期收支“网费”的科目“宽带”不在支出科目中"),
                  QStringLiteral("定期收支“房租” 2024-01-05 这一期所记的记录 (ID %1) 已不存在").arg(posted.first().id),
                  QStringLiteral("预算的科目“旅游”不在收入科目中"),
              };
    expected.sort();
    EXPECT_EQ(found.join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
}

TEST_F(PlansCheckTest, RepairTakesOutLinksToEntriesThatAreGoneAndTheOccurrenceIsDueAgain) {
    Rent(QStringLiteral("房租"), 2);
    const QVector<LedgerEntry> posted = PostOccurrences(session, DueOccurrences(ledger.conn, D("2024-01-05"), QDate()));
    ASSERT_EQ(posted.size(), 1);
    EXPECT_TRUE(DueOccurrences(ledger.conn, D("2024-01-05"), QDate()).isEmpty());
    Statement gone(ledger.conn, QStringLiteral("delete from tFinaDetail where ID=:ID"));
    gone.bind(":ID", posted.first().id);
    gone.run();
    // The ledger's own numbers are mended by --repair too; the balance the entry left is its.
    QString said;
    EXPECT_EQ(RunCommand("--check", &said), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("定期收支和预算中有 1 处问题"))) << said.toStdString();

    said.clear();
    EXPECT_EQ(RunCommand("--repair", &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("它将重新到期"))) << said.toStdString();
    EXPECT_EQ(CheckPlanTables(ledger.conn), QStringList());
    EXPECT_EQ(DueOccurrences(ledger.conn, D("2024-01-05"), QDate()).size(), 1);
    said.clear();
    EXPECT_EQ(RunCommand("--check", &said), 0) << said.toStdString();
}

TEST_F(PlansCheckTest, WhatNeedsTheHouseholdsChoiceIsLeftAndKeepsTheCheckFailing) {
    Rent(QStringLiteral("车位"), 3);
    ledger.conn.exec(QStringLiteral("delete from dFinaInfo where FinaID=3"));
    QString said;
    EXPECT_EQ(RunCommand("--repair", &said), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("仍有 1 处问题需要手工处理"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("定期收支“车位”的账户 (编号 3) 不存在"))) << said.toStdString();
    EXPECT_EQ(RecurringTemplates(ledger.conn).size(), 1);
}

}  // namespace
}  // namespace vestamor::testing
