/*
 * Tests Dataset, a record set over one SQL query on the test ledger's connection. Opening derives
 * each field's kind. Values go to the file and back in their storage form. Editing moves through
 * the Browse, Edit and Insert states by way of post, cancel and delete. Outside batch mode each
 * post or delete writes at once; in batch mode changes wait until applyUpdates runs them in one
 * transaction, or until cancelUpdates drops them. A row writer can replace the statements the
 * dataset builds, and a statement hook on the connection logs chosen statements or makes them
 * fail.
 */
#include "data_test_util.h"
#include "temp_ledger.h"

#include "data/dataset.h"

#include <QSignalSpy>

using namespace vestamor;
using vestamor::testing::Column;
using vestamor::testing::FailingHook;
using vestamor::testing::ScalarInt;
using vestamor::testing::TableRows;
using vestamor::testing::TempLedger;

namespace {

// Every test gets a fresh TempLedger, and the counts below rest on its seed: one account, 36
// dSysCfg rows, 16 of them Pay and six of them Benifit (家庭共同, 小甲, 小乙, 孩子, 亲戚, 朋友社交 in RecNo
// order).
class DatasetTest : public ::testing::Test {
protected:
    // Stops the test before any check when the temporary ledger could not be opened, so later
    // failures are never about a missing file.
    void SetUp() override { ASSERT_TRUE(ledger.opened); }

    // The account list, editable.
    void openAccounts(Dataset& ds) {
        ds.setSql(QStringLiteral("select * from dFinaInfo order by ID"));
        // The update table is what lets post and deleteRecord write; without it both throw, as
        // ADatasetWithoutATableCannotBeSaved shows.
        ds.setUpdateTable(QStringLiteral("dFinaInfo"));
        ds.open();
    }
    // The beneficiaries in list order, editable.
    void openBenifits(Dataset& ds) {
        ds.setSql(QStringLiteral("select * from dSysCfg where ItemName = :Kind order by RecNo"));
        // The kind is bound to :Kind as a parameter, never pasted into the SQL text.
        ds.setParam(QStringLiteral("Kind"), QStringLiteral("Benifit"));
        ds.setUpdateTable(QStringLiteral("dSysCfg"));
        ds.open();
    }
    QStringList benifitsInFile() {
        // Reads the file directly, bypassing any dataset, and orders by RecNo then ID so that rows
        // with equal RecNo still come back in a fixed order.
        return Column(ledger.conn, "select ItemValue from dSysCfg where ItemName = 'Benifit' order by RecNo, ID");
    }

    TempLedger ledger;
};

TEST_F(DatasetTest, FieldKindsComeFromDeclaredTypes) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select d.*, f.IsDel, 1 + 1 as Two, sum(d.OccurAmt) as Total, sum(d.OccurAmt) as Raw"
                             " from tFinaDetail d left join dFinaInfo f on f.FinaID = d.FinaID"));
    // Total is a sum with no declared type, so its Money kind comes only from this call; Raw, the
    // same sum without it, is left unchecked.
    ds.setFieldKind(QStringLiteral("Total"), FieldKind::Money);
    ds.open();
    const struct {
        const char* name;
        FieldKind kind;
        bool readOnly;
    } expected[] = {
        {"ID", FieldKind::AutoInc, true},       {"BusiDate", FieldKind::Date, false},
        {"OccurAmt", FieldKind::Money, false},  {"FinaID", FieldKind::Integer, false},
        {"ItemName", FieldKind::Text, false},   {"MyMemo", FieldKind::Memo, false},
        {"BusiDir", FieldKind::Integer, false}, {"LogTime", FieldKind::DateTime, false},
        {"IsDel", FieldKind::Bool, false},      {"Total", FieldKind::Money, false},
    };
    for (const auto& e : expected) {
        ASSERT_TRUE(ds.hasField(QString::fromLatin1(e.name))) << e.name;
        EXPECT_EQ(ds.field(QString::fromLatin1(e.name)).kind, e.kind) << e.name;
        EXPECT_EQ(ds.field(QString::fromLatin1(e.name)).readOnly, e.readOnly) << e.name;
    }
    // An expression without a declared type takes the kind of its first value.
    EXPECT_EQ(ds.field(QStringLiteral("Two")).kind, FieldKind::Integer);
    // The open dataset is on its first row, so the expression's value is read there.
    EXPECT_EQ(ds.value(QStringLiteral("Two")).toInt(), 2);
    // An unknown field name throws rather than giving a null value.
    EXPECT_THROW(ds.value(QStringLiteral("NoSuchField")), DbError);
}

