/*
 * Tests the bill import path. ProposeImport turns a bill and its plan into proposed rows, each
 * with a state, a tick and a ledger entry. PostImport then writes the ticked rows through a
 * LedgerSession. The fixture gives each test a temporary ledger with accounts 2 and 3 and a
 * session, and the helpers build bill rows, plans that post every row, and hand-typed entries. The
 * tests cover row states, posting against typing by hand, re-import and undo, rows without an
 * account, learnt accounts and categories, partial refunds and bills of another owner.
 */
#include "data/database.h"
#include "import/import_plan.h"
#include "import/import_post.h"
#include "import/import_tables.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"
#include "temp_ledger.h"

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

// The parse result is dereferenced without a check, so every text passed here must parse as money.
Money Yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// The time must match yyyy-MM-dd HH:mm:ss exactly, or the row gets an invalid QDateTime; the
// payment method falls back to the default string when a test gives none.
BillRow Row(const char* time, BillDirection direction, const char* amount, const QString& counterparty,
            const QString& goods, const QString& orderNo, const QString& method = QStringLiteral("余额")) {
    BillRow row;
    row.time = QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row.direction = direction;
    row.amount = Yuan(amount);
    row.counterparty = counterparty;
    row.goods = goods;
    row.orderNo = orderNo;
    row.method = method;
    return row;
}

// Leaves the verdict's kind at its default, which these tests treat as posting. Only an Income row
// becomes income, so Neutral and Expense rows are both posted as expense at the row's own amount.
BillVerdict PostAs(const BillRow& row) {
    BillVerdict v;
    v.income = row.direction == BillDirection::Income;
    v.amount = row.amount;
    return v;
}

// A skip verdict carrying the reason text; ProposeImport is expected to turn it into
// ImportState::Skipped.
BillVerdict SkipAs(const char* reason) {
    BillVerdict v;
    v.kind = BillVerdict::Kind::Skip;
    v.reason = QString::fromUtf8(reason);
    return v;
}

class ImportTest : public ::testing::Test {
protected:
    // The session's second argument is the batch number its posts are stamped with; the copied
    // ledger in the posting test uses the same 11, so OperBatchNo compares equal.
    ImportTest() : session(ledger.conn, 11, QStringLiteral("管理员")) {
        // Accounts 2 and 3 must exist before any posting. Account 2 is the default fallback and
        // account 3 is the one a test books to and expects to be learnt.
        for (int finaId : {2, 3}) {
            Statement stmt(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                       " values (:FinaID, :FinaName, 0, 0, 0)"));
            stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
            stmt.run();
        }
    }

    // An Alipay bill, newest first as the app lists it.
    static BillFile Alipay(QVector<BillRow> rows) {
        BillFile bill;
        bill.source = BillSource::Alipay;
        bill.rows = std::move(rows);
        return bill;
    }
    // One post verdict per row, in the bill's own order and with no extras, so verdicts[i] always
    // belongs to rows[i].
    static BillPlan PlanOf(const BillFile& bill) {
        BillPlan plan;
        for (const BillRow& row : bill.rows)
            plan.verdicts << PostAs(row);
        return plan;
    }

    // The fallback account is used for rows whose account is not remembered; passing 0 leaves such
    // rows without an account.
    ImportProposal Propose(const BillFile& bill, const BillPlan& plan, int fallback = 2) {
        ImportOptions options;
        options.fallbackAccountId = fallback;
        return ProposeImport(ledger.conn, bill, plan, options);
    }

    // Posts straight through the session as a typed entry, with no bill link. A busiDir of 1 is an
    // expense and 2 is income, matching how imported rows come out.
    LedgerEntry HandTyped(const char* day, int finaId, const char* amount, int busiDir) {
        LedgerEntry e;
        e.busiDate = QDate::fromString(QString::fromLatin1(day), Qt::ISODate);
        e.finaId = finaId;
        e.occurAmt = Yuan(amount);
        e.busiDir = busiDir;
        return session.post(e);
    }

    // The query must return one integer, such as a count(*).
    long long Count(const char* sql) { return ScalarInt(ledger.conn, QString::fromUtf8(sql)); }

    // Every table but the importer's own (links and what it learnt).
    QStringList LedgerTables() {
        // Gathers the importer's own tables (names starting dBill or tBill) and passes them to
        // TableRows as the tables to leave out, so the dump holds only the ledger's own tables.
        QStringList importTables;
        Statement stmt(ledger.conn, QStringLiteral("select name from sqlite_master where type='table'"
                                                   " and (name like 'dBill%' or name like 'tBill%')"));
        while (stmt.step())
            importTables << stmt.text(0);
        return TableRows(ledger.conn, importTables);
    }

    // Declared before session so it is built first; the session's initialiser uses ledger.conn.
    TempLedger ledger;
    LedgerSession session;
};

