/*
 * Exercises the entry editor panel end to end through simulated mouse clicks and keys over a
 * temporary ledger. It covers layout, starting values, saving, parsing of typed amounts and dates,
 * direction switching, loading, cancel, delete, focus order and shortcuts. A fixture places the
 * panel above a separate line edit, adds a second account and runs the panel's start-up calls. It
 * records the tips, status texts, saves and deletes the panel reports. Helpers read back the
 * stored row, an account balance through a Dataset, and the recent list's IDs and displayed cells.
 * A BoxRecorder answers every message box.
 */
#include "ledger/fina_edit_panel.h"
#include "draft_stage.h"

#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "ledger/entry_draft.h"
#include "widgets/data_grid.h"
#include "widgets/pick_list.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vestamor {
namespace {

using testing::BoxRecorder;
using testing::Child;
using testing::ScalarInt;
using testing::TempLedger;

// Batch number and user given to setRunState; a saved entry stores them as OperBatchNo and LogMan.
constexpr int kBatch = 7;
const QString kUser = QStringLiteral("管理员");

// The first three categories of each direction, in list order. A new or switched entry takes the
// first one, and the tests compare the head of the category list with these.
const QStringList kPayItems = {QStringLiteral("食品用餐"), QStringLiteral("服装鞋袜"), QStringLiteral("生活用品")};
const QStringList kIncomeItems = {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("补助")};

// One stored entry as the file holds it.
struct StoredEntry {
    // Kept as stored text; tests compare it with a day in ISO form.
    QString busiDate;
    long long occurAmt = 0;  // units of 0.0001
    int finaId = 0;
    // 1 for an expense, 2 for an income, matching rgBusiDirEdit_1 and rgBusiDirEdit_2.
    int busiDir = 0;
    QString itemName;
    QString benifit;
    QString dutyMan;
    QString logMan;
    int operBatchNo = 0;
    // The account's balance after this entry in the account's order, in the same units as
    // occurAmt. For example, a first expense of 10 stores -100000.
    long long finaBal = 0;
};

// The panel in a small window of its own, beside a field outside it, with the main window's
// hooks recorded.
class FinaEditPanelTest : public ::testing::Test {
protected:
    // The outside line edit gives the focus somewhere to go beyond the panel. Tests use it to
    // check what happens only while the editor holds the focus. saves keeps each save's amended
    // flag: false for a new entry, true for an amendment.
    FinaEditPanelTest() {
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new TFinaEditPanel(ledger.conn, &host);
        outside = new QLineEdit(&host);
        outside->setObjectName(QStringLiteral("outside"));
        column->addWidget(panel);
        column->addWidget(outside);
        QObject::connect(panel, &TFinaEditPanel::tipRequested, [this](const QString& text) { tips << text; });
        QObject::connect(panel, &TFinaEditPanel::statusTextRequested,
                         [this](const QString& text) { statusTexts << text; });
        QObject::connect(panel, &TFinaEditPanel::entrySaved, [this](bool amended) { saves << amended; });
        QObject::connect(panel, &TFinaEditPanel::entryDeleted, [this] { ++deletes; });
    }

    // Account 2 is added before StartNewEntry, so the account list the new entry is built from
    // already holds it. statusTexts is cleared so each test sees only the texts its own steps
    // cause.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        AddAccount(2, QStringLiteral("银行卡"), 1);
        // Start-up: a new entry, the run's batch and its (empty) recent list, then Ready.
        panel->StartNewEntry();
        panel->setRunState(kBatch, kUser);
        panel->OpenRecentList();
        panel->setReady(true);
        ASSERT_TRUE(testing::ShowActive(&host));
        statusTexts.clear();
    }

    // Adds an active account with a zero balance; prop orders it in the list after the ledger's
    // type-0 account.
    void AddAccount(int finaId, const QString& name, int prop) {
        Statement stmt(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                   " values (:FinaID, :FinaName, 0, :FinaProp, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", name).bind(":FinaProp", prop);
        stmt.run();
    }

    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A radio button reacts to its circle and caption, not to the blank beside them.
    void Click(QRadioButton* button) {
        // x 6 is on the circle and height/2 is its middle row.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // Clears and retypes the amount key by key, so the field's input handling judges each
    // character as it would a user's.
    void TypeAmount(const QString& text) {
        QLineEdit* edit = Child<QLineEdit>(panel, "RzDBNumericEdit2");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Chooses an item with the keyboard, as a user does without opening the list.
    void Choose(PickList* list, const QString& text) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Home);
        // Home then Down until the text matches. The loop is bounded by the count, so a missing
        // item ends it, and the assert then fails with the text reached.
        for (int i = 0; i < list->count() && list->currentText() != text; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentText(), text);
    }

    // Empties the editable handler field by keys, so the editor sees a user's change.
    void ClearHandler() {
        QLineEdit* edit = Child<PickList>(panel, "cbDutyMan")->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
    }

    // Records a new entry through the controls and saves it; returns its ID.
    int SaveNew(const QString& amount, const QString& account = QStringLiteral("共同账户"), bool income = false,
                const QString& item = QString()) {
        // The direction is clicked first because switching it refills the categories. An item
        // chosen afterwards therefore stays chosen, and with no item given the direction's first
        // category is kept.
        if (income)
            Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
        else
            Click(Child<QRadioButton>(panel, "rgBusiDirEdit_1"));
        TypeAmount(amount);
        Choose(Child<PickList>(panel, "cbFinaName"), account);
        if (!item.isEmpty())
            Choose(Child<PickList>(panel, "cbItemName"), item);
        Click(Child<QPushButton>(panel, "RzBitBtn7"));
        // The largest ID, or 0 on an empty table, taken as the entry just saved.
        return static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select coalesce(max(ID), 0) from tFinaDetail")));
    }

    StoredEntry Stored(int id) {
        Statement q(ledger.conn, QStringLiteral(
            "select BusiDate, OccurAmt, FinaID, BusiDir, ItemName, Benifit, DutyMan, LogMan, OperBatchNo, FinaBal"
            " from tFinaDetail where ID=:ID"));
        q.bind(":ID", id);
        StoredEntry e;
        // An ID with no row gives a default StoredEntry: zeros and empty texts.
        if (!q.step())
            return e;
        e.busiDate = q.text(0);
        e.occurAmt = q.int64(1);
        e.finaId = static_cast<int>(q.int64(2));
        e.busiDir = static_cast<int>(q.int64(3));
        e.itemName = q.text(4);
        e.benifit = q.text(5);
        e.dutyMan = q.text(6);
        e.logMan = q.text(7);
        e.operBatchNo = static_cast<int>(q.int64(8));
        e.finaBal = q.int64(9);
        return e;
    }

