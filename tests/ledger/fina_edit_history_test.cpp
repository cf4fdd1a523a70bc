/*
 * Drives the edit panel's undo history and its recycle window through real widgets, mouse clicks
 * and control keys over a temporary ledger. A fixture puts the panel alone in a host window and
 * runs the panel's start-up calls in order: a new entry, then the run state, then the recent list,
 * then ready. It also counts the status texts and saves the panel reports. Tests save, amend,
 * delete, restore and purge entries, then check the rows in tFinaDetail and tFinaRecycle, what the
 * editor and bin show, and finally CheckLedger's verdict on the whole file.
 */
#include "ledger/fina_edit_panel.h"

#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "settings/sys_cfg_panel.h"

#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "common/pick_items.h"
#include "data/dataset.h"
#include "ledger/entry_draft.h"
#include "ledger/fina_recycle_dialog.h"
#include "ledger/ledger_check.h"
#include "ledger/undo_log.h"
#include "widgets/data_grid.h"
#include "widgets/pick_list.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BoxRecorder;
using testing::Child;
using testing::ScalarInt;
using testing::TempLedger;

// The batch number and user handed to setRunState. The recycle test expects kUser back in the
// DelMan column.
constexpr int kBatch = 7;
const QString kUser = QStringLiteral("管理员");

// The editor in a window of its own, driven through its controls and keys.
class EditorHistoryTest : public ::testing::Test {
protected:
    // The panel is built here, before SetUp runs, so every test finds it already inside the host.
    // Zero margins let it fill the window. ledgerChanges counts every entrySaved signal, whatever
    // its amended flag.
    EditorHistoryTest() {
        auto* column = new QVBoxLayout(&host);
        column->setContentsMargins(0, 0, 0, 0);
        panel = new TFinaEditPanel(ledger.conn, &host);
        column->addWidget(panel);
        QObject::connect(panel, &TFinaEditPanel::statusTextRequested,
                         [this](const QString& text) { statusTexts << text; });
        QObject::connect(panel, &TFinaEditPanel::entrySaved, [this](bool) { ++ledgerChanges; });
    }

    // A failed assert here stops the test before any keys are sent. A window that cannot become
    // active would leave focus and key clicks with nowhere to go.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        panel->StartNewEntry();
        panel->setRunState(kBatch, kUser);
        panel->OpenRecentList();
        panel->setReady(true);
        ASSERT_TRUE(testing::ShowActive(&host));
    }

    // Replaces the amount as a user would: select all, Backspace, then type character by
    // character. This way the field's own input rules see every key.
    void TypeAmount(const QString& text) {
        QLineEdit* edit = Child<QLineEdit>(panel, "RzDBNumericEdit2");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Always books an expense. The click at (6,8) lands on the radio button's circle. Home picks
    // the first account in the list.
    int SaveNew(const QString& amount) {
        QTest::mouseClick(Child<QRadioButton>(panel, "rgBusiDirEdit_1"), Qt::LeftButton, {}, QPoint(6, 8));
        TypeAmount(amount);
        // The first account, chosen with the keyboard as a user does.
        auto* accounts = Child<PickList>(panel, "cbFinaName");
        accounts->setFocus();
        QTest::keyClick(accounts, Qt::Key_Home);
        QTest::mouseClick(Child<QPushButton>(panel, "RzBitBtn7"), Qt::LeftButton);
        // Returns the largest ID in tFinaDetail, or 0 when the table is empty; the tests take it
        // as the entry just saved.
        return static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select coalesce(max(ID), 0) from tFinaDetail")));
    }

    long long Amount(int id) {
        // A sum over the one matching row gives its OccurAmt in units of 0.0001 yuan, so 35.5
        // reads 355000. With no row, coalesce turns the NULL sum into -1, which the tests use to
        // mean the entry is gone.
        return ScalarInt(ledger.conn, QStringLiteral("select coalesce(sum(OccurAmt), -1) from tFinaDetail where ID=%1").arg(id));
    }

    // Focuses the widget first, so the Ctrl shortcut is tried from that control and not from
    // wherever the focus happened to be.
    void Press(QWidget* where, int key) {
        where->setFocus();
        QTest::keyClick(where, static_cast<Qt::Key>(key), Qt::ControlModifier);
    }

    void ExpectLedgerTrue() {
        const LedgerCheck check = CheckLedger(ledger.conn);
        // On failure, the first breach's text is printed. The check on ok() keeps first() from
        // being called on an empty list.
        EXPECT_TRUE(check.ok()) << (check.ok() ? std::string() : check.breaches.first().text.toStdString());
    }

    // The ledger is declared before the host. It is therefore destroyed after the host and the
    // panel the host owns, which use its connection.
    TempLedger ledger;
    QWidget host;
    TFinaEditPanel* panel = nullptr;
    QStringList statusTexts;
    int ledgerChanges = 0;
};