TEST_F(DatasetTest, ValuesRoundTripThroughTheFileInTheirStorageForm) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from tFinaDetail"));
    ds.setUpdateTable(QStringLiteral("tFinaDetail"));
    ds.open();
    // A leap day and a time with milliseconds check that neither is lost on the way through the
    // file.
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 1, 123));
    ds.append();
    ds.setValue(QStringLiteral("BusiDate"), QDate(2024, 2, 29));
    ds.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(*Money::parse(QStringLiteral("12.3456"))));
    // A string given to a money field is parsed as money.
    ds.setValue(QStringLiteral("FinaBal"), QStringLiteral("-0.5"));
    ds.setValue(QStringLiteral("LogTime"), stamp);
    ds.setValue(QStringLiteral("ItemName"), QStringLiteral("食品用餐"));
    ds.setValue(QStringLiteral("BusiDir"), 1);
    ds.post();

    // Storage forms: a date as yyyy-MM-dd text, money as an integer of ten-thousandths (12.3456
    // gives 123456, "-0.5" gives -5000) and a date-time as text with milliseconds.
    EXPECT_EQ(Column(ledger.conn, "select BusiDate || '|' || typeof(OccurAmt) || OccurAmt || '|' || FinaBal || '|' ||"
                                  " LogTime || '|' || ItemName from tFinaDetail"),
              QStringList{QStringLiteral("2024-02-29|integer123456|-5000|2024-02-29 13:45:01.123|食品用餐")});

    // Rereads from the file, so the checks below test decoding, not the values held since the
    // post.
    ds.refresh();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.date(QStringLiteral("BusiDate")), QDate(2024, 2, 29));
    EXPECT_EQ(ds.money(QStringLiteral("OccurAmt")).units(), 123456);
    EXPECT_EQ(ds.money(QStringLiteral("FinaBal")).units(), -5000);
    EXPECT_EQ(ds.dateTime(QStringLiteral("LogTime")), stamp);
    EXPECT_EQ(ds.integer(QStringLiteral("BusiDir")), 1);
    // FinaID was never set, so it stays null, and integer() with a default returns that default
    // (-7) for null.
    EXPECT_TRUE(ds.value(QStringLiteral("FinaID")).isNull());
    EXPECT_EQ(ds.integer(QStringLiteral("FinaID"), -7), -7);
}

// Lists share the texts that repeat down a column; every row must still read its own text,
// through a stretch of texts that never repeat and back.
TEST_F(DatasetTest, TextsAreReadExactlyHoweverOftenTheyRepeat) {
    // Mirrors the SQL CASE below row by row, so every row has its own expected value.
    auto expected = [](int n) -> QVariant {
        // Rows 101 to 300 are all different, between the repeating stretches 1 to 100 and 301 to
        // 400.
        if (n > 100 && n <= 300)
            return QStringLiteral("备注%1").arg(n);
        switch (n % 6) {
        case 0: return QStringLiteral("甲乙");
        case 1: return QStringLiteral("甲丙");  // as long as the one above, differs at the end
        case 2: return QStringLiteral("甲");    // a prefix of both
        case 3: return QStringLiteral("");
        // A null must stay apart from the empty string of the case above.
        case 4: return QVariant();
        // The trailing space must not be trimmed, or this row would read as 甲乙.
        default: return QStringLiteral("甲乙 ");
        }
    };
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral(
        "with recursive seq(n) as (select 1 union all select n + 1 from seq where n < 400)"
        " select n, case when n > 100 and n <= 300 then '备注' || n"
        "  when n % 6 = 0 then '甲乙' when n % 6 = 1 then '甲丙' when n % 6 = 2 then '甲'"
        "  when n % 6 = 3 then '' when n % 6 = 4 then null else '甲乙 ' end as S from seq"));
    // Forcing Text keeps the kind from depending on whatever the first row's value happens to be.
    ds.setFieldKind(QStringLiteral("S"), FieldKind::Text);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 400);
    const int textField = ds.fieldIndex(QStringLiteral("S"));
    for (int row = 0; row < ds.recordCount(); ++row) {
        const int n = row + 1;
        const QVariant want = expected(n);
        // valueAt reads by zero-based row index without moving the current row.
        const QVariant got = ds.valueAt(row, textField);
        // Compares nullness first, so that null and '' are told apart before the texts are
        // compared.
        ASSERT_EQ(got.isNull(), want.isNull()) << n;
        if (!want.isNull()) {
            ASSERT_EQ(got.toString(), want.toString()) << n;
        }
    }
}