    long long EntryCount() { return ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail")); }

    // The account's balance as the account list reads it.
    Money AccountBalance(int finaId) {
        // A fresh Dataset re-reads the row on each call, so it sees the balance written by the
        // latest save and returns it as Money.
        Dataset accounts(&ledger.conn);
        accounts.setSql(QStringLiteral("select * from dFinaInfo where FinaID=:FinaID"));
        accounts.setParam(QStringLiteral("FinaID"), finaId);
        accounts.open();
        return accounts.money(QStringLiteral("FinaBal"));
    }

    // IDs in the recent list's row order; the tests expect the newest first.
    QList<int> RecentIds() {
        QList<int> ids;
        Dataset* hist = Child<Dataset>(panel, "qrFinaEditHist");
        for (int row = 0; row < hist->recordCount(); ++row)
            ids << hist->valueAt(row, hist->fieldIndex(QStringLiteral("ID"))).toInt();
        return ids;
    }

    // Reads a cell as the grid presents it, by field name. This checks display forms such as
    // 1234.5 for an income and an empty OutAmt.
    QString HistCell(int row, const QString& field) {
        DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
        return grid->model()->data(grid->model()->index(row, grid->columnIndex(field))).toString();
    }

    // The editor's control that holds the focus, by its name; the line edit inside a list or
    // the date field counts as that field.
    QString FocusedField() {
        QWidget* area = Child<QWidget>(panel, "panelFinaEdit");
        QWidget* focus = QApplication::focusWidget();
        // Walks up from the focus until a widget whose parent is the edit area or the direction
        // group. Each radio button therefore counts by its own name, and an inner line edit counts
        // as its list or date field. Outside the editor it gives the focus widget's own name, or
        // (none) when nothing has the focus.
        for (QWidget* w = focus; w; w = w->parentWidget()) {
            QWidget* parent = w->parentWidget();
            if (parent == area || (parent && parent->objectName() == QLatin1String("rgBusiDirEdit")))
                return w->objectName();
        }
        return focus ? focus->objectName() : QStringLiteral("(none)");
    }

    const EntryDraft& draft() { return panel->draftPart(); }
    const LedgerEntry& Entry() { return draft().entry(); }
    // One of new, shown or amending.
    std::string Stage() { return testing::StageWord(draft()); }

    // The ledger is declared first, so it is destroyed last, after the host and the panel the host
    // owns.
    TempLedger ledger;
    BoxRecorder boxes;
    QWidget host;
    TFinaEditPanel* panel = nullptr;
    QLineEdit* outside = nullptr;
    QStringList tips;
    QStringList statusTexts;
    QList<bool> saves;
    int deletes = 0;
};

TEST_F(FinaEditPanelTest, LaysOutEditorOverRecentListWithEveryControl) {
    // The 600-pixel panel splits into a 417-pixel edit area and a 183-pixel grid below it.
    EXPECT_EQ(panel->size(), QSize(369, 600));
    QWidget* area = Child<QWidget>(panel, "panelFinaEdit");
    EXPECT_EQ(area->geometry(), QRect(0, 0, 369, 417));
    EXPECT_EQ(Child<DataGrid>(panel, "gridFinaEditHist")->geometry(), QRect(0, 417, 369, 183));
    // Every visible direct child of the edit area must end by row 416, inside the area's 417
    // pixels.
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (w->isVisibleTo(area) && w->parentWidget() == area) {
            EXPECT_LE(w->geometry().bottom(), 416) << w->objectName().toStdString();
        }
    }

    EXPECT_EQ(Child<QPushButton>(panel, "btnFinaAdd")->text(), QStringLiteral("增加"));
    EXPECT_EQ(Child<QPushButton>(panel, "btnFinaDel")->text(), QStringLiteral("删除"));
    EXPECT_EQ(Child<QPushButton>(panel, "RzBitBtn7")->text(), QStringLiteral("保存"));
    EXPECT_EQ(Child<QPushButton>(panel, "RzBitBtn8")->text(), QStringLiteral("取消"));
    EXPECT_EQ(Child<QLabel>(panel, "Label11")->text(), QStringLiteral("最近记录列表"));
    EXPECT_EQ(Child<QRadioButton>(panel, "rgBusiDirEdit_1")->text(), QStringLiteral("支出(&Z)"));
    EXPECT_EQ(Child<QRadioButton>(panel, "rgBusiDirEdit_2")->text(), QStringLiteral("收入(&S)"));
    EXPECT_TRUE(Child<QWidget>(panel, "Shape1")->isAncestorOf(Child<QLabel>(panel, "lbFinaEditOper")));
    // The operation label is drawn in magenta.
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->palette().color(QPalette::WindowText), QColor(255, 0, 255));
    EXPECT_TRUE(Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->calendarPopup());
    EXPECT_EQ(Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    // The handler takes typed names; the account can only be chosen from the list.
    EXPECT_TRUE(Child<PickList>(panel, "cbDutyMan")->acceptsTypedText());
    EXPECT_FALSE(Child<PickList>(panel, "cbFinaName")->acceptsTypedText());
    // Both day buttons show an icon and no text.
    for (QPushButton* day : {Child<QPushButton>(panel, "RzBitBtn6"), Child<QPushButton>(panel, "RzBitBtn9")}) {
        EXPECT_TRUE(day->text().isEmpty());
        EXPECT_FALSE(day->icon().isNull());
    }
    // The previous-day button sits left of the next-day one, and below the date field.
    EXPECT_LT(Child<QPushButton>(panel, "RzBitBtn6")->x(), Child<QPushButton>(panel, "RzBitBtn9")->x());
    EXPECT_GT(Child<QPushButton>(panel, "RzBitBtn6")->y(), Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->y());

    QStringList titles;
    DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    // Nine column titles, in display order.
    EXPECT_EQ(titles, QStringList({"日期", "支出", "收入", "收支", "科目", "账户", "余额", "受益人", "备注"}));
    EXPECT_TRUE(grid->isReadOnly());
    EXPECT_TRUE(grid->footerVisible());
}

TEST_F(FinaEditPanelTest, StartsOnNewExpenseWithFirstItemsOfEveryList) {
    EXPECT_EQ(Stage(), "new");
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("新增"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QStringLiteral("支 出"));
    EXPECT_TRUE(Child<QRadioButton>(panel, "rgBusiDirEdit_1")->isChecked());
    // The default account is FinaID 1.
    EXPECT_EQ(Entry().finaId, 1);  // 共同账户 (type 0) before 银行卡 (type 1)
    EXPECT_EQ(Child<PickList>(panel, "cbFinaName")->itemTexts(), QStringList({"共同账户", "银行卡"}));
    EXPECT_EQ(Entry().itemName, QStringLiteral("食品用餐"));
    EXPECT_EQ(Entry().benifit, QStringLiteral("家庭共同"));
    EXPECT_EQ(Entry().dutyMan, QStringLiteral("小甲"));
    // A new entry's day is today, in both the draft and the date field.
    EXPECT_EQ(Entry().busiDate, QDate::currentDate());
    EXPECT_EQ(Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->date(), QDate::currentDate());
    // With nothing typed, the unfocused amount field shows 0.
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("0"));
    // The recent list is open but empty: the ledger holds no entries yet.
    EXPECT_TRUE(Child<Dataset>(panel, "qrFinaEditHist")->isOpen());
    EXPECT_EQ(Child<Dataset>(panel, "qrFinaEditHist")->recordCount(), 0);
}

