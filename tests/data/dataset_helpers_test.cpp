/*
 * Exercises the dataset helpers against a temporary ledger: AppendBlankRecord, PostIfEditing,
 * MoveRecord, ReopenKeepRecNo, the ValueAs conversions and AnsiToWide. Most tests open a Dataset
 * on the ledger's Benifit rows in dSysCfg through the fixture, act on it, and then compare both
 * the dataset's rows and the rows read back from the file with Column. Table-driven cases are
 * parameterised fixtures that reuse the same ledger setup.
 */
#include "data_test_util.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "data/dataset_helpers.h"

#include <cmath>

using namespace vestamor;
using vestamor::testing::Column;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

// The Benifit values in the order the tests expect when read by RecNo and also by ID. Cases where
// nothing moves compare against this list.
const QStringList kBenifits = {"家庭共同", "小甲", "小乙", "孩子", "亲戚", "朋友社交"};

class HelpersTest : public ::testing::Test {
protected:
    // Stops each test at once if the temporary ledger did not open, rather than letting later
    // calls fail on a missing connection.
    void SetUp() override { ASSERT_TRUE(ledger.opened); }

    // Binds the kind as a parameter and orders by RecNo, so positions 1 to 6 line up with
    // kBenifits. setUpdateTable lets posts write back to dSysCfg. A kind with no rows, such as
    // "Nothing", gives an empty dataset.
    void openBenifits(Dataset& ds, const QString& kind = QStringLiteral("Benifit")) {
        ds.setSql(QStringLiteral("select * from dSysCfg where ItemName = :Kind order by RecNo"));
        ds.setParam(QStringLiteral("Kind"), kind);
        ds.setUpdateTable(QStringLiteral("dSysCfg"));
        ds.open();
    }
    // One field of every row, in the dataset's order; leaves the cursor where it was.
    static QStringList shown(Dataset& ds, const char* field) {
        QStringList out;
        const int f = ds.fieldIndex(QString::fromLatin1(field));
        // Reads by row index through valueAt rather than by moving the cursor, so callers can
        // check recNo afterwards.
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, f).toString();
        return out;
    }

    TempLedger ledger;
};

// The dataset is never opened here, so AppendBlankRecord opens it itself. A count of 2 means the
// one existing dFinaInfo row plus the new blank one.
TEST_F(HelpersTest, AppendBlankRecordOpensAndBlanksEachFieldByKind) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dFinaInfo"));
    ds.setUpdateTable(QStringLiteral("dFinaInfo"));
    AppendBlankRecord(ds);
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(ds.recordCount(), 2);
    // ID stays null while integers, Money, text and IsDel get typed blanks. FinaBal must still
    // convert to Money, not just compare equal to an empty one.
    EXPECT_TRUE(ds.value(QStringLiteral("ID")).isNull());
    EXPECT_EQ(ds.value(QStringLiteral("FinaID")), QVariant(0));
    EXPECT_EQ(ds.value(QStringLiteral("FinaProp")), QVariant(0));
    EXPECT_EQ(ds.value(QStringLiteral("FinaBal")).value<Money>(), Money());
    EXPECT_TRUE(ds.value(QStringLiteral("FinaBal")).canConvert<Money>());
    EXPECT_EQ(ds.value(QStringLiteral("FinaName")).toString(), QString());
    EXPECT_EQ(ds.value(QStringLiteral("MyMemo")).toString(), QString());
    EXPECT_EQ(ds.value(QStringLiteral("IsDel")), QVariant(false));
    ds.setValue(QStringLiteral("FinaName"), QStringLiteral("钱包"));
    ds.post();
    // Blank is stored as blank, not as null.
    EXPECT_EQ(Column(ledger.conn, "select FinaID || '|' || FinaBal || '|' || FinaProp || '|' || MyMemo || '|' || IsDel"
                                  " from dFinaInfo where FinaName = '钱包'"),
              QStringList{"0|0|0||0"});
}