TEST_F(EditorHistoryTest, CtrlZUndoesAnAmendmentAndCtrlYRedoesItAndTheStatusPaneSaysWhich) {
    auto* undo = Child<QPushButton>(panel, "btnUndo");
    auto* redo = Child<QPushButton>(panel, "btnRedo");
    // Nothing can be undone before the first save.
    EXPECT_FALSE(undo->isEnabled());
    const int id = SaveNew(QStringLiteral("12"));
    EXPECT_TRUE(undo->isEnabled());
    panel->LoadEntry(id);
    TypeAmount(QStringLiteral("35.5"));
    QTest::mouseClick(Child<QPushButton>(panel, "RzBitBtn7"), Qt::LeftButton);
    // 35.5 typed is stored as 355000 units.
    ASSERT_EQ(Amount(id), 355000);
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    const int changesBefore = ledgerChanges;
    // Ctrl+Z is pressed on the save button and Ctrl+Y later on the recent list, so both shortcuts
    // are shown to work away from the amount field.
    Press(Child<QPushButton>(panel, "RzBitBtn7"), Qt::Key_Z);
    EXPECT_EQ(Amount(id), 120000);
    ASSERT_FALSE(statusTexts.isEmpty());
    // The undo text is the word 已撤销 followed by the change: its kind, ISO day, direction, amount
    // as typed, account and category.
    EXPECT_EQ(statusTexts.last(), QStringLiteral("已撤销: 修改 %1 支出 35.5 账户: 共同账户 科目: 食品用餐").arg(day));
    EXPECT_GT(ledgerChanges, changesBefore);  // the account list and search list follow
    // The editor shows the entry as it is stored again.
    EXPECT_EQ(Child<QLineEdit>(panel, "RzDBNumericEdit2")->text(), QStringLiteral("12"));
    // The draft is reloaded from the file: its amount is 12 again and it is in the Shown stage,
    // not an amendment.
    EXPECT_EQ(panel->draftPart().entry().occurAmt, Money::fromYuan(12));
    EXPECT_EQ(panel->draftPart().stage(), EntryStage::Shown);
    EXPECT_TRUE(redo->isEnabled());

    Press(panel->recentPart(), Qt::Key_Y);
    EXPECT_EQ(Amount(id), 355000);
    EXPECT_TRUE(statusTexts.last().startsWith(QStringLiteral("已重做: 修改 %1 支出 35.5").arg(day)));
    // Redoing the only undone step leaves nothing to redo.
    EXPECT_FALSE(redo->isEnabled());

    // Undo all the way back with the button: the post goes too, and the editor stands on a new entry.
    QTest::mouseClick(undo, Qt::LeftButton);
    // Two clicks are needed. The first takes back the redone amendment, the second the original
    // save, which removes the row.
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(Amount(id), -1);
    EXPECT_TRUE(statusTexts.last().startsWith(QStringLiteral("已撤销: 新增 %1 支出 12").arg(day)));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(panel->draftPart().holds(), EditorHolds::NewEntry);
    EXPECT_EQ(Child<QLabel>(panel, "lbFinaEditOper")->text(), QStringLiteral("新增"));
    // Undoing a save removes the row without putting it into the recycle bin.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaRecycle")), 0);
    ExpectLedgerTrue();
}