TEST_F(FinaEditPanelTest, SaveStoresEntryMovesBalanceListsItAndStandsOnNextEntry) {
    Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
    // The thousands separator is accepted; 1,234.5 becomes 12345000 units.
    TypeAmount(QStringLiteral("1,234.5"));
    Choose(Child<PickList>(panel, "cbFinaName"), QStringLiteral("银行卡"));
    Choose(Child<PickList>(panel, "cbItemName"), QStringLiteral("奖金"));
    Choose(Child<PickList>(panel, "cbBenifit"), QStringLiteral("孩子"));
    Child<QPlainTextEdit>(panel, "RzDBMemo2")->setFocus();
    QTest::keyClicks(Child<QPlainTextEdit>(panel, "RzDBMemo2"), QStringLiteral("bonus"));
    // RzBitBtn6 moves the day back by one.
    Click(Child<QPushButton>(panel, "RzBitBtn6"));  // yesterday
    Click(Child<QPushButton>(panel, "RzBitBtn7"));

    ASSERT_EQ(EntryCount(), 1);
    const int id = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select ID from tFinaDetail")));
    const StoredEntry e = Stored(id);
    const QDate yesterday = QDate::currentDate().addDays(-1);
    EXPECT_EQ(e.busiDate, yesterday.toString(Qt::ISODate));
    EXPECT_EQ(e.occurAmt, 12345000);
    EXPECT_EQ(e.finaId, 2);
    EXPECT_EQ(e.busiDir, 2);
    EXPECT_EQ(e.itemName, QStringLiteral("奖金"));
    EXPECT_EQ(e.benifit, QStringLiteral("孩子"));
    EXPECT_EQ(e.dutyMan, QStringLiteral("小甲"));
    EXPECT_EQ(e.logMan, kUser);
    EXPECT_EQ(e.operBatchNo, kBatch);
    // The first entry on account 2 is an income, so its running balance equals its amount.
    EXPECT_EQ(e.finaBal, 12345000);
    // The comparison yields 1 when the memo equals bonus.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select MyMemo = 'bonus' from tFinaDetail")), 1);
    EXPECT_EQ(AccountBalance(2), Money::fromUnits(12345000));
    // Account 1 is untouched and stays at zero.
    EXPECT_EQ(AccountBalance(1), Money());

    // One tip, and one save signal whose amended flag is false for a new entry.
    EXPECT_EQ(tips, QStringList({"保存成功!"}));
    EXPECT_EQ(saves, QList<bool>({false}));
    EXPECT_EQ(RecentIds(), QList<int>({id}));
    // The income cell shows 1234.5 with no trailing zero, and the expense cell stays empty.
    EXPECT_EQ(HistCell(0, QStringLiteral("InAmt")), QStringLiteral("1234.5"));
    EXPECT_EQ(HistCell(0, QStringLiteral("OutAmt")), QString());
    EXPECT_EQ(HistCell(0, QStringLiteral("BusiDir")), QStringLiteral("收入"));
    EXPECT_EQ(HistCell(0, QStringLiteral("FinaName")), QStringLiteral("银行卡"));

    // The next entry: same day, account, direction and beneficiary; the rest blank.
    EXPECT_EQ(Stage(), "new");
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("新增"));
    EXPECT_EQ(Entry().busiDate, yesterday);
    EXPECT_EQ(Entry().finaId, 2);
    EXPECT_EQ(Child<PickList>(panel, "cbFinaName")->currentText(), QStringLiteral("银行卡"));
    EXPECT_EQ(Entry().busiDir, 2);
    EXPECT_TRUE(Child<QRadioButton>(panel, "rgBusiDirEdit_2")->isChecked());
    EXPECT_EQ(Entry().benifit, QStringLiteral("孩子"));
    // The category goes back to the first income category, 工资, and does not keep 奖金.
    EXPECT_EQ(Entry().itemName, QStringLiteral("工资"));
    EXPECT_EQ(Child<PickList>(panel, "cbItemName")->currentText(), QStringLiteral("工资"));
    EXPECT_EQ(Entry().dutyMan, QString());
    EXPECT_EQ(Entry().myMemo, QString());
    EXPECT_EQ(Child<QPlainTextEdit>(panel, "RzDBMemo2")->toPlainText(), QString());
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("0"));

    // A second entry lists first (latest stamp) and the footer sums both directions exactly.
    QTest::qWait(5);
    // 0.35 is 3500 units, so the account ends at 12345000 - 3500 = 12341500.
    const int second = SaveNew(QStringLiteral("0.35"), QStringLiteral("银行卡"), false);
    EXPECT_EQ(RecentIds(), QList<int>({second, id}));
    DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("InAmt"))).value<Money>(), Money::fromUnits(12345000));
    EXPECT_EQ(grid->footerValue(grid->columnIndex(QStringLiteral("OutAmt"))).value<Money>(), Money::fromUnits(3500));
    EXPECT_EQ(AccountBalance(2), Money::fromUnits(12345000 - 3500));
}

// Each case starts a new entry, types the amount and clicks save. A refusal must show exactly one
// tip, store nothing, put the focus back on the amount and stay in the new stage. An acceptance
// must store exactly the listed units.
TEST_F(FinaEditPanelTest, AmountFieldTakesWhatAPersonTypesAndRefusesTheRest) {
    struct Case {
        const char* typed;
        const char* tip;         // empty: saved
        long long storedUnits;   // when saved
    };
    // 0.001 stores 10 units. 1.23450 passes because its fifth decimal is 0 and stores 12345.
    // 100000000000 is the largest accepted amount and stores 1000000000000000 units. One unit
    // more, or a much larger number, gets the too-large tip.
    const Case cases[] = {
        {"12.5", "", 125000},
        {"12.50", "", 125000},
        {"2500", "", 25000000},
        {"1,234.56", "", 12345600},
        {"0.001", "", 10},
        {"0", "金额不应该为0!", 0},
        {"0.0004", "金额不应该为0!", 0},
        {"-0.0004", "金额不应该为0!", 0},
        {"", "金额不应该为0!", 0},
        {"abc", "金额不应该为0!", 0},  // letters never reach the field: it stays empty
        {"-5", "金额不应该为负数!", 0},
        {"-", "金额应该是数字!", 0},
        {".", "金额应该是数字!", 0},
        // Judged as typed, before any rounding.
        {"0.00099", "金额不应该为0!", 0},
        {"1.23456", "金额最多只能有4位小数!", 0},
        {"1.23450", "", 12345},
        {"100000000000", "", 1000000000000000},
        {"100000000000.0001", "金额太大! 一笔最多100,000,000,000元。", 0},
        {"1000000000000000", "金额太大! 一笔最多100,000,000,000元。", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        tips.clear();
        const long long before = EntryCount();
        // A fresh entry per case keeps a refused amount from carrying into the next case.
        panel->StartNewEntry();
        TypeAmount(QString::fromUtf8(c.typed));
        Click(Child<QPushButton>(panel, "RzBitBtn7"));
        // A non-empty tip marks a case that must be refused.
        if (*c.tip) {
            EXPECT_EQ(tips, QStringList({QString::fromUtf8(c.tip)}));
            EXPECT_EQ(EntryCount(), before);
            // After a refusal the focus is back in the amount field, ready for a retype.
            EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(panel, "RzDBNumericEdit2"));
            EXPECT_EQ(Stage(), "new");
        } else {
            EXPECT_EQ(tips, QStringList({"保存成功!"}));
            ASSERT_EQ(EntryCount(), before + 1);
            const int id = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
            EXPECT_EQ(Stored(id).occurAmt, c.storedUnits);
        }
    }
}

TEST_F(FinaEditPanelTest, SwitchingDirectionRefillsCategoriesAndRecoloursTitle) {
    Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
    EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kIncomeItems);
    EXPECT_EQ(Entry().itemName, QStringLiteral("工资"));
    EXPECT_EQ(Entry().busiDir, 2);
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QStringLiteral("收 入"));
    // The income title is red, the expense title blue.
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The group's value is the direction as text.
    EXPECT_EQ(panel->rgBusiDirValue(), QStringLiteral("2"));

    Click(Child<QRadioButton>(panel, "rgBusiDirEdit_1"));
    EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kPayItems);
    EXPECT_EQ(Entry().itemName, QStringLiteral("食品用餐"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QStringLiteral("支 出"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(FinaEditPanelTest, LoadingAnEntryOffersItsOwnDirectionsCategories) {
    const int income = SaveNew(QStringLiteral("100"), QStringLiteral("共同账户"), true, QStringLiteral("奖金"));
    // The editor is first switched to expense, so the categories shown on load must come from the
    // loaded income entry.
    Click(Child<QRadioButton>(panel, "rgBusiDirEdit_1"));
    ASSERT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kPayItems);

    // A loaded entry reads 修改 and is in the shown stage until something is typed.
    panel->LoadEntry(income);
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("修改"));
    EXPECT_EQ(Stage(), "shown");
    EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kIncomeItems);
    EXPECT_EQ(Child<PickList>(panel, "cbItemName")->currentText(), QStringLiteral("奖金"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QStringLiteral("收 入"));
    EXPECT_TRUE(Child<QRadioButton>(panel, "rgBusiDirEdit_2")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("100"));
}

TEST_F(FinaEditPanelTest, UnchangedSaveOfLoadedEntryDoesNothing) {
    const int id = SaveNew(QStringLiteral("25"));
    // LogTime is read before and after; an unchanged value shows that the clicks wrote nothing.
    Statement before(ledger.conn, QStringLiteral("select LogTime from tFinaDetail where ID=:ID"));
    before.bind(":ID", id);
    ASSERT_TRUE(before.step());
    const QString logTime = before.text(0);
    tips.clear();
    saves.clear();

    panel->LoadEntry(id);
    // Two saves in a row, so a repeated save is checked as well.
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    EXPECT_TRUE(tips.isEmpty());
    EXPECT_TRUE(saves.isEmpty());
    EXPECT_EQ(Stage(), "shown");
    Statement after(ledger.conn, QStringLiteral("select LogTime from tFinaDetail where ID=:ID"));
    after.bind(":ID", id);
    ASSERT_TRUE(after.step());
    EXPECT_EQ(after.text(0), logTime);
}

TEST_F(FinaEditPanelTest, DayButtonsOnLoadedEntryMoveItOnlyWhenSaved) {
    const int first = SaveNew(QStringLiteral("10"));
    const int second = SaveNew(QStringLiteral("20"));
    const QDate today = QDate::currentDate();
    tips.clear();
    saves.clear();

    panel->LoadEntry(first);
    // Two days back and one forward leave yesterday.
    Click(Child<QPushButton>(panel, "RzBitBtn6"));
    Click(Child<QPushButton>(panel, "RzBitBtn6"));
    Click(Child<QPushButton>(panel, "RzBitBtn9"));
    EXPECT_EQ(Stage(), "amending");
    EXPECT_EQ(Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->date(), today.addDays(-1));
    ASSERT_FALSE(statusTexts.isEmpty());
    // Moving the day puts the entry into amending, and the status line shows it.
    EXPECT_TRUE(statusTexts.last().startsWith(QStringLiteral("修改支出:10.00元 "))) << statusTexts.last().toStdString();
    EXPECT_EQ(Stored(first).busiDate, today.toString(Qt::ISODate));  // nothing stored yet

    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    EXPECT_EQ(tips, QStringList({"保存成功!"}));
    // The save of a loaded entry reports amended as true.
    EXPECT_EQ(saves, QList<bool>({true}));
    EXPECT_EQ(Stored(first).busiDate, today.addDays(-1).toString(Qt::ISODate));
    EXPECT_EQ(Stage(), "shown");
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("修改"));
    // Now first in its account's order: its own balance is -10, the later one's -30.
    EXPECT_EQ(Stored(first).finaBal, -100000);
    EXPECT_EQ(Stored(second).finaBal, -300000);
    EXPECT_EQ(AccountBalance(1), Money::fromYuan(-30));
    // The second entry is now the only one left on today, so it holds place 1.
    EXPECT_EQ(
        ScalarInt(ledger.conn, QStringLiteral("select DayRecNo from tFinaDetail where ID=") + QString::number(second)),
        1);
}

