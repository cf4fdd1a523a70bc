/*
 * Tests how PickList fills its items, keeps them in step with a Dataset field, and reports picks
 * when it is bound to nothing. FillPickList loads the list from ActiveAccountPickItems or
 * SysCfgPickItems. A Bound list then shares its value with the bound field: filling writes the
 * first item only into a record still in Insert state, and later changes flow both ways between
 * the field and the selection. A Filter list puts "全部" first, with value "0" for accounts and its
 * own text for settings. The fixture's single blank record serves as the new entry, and
 * StoreAndEditEntry turns it into a stored record being edited.
 */
#include "widgets/pick_list.h"

#include "accounts/fina_list.h"
#include "settings/sys_cfg_store.h"

#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::TempLedger;

// A ledger with accounts of two types, one of them retired, and an entry being prepared.
class PickListTest : public ::testing::Test {
protected:
    // Adds accounts 2 and 4 as active, of types 1 and 0, and accounts 3 and 5 as retired (IsDel
    // 1). The pick lists must leave out the retired ones.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        // Seeded: FinaID 1 "共同账户", type 0.
        ledger.conn.exec(QStringLiteral(
            "insert into dFinaInfo(FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
            " (2, '工资卡', 0, 1, '', 0), (3, '旧存折', 0, 1, '', 1), (4, 'A零钱', 0, 0, '', 0),"
            " (5, '老钱包', 0, 0, '', 1)"));
        // The condition matches no row, so the dataset opens empty but still knows tFinaDetail's
        // columns. The appended blank record is then its only record.
        entry.setSql(QStringLiteral("select * from tFinaDetail where 1=2"));
        entry.setUpdateTable(QStringLiteral("tFinaDetail"));
        AppendBlankRecord(entry);
        ASSERT_EQ(entry.state(), DatasetState::Insert);
    }

    // Turns the new entry into a stored one that is being edited.
    void StoreAndEditEntry() {
        // BusiDir is set before post stores the record, and edit reopens it. The record is then no
        // longer in Insert state, which is the case where a refill must not overwrite the field.
        entry.setValue(QStringLiteral("BusiDir"), 1);
        entry.post();
        entry.edit();
    }

    // Members are built in declaration order, so the connection exists before entry is built on
    // it.
    TempLedger ledger;
    Dataset entry{&ledger.conn};
};

// Active accounts are sorted by type, then by name. Type 0 comes first: "A零钱" (4) sorts ahead of
// "共同账户" (1) because the Latin A compares before the CJK characters. Type 1 follows with "工资卡"
// (2). Retired accounts 3 and 5 are absent.
const QStringList kActiveNames = {QStringLiteral("A零钱"), QStringLiteral("共同账户"), QStringLiteral("工资卡")};
// Item values run parallel to kActiveNames: each is the account's FinaID as text.
const QStringList kActiveIds = {QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("2")};

TEST_F(PickListTest, AccountListsHoldActiveAccountsByTypeThenName) {
    PickList bound(PickList::Mode::Bound);
    bound.bindTo(&entry, QStringLiteral("FinaID"));
    FillPickList(&bound, ActiveAccountPickItems(ledger.conn));
    EXPECT_EQ(bound.itemTexts(), kActiveNames);
    EXPECT_EQ(bound.itemValues(), kActiveIds);

    // A filter list is not bound to anything. It gets the leading "全部" item with value "0" and
    // starts on it.
    PickList filter(PickList::Mode::Filter);
    FillPickList(&filter, ActiveAccountPickItems(ledger.conn));
    EXPECT_EQ(filter.itemTexts(), QStringList{QStringLiteral("全部")} + kActiveNames);
    EXPECT_EQ(filter.itemValues(), QStringList{QStringLiteral("0")} + kActiveIds);
    EXPECT_EQ(filter.currentIndex(), 0);
    EXPECT_EQ(filter.value(), QStringLiteral("0"));
}

TEST_F(PickListTest, FilterAccountListWithoutActiveAccountsOffersOnlyAll) {
    // This retires the seeded account 1 as well, so no active account remains.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1"));
    PickList filter(PickList::Mode::Filter);
    FillPickList(&filter, ActiveAccountPickItems(ledger.conn));
    EXPECT_EQ(filter.itemTexts(), QStringList{QStringLiteral("全部")});
    EXPECT_EQ(filter.value(), QStringLiteral("0"));

    // With no items there is nothing to write, so FinaID keeps the 0 the new record reads back.
    PickList bound(PickList::Mode::Bound);
    bound.bindTo(&entry, QStringLiteral("FinaID"));
    FillPickList(&bound, ActiveAccountPickItems(ledger.conn));
    EXPECT_EQ(bound.count(), 0);
    EXPECT_EQ(entry.integer(QStringLiteral("FinaID")), 0);
}

