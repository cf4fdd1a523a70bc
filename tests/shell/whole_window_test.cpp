#include "box_recorder.h"
#include "gui_helpers.h"
#include "find_child.h"
#include "temp_ledger.h"

#include "accounts/fina_list_panel.h"
#include "data/data_file.h"
#include "data/dataset.h"
#include "ledger/entry_draft.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/stat_chart.h"
#include "shell/main_form.h"
#include "widgets/data_grid.h"
#include "widgets/pick_list.h"
#include "widgets/tip_panel.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::Child;
using vestamor::testing::ScalarInt;
using vestamor::testing::ShowActive;

namespace {

// The whole program after a start-up with the default user signed in.
struct StartedWindow : ::testing::Test {
    StartedWindow() : form({folder.path()}) {
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
        EXPECT_TRUE(form.FormCreate());
        EXPECT_TRUE(ShowActive(&form));
    }
    QTemporaryDir folder;
    TForm1 form;
};

}  // namespace

TEST_F(StartedWindow, StartUpFillsEveryPanel) {
    EXPECT_EQ(Child<PickList>(form.editor(), "cbFinaName")->itemTexts(), QStringList{QStringLiteral("共同账户")});
    EXPECT_EQ(Child<PickList>(form.search(), "cbFinaNameFind")->itemTexts(),
              (QStringList{QStringLiteral("全部"), QStringLiteral("共同账户")}));
    EXPECT_EQ(Child<PickList>(form.search(), "cbBenifitFind")->count(), 7);
    EXPECT_EQ(Child<PickList>(form.search(), "cbItemNameFind")->itemText(1), QStringLiteral("食品用餐"));
    EXPECT_EQ(Child<PickList>(form.editor(), "cbBenifit")->count(), 6);
    EXPECT_EQ(Child<PickList>(form.editor(), "cbDutyMan")->count(), 2);
    EXPECT_EQ(Child<QLabel>(form.editor(), "lbFinaEditOper")->text(), QStringLiteral("新增"));
    EXPECT_EQ(form.accountList()->accountRows->recordCount(), 1);
    EXPECT_TRUE(form.statistics()->statRows->isOpen());
    EXPECT_EQ(Child<Dataset>(form.editor(), "qrFinaEditHist")->recordCount(), 0);
    // The window as it first comes is too narrow for the accounts beside the entry panel: the
    // entry panel shows and typing starts there.
    EXPECT_TRUE(form.editor()->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(StartedWindow, ASavedEntryMovesTheAccountBalanceAndShowsInTheRecentList) {
    QTest::mouseClick(Child<QToolButton>(&form, "btnFinaEdit"), Qt::LeftButton);
    EXPECT_TRUE(Child<PickList>(form.editor(), "cbFinaName")->hasFocus());
    Child<QLineEdit>(form.editor(), "RzDBNumericEdit2")->setFocus();
    Child<QLineEdit>(form.editor(), "RzDBNumericEdit2")->selectAll();
    QTest::keyClicks(Child<QLineEdit>(form.editor(), "RzDBNumericEdit2"), QStringLiteral("12.5"));
    QTest::mouseClick(Child<QPushButton>(form.editor(), "RzBitBtn7"), Qt::LeftButton);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")), 1);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select OperBatchNo from tFinaDetail")), form.OperBatchNo);
    EXPECT_EQ(form.accountList()->accountRows->money(QStringLiteral("FinaBal")), Money::fromUnits(-125000));
    const DataGrid* accountsGrid = form.accountList()->gridPart();
    EXPECT_EQ(accountsGrid->footerText(accountsGrid->columnIndex(QStringLiteral("FinaBal"))), QStringLiteral("-12.5"));
    EXPECT_EQ(Child<Dataset>(form.editor(), "qrFinaEditHist")->recordCount(), 1);
    EXPECT_EQ(Child<TipPanel>(&form, "panelTip")->text(), QStringLiteral("保存成功!"));
}