TEST_F(FinaEditPanelTest, CalendarTodayButtonPutsTodayIntoTheEntry) {
    Click(Child<QPushButton>(panel, "RzBitBtn6"));
    Click(Child<QPushButton>(panel, "RzBitBtn6"));
    ASSERT_EQ(Entry().busiDate, QDate::currentDate().addDays(-2));
    // The calendar popup has its own button named btnToday.
    auto* today = Child<QDateEdit>(panel, "RzDBDateTimeEdit2")
                      ->calendarWidget()
                      ->findChild<QPushButton*>(QStringLiteral("btnToday"));
    ASSERT_NE(today, nullptr);
    EXPECT_EQ(today->text(), QStringLiteral("今天"));
    // The click sets both the date field and the draft's day.
    today->click();
    EXPECT_EQ(Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->date(), QDate::currentDate());
    EXPECT_EQ(Entry().busiDate, QDate::currentDate());
}

// Before start-up has given the editor its first entry, the buttons find nothing to work on;
// a save says so rather than doing nothing.
TEST_F(FinaEditPanelTest, BeforeTheFirstEntryTheButtonsDoNothingAndSaveSaysWhy) {
    // No StartNewEntry is called, so this panel holds no entry.
    TFinaEditPanel fresh(ledger.conn);
    QStringList freshTips;
    QObject::connect(&fresh, &TFinaEditPanel::tipRequested, [&freshTips](const QString& text) { freshTips << text; });
    ASSERT_TRUE(testing::ShowActive(&fresh));
    const EntryDraft& freshEntry = fresh.draftPart();
    ASSERT_FALSE(freshEntry.hasEntry());
    // The day buttons and delete find no entry: no box, no tip, and still no entry afterwards.
    for (const char* name : {"RzBitBtn6", "RzBitBtn9", "btnFinaDel"})
        Click(Child<QPushButton>(&fresh, name));
    EXPECT_FALSE(freshEntry.hasEntry());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(freshTips.isEmpty());
    // An editor that was never started shows an empty amount, not 0.
    EXPECT_EQ(Child<QLineEdit>(&fresh, "RzDBNumericEdit2")->text(), QString());

    QLineEdit* amount = Child<QLineEdit>(&fresh, "RzDBNumericEdit2");
    amount->setFocus();
    // Ctrl+S with no entry gives a tip that says to press 增加 first.
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(freshTips, QStringList({"没有要保存的记录, 请先点“增加”。"}));
    EXPECT_EQ(EntryCount(), 0);
}

TEST_F(FinaEditPanelTest, CancelOfAmendmentShowsStoredValuesAgain) {
    const int id = SaveNew(QStringLiteral("42"));
    panel->LoadEntry(id);
    // Typing into a loaded entry puts it into amending.
    TypeAmount(QStringLiteral("50"));
    EXPECT_EQ(Stage(), "amending");
    // RzBitBtn8 cancels.
    Click(Child<QPushButton>(panel, "RzBitBtn8"));
    EXPECT_EQ(Stage(), "shown");
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("42"));
    EXPECT_EQ(Stored(id).occurAmt, 420000);
}

TEST_F(FinaEditPanelTest, DeletingNewUnsavedEntryWritesNothingAndStandsOnAFreshEntry) {
    // One stored entry, then a new one typed but not saved.
    SaveNew(QStringLiteral("5"));
    TypeAmount(QStringLiteral("6"));
    tips.clear();
    boxes.answerNext(QMessageBox::Yes);
    // The confirmation is asked even for an unsaved entry. The tip and the delete signal follow,
    // but the count stays at 1.
    Click(Child<QPushButton>(panel, "btnFinaDel"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("您确实要删除这个收支记录吗?"));
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(tips, QStringList({"删除成功!"}));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(Stage(), "new");
    EXPECT_EQ(Entry().occurAmt, Money());
    QLineEdit* amount = Child<QLineEdit>(panel, "RzDBNumericEdit2");
    // The amount field is empty while it holds the focus and shows 0 otherwise.
    EXPECT_EQ(amount->text(), amount->hasFocus() ? QString() : QStringLiteral("0"));
    EXPECT_EQ(Child<PickList>(panel, "cbFinaName")->currentText(), QStringLiteral("共同账户"));
}

TEST_F(FinaEditPanelTest, DeletingStoredEntryAsksAndOnYesUndoesItsBalance) {
    const int keep = SaveNew(QStringLiteral("10"));
    const int gone = SaveNew(QStringLiteral("7.25"), QStringLiteral("共同账户"), true);
    // -10 + 7.25 = -2.75, which is -27500 units.
    ASSERT_EQ(AccountBalance(1), Money::fromUnits(-100000 + 72500));
    tips.clear();

    panel->LoadEntry(gone);
    // No leaves everything as it was: no tip, no signal, and the same entry still loaded.
    boxes.answerNext(QMessageBox::No);
    Click(Child<QPushButton>(panel, "btnFinaDel"));
    EXPECT_EQ(boxes.lastText(), QStringLiteral("您确实要删除这个收支记录吗?"));
    EXPECT_EQ(EntryCount(), 2);
    EXPECT_TRUE(tips.isEmpty());
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(Entry().id, gone);

    boxes.answerNext(QMessageBox::Yes);
    Click(Child<QPushButton>(panel, "btnFinaDel"));
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(Stored(keep).occurAmt, 100000);
    // Deleting the income takes its 7.25 back out, leaving -10.
    EXPECT_EQ(AccountBalance(1), Money::fromYuan(-10));
    EXPECT_EQ(tips, QStringList({"删除成功!"}));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(RecentIds(), QList<int>({keep}));
    // A new entry of the deleted one's direction, with the first of every list chosen.
    EXPECT_EQ(Stage(), "new");
    // The new entry keeps the deleted entry's direction, and its account goes back to the first
    // one.
    EXPECT_EQ(Entry().busiDir, 2);
    EXPECT_EQ(Entry().finaId, 1);
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("新增"));
}