TEST_F(DatasetTest, ParametersAreBoundNotPasted) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dSysCfg where ItemName = :Kind"));
    ds.setParam(QStringLiteral("Kind"), QStringLiteral("Pay"));
    ds.open();
    // The seed holds 16 Pay rows.
    EXPECT_EQ(ds.recordCount(), 16);
    ds.close();
    // Bound as a literal, the quoted text matches no ItemName, so the query returns no rows
    // instead of every row.
    ds.setParam(QStringLiteral("Kind"), QStringLiteral("x' or '1'='1"));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 0);
    // An empty result has no current row, so recNo is 0.
    EXPECT_EQ(ds.recNo(), 0);
}

TEST_F(DatasetTest, AppendPostWritesTheRowAndTakesItsID) {
    Dataset ds(&ledger.conn);
    openAccounts(ds);
    // append adds the new row after the one seeded account, so recNo becomes 2; a new row has no
    // old values.
    ds.append();
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(ds.oldValue(QStringLiteral("FinaName")).isNull());
    ds.setValue(QStringLiteral("FinaID"), 2);
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("银行卡"));
    ds.setValue(QStringLiteral("IsDel"), false);
    ds.post();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    // After the insert, post reads the generated key (2) back into the row.
    EXPECT_EQ(ds.integer(QStringLiteral("ID")), 2);
    // The false given to IsDel is stored as 0.
    EXPECT_EQ(Column(ledger.conn, "select ID || ' ' || FinaName || ' ' || IsDel from dFinaInfo where FinaID = 2"),
              QStringList{QStringLiteral("2 银行卡 0")});
}

TEST_F(DatasetTest, EditPostWritesOnlyTheChangedColumns) {
    Dataset ds(&ledger.conn);
    openAccounts(ds);
    // Another writer changes the balance after the list was read.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaBal = 990000 where FinaID = 1"));

    // With no needle the hook fails nothing here and serves only as a log of the statements run.
    FailingHook log;
    ledger.conn.setStatementHook(log.hook());
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("家庭现金"));
    // Setting the value already stored still moves the dataset to Edit but does not count as a
    // change.
    ds.setValue(QStringLiteral("FinaProp"), 0);  // unchanged value
    EXPECT_EQ(ds.state(), DatasetState::Edit);
    ds.post();
    ledger.conn.setStatementHook(nullptr);

    // Only FinaName is written, keyed by ID, so the balance of 990000 that the other writer stored
    // survives.
    EXPECT_EQ(log.log.filter(QStringLiteral("UPDATE")), QStringList{"UPDATE dFinaInfo SET FinaName=? WHERE ID=?"});
    EXPECT_EQ(Column(ledger.conn, "select FinaName || ' ' || FinaBal from dFinaInfo"), QStringList{"家庭现金 990000"});

    // Posting with nothing changed writes nothing.
    log.log.clear();
    ledger.conn.setStatementHook(log.hook());
    // edit() followed by post with nothing changed sends no UPDATE at all.
    ds.edit();
    ds.post();
    ledger.conn.setStatementHook(nullptr);
    EXPECT_TRUE(log.log.filter(QStringLiteral("UPDATE")).isEmpty());
}

