// The grids of every panel, in the main window as the program builds it, over a ledger of
// long names and amounts up to 99 999 999 999.99: every number shows whole, Tab leaves each
// grid, and "+" in the account list takes typing into the new name.
#include "find_child.h"
#include "grid_checks.h"
#include "gui_helpers.h"
#include "large_ledger.h"
#include "temp_ledger.h"

#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "data/dataset.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "widgets/pick_list.h"
#include "settings/sys_cfg_panel.h"
#include "shell/main_form.h"
#include "widgets/data_grid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

enum class Period { Day, Month, Year };

// Builds the main window over a temporary folder. The guide is replaced by a no-op and login
// always succeeds with the given user, so no dialog blocks the test.
struct LargeLedgerWindow : ::testing::Test {
    LargeLedgerWindow() : form({folder.path()}) {
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
    }
    // After the window is shown, the large values are added for today and one more dSysCfg row
    // with a long text is inserted. Each panel then reloads or reruns its query so its grid holds
    // the new rows before any test reads it.
    void SetUp() override {
        ASSERT_TRUE(form.FormCreate());
        ASSERT_TRUE(ShowActive(&form));
        const QDate today = QDate::currentDate();
        AddLargeValues(form.conn, form.OperBatchNo, QStringLiteral("管理员"), today);
        form.conn.exec(QStringLiteral("insert into dSysCfg(ItemName, ItemValue, ItemValue2, ItemDesc, RecNo) values"
                                      " ('Income', '出租车库及地下储藏室所得的全年租金收入', '', '', 99)"));
        OpenFinaList(*form.accountList()->accountRows);
        form.editor()->ReopenRecentList();
        // The find start is set two years back before RzBitBtn3 is clicked.
        Child<QDateEdit>(form.search(), "dt11find")->setDate(today.addYears(-2));
        QTest::mouseClick(Child<QAbstractButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
        Child<QAbstractButton>(form.settingsEditor(), "btnSysCfgPay")->click();
        Child<QAbstractButton>(form.settingsEditor(), "btnSysCfgIncome")->click();
        QApplication::processEvents();
    }
    // Opens the statistics panel on one period and expands a row so its breakdown grid has rows to
    // check.
    void showPeriod(Period period) {
        TFinaStatPanel* stat = form.statistics();
        const QString lastYear = QString::number(QDate::currentDate().year() - 1);
        switch (period) {
        case Period::Day:
            Child<QAbstractButton>(stat, "RadioButton1")->click();
            // The day button alone is followed by an explicit RefreshStat; month and year load
            // through their year combo box set to last year.
            stat->RefreshStat(StatKind::Day);
            break;
        case Period::Month:
            Child<QAbstractButton>(stat, "RadioButton2")->click();
            Child<QComboBox>(stat, "dt21")->setCurrentIndex(Child<QComboBox>(stat, "dt21")->findText(lastYear));
            break;
        case Period::Year:
            Child<QAbstractButton>(stat, "RadioButton3")->click();
            Child<QComboBox>(stat, "dt31")->setCurrentIndex(Child<QComboBox>(stat, "dt31")->findText(lastYear));
            break;
        }
        ASSERT_GT(stat->statRows->recordCount(), 0);
        // The row with the largest amounts, opened down to its breakdown.
        const int last = stat->statRows->recordCount() - 1;
        // The day view expands row 0, the others their last row.
        form.statistics()->gridPart()->setRowExpanded(period == Period::Day ? 0 : last, true);
        ASSERT_GT(stat->breakdown()->recordCount(), 0);
        QApplication::processEvents();
    }
    // The six grids checked by every test: accounts, statistics and its breakdown, search results,
    // the recent list and settings.
    QList<DataGrid*> grids() const {
        return {form.accountList()->gridPart(), form.statistics()->gridPart(),
                form.statistics()->detailGridPart(), form.search()->resultsPart(),
                form.editor()->recentPart(), form.settingsEditor()->gridPart()};
    }

    QTemporaryDir folder;
    TForm1 form;
};

class EveryPeriod : public LargeLedgerWindow, public ::testing::WithParamInterface<Period> {};

}  // namespace

TEST_P(EveryPeriod, EveryGridShowsEveryAmountAndSumWhole) {
    showPeriod(GetParam());
    for (DataGrid* grid : grids()) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_GT(grid->model()->rowCount(), 0);
        ExpectEveryNumberWhole(*grid);
    }
    // The values are the ledger's own, to the cent.
    ScrollIntoView(form.accountList()->gridPart());
    QApplication::processEvents();
    const int balance = form.accountList()->gridPart()->columnIndex(QStringLiteral("FinaBal"));
    form.accountList()->gridPart()->scrollToColumn(balance);
    EXPECT_EQ(form.accountList()->gridPart()->shownFooterText(balance), QStringLiteral("-87801590465.15"));
    ScrollIntoView(form.editor()->recentPart());
    QApplication::processEvents();
    const int out = form.editor()->recentPart()->columnIndex(QStringLiteral("OutAmt"));
    form.editor()->recentPart()->scrollToColumn(out);
    QApplication::processEvents();
    EXPECT_EQ(form.editor()->recentPart()->shownFooterText(out), QStringLiteral("200147270985.92"));
}