TEST_F(ImportTest, EachRowGetsTheStateTheBillAndTheLedgerGiveIt) {
    // Same account, amount and direction as the 58.00 bill row but one day later, so the proposal
    // should flag that row as a likely duplicate rather than new.
    HandTyped("2024-03-04", 2, "58.00", 1);  // typed by hand a day after the payment
    BillFile bill = Alipay({
        Row("2024-03-05 12:00:00", BillDirection::Expense, "12.50", QStringLiteral("面馆"), QStringLiteral("牛肉面"), QStringLiteral("A1")),
        Row("2024-03-03 09:00:00", BillDirection::Expense, "58.00", QStringLiteral("超市"), QStringLiteral("日用"), QStringLiteral("A2")),
        Row("2024-03-02 09:00:00", BillDirection::Neutral, "500.00", QStringLiteral("余额宝"), QStringLiteral("转入"), QStringLiteral("A3")),
        Row("2024-03-01 09:00:00", BillDirection::Expense, "1.00", QStringLiteral("店"), QStringLiteral("x"), QStringLiteral("A4")),
        Row("2024-03-01 08:00:00", BillDirection::Expense, "100000000001", QStringLiteral("店"), QStringLiteral("y"), QStringLiteral("A5")),
    });
    // The amount text still parsed as 1.00; the problem text alone must make the row refused, and
    // that text must come back as the reason.
    bill.rows[3].amountProblem = QStringLiteral("金额不是数字: 1.0.0");
    BillPlan plan = PlanOf(bill);
    // Row 2 is the Neutral transfer; its skip verdict replaces the post verdict PlanOf gave it.
    plan.verdicts[2] = SkipAs("不计收支");

    const ImportProposal proposal = Propose(bill, plan);
    const struct {
        ImportState state;
        bool ticked;
    } expected[] = {
        {ImportState::New, true},
        {ImportState::LikelyDuplicate, false},
        {ImportState::Skipped, false},
        {ImportState::Refused, false},
        {ImportState::Refused, false},
    };
    // Rows come back in bill order, one per row. Only the new row is ticked, because duplicates,
    // skipped and refused rows must be ticked by hand, if at all.
    ASSERT_EQ(proposal.rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(proposal.rows[i].state, expected[i].state) << proposal.rows[i].reason.toStdString();
        EXPECT_EQ(proposal.rows[i].ticked, expected[i].ticked);
    }
    EXPECT_TRUE(proposal.rows[1].reason.contains(QStringLiteral("2024-03-04")));
    EXPECT_EQ(proposal.rows[3].reason, bill.rows[3].amountProblem);
    // The twelve-digit amount parses but is still refused, with a reason of its own.
    EXPECT_FALSE(proposal.rows[4].reason.isEmpty());
    EXPECT_EQ(proposal.rows[0].entry.finaId, 2);  // nothing remembered: the fallback account
    EXPECT_FALSE(proposal.rows[0].accountKnown);
}