TEST_F(DatasetTest, CancelDropsAnInsertAndRestoresAnEdit) {
    Dataset ds(&ledger.conn);
    openBenifits(ds);
    ds.setRecNo(3);
    // append goes to the end whatever the current row, so after cancel the current row is the last
    // one, 6, and nothing reached the file.
    ds.append();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("邻居"));
    ds.cancel();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ds.recordCount(), 6);
    EXPECT_EQ(ds.recNo(), 6);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg"), 36);

    ds.setRecNo(2);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("大甲"));
    // During an edit oldValue still gives the stored value; cancel puts it back as the current
    // value.
    EXPECT_EQ(ds.oldValue(QStringLiteral("ItemValue")).toString(), QStringLiteral("小甲"));
    EXPECT_EQ(ds.text(QStringLiteral("ItemValue")), QStringLiteral("大甲"));
    ds.cancel();
    EXPECT_EQ(ds.text(QStringLiteral("ItemValue")), QStringLiteral("小甲"));
    EXPECT_EQ(benifitsInFile().value(1), QStringLiteral("小甲"));
}

TEST_F(DatasetTest, OldValueIsTheValueBeforeTheEdit) {
    Dataset ds(&ledger.conn);
    openAccounts(ds);
    // In Browse, oldValue equals the current value.
    EXPECT_EQ(ds.oldValue(QStringLiteral("FinaName")).toString(), QStringLiteral("共同账户"));
    ds.setValue(QStringLiteral("FinaBal"), QVariant::fromValue(Money::fromYuan(5)));
    ds.setValue(QStringLiteral("FinaBal"), QVariant::fromValue(Money::fromYuan(7)));
    // After two sets, oldValue still holds the value from before the first one (a zero balance); a
    // post makes the posted value the old one.
    EXPECT_EQ(ds.oldValue(QStringLiteral("FinaBal")).value<Money>(), Money());
    EXPECT_EQ(ds.money(QStringLiteral("FinaBal")), Money::fromYuan(7));
    ds.post();
    EXPECT_EQ(ds.oldValue(QStringLiteral("FinaBal")).value<Money>(), Money::fromYuan(7));
}

TEST_F(DatasetTest, DeleteRemovesTheRowAndKeepsACurrentOne) {
    Dataset ds(&ledger.conn);
    openBenifits(ds);
    ds.last();
    // Deleting the last of six rows makes the new last row current: recNo 5, holding 亲戚.
    ds.deleteRecord();
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(ds.text(QStringLiteral("ItemValue")), QStringLiteral("亲戚"));
    ds.first();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("改了"));
    ds.deleteRecord();  // an edit in progress is dropped with its row
    // The file has lost both the first row and the last, and the typed 改了 was never written.
    EXPECT_EQ(benifitsInFile(), (QStringList{"小甲", "小乙", "孩子", "亲戚"}));
    // Deleting the first row makes the following row current.
    EXPECT_EQ(ds.text(QStringLiteral("ItemValue")), QStringLiteral("小甲"));
}

TEST_F(DatasetTest, AFailedPostKeepsTheEditForAnotherTry) {
    Dataset ds(&ledger.conn);
    openAccounts(ds);
    ds.append();
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("理财"));
    // This hook fails only statements containing INSERT INTO dFinaInfo.
    FailingHook failing{QStringLiteral("INSERT INTO dFinaInfo")};
    ledger.conn.setStatementHook(failing.hook());
    EXPECT_THROW(ds.post(), DbError);
    ledger.conn.setStatementHook(nullptr);
    // A failed post leaves the row in Insert with what was typed, so the second post can write it,
    // and it writes exactly one row.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.text(QStringLiteral("FinaName")), QStringLiteral("理财"));
    ds.post();
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dFinaInfo where FinaName = '理财'"), 1);
}