// With every account retired a new entry has none to take: the save says so and points at the
// list rather than storing an entry of no account.
TEST_F(FinaEditPanelTest, NewEntryWithNoAccountToChooseSaysWhyItIsNotSaved) {
    // Every account is retired, so the new entry finds no account and holds FinaID 0.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1"));
    panel->StartNewEntry();
    ASSERT_EQ(Entry().finaId, 0);
    TypeAmount(QStringLiteral("3"));
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    EXPECT_EQ(tips, QStringList({"请选择账户!"}));
    EXPECT_EQ(EntryCount(), 0);
    // The focus goes to the account list, where the missing choice is made.
    EXPECT_EQ(QApplication::focusWidget(), Child<PickList>(panel, "cbFinaName"));
}

TEST_F(FinaEditPanelTest, StatusSummaryReadsAsTheEntryWhileReady) {
    TypeAmount(QStringLiteral("12.5"));
    Choose(Child<PickList>(panel, "cbBenifit"), QStringLiteral("孩子"));
    // The date is set directly. The summary shows it as month and day only.
    Child<QDateEdit>(panel, "RzDBDateTimeEdit2")->setDate(QDate(QDate::currentDate().year(), 3, 5));
    // An empty handler leaves two spaces after 经手人:.
    ClearHandler();
    ASSERT_FALSE(statusTexts.isEmpty());
    EXPECT_EQ(statusTexts.last(),
              QStringLiteral("新增支出:12.50元 账户: 共同账户 科目: 食品用餐 受益人: 孩子 3月5日 经手人:  "));
    // StatusSummary returns the same text that was last emitted.
    EXPECT_EQ(panel->StatusSummary(), statusTexts.last());

    // A typed handler name shows as typed.
    QTest::keyClicks(Child<PickList>(panel, "cbDutyMan")->lineEdit(), QStringLiteral("Li"));
    EXPECT_TRUE(statusTexts.last().endsWith(QStringLiteral("3月5日 经手人: Li "))) << statusTexts.last().toStdString();
    EXPECT_EQ(Entry().dutyMan, QStringLiteral("Li"));

    // Leaving the editor empties the pane.
    outside->setFocus();
    // Lets the focus change reach the panel, which then sends an empty status.
    QApplication::processEvents();
    EXPECT_EQ(statusTexts.last(), QString());

    // Before start-up is finished, changes leave the pane alone.
    panel->setReady(false);
    statusTexts.clear();
    TypeAmount(QStringLiteral("99"));
    Choose(Child<PickList>(panel, "cbBenifit"), QStringLiteral("小甲"));
    EXPECT_TRUE(statusTexts.isEmpty());
}

TEST_F(FinaEditPanelTest, RecentListArrowKeysLoadEntriesOnlyWhileFocused) {
    QList<int> saved;
    for (const char* amount : {"1", "2", "3"}) {
        saved << SaveNew(QString::fromLatin1(amount));
        // The short wait gives each save a distinct stamp, so the list order is fixed.
        QTest::qWait(3);
    }
    const QList<int> listed = RecentIds();
    ASSERT_EQ(listed.size(), 3);
    // Newest first: the last save is on top.
    EXPECT_EQ(listed, QList<int>({saved[2], saved[1], saved[0]}));

    // Moving the list without its focus loads nothing.
    outside->setFocus();
    // Moving the list's record while the focus is outside loads nothing.
    Child<Dataset>(panel, "qrFinaEditHist")->setRecNo(2);
    EXPECT_EQ(Stage(), "new");

    DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
    grid->view()->setFocus();
    // Delivers the focus change before the record moves.
    QApplication::processEvents();
    // Record numbers start at 1, so record 1 is listed[0].
    Child<Dataset>(panel, "qrFinaEditHist")->setRecNo(1);
    EXPECT_EQ(Entry().id, listed[0]);
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(Entry().id, listed[1]);
    // listed[1] is the entry saved with 2.
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("修改"));
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_EQ(Entry().id, listed[2]);
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("1"));
    QTest::keyClick(grid->view(), Qt::Key_Up);
    EXPECT_EQ(Entry().id, listed[1]);

    // Unsaved changes are dropped by the next load without a question.
    TypeAmount(QStringLiteral("77"));
    grid->view()->setFocus();
    // The next row is loaded at once. The typed 77 is dropped without a box, and the stored amount
    // stays 20000.
    QTest::keyClick(grid->view(), Qt::Key_Down);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(Stored(listed[1]).occurAmt, 20000);
    EXPECT_EQ(Entry().id, listed[2]);
}

// A click on a row of the recent list opens its entry, also the row that is already current (the
// only row of a list of one is).
TEST_F(FinaEditPanelTest, AClickOnTheCurrentRecentRowOpensItsEntry) {
    const int id = SaveNew(QStringLiteral("12.5"));
    ASSERT_EQ(RecentIds(), QList<int>({id}));
    EXPECT_EQ(Stage(), "new");
    DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
    // The middle of row 0, column 1: the current row of a one-row list.
    const QRect row = grid->view()->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Entry().id, id);
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("修改"));
    // A second click on the entry shown keeps what is being typed into it.
    TypeAmount(QStringLiteral("13"));
    QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("13"));
}

// Typing into a field of a stored entry: the first key puts the entry into editing, and the
// field must keep what is being typed and where the cursor is, whatever the record tells the
// other controls at that moment.
TEST_F(FinaEditPanelTest, TypingIntoAStoredEntryKeepsTheTextAndTheCursor) {
    struct Case {
        const char* name;
        std::function<QWidget*(TFinaEditPanel*)> control;
        std::function<QString(QWidget*)> text;
        std::function<int(QWidget*)> cursor;
        Qt::Key place;  // where the cursor is put first
        const char* typed;
        const char* shown;
        int cursorAfter;
        const char* field;
        const char* stored;
    };
    auto memoText = [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->toPlainText(); };
    auto memoCursor = [](QWidget* w) { return static_cast<QPlainTextEdit*>(w)->textCursor().position(); };
    auto lineText = [](QWidget* w) { return static_cast<QLineEdit*>(w)->text(); };
    auto lineCursor = [](QWidget* w) { return static_cast<QLineEdit*>(w)->cursorPosition(); };
    auto memo = [](TFinaEditPanel* p) -> QWidget* { return Child<QPlainTextEdit>(p, "RzDBMemo2"); };
    auto amount = [](TFinaEditPanel* p) -> QWidget* { return Child<QLineEdit>(p, "RzDBNumericEdit2"); };
    auto handler = [](TFinaEditPanel* p) -> QWidget* { return Child<PickList>(p, "cbDutyMan")->lineEdit(); };
    const Case cases[] = {
        {"memo at its end", memo, memoText, memoCursor, Qt::Key_End, "XYZ", "红包XYZ", 5, "MyMemo", "红包XYZ"},
        {"memo at its start", memo, memoText, memoCursor, Qt::Key_Home, "XYZ", "XYZ红包", 3, "MyMemo", "XYZ红包"},
        {"amount at its end", amount, lineText, lineCursor, Qt::Key_End, "5", "425", 3, "OccurAmt", "425"},
        {"amount at its start", amount, lineText, lineCursor, Qt::Key_Home, "1", "142", 1, "OccurAmt", "142"},
        {"handler at its end", handler, lineText, lineCursor, Qt::Key_End, "XY", "小甲XY", 4, "DutyMan", "小甲XY"},
        {"handler at its start", handler, lineText, lineCursor, Qt::Key_Home, "XY", "XY小甲", 2, "DutyMan", "XY小甲"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->StartNewEntry();
        // Gives the entry the memo 红包 before saving, so the memo case has stored text to type
        // into.
        Child<EntryDraft>(panel, "entryDraft")->setMemo(QStringLiteral("红包"));
        const int id = SaveNew(QStringLiteral("42"));
        ASSERT_EQ(Stored(id).dutyMan, QStringLiteral("小甲"));
        panel->LoadEntry(id);
        ASSERT_EQ(Stage(), "shown");

        QWidget* control = c.control(panel);
        // The click lands 4 pixels inside the right edge, on the text. c.place then puts the
        // cursor at the start or the end before typing.
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 4, control->height() / 2));
        QTest::keyClick(control, c.place);
        QTest::keyClicks(control, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.text(control).toStdString(), c.shown);
        // After typing, the cursor sits just past the typed text. For example, End then XYZ after
        // 红包 leaves it at 5, and Home then 1 before 42 leaves it at 1.
        EXPECT_EQ(c.cursor(control), c.cursorAfter);
        EXPECT_EQ(Stage(), "amending");

        Click(Child<QPushButton>(panel, "RzBitBtn7"));
        Statement q(ledger.conn,
                    QStringLiteral("select %1 from tFinaDetail where ID=:ID").arg(QString::fromLatin1(c.field)));
        q.bind(":ID", id);
        ASSERT_TRUE(q.step());
        // OccurAmt is stored in units, so it is compared as Money plain text: 1420000 units read
        // 142.
        if (QString::fromLatin1(c.field) == QLatin1String("OccurAmt"))
            EXPECT_EQ(Money::fromUnits(q.int64(0)).toPlainText(), QString::fromUtf8(c.stored));
        else
            EXPECT_EQ(q.text(0), QString::fromUtf8(c.stored));
    }
}