// The statistics are counted again after every save, chart or not: neither the grid nor the
// chart may show a ledger that is no more.
TEST_F(StartedWindow, ASaveRecountsTheStatisticsWithTheirChartOrWithout) {
    auto save = [this](const QString& amount) {
        QTest::mouseClick(Child<QToolButton>(&form, "btnFinaEdit"), Qt::LeftButton);
        auto* edit = Child<QLineEdit>(form.editor(), "RzDBNumericEdit2");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        QTest::mouseClick(Child<QPushButton>(form.editor(), "RzBitBtn7"), Qt::LeftButton);
    };
    const Dataset& rows = *form.statistics()->statRows;
    save(QStringLiteral("12.5"));
    // A count the window's connection cannot give at once comes from beside the window.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.statistics()->isCounting() && rows.recordCount() == 1; }, 10000));
    EXPECT_EQ(rows.money(QStringLiteral("OutAmt")), Money::fromUnits(125000));
    QTest::mouseClick(Child<QToolButton>(form.statistics(), "btnStatChart"), Qt::LeftButton);
    save(QStringLiteral("7.5"));
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.statistics()->isCounting() && rows.recordCount() == 1; }, 10000));
    EXPECT_EQ(rows.money(QStringLiteral("OutAmt")), Money::fromYuan(20));
    EXPECT_EQ(form.statistics()->chartPart()->periodToolTip(0).section(QLatin1Char('\n'), 1, 1),
              QStringLiteral("支出 20"));
}

TEST_F(StartedWindow, AnAccountStoredInTheListReachesBothAccountPickLists) {
    QTest::mouseClick(Child<QToolButton>(form.accountList(), "RzBitBtn1"), Qt::LeftButton);
    form.accountList()->accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("工资卡"));
    form.accountList()->accountRows->setValue(QStringLiteral("FinaProp"), 1);
    form.accountList()->accountRows->post();
    EXPECT_TRUE(Child<PickList>(form.editor(), "cbFinaName")->itemTexts().contains(QStringLiteral("工资卡")));
    EXPECT_TRUE(Child<PickList>(form.search(), "cbFinaNameFind")->itemTexts().contains(QStringLiteral("工资卡")));
}

TEST_F(StartedWindow, TheSearchListOpensAnEntryInTheEditor) {
    Child<QLineEdit>(form.editor(), "RzDBNumericEdit2")->setFocus();
    QTest::keyClicks(Child<QLineEdit>(form.editor(), "RzDBNumericEdit2"), QStringLiteral("30"));
    QTest::mouseClick(Child<QPushButton>(form.editor(), "RzBitBtn7"), Qt::LeftButton);
    QTest::mouseClick(Child<QToolButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.search()->isSearching(); }, 10000));
    ASSERT_EQ(form.search()->results()->recordCount(), 1);
    form.search()->resultsPart()->ellipsisClicked(0);
    EXPECT_EQ(Child<QLabel>(form.editor(), "lbFinaEditOper")->text(), QStringLiteral("修改"));
    EXPECT_EQ(form.editor()->draftPart().entry().occurAmt, Money::fromYuan(30));
}

// A search list on show follows every change to the ledger made in the window: a new entry
// that matches appears, a deleted one goes with its amount and count, an undo brings it back.
TEST_F(StartedWindow, TheSearchListFollowsSavesDeletesAndUndos) {
    auto save = [this](const QString& amount) {
        auto* edit = Child<QLineEdit>(form.editor(), "RzDBNumericEdit2");
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        QTest::mouseClick(Child<QPushButton>(form.editor(), "RzBitBtn7"), Qt::LeftButton);
    };
    save(QStringLiteral("30"));
    QTest::mouseClick(Child<QToolButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
    const Dataset& found = *form.search()->results();
    // Each change is read again beside the window when the window's connection is slow.
    const auto settled = [this] { return QTest::qWaitFor([&] { return !form.search()->isSearching(); }, 10000); };
    ASSERT_TRUE(settled());
    ASSERT_EQ(found.recordCount(), 1);
    save(QStringLiteral("12"));
    ASSERT_TRUE(settled());
    ASSERT_EQ(found.recordCount(), 2);
    auto footerOut = [this] {
        const DataGrid* grid = form.search()->resultsPart();
        return grid->footerText(grid->columnIndex(QStringLiteral("OutAmt")));
    };
    EXPECT_EQ(footerOut(), QStringLiteral("42"));

    // The first entry, opened from the list and deleted in the editor, leaves the list.
    form.search()->resultsPart()->ellipsisClicked(0);
    BoxRecorder boxes;
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(Child<QPushButton>(form.editor(), "btnFinaDel"), Qt::LeftButton);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")), 1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(found.recordCount(), 1);
    EXPECT_EQ(footerOut(), QStringLiteral("12"));
    EXPECT_EQ(found.money(QStringLiteral("OutAmt")), Money::fromYuan(12));

    QTest::mouseClick(Child<QPushButton>(form.editor(), "btnUndo"), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(found.recordCount(), 2);
    EXPECT_EQ(footerOut(), QStringLiteral("42"));
}

// Found by keyboard: Enter opens the current row of the search list in the editor; a
// statistics row opens its breakdown with "+" and Enter finds what its period holds.
TEST_F(StartedWindow, EnterOpensAFoundEntryAndAStatisticsRowExpandsAndDrillsDownByKey) {
    auto* amount = Child<QLineEdit>(form.editor(), "RzDBNumericEdit2");
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("30"));
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")), 1);

    QTableView* stats = form.statistics()->gridPart()->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.statistics()->statRows->recordCount() > 0; }, 10000));
    stats->setFocus();
    stats->setCurrentIndex(stats->model()->index(0, 1));
    QTest::keyClick(stats, Qt::Key_Plus);
    EXPECT_EQ(form.statistics()->gridPart()->expandedRow(), 0);
    QTest::keyClick(stats, Qt::Key_Minus);
    EXPECT_EQ(form.statistics()->gridPart()->expandedRow(), -1);
    QTest::keyClick(stats, Qt::Key_Return);
    const Dataset& found = *form.search()->results();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.search()->isSearching(); }, 10000));
    ASSERT_EQ(found.recordCount(), 1);

    QTableView* results = form.search()->resultsPart()->view();
    results->setFocus();
    results->setCurrentIndex(results->model()->index(0, 2));
    QTest::keyClick(results, Qt::Key_Return);
    EXPECT_EQ(Child<QLabel>(form.editor(), "lbFinaEditOper")->text(), QStringLiteral("修改"));
    EXPECT_EQ(form.editor()->draftPart().entry().occurAmt, Money::fromYuan(30));
}