TEST_F(DatasetTest, MovingToAnotherRowPostsTheEdit) {
    Dataset ds(&ledger.conn);
    openBenifits(ds);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("全家"));
    // Moving to another row posts the pending edit to the file before the move.
    ds.next();
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(benifitsInFile().value(0), QStringLiteral("全家"));
    // locate makes the first matching row current; a failed locate leaves the position as it was.
    EXPECT_TRUE(ds.locate(QStringLiteral("ItemValue"), QStringLiteral("孩子")));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_FALSE(ds.locate(QStringLiteral("ItemValue"), QStringLiteral("没有")));
    EXPECT_EQ(ds.recNo(), 4);
}

TEST_F(DatasetTest, BatchModeHoldsChangesUntilApplied) {
    Dataset ds(&ledger.conn);
    // Batch mode is turned on before open, so every change from here on is held.
    ds.setBatchMode(true);
    openBenifits(ds);
    const QStringList before = benifitsInFile();

    ds.first();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("全家"));
    ds.post();
    ds.setRecNo(2);
    ds.deleteRecord();
    ds.append();
    ds.setValue(QStringLiteral("ItemName"), QStringLiteral("Benifit"));
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("邻居"));
    ds.setValue(QStringLiteral("RecNo"), 7);
    ds.post();
    EXPECT_TRUE(ds.hasPendingUpdates());
    // Nothing reaches the file until applyUpdates runs.
    EXPECT_EQ(benifitsInFile(), before);

    FailingHook log;
    ledger.conn.setStatementHook(log.hook());
    ds.applyUpdates();
    ledger.conn.setStatementHook(nullptr);
    EXPECT_FALSE(ds.hasPendingUpdates());
    // All held changes run inside one transaction: one BEGIN and one COMMIT.
    EXPECT_EQ(log.log.filter(QStringLiteral("BEGIN")).size(), 1);
    EXPECT_EQ(log.log.filter(QStringLiteral("COMMIT")).size(), 1);
    // The first row is renamed, 小甲 is gone, and 邻居 comes last with RecNo 7.
    EXPECT_EQ(benifitsInFile(), (QStringList{"全家", "小乙", "孩子", "亲戚", "朋友社交", "邻居"}));
    ds.last();
    // The inserted row takes ID 37, the next after the 36 seeded rows.
    EXPECT_EQ(ds.integer(QStringLiteral("ID")), 37);
}

TEST_F(DatasetTest, AFailedApplyLeavesTheFileAsItWasAndTheChangesPending) {
    Dataset ds(&ledger.conn);
    ds.setBatchMode(true);
    openBenifits(ds);
    const QStringList before = benifitsInFile();
    ds.first();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("全家"));
    ds.next();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("大甲"));
    ds.last();
    ds.deleteRecord();
    ds.append();
    ds.setValue(QStringLiteral("ItemName"), QStringLiteral("Benifit"));
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("邻居"));
    ds.setValue(QStringLiteral("RecNo"), 7);
    ds.post();

    // Makes the apply fail at an update, at the insert, and at the commit in turn; the UPDATE case
    // passes 2 as the second argument, and this batch modifies two rows.
    for (const char* needle : {"UPDATE dSysCfg", "INSERT INTO dSysCfg", "COMMIT"}) {
        FailingHook failing{QString::fromLatin1(needle), needle[0] == 'U' ? 2 : 1};
        ledger.conn.setStatementHook(failing.hook());
        EXPECT_THROW(ds.applyUpdates(), DbError) << needle;
        ledger.conn.setStatementHook(nullptr);
        // After each failure no transaction is left open, the file is as before, and the changes
        // are still pending, so a later apply can retry.
        EXPECT_FALSE(ledger.conn.inTransaction());
        EXPECT_EQ(benifitsInFile(), before) << needle;
        EXPECT_TRUE(ds.hasPendingUpdates()) << needle;
        EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg"), 36);
    }
    ds.applyUpdates();
    // The retry writes everything: two updates, the delete of 朋友社交 and the insert, so the count
    // stays at 36.
    EXPECT_EQ(benifitsInFile(), (QStringList{"全家", "大甲", "小乙", "孩子", "亲戚", "邻居"}));
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg"), 36);
}