TEST_F(PickListTest, SettingsListsKeepRecNoOrderAndFilterValuesAreTheirTexts) {
    PickList filter(PickList::Mode::Filter);
    // For settings lists, each item's value is its text, so "全部" stands for itself rather than
    // "0".
    FillPickList(&filter, SysCfgPickItems(ledger.conn, SysCfgKind::Benifit));
    const QStringList seeded = {QStringLiteral("家庭共同"), QStringLiteral("小甲"), QStringLiteral("小乙"),
                                QStringLiteral("孩子"), QStringLiteral("亲戚"), QStringLiteral("朋友社交")};
    EXPECT_EQ(filter.itemTexts(), QStringList{QStringLiteral("全部")} + seeded);
    EXPECT_EQ(filter.itemValues(), filter.itemTexts());
    EXPECT_EQ(filter.value(), QStringLiteral("全部"));

    // RecNo 10 moves "家庭共同" behind the other beneficiaries. Passing the plain int 3 selects the
    // same list as SysCfgKind::Benifit.
    ledger.conn.exec(QStringLiteral("update dSysCfg set RecNo=10 where ItemName='Benifit' and ItemValue='家庭共同'"));
    PickList bound(PickList::Mode::Bound);
    bound.bindTo(&entry, QStringLiteral("Benifit"));
    FillPickList(&bound, SysCfgPickItems(ledger.conn, 3));
    EXPECT_EQ(bound.itemTexts(), seeded.mid(1) + QStringList{QStringLiteral("家庭共同")});
    EXPECT_EQ(bound.itemValues(), bound.itemTexts());
}

// The first item goes into a new entry only; an entry being edited keeps its own value.
struct RefillCase {
    const char* name;
    bool accounts;
    const char* field;
    int kind;
    const char* edited;     // the stored entry's own value
    const char* firstItem;  // the value a new entry gets
};

class PickListRefillTest : public PickListTest, public ::testing::WithParamInterface<RefillCase> {
protected:
    // accounts picks the account source; kind matters only when accounts is false.
    void Fill(PickList& list) {
        if (GetParam().accounts)
            FillPickList(&list, ActiveAccountPickItems(ledger.conn));
        else
            FillPickList(&list, SysCfgPickItems(ledger.conn, GetParam().kind));
    }
};

// Accounts case, traced: the first fill writes "4" ("A零钱", item 0). After the record is stored and
// set to "2", the refill leaves the field at "2", and the list shows "2" as well.
TEST_P(PickListRefillTest, FirstItemReachesANewEntryOnly) {
    const RefillCase& c = GetParam();
    const QString field = QString::fromLatin1(c.field);
    PickList list(PickList::Mode::Bound);
    list.bindTo(&entry, field);

    Fill(list);
    EXPECT_EQ(entry.text(field), QString::fromUtf8(c.firstItem));
    EXPECT_EQ(list.currentIndex(), 0);

    StoreAndEditEntry();
    entry.setValue(field, QString::fromUtf8(c.edited));
    Fill(list);
    EXPECT_EQ(entry.text(field), QString::fromUtf8(c.edited));
    // The list shows the entry's value, not its first item.
    EXPECT_EQ(list.value(), QString::fromUtf8(c.edited));
}

// Each firstItem is the first row of its list as filled in order, and each edited value is another
// item of the same list.
const RefillCase kRefillCases[] = {
    {"Accounts", true, "FinaID", 0, "2", "4"},
    {"Expense", false, "ItemName", 1, "水电煤气", "食品用餐"},
    {"Income", false, "ItemName", 2, "奖金", "工资"},
    {"Benifit", false, "Benifit", 3, "孩子", "家庭共同"},
    {"DutyMan", false, "DutyMan", 5, "小乙", "小甲"},
};

