// What a store of the account list writes: the one row concerned, through the list's own
// statements, and never the balance, which belongs to the entries.
#include "table_changes.h"
#include "temp_ledger.h"

#include "accounts/fina_list.h"
#include "common/money.h"
#include "data/dataset.h"
#include "ledger/fina_edit.h"
#include "ledger/ledger_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace vestamor;
using vestamor::testing::ScalarInt;
using vestamor::testing::TableChanges;
using vestamor::testing::TableRows;
using vestamor::testing::TableWrites;
using vestamor::testing::TempLedger;

// Failures show the text itself rather than its UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

const QString kTable = QStringLiteral("dFinaInfo");

// An expense of 12.50 from the household's first account, posted as the editor posts it.
void SpendFromFirstAccount(Database& conn) {
    LedgerEntry entry;
    entry.busiDate = QDate(2024, 5, 10);
    entry.finaId = 1;
    entry.busiDir = 1;
    entry.occurAmt = Money::fromUnits(125000);
    entry.itemName = QStringLiteral("食品用餐");
    entry.benifit = QStringLiteral("家庭共同");
    entry.logMan = QStringLiteral("管理员");
    PostEntry(conn, entry, 1);
}

struct AccountListWrites : ::testing::Test {
    AccountListWrites() {
        OpenFinaList(accounts);
        // A new account takes its number inside the store, as the panel has it.
        QObject::connect(&accounts, &Dataset::beforePost, [this] { AssignFinaID(accounts); });
    }

    TempLedger ledger;
    Dataset accounts{&ledger.conn};
};