TEST_F(DatasetTest, CancelUpdatesRestoresWhatTheFileHolds) {
    Dataset ds(&ledger.conn);
    ds.setBatchMode(true);
    openBenifits(ds);
    ds.first();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("全家"));
    ds.setRecNo(3);
    ds.deleteRecord();
    ds.append();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("邻居"));
    // Drops the held edit, delete and open insert together and leaves the Insert state.
    ds.cancelUpdates();
    EXPECT_FALSE(ds.hasPendingUpdates());
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    QStringList shown;
    // Walks every row to show that the dataset matches the file again.
    for (int r = 1; r <= ds.recordCount(); ++r) {
        ds.setRecNo(r);
        shown << ds.text(QStringLiteral("ItemValue"));
    }
    EXPECT_EQ(shown, (QStringList{"家庭共同", "小甲", "小乙", "孩子", "亲戚", "朋友社交"}));
    EXPECT_EQ(benifitsInFile(), shown);
}

TEST_F(DatasetTest, CalculatedFieldsFollowTheirRow) {
    // Two detail rows: 100000 units with BusiDir 1 and 25000 units with BusiDir 2.
    ledger.conn.exec(QStringLiteral(
        "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir) values"
        " ('2024-01-01', 100000, 1, 1), ('2024-01-02', 25000, 1, 2)"));
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from tFinaDetail order by ID"));
    ds.setUpdateTable(QStringLiteral("tFinaDetail"));
    // The calculated field is added before open, so it exists when rows are read.
    ds.addCalculatedField(QStringLiteral("Signed"), FieldKind::Money);
    int calls = 0;
    // The handler computes Signed for the current row, negating the amount when BusiDir is 1.
    ds.setCalcHandler([&calls](Dataset& d) {
        ++calls;
        const Money amount = d.money(QStringLiteral("OccurAmt"));
        d.setCalcValue(QStringLiteral("Signed"),
                       QVariant::fromValue(d.integer(QStringLiteral("BusiDir")) == 1 ? -amount : amount));
    });
    ds.open();
    // The handler runs at least once for each row; the exact number of calls is not fixed.
    EXPECT_GE(calls, 2);
    EXPECT_EQ(ds.field(QStringLiteral("Signed")).role, FieldRole::Calculated);
    // 100000 units with BusiDir 1 gives -10 yuan, and 10 yuan is 100000 units.
    EXPECT_EQ(ds.money(QStringLiteral("Signed")), Money::fromYuan(-10));
    ds.next();
    EXPECT_EQ(ds.money(QStringLiteral("Signed")), Money::fromUnits(25000));
    ds.setValue(QStringLiteral("BusiDir"), 1);
    // Changing BusiDir during an edit reruns the handler at once: 25000 becomes -25000.
    EXPECT_EQ(ds.money(QStringLiteral("Signed")), Money::fromUnits(-25000));
    // setValue refuses a calculated field; only setCalcValue in the handler sets it.
    EXPECT_THROW(ds.setValue(QStringLiteral("Signed"), 1), DbError);
    ds.post();  // the calculated field is not a column of the table
    // A sum of 2 shows that the post wrote BusiDir 1 over the earlier 2.
    EXPECT_EQ(ScalarInt(ledger.conn, "select sum(BusiDir) from tFinaDetail"), 2);
}