// The case name becomes the test's suffix, for example FirstItemReachesANewEntryOnly/Accounts.
INSTANTIATE_TEST_SUITE_P(Cases, PickListRefillTest, ::testing::ValuesIn(kRefillCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PickListTest, EmptySettingsListLeavesTheNewEntryUntouched) {
    // With every Benifit row deleted, the list is filled from nothing. The value set beforehand on
    // the new record must survive the fill.
    ledger.conn.exec(QStringLiteral("delete from dSysCfg where ItemName='Benifit'"));
    entry.setValue(QStringLiteral("Benifit"), QStringLiteral("原来的"));
    PickList bound(PickList::Mode::Bound);
    bound.bindTo(&entry, QStringLiteral("Benifit"));
    FillPickList(&bound, SysCfgPickItems(ledger.conn, SysCfgKind::Benifit));
    EXPECT_EQ(bound.count(), 0);
    EXPECT_EQ(bound.currentIndex(), -1);
    EXPECT_EQ(entry.text(QStringLiteral("Benifit")), QStringLiteral("原来的"));

    // Even an empty settings list gives the filter its "全部" item, whose value is its own text.
    PickList filter(PickList::Mode::Filter);
    FillPickList(&filter, SysCfgPickItems(ledger.conn, SysCfgKind::Benifit));
    EXPECT_EQ(filter.itemTexts(), QStringList{QStringLiteral("全部")});
    EXPECT_EQ(filter.itemValues(), QStringList{QStringLiteral("全部")});
}

// Index 2 and the value "补助" are set first; none of the kinds 0, 6, -1 or 100 names a list. Each
// refill must leave the items, the index and the field as they were. The `<< kind` names the kind
// that failed.
TEST_F(PickListTest, KindOutsideTheListsLeavesTheListAsItWas) {
    PickList bound(PickList::Mode::Bound);
    bound.bindTo(&entry, QStringLiteral("ItemName"));
    FillPickList(&bound, SysCfgPickItems(ledger.conn, SysCfgKind::Income));
    bound.setCurrentIndex(2);
    const QStringList before = bound.itemTexts();
    entry.setValue(QStringLiteral("ItemName"), QStringLiteral("补助"));
    for (int kind : {0, 6, -1, 100}) {
        FillPickList(&bound, SysCfgPickItems(ledger.conn, kind));
        EXPECT_EQ(bound.itemTexts(), before) << kind;
        EXPECT_EQ(bound.currentIndex(), 2) << kind;
        EXPECT_EQ(entry.text(QStringLiteral("ItemName")), QStringLiteral("补助")) << kind;
    }
}

// Down moves from item 0 to "共同账户" and writes its FinaID 1 into the field. Setting the field to 2
// then moves the selection to "工资卡".
TEST_F(PickListTest, ChoosingAnItemWritesItsValueAndTheFieldMovesTheSelection) {
    PickList list(PickList::Mode::Bound);
    list.bindTo(&entry, QStringLiteral("FinaID"));
    FillPickList(&list, ActiveAccountPickItems(ledger.conn));
    ASSERT_TRUE(testing::ShowActive(&list));
    list.setFocus();

    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentText(), QStringLiteral("共同账户"));
    EXPECT_EQ(entry.integer(QStringLiteral("FinaID")), 1);

    entry.setValue(QStringLiteral("FinaID"), 2);
    EXPECT_EQ(list.currentText(), QStringLiteral("工资卡"));

    // Another record of the dataset.
    entry.post();
    // Two posted records: record 1 holds 2 and record 2 holds 4. Moving between them with setRecNo
    // (1-based here) moves the selection with them.
    AppendBlankRecord(entry);
    entry.setValue(QStringLiteral("FinaID"), 4);
    entry.post();
    entry.setRecNo(1);
    EXPECT_EQ(list.currentText(), QStringLiteral("工资卡"));
    entry.setRecNo(2);
    EXPECT_EQ(list.currentText(), QStringLiteral("A零钱"));
}

// setAcceptsTypedText is called before bindTo and the fill, which writes the first handler "小甲".
// selectAll makes the typed keys replace that name.
TEST_F(PickListTest, TypedHandlerNameReachesTheField) {
    PickList list(PickList::Mode::Bound);
    list.setAcceptsTypedText(true);
    list.bindTo(&entry, QStringLiteral("DutyMan"));
    FillPickList(&list, SysCfgPickItems(ledger.conn, SysCfgKind::DutyMan));
    EXPECT_EQ(entry.text(QStringLiteral("DutyMan")), QStringLiteral("小甲"));
    ASSERT_TRUE(testing::ShowActive(&list));
    list.lineEdit()->setFocus();
    list.lineEdit()->selectAll();

    QTest::keyClicks(list.lineEdit(), QStringLiteral("Uncle Wang"));
    EXPECT_EQ(entry.text(QStringLiteral("DutyMan")), QStringLiteral("Uncle Wang"));
    EXPECT_EQ(list.value(), QStringLiteral("Uncle Wang"));
    // Not made a list item.
    QTest::keyClick(list.lineEdit(), Qt::Key_Return);
    // The DutyMan list still has just its two items, "小甲" and "小乙", after Return.
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(entry.text(QStringLiteral("DutyMan")), QStringLiteral("Uncle Wang"));

    // A name set from elsewhere shows even when it is not an item.
    entry.setValue(QStringLiteral("DutyMan"), QStringLiteral("邻居"));
    EXPECT_EQ(list.currentText(), QStringLiteral("邻居"));
    // A value that is an item selects that item: "小乙" is index 1.
    entry.setValue(QStringLiteral("DutyMan"), QStringLiteral("小乙"));
    EXPECT_EQ(list.currentIndex(), 1);
}

