#include "ledger_fixture.h"

namespace vestamor::testing {
namespace {

const QDate kDay(2024, 6, 12);

// What a save must refuse before it writes anything: the tables stay as they were, the error
// says why in Chinese, and the editor keeps what the user typed.
class LedgerGuardTest : public LedgerTest {
protected:
    // Prepares a new entry without saving it.
    void Prepare(int finaId, Money amount, int busiDir = 2, const QDate& day = kDay) {
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDir"), busiDir);
        edit.setValue(QStringLiteral("FinaID"), finaId);
        edit.setValue(QStringLiteral("BusiDate"), day);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount));
    }

    // Saves the editor expecting a refusal whose text contains `message`; nothing may change.
    void ExpectRefused(const QString& message) {
        const QStringList before = Tables();
        const DatasetState state = edit.state();
        const Money typed = edit.money(QStringLiteral("OccurAmt"));
        try {
            SaveFinaEdit(edit, kBatch, QStringLiteral("小甲"));
            ADD_FAILURE() << "saved, expected: " << message.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(message)) << e.text().toStdString();
        }
        EXPECT_FALSE(ledger.conn.inTransaction());
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(edit.state(), state);
        EXPECT_EQ(edit.money(QStringLiteral("OccurAmt")), typed);
    }

    void Retire(int finaId) {
        ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=%1").arg(finaId));
    }
};

TEST_F(LedgerGuardTest, AmountOutsideWhatAnEntryMayCarryIsRefused) {
    struct Case {
        Money amount;
        const char* message;  // empty: saved
    } cases[] = {
        {Money(), "金额不应该为0"},
        {Money::fromUnits(9), "金额不应该为0"},
        {Money::fromUnits(-10000), "金额不应该为负数"},
        {Money::fromYuan(9'000'000'000'000), "金额太大"},
        {kMaxEntryAmount + Money::fromUnits(1), "金额太大"},
        {kLeastEntryAmount, ""},
        {kMaxEntryAmount, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.toPlainText().toStdString());
        Prepare(2, c.amount);
        if (*c.message) {
            ExpectRefused(QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")));
        }
    }
    EXPECT_EQ(AccountBal(2), kMaxEntryAmount + kLeastEntryAmount);
    ExpectLedgerTrue();
}

TEST_F(LedgerGuardTest, NewEntryOfAnUnknownOrRetiredAccountIsRefused) {
    Retire(3);
    struct Case {
        int finaId;
        const char* message;
    } cases[] = {{99, "账户不存在"}, {0, "账户不存在"}, {-1, "账户不存在"}, {3, "已删除"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finaId);
        Prepare(c.finaId, Money::fromYuan(5));
        ExpectRefused(QString::fromUtf8(c.message));
    }
    Prepare(2, Money::fromYuan(5));
    EXPECT_TRUE(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")));
    ExpectLedgerTrue();
}

// A retired account keeps its entries open to amendment; only new entries may not go there.
TEST_F(LedgerGuardTest, EntriesOfARetiredAccountStayAmendable) {
    const int kept = Post(kDay, 3, Money::fromYuan(40), 2);
    const int other = Post(kDay, 2, Money::fromYuan(7), 1);
    Retire(3);

    Amend(kept, [](Dataset& e) {
        e.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(45)));
        e.setValue(QStringLiteral("MyMemo"), QStringLiteral("改了"));
    });
    EXPECT_EQ(Entry(kept).occurAmt, Money::fromYuan(45));
    EXPECT_EQ(AccountBal(3), Money::fromYuan(45));

    // Moving another entry into the retired account is a new entry there: refused.
    LoadFinaEdit(edit, other);
    edit.setValue(QStringLiteral("FinaID"), 3);
    ExpectRefused(QStringLiteral("已删除"));

    // Moving the retired account's entry out of it is allowed.
    Amend(kept, [](Dataset& e) { e.setValue(QStringLiteral("FinaID"), 2); });
    EXPECT_EQ(Entry(kept).finaId, 2);
    EXPECT_EQ(AccountBal(3), Money());
    ExpectLedgerTrue();
}