// A date typed whole into the editor's date field is the entry's day, however the save is
// reached: by Ctrl+S or 保存 with the focus still in the field, or after Enter or Tab; 前一天
// moves from the day typed. A text that is no day stops the save, says why, and leaves the day
// as it was.
TEST_F(FinaEditPanelTest, DateTypedAsPeopleTypeItIsTheStoredDay) {
    // The ways the save is reached after the date is typed.
    enum class Then { CtrlS, SaveButton, EnterThenCtrlS, TabThenSaveButton, PreviousDayThenCtrlS };
    struct Case {
        bool stored;  // amend a stored entry rather than a new one
        const char* typed;
        Then then;
        // 2024-3-1 with one day back gives 2024-02-29, because 2024 is a leap year. 2024-02-30 is
        // no day and 2024-2 is incomplete, so both are refused.
        QDate day;  // invalid: refused
    };
    const Case cases[] = {
        {false, "2024-01-01", Then::CtrlS, QDate(2024, 1, 1)},
        {false, "2024-1-1", Then::SaveButton, QDate(2024, 1, 1)},
        {false, "20240101", Then::EnterThenCtrlS, QDate(2024, 1, 1)},
        {false, "2023/12/31", Then::TabThenSaveButton, QDate(2023, 12, 31)},
        {false, "2024-3-1", Then::PreviousDayThenCtrlS, QDate(2024, 2, 29)},
        {true, "2021-3-4", Then::CtrlS, QDate(2021, 3, 4)},
        {true, "20210304", Then::SaveButton, QDate(2021, 3, 4)},
        {false, "2024-02-30", Then::CtrlS, QDate()},
        {true, "2024-02-30", Then::SaveButton, QDate()},
        {false, "2024-2", Then::CtrlS, QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.stored ? " stored" : " new"));
        int id = 0;
        if (c.stored) {
            panel->StartNewEntry();
            id = SaveNew(QStringLiteral("3"));
            panel->LoadEntry(id);
        } else {
            panel->StartNewEntry();
            TypeAmount(QStringLiteral("4"));
        }
        const long long before = EntryCount();
        boxes.clear();
        tips.clear();
        QDateEdit* date = Child<QDateEdit>(panel, "RzDBDateTimeEdit2");
        const QDate dayBefore = date->date();
        ASSERT_EQ(Entry().busiDate, dayBefore);
        // A click lands on the text of the field, not on its buttons.
        QLineEdit* dateText = date->findChild<QLineEdit*>();
        QTest::mouseClick(dateText, Qt::LeftButton, {}, QPoint(dateText->width() / 2, dateText->height() / 2));
        ASSERT_TRUE(date->hasFocus());
        // Types into whatever holds the focus after the click.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(c.typed));
        switch (c.then) {
        case Then::CtrlS:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            break;
        case Then::SaveButton:
            Click(Child<QPushButton>(panel, "RzBitBtn7"));
            break;
        case Then::EnterThenCtrlS:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            break;
        case Then::TabThenSaveButton:
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Click(Child<QPushButton>(panel, "RzBitBtn7"));
            break;
        case Then::PreviousDayThenCtrlS:
            Click(Child<QPushButton>(panel, "RzBitBtn6"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            break;
        }
        if (c.day.isValid()) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
            EXPECT_EQ(tips, QStringList({"保存成功!"}));
            const int saved = c.stored ? id : static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
            EXPECT_EQ(EntryCount(), c.stored ? before : before + 1);
            EXPECT_EQ(Stored(saved).busiDate, c.day.toString(Qt::ISODate));
            continue;
        }
        // A refusal shows one box that names the text typed. It gives no tip, stores nothing,
        // keeps the day and puts the focus back on the date.
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.typed))) << boxes.lastText().toStdString();
        EXPECT_TRUE(tips.isEmpty());
        EXPECT_EQ(EntryCount(), before);
        EXPECT_EQ(date->date(), dayBefore);
        EXPECT_EQ(Entry().busiDate, dayBefore);
        EXPECT_EQ(QApplication::focusWidget(), date);
        // Saved again, the entry keeps the day it had; a stored entry was not even changed.
        QTest::keyClick(date, Qt::Key_S, Qt::ControlModifier);
        // A stored entry saved again with its old day is unchanged, so it stays shown and nothing
        // is written.
        if (c.stored) {
            EXPECT_EQ(Stage(), "shown");
            EXPECT_EQ(Stored(id).busiDate, dayBefore.toString(Qt::ISODate));
        } else {
            EXPECT_EQ(tips, QStringList({"保存成功!"}));
            ASSERT_EQ(EntryCount(), before + 1);
            const int saved = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
            EXPECT_EQ(Stored(saved).busiDate, dayBefore.toString(Qt::ISODate));
        }
    }
}

// Cancel of an amendment whose direction was switched shows the stored direction with its own
// categories and the stored category, so the next save cannot pair them wrongly.
TEST_F(FinaEditPanelTest, CancelAfterDirectionSwitchShowsTheStoredCategories) {
    const int id = SaveNew(QStringLiteral("30"), QStringLiteral("共同账户"), false, QStringLiteral("服装鞋袜"));
    // Cancel is tried both by the button and by Escape in the memo.
    for (const char* how : {"button", "escape"}) {
        SCOPED_TRACE(how);
        panel->LoadEntry(id);
        Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
        EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kIncomeItems);
        // The switched entry takes an income category the list can show.
        EXPECT_EQ(Entry().itemName, QStringLiteral("工资"));
        EXPECT_EQ(Child<PickList>(panel, "cbItemName")->currentText(), QStringLiteral("工资"));

        if (QString::fromLatin1(how) == QLatin1String("button")) {
            Click(Child<QPushButton>(panel, "RzBitBtn8"));
        } else {
            Child<QPlainTextEdit>(panel, "RzDBMemo2")->setFocus();
            QTest::keyClick(Child<QPlainTextEdit>(panel, "RzDBMemo2"), Qt::Key_Escape);
        }
        EXPECT_EQ(Stage(), "shown");
        // Cancel shows the stored expense direction, its title, its categories and the stored
        // category again.
        EXPECT_TRUE(Child<QRadioButton>(panel, "rgBusiDirEdit_1")->isChecked());
        EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QStringLiteral("支 出"));
        EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), kPayItems);
        EXPECT_EQ(Child<PickList>(panel, "cbItemName")->currentText(), QStringLiteral("服装鞋袜"));
    }

    // Saving after the cancel keeps an expense with an expense category.
    Choose(Child<PickList>(panel, "cbItemName"), QStringLiteral("生活用品"));
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    EXPECT_EQ(Stored(id).busiDir, 1);
    EXPECT_EQ(Stored(id).itemName, QStringLiteral("生活用品"));

    // Switched and saved: an income with an income category.
    panel->LoadEntry(id);
    // Switching to income and saving stores 2 with the first income category.
    Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    EXPECT_EQ(Stored(id).busiDir, 2);
    EXPECT_EQ(Stored(id).itemName, QStringLiteral("工资"));
}