TEST_F(DatasetTest, SignalsTellWhatHappened) {
    Dataset ds(&ledger.conn);
    QSignalSpy opened(&ds, &Dataset::afterOpen), closing(&ds, &Dataset::beforeClose),
        state(&ds, &Dataset::stateChanged), scrolled(&ds, &Dataset::afterScroll),
        changed(&ds, &Dataset::fieldChanged), beforePost(&ds, &Dataset::beforePost),
        afterPost(&ds, &Dataset::afterPost), deleted(&ds, &Dataset::afterDelete);
    openBenifits(ds);
    EXPECT_EQ(opened.count(), 1);
    // Clears what open emitted, so the counts below measure single steps.
    scrolled.clear();
    state.clear();

    ds.next();
    EXPECT_EQ(scrolled.count(), 1);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("大甲"));
    // Browse to Edit is one state change; the post back to Browse makes it two.
    EXPECT_EQ(state.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("ItemValue"));
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("大甲"));  // same value: no signal
    EXPECT_EQ(changed.count(), 1);
    ds.post();
    EXPECT_EQ(beforePost.count(), 1);
    EXPECT_EQ(afterPost.count(), 1);
    EXPECT_EQ(state.count(), 2);
    ds.deleteRecord();
    EXPECT_EQ(deleted.count(), 1);
    ds.close();
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(DatasetTest, AValueSetBeforePostIsWritten) {
    // How the account list gives a new account its number just before it is stored.
    Dataset ds(&ledger.conn);
    openAccounts(ds);
    // A beforePost handler can still change the row, and its value is what gets written: a FinaID
    // of 0 becomes 42.
    QObject::connect(&ds, &Dataset::beforePost, [&ds] {
        if (ds.integer(QStringLiteral("FinaID")) == 0)
            ds.setValue(QStringLiteral("FinaID"), 42);
    });
    ds.append();
    ds.setValue(QStringLiteral("FinaID"), 0);
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("新账户"));
    ds.post();
    EXPECT_EQ(Column(ledger.conn, "select FinaID from dFinaInfo where FinaName = '新账户'"), QStringList{"42"});
}

// An owner's writer stores the rows in place of the statements the record set would build: it
// sees each row that changed, with its values by name, and the key it gives a new row stays.
TEST_F(DatasetTest, ARowWriterStoresTheChangedRowsInsteadOfTheBuiltStatements) {
    Dataset ds(&ledger.conn);
    ds.setBatchMode(true);
    QStringList calls;
    // The writer gets the connection, the kind of change and the row's values by name; what it
    // returns becomes the key of an inserted row.
    ds.setRowWriter([&calls](Database& db, RowChange change, const RowValues& row) {
        EXPECT_TRUE(db.inTransaction());
        const char* word = change == RowChange::Inserted ? "insert" : change == RowChange::Modified ? "update" : "delete";
        calls << QStringLiteral("%1 %2 %3 %4")
                     .arg(QLatin1String(word), RowValue(row, QStringLiteral("id")).toString(),
                          RowValue(row, QStringLiteral("ItemValue")).toString(),
                          RowValue(row, QStringLiteral("RecNo")).toString());
        // Asking for a column the row lacks throws.
        EXPECT_THROW(RowValue(row, QStringLiteral("NoSuchColumn")), DbError);
        return QVariant(900);
    });
    openBenifits(ds);
    const QStringList before = TableRows(ledger.conn);
    // Reads a row's ID by one-based record number without moving the current row.
    const auto idOf = [&ds](int recNo) {
        return ds.valueAt(recNo - 1, ds.fieldIndex(QStringLiteral("ID"))).toString();
    };
    // The IDs are taken before the edits, because row 3 is deleted later.
    const QString first = idOf(1), third = idOf(3);

    ds.setRecNo(1);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("大甲"));
    ds.setRecNo(2);
    ds.edit();
    // Set back to the stored value, so row 2 counts as unchanged and the writer never sees it.
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("小甲"));  // as it was read
    ds.post();
    ds.setRecNo(3);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("改了再删"));
    // An edited row that is then deleted reaches the writer with its stored values: 小乙 and RecNo
    // 3.
    ds.deleteRecord();
    ds.append();
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("邻居"));
    ds.setValue(QStringLiteral("RecNo"), 9);
    // The appended row is still in Insert here, and the apply includes it, as the insert call
    // below shows.
    ds.applyUpdates();

    // The deleted row as it was stored, then the rows in their order; the untouched one not at all.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("delete %1 小乙 3").arg(third), QStringLiteral("update %1 大甲 1").arg(first),
                                  QStringLiteral("insert  邻居 9")}));
    EXPECT_EQ(TableRows(ledger.conn), before) << "nothing but the writer wrote";
    EXPECT_FALSE(ds.hasPendingUpdates());
    ASSERT_TRUE(ds.locate(QStringLiteral("ItemValue"), QStringLiteral("邻居")));
    EXPECT_EQ(ds.integer(QStringLiteral("ID")), 900);
}