// An entry an older version booked to no account can only be amended by giving it one.
TEST_F(LedgerGuardTest, EntryOfAnUnknownAccountMustBeGivenAnAccount) {
    ledger.conn.exec(QStringLiteral(
        "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
        " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values ('2024-06-12', 80000, 99, '工资', '', '', 2, 80000,"
        " '', '', '2024-06-12 10:00:00.000', 1, 1, 1)"));
    const int lost = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    LoadFinaEdit(edit, lost);
    edit.setValue(QStringLiteral("MyMemo"), QStringLiteral("找回"));
    ExpectRefused(QStringLiteral("账户不存在(编号 99)"));

    edit.setValue(QStringLiteral("FinaID"), 2);
    ASSERT_TRUE(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")));
    EXPECT_EQ(Entry(lost).finaId, 2);
    EXPECT_EQ(AccountBal(2), Money::fromYuan(8));
    ExpectLedgerTrue();
}

TEST_F(LedgerGuardTest, TextsBeyondTheirColumnAreRefused) {
    const QString fifty = QStringLiteral("一二三四五六七八九十").repeated(5);
    const QString fiftyOne = fifty + QStringLiteral("多");
    struct Case {
        const char* field;
        QString value;
        const char* message;  // empty: saved
    } cases[] = {
        {"ItemName", fifty, ""},          {"ItemName", fiftyOne, "科目超过了50个字"},
        {"Benifit", fifty, ""},           {"Benifit", fiftyOne, "受益人超过了50个字"},
        {"DutyMan", fifty, ""},           {"DutyMan", fiftyOne, "经手人超过了50个字"},
        {"MyMemo", QString(10000, QLatin1Char('m')), ""},  // a memo has no limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value.size()));
        Prepare(2, Money::fromYuan(1));
        edit.setValue(QString::fromLatin1(c.field), c.value);
        if (*c.message) {
            ExpectRefused(QString::fromUtf8(c.message));
            continue;
        }
        ASSERT_TRUE(SaveFinaEdit(edit, kBatch, QStringLiteral("小甲")));
        Statement stored(ledger.conn, QStringLiteral("select %1 from tFinaDetail where ID=(select max(ID) from tFinaDetail)")
                                          .arg(QString::fromLatin1(c.field)));
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.text(0), c.value);  // whole, never cut
    }

    // A long name an older version stored does not block other changes of its entry, but it
    // cannot be changed into another long one.
    const int id = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    ledger.conn.exec(QStringLiteral("update tFinaDetail set DutyMan='%1' where ID=%2").arg(QString(60, QLatin1Char('d'))).arg(id));
    Amend(id, [](Dataset& e) { e.setValue(QStringLiteral("MyMemo"), QStringLiteral("只改备注")); });
    EXPECT_EQ(Entry(id).myMemo, QStringLiteral("只改备注"));
    LoadFinaEdit(edit, id);
    edit.setValue(QStringLiteral("DutyMan"), QString(59, QLatin1Char('d')));
    ExpectRefused(QStringLiteral("经手人超过了50个字"));
}

// Account 2 brought to the largest balance the ledger holds, with an expense of 5 and an
// income of 5 at its end; every operation that would carry a balance past it is refused and
// rolled back, while operations that stay inside still work.
TEST_F(LedgerGuardTest, BalanceBeyondTheRangeIsRefusedAndRolledBack) {
    const int entries = static_cast<int>(kMaxBalance.units() / kMaxEntryAmount.units());
    for (int i = 0; i < entries; ++i)
        Post(kDay.addDays(-2), 2, kMaxEntryAmount, 2);
    const int expense = Post(kDay, 2, Money::fromYuan(5), 1);
    Post(kDay, 2, Money::fromYuan(5), 2);
    ASSERT_EQ(AccountBal(2), kMaxBalance);

    const QString outside = QStringLiteral("超出");
    SCOPED_TRACE("income at the end");
    Prepare(2, kLeastEntryAmount, 2, kDay.addDays(1));
    ExpectRefused(outside);
    SCOPED_TRACE("backdated income lifts every later balance");
    Prepare(2, Money::fromYuan(1), 2, kDay.addDays(-3));
    ExpectRefused(outside);
    SCOPED_TRACE("expense turned into income");
    LoadFinaEdit(edit, expense);
    edit.setValue(QStringLiteral("BusiDir"), 2);
    ExpectRefused(outside);
    SCOPED_TRACE("smaller expense");
    LoadFinaEdit(edit, expense);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Money::fromYuan(1)));
    ExpectRefused(outside);
    SCOPED_TRACE("expense moved to another account");
    LoadFinaEdit(edit, expense);
    edit.setValue(QStringLiteral("FinaID"), 3);
    ExpectRefused(outside);
    SCOPED_TRACE("expense deleted");
    {
        const QStringList before = Tables();
        LoadFinaEdit(edit, expense);
        EXPECT_THROW(DeleteFinaEdit(edit), DbError);
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(edit.state(), DatasetState::Browse);
    }
    ExpectLedgerTrue();

    // Inside the range all is as before.
    Post(kDay.addDays(1), 2, Money::fromYuan(3), 1);
    EXPECT_EQ(AccountBal(2), kMaxBalance - Money::fromYuan(3));
    ExpectLedgerTrue();
}

// A balance the engine already turned into a float (an overflow written by an older version)
// is caught by the next operation that moves it, not carried on.
TEST_F(LedgerGuardTest, BalanceThatIsNoLongerWholeIsCaught) {
    Post(kDay, 2, Money::fromYuan(1), 2);
    const int later = Post(kDay.addDays(1), 2, Money::fromYuan(1), 2);
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=9.45e18 where ID=%1").arg(later));
    Prepare(2, Money::fromYuan(1), 2, kDay.addDays(-1));
    ExpectRefused(QStringLiteral("超出"));
}

}  // namespace
}  // namespace vestamor::testing