// The handler stops taking characters at the 50 its column holds; what is shown is stored whole.
TEST_F(FinaEditPanelTest, HandlerStopsAtFiftyCharacters) {
    const QString fifty = QString(50, QLatin1Char('h'));
    // Both fifty and fifty-one characters are typed. The field shows and stores only fifty.
    for (const QString& typed : {fifty, fifty + QLatin1Char('i')}) {
        SCOPED_TRACE(typed.size());
        panel->StartNewEntry();
        ClearHandler();
        QTest::keyClicks(Child<PickList>(panel, "cbDutyMan")->lineEdit(), typed);
        EXPECT_EQ(Child<PickList>(panel, "cbDutyMan")->currentText(), fifty);
        const int id = SaveNew(QStringLiteral("1"));
        EXPECT_EQ(Stored(id).dutyMan, fifty);
    }
}

// Ctrl+S saves from any field of the editor and Escape takes back what was typed.
TEST_F(FinaEditPanelTest, CtrlSSavesAndEscapeCancels) {
    TypeAmount(QStringLiteral("12"));
    // Ctrl+S from the amount field saves; 12 is 120000 units.
    QTest::keyClick(Child<QLineEdit>(panel, "RzDBNumericEdit2"), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(EntryCount(), 1);
    EXPECT_EQ(tips, QStringList({"保存成功!"}));
    const int id = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    EXPECT_EQ(Stored(id).occurAmt, 120000);

    panel->LoadEntry(id);
    Child<QPlainTextEdit>(panel, "RzDBMemo2")->setFocus();
    QTest::keyClicks(Child<QPlainTextEdit>(panel, "RzDBMemo2"), QStringLiteral("abc"));
    // Ctrl+S from the memo saves the amendment, which leaves the entry shown.
    QTest::keyClick(Child<QPlainTextEdit>(panel, "RzDBMemo2"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Stage(), "shown");
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select MyMemo='abc' from tFinaDetail where ID=%1").arg(id)), 1);

    TypeAmount(QStringLiteral("99"));
    // Escape brings back the stored 12 and writes nothing.
    QTest::keyClick(Child<QLineEdit>(panel, "RzDBNumericEdit2"), Qt::Key_Escape);
    EXPECT_EQ(Stage(), "shown");
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("12"));
    EXPECT_EQ(Stored(id).occurAmt, 120000);

    // Escape in an open drop-down only closes it.
    Child<QPlainTextEdit>(panel, "RzDBMemo2")->setFocus();
    // Ctrl+End puts the cursor after abc, so x makes abcx.
    QTest::keyClick(Child<QPlainTextEdit>(panel, "RzDBMemo2"), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Child<QPlainTextEdit>(panel, "RzDBMemo2"), QStringLiteral("x"));
    Child<PickList>(panel, "cbBenifit")->showPopup();
    // Waits for the popup, since it may open asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    // The memo change survives the Escape that closed the list.
    EXPECT_EQ(Stage(), "amending");
    EXPECT_EQ(Entry().myMemo, QStringLiteral("abcx"));
}

// A save the ledger refuses (here: the account was retired meanwhile) shows why, writes
// nothing and leaves the entry as typed.
TEST_F(FinaEditPanelTest, RefusedSaveShowsTheReasonAndKeepsTheEntry) {
    TypeAmount(QStringLiteral("8"));
    Choose(Child<PickList>(panel, "cbFinaName"), QStringLiteral("银行卡"));
    // The account is retired after it was chosen, so the draft still holds it when the save runs.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=2"));
    Click(Child<QPushButton>(panel, "RzBitBtn7"));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The box text mentions 已删除.
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("已删除"))) << boxes.lastText().toStdString();
    EXPECT_EQ(EntryCount(), 0);
    EXPECT_TRUE(tips.isEmpty());
    EXPECT_EQ(Stage(), "new");
    // The refused entry keeps its typed amount and stays new.
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("8"));
}

// Tab walks the fields in the order an entry is typed, the direction one stop at its checked
// button, and Shift+Tab walks them back; Tab types nothing into them.
TEST_F(FinaEditPanelTest, TabWalksTheFieldsInTheOrderAnEntryIsTyped) {
    const QStringList after = {"cbFinaName", "cbItemName", "cbBenifit", "RzDBDateTimeEdit2",
                               "RzDBMemo2",  "cbDutyMan",  "RzBitBtn7"};
    for (const char* stop : {"rgBusiDirEdit_2", "rgBusiDirEdit_1"}) {
        SCOPED_TRACE(stop);
        Click(Child<QRadioButton>(panel, stop));
        TypeAmount(QStringLiteral("12"));
        // Forward from the amount: the checked direction button, then the fields in typing order,
        // ending on save.
        const QStringList forward = QStringList{QString::fromLatin1(stop)} + after;
        QStringList walked;
        for (qsizetype i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << FocusedField();
        }
        EXPECT_EQ(walked, forward);

        QStringList back;
        for (qsizetype i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << FocusedField();
        }
        // Shift+Tab from save goes back over the same stops and ends on the amount. For 8 forward
        // stops, that is the first 7 reversed, then the amount.
        QStringList expectedBack = QStringList{QStringLiteral("RzDBNumericEdit2")} + forward.mid(0, forward.size() - 1);
        std::reverse(expectedBack.begin(), expectedBack.end());
        EXPECT_EQ(back, expectedBack);
        // Tab typed nothing into the amount, and the entry is still new.
        EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("12"));
        EXPECT_EQ(Stage(), "new");
    }
}

// "删除" lies on no Tab path: Shift+Tab from the amount (a Shift+Tab too many) and Tab all the
// way round the window never stop on it, nor on the day buttons.
TEST_F(FinaEditPanelTest, NoTabPathReachesTheDeleteButton) {
    for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
        SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
        Child<QLineEdit>(panel, "RzDBNumericEdit2")->setFocus();
        QStringList walked;
        // At most 40 steps, ending when the focus comes back to the amount.
        for (int i = 0; i < 40 && (walked.isEmpty() || walked.last() != QStringLiteral("RzDBNumericEdit2")); ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            walked << FocusedField();
        }
        EXPECT_EQ(walked.last(), QStringLiteral("RzDBNumericEdit2")) << walked.join(QLatin1Char(' ')).toStdString();
        for (const char* never : {"btnFinaDel", "RzBitBtn6", "RzBitBtn9"})
            EXPECT_FALSE(walked.contains(QString::fromLatin1(never))) << walked.join(QLatin1Char(' ')).toStdString();
        // No delete was triggered along the way.
        EXPECT_EQ(deletes, 0);
    }
}