// A calculated Signed field with a counting handler shows that AppendBlankRecord fills the row
// without running calculations. It leaves the handler installed, so the first setValue afterwards
// runs it exactly once.
TEST_F(HelpersTest, AppendBlankRecordStampsDatesWithNowAndLeavesCalculationsOff) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from tFinaDetail"));
    ds.setUpdateTable(QStringLiteral("tFinaDetail"));
    ds.addCalculatedField(QStringLiteral("Signed"), FieldKind::Money);
    int calls = 0;
    ds.setCalcHandler([&calls](Dataset&) { ++calls; });
    ds.open();
    // One millisecond of margin on each side lets a stamp taken in the same millisecond as the
    // bounds still fall inside them.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    AppendBlankRecord(ds);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(ds.calcHandler());
    EXPECT_GE(ds.date(QStringLiteral("BusiDate")), before.date());
    EXPECT_LE(ds.date(QStringLiteral("BusiDate")), after.date());
    EXPECT_GE(ds.dateTime(QStringLiteral("LogTime")), before);
    EXPECT_LE(ds.dateTime(QStringLiteral("LogTime")), after);
    EXPECT_EQ(ds.money(QStringLiteral("OccurAmt")), Money());
    EXPECT_EQ(ds.value(QStringLiteral("BusiDir")), QVariant(0));
    EXPECT_TRUE(ds.value(QStringLiteral("Signed")).isNull());
    ds.setValue(QStringLiteral("BusiDir"), 1);
    EXPECT_EQ(calls, 1);
}

// In Browse state PostIfEditing does nothing. setValue puts the row into editing, the second call
// posts it, and the count of 1 confirms the value reached the file.
TEST_F(HelpersTest, PostIfEditingPostsOnlyAnEdit) {
    Dataset ds(&ledger.conn);
    openBenifits(ds);
    PostIfEditing(ds);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    ds.setValue(QStringLiteral("ItemValue"), QStringLiteral("全家"));
    PostIfEditing(ds);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg where ItemValue = '全家'"), 1);
}

// start and cursor are 1-based record numbers. cursor is where the cursor must end up, which is
// also where the moved value lands.
struct MoveCase {
    int start;
    const char* direction;
    QStringList order;  // ItemValue by position afterwards
    int cursor;
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << "row " << c.start << ' ' << c.direction; }

class MoveRecordCase : public HelpersTest, public ::testing::WithParamInterface<MoveCase> {};

// For example, row 2 "up" exchanges its ItemValue with row 1 and leaves the cursor on 1. The IDs
// keep their positions, so only the values move between stored rows.
TEST_P(MoveRecordCase, ExchangesEverythingButTheIdentity) {
    const MoveCase& c = GetParam();
    Dataset ds(&ledger.conn);
    openBenifits(ds);
    const QStringList ids = shown(ds, "ID");
    const QStringList recNos = shown(ds, "RecNo");
    ds.setRecNo(c.start);
    const QString moving = ds.text(QStringLiteral("ItemValue"));

    MoveRecord(ds, QString::fromLatin1(c.direction));

    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(shown(ds, "ItemValue"), c.order);
    EXPECT_EQ(shown(ds, "ID"), ids);
    EXPECT_EQ(ds.recNo(), c.cursor);
    EXPECT_EQ(ds.text(QStringLiteral("ItemValue")), moving) << "the cursor did not follow the moved values";
    // RecNo travels with the values: the positions are numbered again when a list is saved.
    QStringList expectedRecNos = recNos;
    // RecNo is exchanged like any other value. For start 2 and cursor 1, list entries 1 and 0
    // swap; when nothing moved, the list is left as it was.
    if (c.cursor != c.start)
        expectedRecNos.swapItemsAt(c.start - 1, c.cursor - 1);
    EXPECT_EQ(shown(ds, "RecNo"), expectedRecNos);
    // Each exchanged row was stored under its own ID.
    EXPECT_EQ(Column(ledger.conn, "select ItemValue from dSysCfg where ItemName = 'Benifit' order by ID"), c.order);
}

// The table covers the direction in lower, upper and mixed case. Moving the first row up, the last
// row down, or in an unknown direction leaves both the order and the cursor unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveRecordCase,
    ::testing::Values(
        MoveCase{2, "up", {"小甲", "家庭共同", "小乙", "孩子", "亲戚", "朋友社交"}, 1},
        MoveCase{2, "UP", {"小甲", "家庭共同", "小乙", "孩子", "亲戚", "朋友社交"}, 1},
        MoveCase{2, "Down", {"家庭共同", "小乙", "小甲", "孩子", "亲戚", "朋友社交"}, 3},
        MoveCase{6, "up", {"家庭共同", "小甲", "小乙", "孩子", "朋友社交", "亲戚"}, 5},
        MoveCase{1, "UP", kBenifits, 1},
        MoveCase{6, "DOWN", kBenifits, 6},
        MoveCase{3, "sideways", kBenifits, 3}));