// "已删除的人" is not an item, and this list takes no typed text, so nothing is selected. Cancelling
// restores "家庭共同", the first item the fill wrote before the record was stored.
TEST_F(PickListTest, ChoiceOnlyListShowsNothingForAValueOutsideItsItemsAndFollowsACancel) {
    PickList list(PickList::Mode::Bound);
    list.bindTo(&entry, QStringLiteral("Benifit"));
    FillPickList(&list, SysCfgPickItems(ledger.conn, SysCfgKind::Benifit));
    StoreAndEditEntry();
    entry.setValue(QStringLiteral("Benifit"), QStringLiteral("已删除的人"));
    EXPECT_EQ(list.currentIndex(), -1);
    // Cancelling the edit brings the stored value back into view.
    entry.cancel();
    EXPECT_EQ(list.currentText(), QStringLiteral("家庭共同"));
}

// A list attached to nothing: its owner shows the value it holds, and the list reports what the
// user picks or types, each keystroke, without filling anything in by itself.
TEST_F(PickListTest, AListOfNoDatasetShowsTheOwnersValueAndReportsEveryPick) {
    PickList accounts(PickList::Mode::Bound);
    QStringList picked;
    QObject::connect(&accounts, &PickList::valuePicked, [&picked](const QString& value) { picked << value; });
    FillPickList(&accounts, ActiveAccountPickItems(ledger.conn));
    EXPECT_EQ(accounts.currentIndex(), 0);
    accounts.showValue(QStringLiteral("2"));
    EXPECT_EQ(accounts.currentText(), QStringLiteral("工资卡"));
    accounts.showValue(QStringLiteral("3"));  // retired: not among the items
    EXPECT_EQ(accounts.currentIndex(), -1);
    EXPECT_TRUE(picked.isEmpty());

    ASSERT_TRUE(testing::ShowActive(&accounts));
    accounts.setFocus();
    // Starting from "4" at index 0, two Down presses pick index 1 ("1") and index 2 ("2"). Each
    // press emits once.
    accounts.showValue(QStringLiteral("4"));
    QTest::keyClick(&accounts, Qt::Key_Down);
    QTest::keyClick(&accounts, Qt::Key_Down);
    EXPECT_EQ(picked, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(accounts.currentText(), QStringLiteral("工资卡"));

    // The owner shows every typed name back, as an editor does with what it keeps: the name
    // being typed and its cursor stay as the user left them.
    PickList handlers(PickList::Mode::Bound);
    // The list is not bound, so only the valuePicked handler echoes each keystroke back through
    // showValue.
    handlers.setAcceptsTypedText(true);
    FillPickList(&handlers, SysCfgPickItems(ledger.conn, SysCfgKind::DutyMan));
    QStringList typed;
    QObject::connect(&handlers, &PickList::valuePicked, [&typed, &handlers](const QString& value) {
        typed << value;
        handlers.showValue(value);
    });
    ASSERT_TRUE(testing::ShowActive(&handlers));
    handlers.lineEdit()->setFocus();
    // Home puts the cursor before "小甲". Typing A and then B emits "A小甲" and then "AB小甲". The echo
    // leaves the cursor at 2, after the typed letters.
    QTest::keyClick(handlers.lineEdit(), Qt::Key_Home);
    QTest::keyClicks(handlers.lineEdit(), QStringLiteral("AB"));
    EXPECT_EQ(typed, QStringList({QStringLiteral("A小甲"), QStringLiteral("AB小甲")}));
    EXPECT_EQ(handlers.currentText(), QStringLiteral("AB小甲"));
    EXPECT_EQ(handlers.lineEdit()->cursorPosition(), 2);
    // A name from elsewhere shows, an item or not.
    handlers.showValue(QStringLiteral("邻居"));
    EXPECT_EQ(handlers.currentText(), QStringLiteral("邻居"));
    handlers.showValue(QStringLiteral("小乙"));
    EXPECT_EQ(handlers.currentIndex(), 1);
    // showValue calls made from outside emit nothing, so only the two keystrokes were reported.
    EXPECT_EQ(typed.size(), 2);
}

}  // namespace
}  // namespace vestamor