// Three saves on one day put the deleted entry between an earlier one and a later one, so its day
// position after the restore can be checked.
TEST_F(EditorHistoryTest, TheRecycleWindowListsADeletedEntryAndRestoresIt) {
    BoxRecorder boxes;
    const int kept = SaveNew(QStringLiteral("3"));
    const int id = SaveNew(QStringLiteral("8.25"));
    SaveNew(QStringLiteral("1"));
    panel->LoadEntry(id);
    // The recorder answers the delete confirmation with Yes.
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(panel, "btnFinaDel"), Qt::LeftButton);
    ASSERT_EQ(Amount(id), -1);

    QTest::mouseClick(Child<QPushButton>(panel, "btnRecycle"), Qt::LeftButton);
    TFinaRecycleDialog* bin = panel->recycleDialog();
    ASSERT_TRUE(bin->isVisible());
    EXPECT_EQ(bin->windowTitle(), QStringLiteral("回收站"));
    Dataset* rows = bin->gridPart()->dataset();
    ASSERT_EQ(rows->recordCount(), 1);
    // An open window follows a later delete, newest first, and its undo. The user goes back to
    // the editor's window to make them.
    ASSERT_TRUE(testing::ShowActive(&host));
    const int later = SaveNew(QStringLiteral("2"));
    ASSERT_EQ(Amount(later), 20000);
    panel->LoadEntry(later);
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(panel, "btnFinaDel"), Qt::LeftButton);
    // After a later delete, the open bin refreshes and its current row is the newest deletion.
    ASSERT_EQ(rows->recordCount(), 2);
    EXPECT_EQ(rows->integer(QStringLiteral("ID")), later);
    QTest::mouseClick(Child<QPushButton>(panel, "btnUndo"), Qt::LeftButton);
    // Undoing that delete takes the entry back out of the bin, so the earlier deletion becomes the
    // only row again.
    ASSERT_EQ(rows->recordCount(), 1);
    EXPECT_EQ(rows->integer(QStringLiteral("ID")), id);
    EXPECT_EQ(rows->text(QStringLiteral("DelMan")), kUser);

    QTest::mouseClick(Child<QPushButton>(bin, "btnRestore"), Qt::LeftButton);
    EXPECT_EQ(rows->recordCount(), 0);
    // The restored entry is looked up as the largest ID. Its amount, 8.25, is 82500 units.
    const int restored = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
    EXPECT_EQ(Amount(restored), 82500);
    // It comes back at the end of its day, after the entries saved since.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select DayRecNo from tFinaDetail where ID=%1").arg(restored)), 4);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select DayRecNo from tFinaDetail where ID=%1").arg(kept)), 1);
    ExpectLedgerTrue();
    // The restore is a change like any other: undone, the entry is back in the bin.
    Press(panel->recentPart(), Qt::Key_Z);
    EXPECT_TRUE(statusTexts.last().startsWith(QStringLiteral("已撤销: 恢复")));
    // The bin is reloaded before its rows are counted.
    bin->Reopen();
    EXPECT_EQ(rows->recordCount(), 1);
}