// Outside batch mode each post and delete is a transaction of its own around the writer: what
// the writer wrote before failing is gone, and the row keeps what was typed.
TEST_F(DatasetTest, ARowWriterRunsInsideThePostsOrDeletesTransaction) {
    Dataset ds(&ledger.conn);
    bool fail = true;
    QList<RowChange> seen;
    // The writer stores a Mark row and then throws while fail is set, so only the transaction's
    // rollback can undo the mark.
    ds.setRowWriter([&](Database& db, RowChange change, const RowValues& row) -> QVariant {
        seen << change;
        EXPECT_TRUE(db.inTransaction());
        Statement mark(db, QStringLiteral("insert into dSysCfg(ItemName, ItemValue) values('Mark', :Name)"));
        mark.bind(":Name", RowValue(row, QStringLiteral("FinaName")));
        mark.run();
        if (fail)
            throw DbError(QStringLiteral("disk I/O error"));
        return QVariant::fromValue(db.lastInsertId());
    });
    openAccounts(ds);
    const QStringList before = TableRows(ledger.conn);
    // The first delete reaches the writer and fails, so the account stays.
    EXPECT_THROW(ds.deleteRecord(), DbError);
    ds.append();
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("存折"));
    EXPECT_THROW(ds.post(), DbError);
    // The failed writes are rolled back and no transaction is left open; the dataset keeps the
    // account and the unposted new row, two in all.
    EXPECT_EQ(TableRows(ledger.conn), before);
    EXPECT_FALSE(ledger.conn.inTransaction());
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.text(QStringLiteral("FinaName")), QStringLiteral("存折"));

    fail = false;
    ds.post();
    ds.first();
    ds.deleteRecord();
    // Every attempt reached the writer: the failed delete, the failed insert, then the insert and
    // delete that succeeded.
    EXPECT_EQ(seen, (QList<RowChange>{RowChange::Deleted, RowChange::Inserted, RowChange::Inserted, RowChange::Deleted}));
    EXPECT_EQ(Column(ledger.conn, "select ItemValue from dSysCfg where ItemName = 'Mark' order by ID"),
              (QStringList{"存折", "共同账户"}));
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo")), 1) << "only the writer writes";
}

TEST_F(DatasetTest, ADatasetWithoutATableCannotBeSaved) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dFinaInfo"));
    ds.open();
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("x"));
    // The edit has no table to write to, so post throws; cancel then leaves Edit before the delete
    // is tried.
    EXPECT_THROW(ds.post(), DbError);
    ds.cancel();
    EXPECT_THROW(ds.deleteRecord(), DbError);
    Dataset detached;
    // A dataset with no connection cannot open.
    EXPECT_THROW(detached.open(), DbError);
}

// A page read with a time to show what it found ends, once that time is past, at the next row
// it finds: a page of the rows it holds, which says the list goes on. Without it the same read
// gives the whole page, which says where the list ends. (The rows are half a million steps apart, so
// the first is found well after the time.)
TEST_F(DatasetTest, APageReadCutShortOnTimeHoldsWhatItFoundAndIsNotTheEnd) {
    PageStatement page;
    // The rows are the multiples of 500000 up to 2000000: four rows, far apart.
    page.sql = QStringLiteral("with recursive seq(n) as (select 1 union all select n + 1 from seq where n < 2000000)"
                              " select n from seq where n % 500000 = 0 limit :Size");
    page.params[QStringLiteral("Size")] = 30;
    page.limit = 30;
    // With 1 as the time, the read ends at the first row it finds after that time has passed.
    const PageRows cut = Dataset::readPage(ledger.conn, page, {}, 1);
    ASSERT_EQ(cut.rows.size(), 1);
    EXPECT_EQ(cut.rows.front().front().toLongLong(), 500000);
    // The limit shrinks to the one row held, so the page reads as full and the list as going on.
    EXPECT_EQ(cut.limit, 1);

    const PageRows whole = Dataset::readPage(ledger.conn, page, {});
    EXPECT_EQ(whole.rows.size(), 4);
    // Four rows under a limit of 30 marks the end of the list.
    EXPECT_EQ(whole.limit, 30);
}

}  // namespace