// The "Nothing" kind has no rows, so both directions must leave the dataset empty and in Browse
// state rather than failing.
TEST_F(HelpersTest, MoveRecordOnAnEmptyDatasetDoesNothing) {
    Dataset ds(&ledger.conn);
    openBenifits(ds, QStringLiteral("Nothing"));
    for (const char* direction : {"UP", "DOWN"}) {
        MoveRecord(ds, QString::fromLatin1(direction));
        EXPECT_TRUE(ds.isEmpty());
        EXPECT_EQ(ds.state(), DatasetState::Browse);
    }
}

// In batch mode, two moves up from row 4 carry that value to row 2 in the dataset. The file keeps
// its original order until applyUpdates, after which it matches what the dataset shows.
TEST_F(HelpersTest, MoveRecordInBatchModeWaitsForTheSave) {
    Dataset ds(&ledger.conn);
    ds.setBatchMode(true);
    openBenifits(ds);
    ds.setRecNo(4);
    MoveRecord(ds, QStringLiteral("up"));
    MoveRecord(ds, QStringLiteral("up"));
    EXPECT_EQ(shown(ds, "ItemValue"), (QStringList{"家庭共同", "孩子", "小甲", "小乙", "亲戚", "朋友社交"}));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(Column(ledger.conn, "select ItemValue from dSysCfg where ItemName = 'Benifit' order by ID"), kBenifits);
    ds.applyUpdates();
    EXPECT_EQ(Column(ledger.conn, "select ItemValue from dSysCfg where ItemName = 'Benifit' order by ID"),
              shown(ds, "ItemValue"));
}

// rows and recNo are the record count and cursor expected after reopening; recNo 0 is the value
// expected when no rows remain.
struct ReopenCase {
    const char* name;
    const char* kind;  // the list the dataset shows
    int start;
    const char* change;  // run on the file between opening and reopening; may be empty
    int rows;
    int recNo;
};

void PrintTo(const ReopenCase& c, std::ostream* os) { *os << c.name; }

class ReopenKeepRecNoCase : public HelpersTest, public ::testing::WithParamInterface<ReopenCase> {};

// The change runs straight on the connection, bypassing the dataset, so only the reopen can show
// it.
TEST_P(ReopenKeepRecNoCase, ReturnsToTheSamePlace) {
    const ReopenCase& c = GetParam();
    Dataset ds(&ledger.conn);
    openBenifits(ds, QString::fromLatin1(c.kind));
    ds.setRecNo(c.start);
    if (*c.change)
        ledger.conn.exec(QString::fromUtf8(c.change));
    ReopenKeepRecNo(ds);
    EXPECT_TRUE(ds.isOpen());
    EXPECT_EQ(ds.recordCount(), c.rows);
    EXPECT_EQ(ds.recNo(), c.recNo);
}

// The position is kept, not the record: an inserted RecNo 0 sorts first, yet the cursor stays on
// 2. When rows vanish the cursor is clamped, so 6 becomes 5 and 5 becomes 2. An empty result gives
// 0, and a formerly empty list that gains rows starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReopenKeepRecNoCase,
    ::testing::Values(
        ReopenCase{"SameRows", "Benifit", 4, "", 6, 4},
        ReopenCase{"NewRowsAreRead", "Benifit", 2,
                   "insert into dSysCfg (ItemName, ItemValue, RecNo) values ('Benifit', '邻居', 0)", 7, 2},
        ReopenCase{"LastRowDeleted", "Benifit", 6, "delete from dSysCfg where ItemValue = '朋友社交'", 5, 5},
        ReopenCase{"MuchShorter", "Benifit", 5, "delete from dSysCfg where ItemName = 'Benifit' and RecNo > 2", 2, 2},
        ReopenCase{"NowEmpty", "Benifit", 3, "delete from dSysCfg where ItemName = 'Benifit'", 0, 0},
        ReopenCase{"EmptyStaysAtStart", "Nothing", 1, "", 0, 0},
        ReopenCase{"EmptyThenFilledStartsAtTheTop", "Nothing", 1,
                   "insert into dSysCfg (ItemName, RecNo) values ('Nothing', 1), ('Nothing', 2)", 2, 1}),
    [](const ::testing::TestParamInfo<ReopenCase>& info) { return std::string(info.param.name); });