// Record, find, amend, delete and undo with keys alone once the list is found.
TEST_F(StartedWindow, AnEntryIsAmendedDeletedAndBroughtBackByKeys) {
    auto* amount = Child<QLineEdit>(form.editor(), "RzDBNumericEdit2");
    amount->setFocus();
    QTest::keyClicks(amount, QStringLiteral("30"));
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    // A write that takes a moment on a busy machine shows its progress in a window of its own;
    // the keys below are the main window's shortcuts, which need it active again.
    const auto activeAgain = [this] { return QTest::qWaitForWindowActive(&form, 5000); };
    ASSERT_TRUE(activeAgain());
    QTest::mouseClick(Child<QToolButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.search()->isSearching(); }, 10000));
    QTableView* results = form.search()->resultsPart()->view();
    results->setFocus();
    results->setCurrentIndex(results->model()->index(0, 2));
    QTest::keyClick(results, Qt::Key_Return);
    ASSERT_EQ(Child<QLabel>(form.editor(), "lbFinaEditOper")->text(), QStringLiteral("修改"));

    amount->setFocus();
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("31"));
    ASSERT_TRUE(activeAgain());
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select OccurAmt from tFinaDetail")), 310000);
    ASSERT_TRUE(activeAgain());

    BoxRecorder boxes;
    boxes.answerNext(QMessageBox::Yes);
    amount->setFocus();
    QTest::keyClick(amount, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")), 0);
    // The list's count is read again beside the window when the window's connection is slow.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.search()->results()->recordCount() == 0; }, 10000));

    // In a text field Ctrl+Z takes back typing; from the direction it takes back the delete.
    QWidget* direction = Child<QWidget>(form.editor(), "rgBusiDirEdit_1");
    direction->setFocus();
    ASSERT_TRUE(activeAgain());
    QTest::keyClick(direction, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select OccurAmt from tFinaDetail")), 310000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.search()->results()->recordCount() == 1; }, 10000));
}

TEST_F(StartedWindow, ClosingTheWindowStoresAnAccountStillBeingTyped) {
    QTest::mouseClick(Child<QToolButton>(form.accountList(), "RzBitBtn1"), Qt::LeftButton);
    form.accountList()->accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("零钱包"));
    const QString path = folder.path() + QStringLiteral("/vestamor.db");
    form.close();
    EXPECT_FALSE(form.conn.isOpen());
    Database check;
    ASSERT_TRUE(OpenExistingDataFile(path, check));
    EXPECT_EQ(ScalarInt(check, QStringLiteral("select count(*) from dFinaInfo where FinaName='零钱包' and FinaID=2")), 1);
}

TEST_F(StartedWindow, TheRecurringButtonOpensTheListOfRecurringEntries) {
    QString opened;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened = dialog->objectName();
            dialog->reject();
        }
    });
    closer.start();
    QTest::mouseClick(Child<QToolButton>(&form, "btnRecurring"), Qt::LeftButton);
    EXPECT_EQ(opened, QStringLiteral("RecurringDialog"));
}