// The bill is out of time order (B4 is the latest and comes last), and hand-typed entries sit
// before, among and after the bill's days.
TEST_F(ImportTest, PostingGivesTheLedgerTypingTheRowsOneByOneInTimeOrderGives) {
    HandTyped("2024-01-10", 2, "1000", 2);
    HandTyped("2024-06-01", 2, "20", 1);
    HandTyped("2024-06-01", 3, "30", 1);
    const BillFile bill = Alipay({
        Row("2024-05-20 10:00:00", BillDirection::Expense, "7.25", QStringLiteral("早餐"), QString(), QStringLiteral("B1")),
        Row("2024-02-03 18:30:00", BillDirection::Income, "88.88", QStringLiteral("红包"), QString(), QStringLiteral("B2")),
        Row("2024-02-03 08:00:00", BillDirection::Expense, "3.00", QStringLiteral("地铁"), QString(), QStringLiteral("B3")),
        Row("2024-06-01 23:00:00", BillDirection::Expense, "9.90", QStringLiteral("夜宵"), QString(), QStringLiteral("B4")),
    });
    const ImportProposal proposal = Propose(bill, PlanOf(bill));
    // PostImport posts in time order: B3 at 08:00 on Feb 3 comes first, then B2 at 18:30. Expense
    // total is 7.25 + 3.00 + 9.90 = 20.15 and income is 88.88, with one link per posted row.
    const ImportResult result = PostImport(session, proposal);
    ASSERT_EQ(result.posted.size(), 4);
    EXPECT_EQ(result.posted[0].busiDate, QDate(2024, 2, 3));
    EXPECT_EQ(result.posted[0].occurAmt, Yuan("3"));
    EXPECT_EQ(result.posted[1].occurAmt, Yuan("88.88"));
    EXPECT_EQ(result.totals.expense, Yuan("20.15"));
    EXPECT_EQ(result.totals.income, Yuan("88.88"));
    EXPECT_EQ(Count("select count(*) from tBillLink"), 4);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());

    // The same ledger typed by hand, in the bill's time order.
    TempLedger typed;
    // The second ledger gets the same accounts so that the replayed entries find their FinaID.
    for (int finaId : {2, 3}) {
        Statement stmt(typed.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                  " values (:FinaID, :FinaName, 0, 0, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
        stmt.run();
    }
    // The replay session uses the same batch number as the fixture's session.
    LedgerSession bySession(typed.conn, 11, QStringLiteral("管理员"));
    // Replays every entry of the imported ledger in ID order, hand-typed and imported alike, as
    // single posts into the fresh ledger.
    for (const char* sql : {"select * from tFinaDetail order by ID"}) {
        Statement stmt(ledger.conn, QString::fromLatin1(sql));
        while (stmt.step()) {
            // Only the ID column is read from the select; the full entry comes from
            // ReadFinaRecord.
            const auto e = uFinaIntf::ReadFinaRecord(ledger.conn, static_cast<int>(stmt.int64(0)));
            LedgerEntry copy = *e;
            bySession.post(copy);
        }
    }
    // The compared columns include the numbers the ledger derives itself: balances, day and
    // account record numbers and the batch number. Equal dumps mean the import gave the same
    // numbering and balances as single posts.
    const QString compare = QStringLiteral("select ID, BusiDate, OccurAmt, FinaID, BusiDir, FinaBal, DayRecNo, FinaRecNo,"
                                           " OperBatchNo, MyMemo from tFinaDetail order by ID");
    auto rowsOf = [&compare](Database& db) {
        QStringList rows;
        Statement stmt(db, compare);
        while (stmt.step()) {
            QStringList values;
            for (int c = 0; c < stmt.columnCount(); ++c)
                values << stmt.text(c);
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    };
    EXPECT_EQ(rowsOf(ledger.conn), rowsOf(typed.conn));
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select sum(FinaBal) from dFinaInfo")),
              ScalarInt(typed.conn, QStringLiteral("select sum(FinaBal) from dFinaInfo")));
}

TEST_F(ImportTest, ReimportAddsNothingAndOneUndoTakesTheWholeImportBack) {
    // The two rows match in amount and counterparty and differ only in order number and day; after
    // undo both still come out New, not as duplicates of each other.
    const BillFile bill = Alipay({
        Row("2024-05-20 10:00:00", BillDirection::Expense, "7.25", QStringLiteral("早餐"), QString(), QStringLiteral("C1")),
        Row("2024-05-19 10:00:00", BillDirection::Expense, "7.25", QStringLiteral("早餐"), QString(), QStringLiteral("C2")),
    });
    // Taken before the import, so the later comparison proves undo restores the ledger's own
    // tables exactly.
    const QStringList before = LedgerTables();
    PostImport(session, Propose(bill, PlanOf(bill)));

    // Re-proposing the posted bill marks every row Imported and unticked, so a second post would
    // add nothing.
    const ImportProposal again = Propose(bill, PlanOf(bill));
    for (const ImportRow& r : again.rows) {
        EXPECT_EQ(r.state, ImportState::Imported);
        EXPECT_FALSE(r.ticked);
    }
    // A proposal with no ticked row is refused outright with DbError rather than posting nothing.
    EXPECT_THROW(PostImport(session, again), DbError);  // nothing ticked

    // The whole import is a single undo step, labelled with the number of rows posted.
    EXPECT_EQ(session.undoLog().undoText().toStdString(), "导入 2 条记录");
    session.undo();
    EXPECT_EQ(Count("select count(*) from tFinaDetail"), 0);
    // Undo also removes the links, so the rows count as New again; tBillLink is among the importer
    // tables LedgerTables leaves out.
    EXPECT_EQ(Count("select count(*) from tBillLink"), 0);
    // The ledger's own tables as they were; what the importer learnt stays.
    EXPECT_EQ(LedgerTables().join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    for (const ImportRow& r : Propose(bill, PlanOf(bill)).rows)
        EXPECT_EQ(r.state, ImportState::New);

    // Redo puts back both the entries and their links, so the rows are Imported again.
    session.redo();
    EXPECT_EQ(Count("select count(*) from tBillLink"), 2);
    for (const ImportRow& r : Propose(bill, PlanOf(bill)).rows)
        EXPECT_EQ(r.state, ImportState::Imported);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());
}