// With no open call beforehand, ReopenKeepRecNo must not open the dataset.
TEST_F(HelpersTest, ReopenKeepRecNoLeavesAClosedDatasetClosed) {
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dSysCfg"));
    ReopenKeepRecNo(ds);
    EXPECT_FALSE(ds.isOpen());
}

TEST(ValueAs, NullGivesTheDefaultAndValuesTheirNumber) {
    const QVariant null;
    const QVariant nullInt(QMetaType::fromType<int>());
    EXPECT_EQ(ValueAsInt(null, 0), 0);
    EXPECT_EQ(ValueAsInt(null, -3), -3);
    EXPECT_EQ(ValueAsFloat(null, 2.5), 2.5);
    EXPECT_EQ(ValueAsMoney(null), Money());
    EXPECT_EQ(ValueAsMoney(null, Money::fromYuan(9)), Money::fromYuan(9));
    EXPECT_EQ(ValueAsInt(nullInt, 7), 7);

    EXPECT_EQ(ValueAsInt(QVariant(12), 0), 12);
    EXPECT_EQ(ValueAsInt(QVariant::fromValue<qlonglong>(-4), 0), -4);
    EXPECT_EQ(ValueAsInt(QVariant(QStringLiteral(" 15 ")), 0), 15);
    EXPECT_EQ(ValueAsInt(QVariant::fromValue(Money::fromUnits(125000)), 0), 12);
    EXPECT_EQ(ValueAsFloat(QVariant(3), 0), 3.0);
    EXPECT_EQ(ValueAsFloat(QVariant::fromValue(Money::fromUnits(125000)), 0), 12.5);

    EXPECT_EQ(ValueAsMoney(QVariant::fromValue(Money::fromUnits(123456))).units(), 123456);
    EXPECT_EQ(ValueAsMoney(QVariant(0.1)).units(), 1000);
    EXPECT_EQ(ValueAsMoney(QVariant(1234567.89)).units(), 12345678900);
    EXPECT_EQ(ValueAsMoney(QVariant(-0.3)).units(), -3000);
    EXPECT_EQ(ValueAsMoney(QVariant(3)).units(), 30000);
    EXPECT_EQ(ValueAsMoney(QVariant(QStringLiteral("12.5"))).units(), 125000);
    EXPECT_EQ(ValueAsMoney(QVariant(QStringLiteral("abc")), Money::fromUnits(1)).units(), 1);
}

// The row is still being inserted, so oldValue reads as null and the conversions return their
// defaults. The text "0.1" set on OccurAmt reads back as 1000 units.
TEST(ValueAs, ReadsTheCurrentAndPreviousValuesOfARow) {
    TempLedger ledger;
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from tFinaDetail"));
    ds.setUpdateTable(QStringLiteral("tFinaDetail"));
    ds.open();
    ds.append();
    ds.setValue(QStringLiteral("OccurAmt"), QStringLiteral("0.1"));
    // A row being inserted has no previous values: they read as the default.
    EXPECT_EQ(ValueAsInt(ds.oldValue(QStringLiteral("FinaRecNo")), 0), 0);
    EXPECT_EQ(ValueAsMoney(ds.oldValue(QStringLiteral("OccurAmt"))), Money());
    EXPECT_EQ(ValueAsMoney(ds.value(QStringLiteral("OccurAmt"))).units(), 1000);
    EXPECT_EQ(ValueAsInt(ds.value(QStringLiteral("FinaID")), 0), 0);
}

// Each byte sequence is compared with its expected text. Plain ASCII passes through unchanged, and
// both a null and an empty byte array give empty text.
TEST(AnsiToWide, DecodesTheChineseCodePage) {
    EXPECT_EQ(AnsiToWide(QByteArray("\xCC\xE1\xCA\xBE")), QStringLiteral("提示"));
    EXPECT_EQ(AnsiToWide(QByteArray("\xB1\xA3\xB4\xE6\xB3\xC9\xB9\xA6!")), QStringLiteral("保存成功!"));
    EXPECT_EQ(AnsiToWide(QByteArray("Quillmoor V1.2")), QStringLiteral("Quillmoor V1.2"));
    EXPECT_TRUE(AnsiToWide(QByteArray()).isEmpty());
    EXPECT_TRUE(AnsiToWide(QByteArray("")).isEmpty());
}

}  // namespace