TEST_F(EditorHistoryTest, PurgeAsksWithNoAsTheDefaultAndRetiredAccountsAskForAnother) {
    BoxRecorder boxes;
    // A second active account, so one stays to be offered once account 1 is retired.
    Statement add(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                              " values (2, '银行卡', 0, 1, 0)"));
    add.run();
    const int id = SaveNew(QStringLiteral("5"));
    panel->LoadEntry(id);
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(panel, "btnFinaDel"), Qt::LeftButton);
    TFinaRecycleDialog* bin = panel->recycleDialog();
    bin->Reopen();
    Dataset* rows = bin->gridPart()->dataset();
    ASSERT_EQ(rows->recordCount(), 1);

    boxes.clear();
    QTest::mouseClick(Child<QPushButton>(bin, "btnPurge"), Qt::LeftButton);  // the recorder answers No
    // Exactly one confirmation is shown, and its default button is No, so Enter alone does not
    // purge. The recorder's No keeps the row.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().defaultButton, QMessageBox::No);
    EXPECT_EQ(rows->recordCount(), 1);

    // Retiring the entry's own account directly in the table makes the restore ask for another
    // account.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=1"));
    QStringList offered;
    // Replaces the account dialog with a lambda that records the names offered and returns FinaID
    // 2.
    bin->setAccountChooser([&offered](const PickItems& accounts) {
        for (const PickItem& item : accounts.items)
            offered << item.text;
        return 2;
    });
    QTest::mouseClick(Child<QPushButton>(bin, "btnRestore"), Qt::LeftButton);
    // Only the active account is offered; the retired account 1 is left out.
    EXPECT_EQ(offered, QStringList{QStringLiteral("银行卡")});
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaID from tFinaDetail")), 2);
    EXPECT_EQ(rows->recordCount(), 0);
    ExpectLedgerTrue();
}

// Changes made in separate account and settings panels on the same connection end up on the
// history that the editor's undo button walks, newest first.
TEST_F(EditorHistoryTest, AccountAndSettingsListChangesAreUndoneFromTheEditor) {
    BoxRecorder boxes;
    TFinaListPanel accounts(ledger.conn);
    TSysCfgPanel settings(ledger.conn);
    OpenFinaList(*accounts.accountRows);
    // Collects the first column of every row a query returns.
    auto names = [this](const char* sql) {
        QStringList out;
        Statement stmt(ledger.conn, QString::fromUtf8(sql));
        while (stmt.step())
            out << stmt.text(0);
        return out;
    };
    // Retire the only account through the list's button.
    boxes.answerNext(QMessageBox::Yes);
    // The list's retire button, confirmed with Yes.
    QTest::mouseClick(Child<QToolButton>(&accounts, "RzBitBtn2"), Qt::LeftButton);
    ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select IsDel from dFinaInfo where FinaID=1")), 1);
    // Drop a handler and save the list.
    QTest::mouseClick(Child<QPushButton>(&settings, "btnSysCfgDutyMan"), Qt::LeftButton);
    const QStringList handlers = names("select ItemValue from dSysCfg where ItemName='DutyMan' order by RecNo");
    // Moves to the first handler, so the delete removes it and the saved list equals the rest,
    // handlers.mid(1).
    settings.qrSysCfg().first();
    QTest::mouseClick(Child<QToolButton>(&settings, "btnSysCfgDel"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(&settings, "btnSysCfgSave"), Qt::LeftButton);
    ASSERT_EQ(names("select ItemValue from dSysCfg where ItemName='DutyMan' order by RecNo"), handlers.mid(1));

    QTest::mouseClick(Child<QPushButton>(panel, "btnUndo"), Qt::LeftButton);
    // The settings save came last, so it is undone first.
    EXPECT_EQ(statusTexts.last(), QStringLiteral("已撤销: 修改 经手人"));
    EXPECT_EQ(names("select ItemValue from dSysCfg where ItemName='DutyMan' order by RecNo"), handlers);
    // The settings list shown follows the file.
    EXPECT_EQ(settings.qrSysCfg().recordCount(), handlers.size());
    QTest::mouseClick(Child<QPushButton>(panel, "btnUndo"), Qt::LeftButton);
    EXPECT_EQ(statusTexts.last(), QStringLiteral("已撤销: 修改 账户"));
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select IsDel from dFinaInfo where FinaID=1")), 0);
    // The editor can book to it again.
    EXPECT_EQ(Child<PickList>(panel, "cbFinaName")->count(), 1);
}

}  // namespace
}  // namespace vestamor