TEST_F(AccountListWrites, EachStoreWritesItsOneRowAndOnlyWhatChanged) {
    const struct Step {
        const char* name;
        std::function<void(Dataset&)> act;
        QStringList changes;
        QStringList writes;
    } steps[] = {
        {"add",
         [](Dataset& list) {
             AppendFina(list);
             list.setValue(QStringLiteral("FinaName"), QStringLiteral("工资卡"));
             list.setValue(QStringLiteral("FinaProp"), 1);
             list.setValue(QStringLiteral("MyMemo"), QStringLiteral("每月十日"));
             list.post();
         },
         {QStringLiteral("+2 FinaID=2 FinaName=工资卡 FinaBal=0 FinaProp=1 MyMemo=每月十日 IsDel=0")},
         {QStringLiteral("INSERT")}},
        {"rename",
         [](Dataset& list) {
             list.setValue(QStringLiteral("FinaName"), QStringLiteral("储蓄卡"));
             list.post();
         },
         {QStringLiteral("~2 FinaName: 工资卡 → 储蓄卡")}, {QStringLiteral("UPDATE")}},
        {"type and memo",
         [](Dataset& list) {
             list.setValue(QStringLiteral("FinaProp"), 2);
             list.setValue(QStringLiteral("MyMemo"), QString(QLatin1String("")));
             list.post();
         },
         {QStringLiteral("~2 FinaProp: 1 → 2; MyMemo: 每月十日 → ''")}, {QStringLiteral("UPDATE")}},
        {"posted as it was read",
         [](Dataset& list) {
             list.edit();
             list.setValue(QStringLiteral("FinaName"), QStringLiteral("储蓄卡"));
             list.post();
         },
         {}, {}},
        {"retire", [](Dataset& list) { DeleteFina(list); }, {QStringLiteral("~2 IsDel: 0 → 1")},
         {QStringLiteral("UPDATE")}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const TableChanges changes(ledger.conn, kTable);
        const TableWrites writes(ledger.conn, kTable);
        step.act(accounts);
        EXPECT_EQ(changes.sinceStart(), step.changes) << changes.sinceStart().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(writes.seen(), step.writes);
        if (QLatin1String(step.name) == QLatin1String("add")) {
            EXPECT_EQ(accounts.integer(QStringLiteral("ID")), 2) << "the new row knows its key";
        }
    }
    EXPECT_EQ(accounts.recordCount(), 1) << "the retired account left the list";
}

// The list was read before an entry moved the account's balance; whatever the list then stores
// of that account, the balance stays the one the entry made, and the ledger still adds up.
TEST(AccountListBalance, ABalanceAnEntryMovedAfterTheListWasReadStaysTheEntries) {
    const struct Case {
        const char* name;
        std::function<void(Dataset&)> edit;
        QString change;
    } cases[] = {
        {"rename",
         [](Dataset& list) {
             list.setValue(QStringLiteral("FinaName"), QStringLiteral("家用现金"));
             list.post();
         },
         QStringLiteral("~1 FinaName: 共同账户 → 家用现金")},
        {"type",
         [](Dataset& list) {
             list.setValue(QStringLiteral("FinaProp"), 1);
             list.post();
         },
         QStringLiteral("~1 FinaProp: 0 → 1")},
        {"retire", [](Dataset& list) { DeleteFina(list); }, QStringLiteral("~1 IsDel: 0 → 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempLedger ledger;
        Dataset accounts(&ledger.conn);
        OpenFinaList(accounts);
        ASSERT_TRUE(accounts.locate(QStringLiteral("FinaID"), 1));
        SpendFromFirstAccount(ledger.conn);
        ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=1")), -125000);
        ASSERT_EQ(accounts.money(QStringLiteral("FinaBal")), Money()) << "the list still shows what it read";

        const TableChanges changes(ledger.conn, kTable);
        c.edit(accounts);
        EXPECT_EQ(changes.sinceStart(), QStringList{c.change});
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=1")), -125000);
        const LedgerCheck check = CheckLedger(ledger.conn);
        EXPECT_TRUE(check.ok()) << check.summary().toStdString();
    }
}

// A store the list refuses reaches neither the account table nor the number counter.
TEST_F(AccountListWrites, ARefusedStoreWritesNothing) {
    const QString tooLong = QStringLiteral("一二三四五六七八九十").repeated(5) + QStringLiteral("多");
    const struct Case {
        const char* name;
        bool adding;
        QString typed;
    } cases[] = {
        {"new, too long", true, tooLong},
        {"new, all", true, QStringLiteral("全部")},
        {"renamed, too long", false, tooLong},
        {"renamed, all", false, QStringLiteral(" 全部")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = TableRows(ledger.conn);
        const TableWrites writes(ledger.conn, kTable);
        if (c.adding) {
            AppendFina(accounts);
        } else {
            ASSERT_TRUE(accounts.locate(QStringLiteral("FinaID"), 1));
        }
        accounts.setValue(QStringLiteral("FinaName"), c.typed);
        EXPECT_THROW(accounts.post(), DbError);
        EXPECT_TRUE(writes.seen().isEmpty()) << writes.seen().join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(TableRows(ledger.conn), before);
        EXPECT_TRUE(accounts.isEditing()) << "what was typed waits to be corrected";
        accounts.cancel();
    }
}

// A memo the file holds as NULL and one it holds as '' are each written back as they were when
// another column of their accounts changes.
TEST_F(AccountListWrites, AnUntouchedMemoIsWrittenBackAsTheFileHeldIt) {
    ledger.conn.exec(QStringLiteral(
        "insert into dFinaInfo(FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
        " (2, '没有备注', 0, 1, NULL, 0), (3, '空备注', 0, 1, '', 0)"));
    OpenFinaList(accounts);
    const TableChanges changes(ledger.conn, kTable);
    for (const QString& name : {QStringLiteral("没有备注"), QStringLiteral("空备注")}) {
        ASSERT_TRUE(accounts.locate(QStringLiteral("FinaName"), name));
        accounts.setValue(QStringLiteral("FinaProp"), 2);
        accounts.post();
    }
    EXPECT_EQ(changes.sinceStart(),
              (QStringList{QStringLiteral("~2 FinaProp: 1 → 2"), QStringLiteral("~3 FinaProp: 1 → 2")}));
}

// An account is retired, never deleted: its entries keep naming its number.
TEST_F(AccountListWrites, ARowTakenOutOfTheListIsRefusedAndStays) {
    SpendFromFirstAccount(ledger.conn);
    OpenFinaList(accounts);
    const QStringList before = TableRows(ledger.conn);
    EXPECT_THROW(accounts.deleteRecord(), DbError);
    EXPECT_EQ(TableRows(ledger.conn), before);
    EXPECT_EQ(accounts.recordCount(), 1);
    EXPECT_FALSE(ledger.conn.inTransaction());
}

}  // namespace