TEST_F(ImportTest, RowsThatCannotBePostedStopTheWholeImport) {
    const BillFile bill = Alipay({
        Row("2024-05-20 10:00:00", BillDirection::Expense, "7.25", QStringLiteral("早餐"), QString(), QStringLiteral("D1")),
        Row("2024-05-19 10:00:00", BillDirection::Expense, "8.00", QStringLiteral("午餐"), QString(), QStringLiteral("D2")),
    });
    // With fallback 0 and nothing remembered, neither row has an account, and ImportProblems lists
    // one problem per row.
    ImportProposal proposal = Propose(bill, PlanOf(bill), 0);  // no account for either row
    EXPECT_EQ(ImportProblems(proposal).size(), 2);
    // The refusal happens before any write: not even the row that comes first is posted.
    EXPECT_THROW(PostImport(session, proposal), DbError);
    EXPECT_EQ(Count("select count(*) from tFinaDetail"), 0);

    // Fills the missing accounts in place with account 3, after which the same proposal posts both
    // rows.
    SetFallbackAccount(ledger.conn, proposal, 3);
    EXPECT_TRUE(ImportProblems(proposal).isEmpty());
    EXPECT_EQ(PostImport(session, proposal).posted.size(), 2);
}

TEST_F(ImportTest, AccountsAndCategoriesAreLearntFromWhatWasPosted) {
    // Three rules share the keyword. The income rule cannot apply to an expense, and of the two
    // expense rules the first wins, giving its category and beneficiary.
    SaveCategoryRules(ledger.conn, {{QStringLiteral("面"), 1, QStringLiteral("食品用餐"), QStringLiteral("家庭共同")},
                                    {QStringLiteral("面"), 1, QStringLiteral("生活用品"), QString()},
                                    {QStringLiteral("面"), 2, QStringLiteral("意外收入"), QString()}});
    const QString card = QStringLiteral("交通银行信用卡(7449)");
    BillFile bill = Alipay({
        Row("2024-05-20 10:00:00", BillDirection::Expense, "12.00", QStringLiteral("兰州拉面"), QString(), QStringLiteral("E1"), card),
        Row("2024-05-20 11:00:00", BillDirection::Expense, "30.00", QStringLiteral("书店"), QString(), QStringLiteral("E2"), card),
    });
    ImportProposal proposal = Propose(bill, PlanOf(bill));
    EXPECT_EQ(proposal.rows[0].entry.itemName, QStringLiteral("食品用餐"));  // the first rule that matches
    EXPECT_EQ(proposal.rows[0].entry.benifit, QStringLiteral("家庭共同"));
    // No rule matches the second counterparty, so its category stays empty.
    EXPECT_TRUE(proposal.rows[1].entry.itemName.isEmpty());
    // The household books both to account 3 and corrects the second row's category.
    for (ImportRow& r : proposal.rows)
        r.entry.finaId = 3;
    proposal.rows[1].entry.itemName = QStringLiteral("学习培训");
    // The posted rows, with the user's account and corrected category, are what later proposals
    // learn from.
    PostImport(session, proposal);

    const BillFile next = Alipay({
        Row("2024-06-20 10:00:00", BillDirection::Expense, "45.00", QStringLiteral("书店"), QString(), QStringLiteral("E3"), card),
        Row("2024-06-21 10:00:00", BillDirection::Expense, "5.00", QStringLiteral("书店"), QString(), QStringLiteral("E4"),
            card + QStringLiteral("&红包")),
    });
    // Both new rows get account 3 as known and the corrected category. That holds for the second
    // row too, even though its method adds an extra part after '&' to the card name.
    const ImportProposal learnt = Propose(next, PlanOf(next));
    for (const ImportRow& r : learnt.rows) {
        EXPECT_EQ(r.entry.finaId, 3);
        EXPECT_TRUE(r.accountKnown);
        EXPECT_EQ(r.entry.itemName, QStringLiteral("学习培训"));
    }
}