INSTANTIATE_TEST_SUITE_P(Periods, EveryPeriod, ::testing::Values(Period::Day, Period::Month, Period::Year),
                         [](const auto& info) {
                             return std::string(info.param == Period::Day     ? "day"
                                                : info.param == Period::Month ? "month"
                                                                              : "year");
                         });

TEST_F(LargeLedgerWindow, LongTextIsWholeOrCutWithItsTooltip) {
    showPeriod(Period::Day);
    for (DataGrid* grid : grids()) {
        DatasetModel* model = grid->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            // Number columns and hidden columns are skipped, as is any text that looks like a
            // number, since numbers are checked as whole elsewhere.
            if (IsNumber(model->column(c).kind) || grid->view()->isColumnHidden(c))
                continue;
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString whole = model->displayText(r, c);
                if (LooksLikeNumber(whole))
                    continue;
                const QString shown = grid->shownText(r, c);
                // Text shown whole must carry no tooltip; cut text must end in an ellipsis and
                // carry the whole text as its tooltip.
                if (shown == whole) {
                    EXPECT_EQ(grid->cellToolTip(r, c), QString());
                } else {
                    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                    EXPECT_EQ(grid->cellToolTip(r, c), whole) << grid->objectName().toStdString();
                }
            }
        }
    }
    // A long account name is cut rather than pushing the balances out of the narrow panel.
    DataGrid* accounts = form.accountList()->gridPart();
    const int name = accounts->columnIndex(QStringLiteral("FinaName"));
    // The name column may be no wider than a five-character sample name plus 8 pixels.
    EXPECT_LE(accounts->view()->columnWidth(name),
              QFontMetrics(accounts->view()->font()).horizontalAdvance(QStringLiteral("共同账户五")) + 8);
    EXPECT_EQ(accounts->cellToolTip(0, name), QStringLiteral("家庭共同账户（日常开支与储蓄）"));
    ScrollIntoView(accounts);
    // With the view at its left edge, the first row's balance cell must lie fully visible.
    accounts->view()->horizontalScrollBar()->setValue(0);
    const int balance = accounts->columnIndex(QStringLiteral("FinaBal"));
    EXPECT_EQ(accounts->visiblePart(accounts->cellRect(0, balance), balance), accounts->cellRect(0, balance));
}

TEST_F(LargeLedgerWindow, TabAndShiftTabLeaveEveryGrid) {
    showPeriod(Period::Day);
    for (DataGrid* grid : grids()) {
        SCOPED_TRACE(grid->objectName().toStdString());
        // Each grid is left once with Tab and once with Shift+Tab.
        for (const bool forward : {true, false}) {
            grid->view()->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(grid->view()->hasFocus());
            if (grid->model()->rowCount() > 0)
                grid->view()->setCurrentIndex(grid->model()->index(0, grid->columns().size() - 1));
            QTest::keyClick(grid->view(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* now = QApplication::focusWidget();
            ASSERT_NE(now, nullptr);
            // The stat grid's open breakdown lies under its row: Tab goes there first, as it
            // goes to any control after the grid.
            const bool intoDetail = grid->detailWidget() && grid->detailWidget()->isAncestorOf(now);
            // Focus must land outside the grid, or inside the grid's open detail widget.
            EXPECT_TRUE(intoDetail || (now != grid->view() && !grid->isAncestorOf(now)))
                << (forward ? "Tab" : "Shift+Tab") << " stayed in the grid on " << now->metaObject()->className();
        }
    }
}

TEST_F(LargeLedgerWindow, PlusThenTypingNamesTheNewAccount) {
    // Clicking RzBitBtn1 must put focus into an editor inside the accounts grid.
    QTest::mouseClick(Child<QAbstractButton>(form.accountList(), "RzBitBtn1"), Qt::LeftButton);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(form.accountList()->gridPart()->isAncestorOf(editor));
    for (const QChar ch : QStringLiteral("支付宝余额")) {
        // Key_unknown with text sends only the character, so each character goes to whichever
        // widget has focus at that moment.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
    }
    // Tab ends the edit; the wait up to 5 seconds is for the rows to return to Browse.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.accountList()->accountRows->state() == DatasetState::Browse; }, 5000));
    // The new account must be stored exactly once under FinaID 4 and show up in the editor's
    // cbFinaName list.
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from dFinaInfo where FinaName='支付宝余额' and FinaID=4")), 1);
    EXPECT_TRUE(Child<PickList>(form.editor(), "cbFinaName")->itemTexts().contains(QStringLiteral("支付宝余额")));
}