// Alt+Z chooses 支出 and Alt+S 收入 from any field of the editor; the focus stays in the field and
// what was typed stays typed.
TEST_F(FinaEditPanelTest, AltZAndAltSChooseTheDirectionFromAnyField) {
    TypeAmount(QStringLiteral("12"));
    const char* fields[] = {"RzDBNumericEdit2", "rgBusiDirEdit_1", "cbFinaName", "cbItemName", "cbBenifit",
                            "RzDBDateTimeEdit2", "RzDBMemo2", "cbDutyMan", "RzBitBtn7"};
    struct Step {
        Qt::Key key;
        const char* checked;
        int busiDir;
        const char* title;
        const QStringList& items;
    };
    const Step steps[] = {{Qt::Key_S, "rgBusiDirEdit_2", 2, "收 入", kIncomeItems},
                          {Qt::Key_Z, "rgBusiDirEdit_1", 1, "支 出", kPayItems}};
    for (const char* name : fields) {
        SCOPED_TRACE(name);
        Child<QWidget>(panel, name)->setFocus();
        QWidget* focus = QApplication::focusWidget();
        // The focus may sit in a list's inner line edit, not the list itself.
        ASSERT_TRUE(focus == Child<QWidget>(panel, name) || Child<QWidget>(panel, name)->isAncestorOf(focus));
        for (const Step& step : steps) {
            QTest::keyClick(focus, step.key, Qt::AltModifier);
            EXPECT_TRUE(Child<QRadioButton>(panel, step.checked)->isChecked());
            EXPECT_EQ(Entry().busiDir, step.busiDir);
            EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), QString::fromUtf8(step.title));
            EXPECT_EQ(Child<PickList>(panel, "cbItemName")->itemTexts().mid(0, 3), step.items);
            // The shortcut changes the direction without moving the focus.
            EXPECT_EQ(QApplication::focusWidget(), focus);
        }
    }
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("12"));

    QPlainTextEdit* memo = Child<QPlainTextEdit>(panel, "RzDBMemo2");
    memo->setFocus();
    // Alt+S then Ctrl+S from the memo stores an income with the first income category and the
    // amount typed at the start.
    QTest::keyClick(memo, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(memo, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(EntryCount(), 1);
    const StoredEntry e = Stored(static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail"))));
    EXPECT_EQ(e.busiDir, 2);
    EXPECT_EQ(e.itemName, QStringLiteral("工资"));
    EXPECT_EQ(e.occurAmt, 120000);
}

// Escape in an open list closes the list and nothing else: what was typed stays. The key
// reaches the open list as a keyboard's does, at the list's own view or through its window; a
// second Escape, with the list closed, gives the entry up as always.
TEST_F(FinaEditPanelTest, EscapeInAnOpenListOnlyClosesTheList) {
    enum class Route { FocusWidget, PopupWindow };
    for (const Route route : {Route::FocusWidget, Route::PopupWindow}) {
        for (const char* name : {"cbFinaName", "cbItemName", "cbBenifit", "cbDutyMan"}) {
            SCOPED_TRACE(std::string(name) + (route == Route::FocusWidget ? " view" : " window"));
            panel->StartNewEntry();
            TypeAmount(QStringLiteral("66"));
            Choose(Child<PickList>(panel, "cbBenifit"), QStringLiteral("孩子"));
            PickList* list = Child<PickList>(panel, name);
            list->setFocus();
            // The list is focused before it opens, so the focus comes back to it when the popup
            // closes.
            list->showPopup();
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
            QWidget* popup = QApplication::activePopupWidget();
            if (route == Route::FocusWidget) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && popup->isAncestorOf(focus));
                QTest::keyClick(focus, Qt::Key_Escape);
            } else {
                // The second route sends the key to the popup's window, not to a widget.
                QTest::keyClick(popup->windowHandle(), Qt::Key_Escape);
            }
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
            EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("66"));
            EXPECT_EQ(Stage(), "new");
            EXPECT_EQ(Entry().occurAmt, Money::fromYuan(66));
            EXPECT_EQ(Entry().benifit, QStringLiteral("孩子"));

            // The offscreen platform leaves the closed list's window active; a desktop gives the
            // keys back to the editor's window.
            ASSERT_TRUE(testing::ShowActive(&host));
            ASSERT_TRUE(QApplication::focusWidget() == list || list->isAncestorOf(QApplication::focusWidget()));
            // The second Escape gives the entry up: the amount shows 0 and the beneficiary is back
            // to its default.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("0"));
            EXPECT_EQ(Entry().benifit, QStringLiteral("家庭共同"));
        }
    }
    // No case ever saved anything.
    EXPECT_EQ(EntryCount(), 0);
}

// After 取消, Escape or 删除 the editor stands on a new entry ready to be typed: every list
// filled, the direction of the entry given up shown, and an amount typed then Ctrl+S saves it.
// An entry gone before it is opened leaves the same, with a word why.
TEST_F(FinaEditPanelTest, AfterCancelEscapeOrDeleteANewEntryIsReadyForCtrlS) {
    auto amount = [this] { return Child<QLineEdit>(panel, "RzDBNumericEdit2"); };
    struct Case {
        const char* name;
        int busiDir;
        std::function<void()> giveUp;
        // Compared only with the last tip, so earlier tips such as a save's are ignored.
        const char* tip;  // said on the way; empty: nothing
    };
    const Case cases[] = {
        {"取消 of a new entry", 1,
         [&] {
             TypeAmount(QStringLiteral("9"));
             Click(Child<QPushButton>(panel, "RzBitBtn8"));
         },
         ""},
        {"Escape in a new income entry", 2,
         [&] {
             Click(Child<QRadioButton>(panel, "rgBusiDirEdit_2"));
             TypeAmount(QStringLiteral("9"));
             QTest::keyClick(amount(), Qt::Key_Escape);
         },
         ""},
        {"删除 of a new entry", 1,
         [&] {
             TypeAmount(QStringLiteral("9"));
             boxes.answerNext(QMessageBox::Yes);
             Click(Child<QPushButton>(panel, "btnFinaDel"));
         },
         "删除成功!"},
        {"删除 of a stored income entry", 2,
         [&] {
             // Loads a freshly saved income on account 2, then deletes it.
             panel->LoadEntry(SaveNew(QStringLiteral("5"), QStringLiteral("银行卡"), true));
             boxes.answerNext(QMessageBox::Yes);
             Click(Child<QPushButton>(panel, "btnFinaDel"));
         },
         "删除成功!"},
        {"删除 of an entry opened from the recent list, which the list then has another of", 1,
         [&] {
             SaveNew(QStringLiteral("7"));
             SaveNew(QStringLiteral("8"));
             DataGrid* grid = Child<DataGrid>(panel, "gridFinaEditHist");
             // Row 1 is the older of the two saves, the one with 7.
             QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {},
                               grid->view()->visualRect(grid->model()->index(1, 1)).center());
             ASSERT_EQ(Stage(), "shown");
             boxes.answerNext(QMessageBox::Yes);
             Click(Child<QPushButton>(panel, "btnFinaDel"));
         },
         "删除成功!"},
        {"an entry gone before it is opened", 1, [&] { panel->LoadEntry(9999); }, "这条记录已不存在。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh new entry with no tips.
        panel->StartNewEntry();
        tips.clear();
        c.giveUp();
        if (*c.tip) {
            EXPECT_EQ(tips.last(), QString::fromUtf8(c.tip));
        }
        const bool expense = c.busiDir == 1;
        EXPECT_EQ(Stage(), "new");
        EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("新增"));
        EXPECT_TRUE(Child<QRadioButton>(panel, expense ? "rgBusiDirEdit_1" : "rgBusiDirEdit_2")->isChecked());
        EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditTitle")->text(), expense ? QStringLiteral("支 出") : QStringLiteral("收 入"));
        // The account goes back to the first one, even after an entry on account 2 is deleted.
        EXPECT_EQ(Child<PickList>(panel, "cbFinaName")->currentText(), QStringLiteral("共同账户"));
        EXPECT_EQ(Child<PickList>(panel, "cbItemName")->currentText(), (expense ? kPayItems : kIncomeItems).first());
        EXPECT_EQ(Child<PickList>(panel, "cbBenifit")->currentText(), QStringLiteral("家庭共同"));
        // Nothing typed is left; the amount field, still holding the focus, is empty to type into.
        EXPECT_EQ(Entry().occurAmt, Money());
        // The amount field is empty while it holds the focus and shows 0 otherwise.
        EXPECT_EQ(amount()->text(), amount()->hasFocus() ? QString() : QStringLiteral("0"));

        const long long before = EntryCount();
        tips.clear();
        TypeAmount(QStringLiteral("7.5"));
        QTest::keyClick(amount(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(tips, QStringList({"保存成功!"}));
        ASSERT_EQ(EntryCount(), before + 1);
        const StoredEntry e = Stored(static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail"))));
        // 7.5 is stored as 75000 units with the case's direction and that direction's first
        // category.
        EXPECT_EQ(e.occurAmt, 75000);
        EXPECT_EQ(e.finaId, 1);
        EXPECT_EQ(e.busiDir, c.busiDir);
        EXPECT_EQ(e.itemName, (expense ? kPayItems : kIncomeItems).first());
        EXPECT_EQ(e.benifit, QStringLiteral("家庭共同"));
    }
}

}  // namespace
}  // namespace vestamor