TEST_F(ImportTest, APartialRefundIsIncomeOfThePurchasesCategory) {
    SaveCategoryRules(ledger.conn, {{QStringLiteral("鞋"), 1, QStringLiteral("服装鞋袜"), QString()}});
    BillFile bill;
    bill.source = BillSource::WeChat;
    // A WeChat bill with a single 200.00 purchase, paid from the method passed here instead of the
    // default.
    bill.rows = {Row("2024-05-20 10:00:00", BillDirection::Expense, "200.00", QStringLiteral("鞋店"), QStringLiteral("跑鞋"),
                     QStringLiteral("F1"), QStringLiteral("零钱"))};
    BillPlan plan = PlanOf(bill);
    BillVerdict refund;
    refund.income = true;
    refund.amount = Yuan("50");
    refund.refund = true;
    refund.purchaseIndex = 0;
    // The refund verdict is attached as an extra after row 0 and points back to it through
    // purchaseIndex. It becomes a second proposal row of its own.
    plan.extras << BillPlan::Extra{0, refund};

    const ImportProposal proposal = Propose(bill, plan);
    ASSERT_EQ(proposal.rows.size(), 2);
    const ImportRow& part = proposal.rows[1];
    EXPECT_TRUE(part.refundPart);
    EXPECT_EQ(part.entry.busiDir, 2);
    EXPECT_EQ(part.entry.occurAmt, Yuan("50"));
    // The refund takes its category from the purchase it belongs to, here the category the shoe
    // rule gives the purchase.
    EXPECT_EQ(part.entry.itemName, QStringLiteral("服装鞋袜"));
    EXPECT_TRUE(part.entry.myMemo.startsWith(QStringLiteral("退款")));
    // Its own source key keeps the refund link apart from the purchase's link.
    EXPECT_NE(part.sourceKey, proposal.rows[0].sourceKey);
    const ImportResult result = PostImport(session, proposal);
    ASSERT_EQ(result.posted.size(), 2);
    // Both rows carry the same time, yet the refund is posted second.
    EXPECT_EQ(result.posted[1].busiDir, 2);  // the refund after its purchase
}

// Someone else's bill (a partner's, a wrong download) is worth a word before it is posted.
TEST_F(ImportTest, ABillOfSomeoneElseIsPointedOut) {
    BillFile mine = Alipay({Row("2024-05-20 10:00:00", BillDirection::Expense, "7.25", QStringLiteral("早餐"), QString(),
                                QStringLiteral("G1"))});
    mine.owner = QStringLiteral("张三");
    // No owner has been seen for this app yet, so there is nothing to compare against.
    EXPECT_TRUE(Propose(mine, PlanOf(mine)).ownerWarning.isEmpty());  // nothing known yet
    PostImport(session, Propose(mine, PlanOf(mine)));
    BillFile again = mine;
    // A new order number keeps the row from being the one already imported; the owner is
    // unchanged, so no warning.
    again.rows[0].orderNo = QStringLiteral("G2");
    EXPECT_TRUE(Propose(again, PlanOf(again)).ownerWarning.isEmpty());
    BillFile theirs = again;
    theirs.owner = QStringLiteral("李四");
    // After one posted bill, a different owner on the same app gives a warning that names both the
    // new and the known owner.
    const QString warning = Propose(theirs, PlanOf(theirs)).ownerWarning;
    EXPECT_TRUE(warning.contains(QStringLiteral("李四")) && warning.contains(QStringLiteral("张三"))) << warning.toStdString();
    BillFile wechat = theirs;
    wechat.source = BillSource::WeChat;
    // The known owner applies only to the app whose bill was posted, so a WeChat bill gets no
    // warning.
    EXPECT_TRUE(Propose(wechat, PlanOf(wechat)).ownerWarning.isEmpty());  // another app's bills are another story
}

}  // namespace
}  // namespace vestamor::testing
