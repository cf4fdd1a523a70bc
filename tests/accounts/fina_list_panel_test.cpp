/*
 * Drives the account list panel through its real buttons, keys and grid, and checks both what it
 * shows and what reaches the ledger database. Each test gets a fresh temporary ledger holding one
 * account, numbered 1, and a panel already opened on its rows. The fixture counts accountsChanged
 * signals in refills, so a test can tell whether a store or a retirement announced itself. New
 * numbers come from the FinaID counter row in dIDInfo, which tests read to see whether a store
 * took a number. Message boxes are answered through a BoxRecorder, and tests that need focus or
 * cell editors show the panel first.
 */
#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "data/dataset.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::Child;
using vestamor::testing::ScalarInt;
using vestamor::testing::ShowActive;
using vestamor::testing::TempLedger;

namespace {

// Members are built in declaration order, so ledger exists before panel takes its connection, and
// refills is zero before the constructor body connects to it.
struct AccountPanelFixture : ::testing::Test {
    AccountPanelFixture() : panel(ledger.conn) {
        // Each emission adds one, so after one successful store a test expects 1, and after a
        // refused store it still expects 0.
        QObject::connect(&panel, &TFinaListPanel::accountsChanged, [this] { ++refills; });
        panel.resize(249, 400);
        // Opening the rows here puts the list in Browse with the seeded account loaded, which
        // later tests count on: recordCount() of 1 and a counter of 1.
        OpenFinaList(*panel.accountRows);
    }
    // The panel's controls, found by their names in the window layout.
    QToolButton* addButton() { return Child<QToolButton>(&panel, "RzBitBtn1"); }
    QToolButton* retireButton() { return Child<QToolButton>(&panel, "RzBitBtn2"); }
    DataGrid* accountsGrid() { return Child<DataGrid>(&panel, "DBGridEh1"); }

    // The last number handed out: it is 1 in the seeded ledger, and each stored new account
    // advances it by one, so the first account added gets 2.
    long long counter() {
        return ScalarInt(ledger.conn, QStringLiteral("select IDValue from dIDInfo where IDType='FinaID'"));
    }
    TempLedger ledger;
    TFinaListPanel panel;
    int refills = 0;
};

}  // namespace

TEST_F(AccountPanelFixture, AddedAccountsTakeTheNextNumbersAndRenamingKeepsThem) {
    QTest::mouseClick(addButton(), Qt::LeftButton);
    Dataset& list = *panel.accountRows;
    // "+" only starts an insert with zeroed fields; no number is taken until post.
    EXPECT_EQ(list.state(), DatasetState::Insert);
    EXPECT_EQ(list.integer(QStringLiteral("FinaID")), 0);
    EXPECT_EQ(list.money(QStringLiteral("FinaBal")), Money());
    EXPECT_EQ(list.integer(QStringLiteral("FinaProp")), 0);
    EXPECT_EQ(list.value(QStringLiteral("IsDel")).toBool(), false);
    list.setValue(QStringLiteral("FinaName"), QStringLiteral("工行卡"));
    list.setValue(QStringLiteral("FinaProp"), 1);
    list.post();
    // The number is assigned during post: the counter was 1, so this account gets 2, and the store
    // emits accountsChanged once.
    EXPECT_EQ(list.integer(QStringLiteral("FinaID")), 2);
    EXPECT_EQ(refills, 1);

    QTest::mouseClick(addButton(), Qt::LeftButton);
    list.setValue(QStringLiteral("FinaName"), QStringLiteral("公积金"));
    list.post();
    EXPECT_EQ(list.integer(QStringLiteral("FinaID")), 3);

    // Reopening reloads from the table, so the rename below updates a stored row instead of
    // touching a pending insert.
    OpenFinaList(list);
    ASSERT_TRUE(list.locate(QStringLiteral("FinaName"), QStringLiteral("工行卡")));
    list.setValue(QStringLiteral("FinaName"), QStringLiteral("工商银行"));
    list.post();
    EXPECT_EQ(list.integer(QStringLiteral("FinaID")), 2);
    // Still 3 after the rename, because renaming takes no number.
    EXPECT_EQ(counter(), 3);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaID from dFinaInfo where FinaName='工商银行'")), 2);
}

// No leaves the seeded account listed; Yes retires it, so it leaves the list but its row stays in
// dFinaInfo with IsDel=1.
TEST_F(AccountPanelFixture, DeletingAsksAndRetiresTheAccountKeepingItsRow) {
    BoxRecorder boxes;
    boxes.answerNext(QMessageBox::No);
    QTest::mouseClick(retireButton(), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("您确实要删除这个账户吗?"));
    EXPECT_EQ(panel.accountRows->recordCount(), 1);

    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(retireButton(), Qt::LeftButton);
    EXPECT_EQ(panel.accountRows->recordCount(), 0);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select IsDel from dFinaInfo where FinaID=1")), 1);
    EXPECT_EQ(refills, 1);

    // On an empty list the question still comes, and Yes does nothing.
    boxes.answerNext(QMessageBox::Yes);
    // The recorder has now seen three questions, for No, Yes and this click, and the table still
    // holds its single row.
    QTest::mouseClick(retireButton(), Qt::LeftButton);
    EXPECT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo")), 1);
}

// Insert and Delete pressed on the grid's view must behave like the "+" and "-" buttons, including
// the question before retiring.
TEST_F(AccountPanelFixture, InsertAndDeleteInTheListDoWhatThePlusAndMinusButtonsDo) {
    ASSERT_TRUE(ShowActive(&panel));
    QTableView* view = accountsGrid()->view();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Insert);
    // Two rows: the seeded account and the pending new one.
    ASSERT_EQ(panel.accountRows->recordCount(), 2);
    // The new row's name is open for typing, as after "+".
    auto* nameEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(nameEditor, nullptr);
    nameEditor->insert(QStringLiteral("银行存款"));
    // Tab commits the editor and stores the row, which the count of 1 in the table confirms.
    QTest::keyClick(nameEditor, Qt::Key_Tab);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaName='银行存款'")), 1);

    BoxRecorder boxes;
    boxes.answerNext(QMessageBox::Yes);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("您确实要删除这个账户吗?"));
    // Back to the seeded account alone after Yes retired the new one.
    EXPECT_EQ(panel.accountRows->recordCount(), 1);
    // The buttons themselves are in the Tab chain.
    EXPECT_NE(addButton()->focusPolicy() & Qt::TabFocus, 0);
    EXPECT_NE(retireButton()->focusPolicy() & Qt::TabFocus, 0);
}

TEST_F(AccountPanelFixture, AFourCharacterNameShowsWholeInTheListAsItComes) {
    ASSERT_TRUE(ShowActive(&panel));
    const int width = accountsGrid()->view()->columnWidth(0);
    // The first column must fit the seeded name plus 6 pixels, measured with the view's own font,
    // as soon as the panel is shown.
    EXPECT_GE(width, QFontMetrics(accountsGrid()->view()->font()).horizontalAdvance(QStringLiteral("共同账户")) + 6);
}

// Retiring a row that was never stored still writes it, retired: it takes number 2 (counter 1 to
// 2), gets IsDel=1, and the list shows only the seeded account again.
TEST_F(AccountPanelFixture, DeletingANeverStoredRowStoresItRetiredAndAdvancesTheCounter) {
    BoxRecorder boxes;
    QTest::mouseClick(addButton(), Qt::LeftButton);
    boxes.answerNext(QMessageBox::Yes);
    QTest::mouseClick(retireButton(), Qt::LeftButton);
    EXPECT_EQ(counter(), 2);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select IsDel from dFinaInfo where FinaID=2")), 1);
    EXPECT_EQ(panel.accountRows->recordCount(), 1);
}

TEST_F(AccountPanelFixture, BalanceIsReadOnlyAndTheFooterSumsTheListedAccountsOnly) {
    // Balances are held in ten-thousandths, so 1234500 is 123.45 and 990000 is 99.00; account 3 is
    // already retired.
    ledger.conn.exec(QStringLiteral(
        "insert into dFinaInfo(FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
        " (2, '银行', 1234500, 1, '', 0), (3, '旧卡', 990000, 1, '', 1)"));
    // Account 1 becomes -0.20, so the footer is 123.45 - 0.20 = 123.25, and the retired account's
    // 99.00 is left out.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaBal=-2000 where FinaID=1"));
    OpenFinaList(*panel.accountRows);
    EXPECT_EQ(panel.accountRows->recordCount(), 2);
    DataGrid* grid = accountsGrid();
    const int balance = grid->columnIndex(QStringLiteral("FinaBal"));
    EXPECT_EQ(grid->footerValue(balance).value<Money>(), Money::parse(QStringLiteral("123.25")).value());
    EXPECT_EQ(grid->footerText(balance), QStringLiteral("123.25"));
    const QModelIndex cell = grid->model()->index(0, balance);
    // Balances are shown but cannot be typed over in the grid.
    EXPECT_FALSE(grid->model()->flags(cell) & Qt::ItemIsEditable);
    const int type = grid->columnIndex(QStringLiteral("FinaProp"));
    // FinaProp is shown as text: account 1 has type 0 and account 2 was stored with type 1.
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, type)).toString(), QStringLiteral("现金"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, type)).toString(), QStringLiteral("银行储蓄"));
}

// A host window holds the panel and a separate line edit, so focus can leave the grid for a widget
// outside the panel.
TEST_F(AccountPanelFixture, LeavingTheGridOrReloadingStoresAPendingRow) {
    QLineEdit elsewhere;
    auto* host = new QWidget;
    auto* layoutPanel = &panel;
    layoutPanel->setParent(host);
    elsewhere.setParent(host);
    elsewhere.move(0, 420);
    ASSERT_TRUE(ShowActive(host));
    QTest::mouseClick(addButton(), Qt::LeftButton);
    panel.accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("现金袋"));
    accountsGrid()->view()->setFocus();
    elsewhere.setFocus();
    // Storing on focus loss goes through the event loop, so the test polls for up to five seconds
    // until the list is back in Browse.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.accountRows->state() == DatasetState::Browse; }, 5000));
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaName='现金袋'")), 1);

    QTest::mouseClick(addButton(), Qt::LeftButton);
    panel.accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("零钱"));
    // Reopening while an insert is pending stores the row instead of dropping it.
    OpenFinaList(*panel.accountRows);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaName='零钱'")), 1);
    // Both widgets live on the stack, so they are taken out of host before it is deleted;
    // otherwise host would delete them and their own destructors would then run on freed objects.
    panel.setParent(nullptr);
    elsewhere.setParent(nullptr);
    delete host;
}

TEST_F(AccountPanelFixture, AFailedStoreTakesNoNumberAndKeepsWhatWasTyped) {
    QTest::mouseClick(addButton(), Qt::LeftButton);
    panel.accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("存折"));
    // The hook throws only for the panel's INSERT into dFinaInfo, so the counter and every other
    // statement still run normally.
    ledger.conn.setStatementHook([](const QString& sql) {
        if (sql.startsWith(QStringLiteral("INSERT INTO dFinaInfo")))
            throw DbError(QStringLiteral("disk I/O error"));
    });
    EXPECT_THROW(panel.accountRows->post(), DbError);
    // Removed before the retry below, which must reach the table.
    ledger.conn.setStatementHook(nullptr);
    // Still 1: the failed store took no number, so the retry gets 2.
    EXPECT_EQ(counter(), 1);
    EXPECT_EQ(panel.accountRows->state(), DatasetState::Insert);
    EXPECT_EQ(panel.accountRows->integer(QStringLiteral("FinaID")), 0);
    EXPECT_EQ(panel.accountRows->text(QStringLiteral("FinaName")), QStringLiteral("存折"));
    EXPECT_EQ(refills, 0);
    panel.accountRows->post();
    EXPECT_EQ(panel.accountRows->integer(QStringLiteral("FinaID")), 2);
}

// The name cell stops taking characters at the column's 50.
TEST_F(AccountPanelFixture, NameCellStopsAtFiftyCharacters) {
    ASSERT_TRUE(ShowActive(&panel));
    // Two rounds: exactly 50 characters, then 51. Both leave 50 in the editor and in the stored
    // name, so the table ends with two identical 50-character names.
    const QString fifty = QString(50, QLatin1Char('a'));
    for (const QString& typed : {fifty, fifty + QLatin1Char('b')}) {
        SCOPED_TRACE(typed.size());
        QTest::mouseClick(addButton(), Qt::LeftButton);
        DataGrid* grid = accountsGrid();
        // recNo() counts from 1 and model rows from 0, hence the minus one.
        const QModelIndex cell = grid->model()->index(panel.accountRows->recNo() - 1, grid->columnIndex(QStringLiteral("FinaName")));
        grid->view()->setCurrentIndex(cell);
        grid->view()->setFocus();
        QTest::keyClick(grid->view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, typed);
        EXPECT_EQ(editor->text(), fifty);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the committed editor text reach the dataset before post.
        QApplication::processEvents();
        panel.accountRows->post();
        EXPECT_EQ(panel.accountRows->text(QStringLiteral("FinaName")), fifty);
    }
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaName='%1'").arg(fifty)), 2);
}

// What the store refuses whatever the control: a name beyond the column, and "全部", which the
// search reads as every account. Nothing is stored and no number is taken.
TEST_F(AccountPanelFixture, StoreRefusesLongNamesAndTheAllItemsWord) {
    // Fifty characters, ten repeated five times; one more is refused. "全部" is refused with or
    // without a leading space, but a name that only starts with it is stored.
    const QString fifty = QStringLiteral("一二三四五六七八九十").repeated(5);
    struct Case {
        QString name;
        bool stored;
    } cases[] = {{fifty, true}, {fifty + QStringLiteral("多"), false}, {QStringLiteral("全部"), false},
                 {QStringLiteral(" 全部"), false}, {QStringLiteral("全部存款"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const long long numbers = counter();
        QTest::mouseClick(addButton(), Qt::LeftButton);
        panel.accountRows->setValue(QStringLiteral("FinaName"), c.name);
        if (c.stored) {
            panel.accountRows->post();
            EXPECT_EQ(counter(), numbers + 1);
            continue;
        }
        EXPECT_THROW(panel.accountRows->post(), DbError);
        EXPECT_EQ(counter(), numbers);
        // Would catch a row written under the unassigned number 0 or under any number past the
        // counter's earlier value.
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dFinaInfo where FinaID=0 or FinaID>%1").arg(numbers)), 0);
        // Drops the refused insert so the next case's "+" starts from Browse.
        panel.accountRows->cancel();
    }

    // Renaming an account to "全部" is refused too; a name an older version stored stays
    // open to other changes until it is renamed.
    OpenFinaList(*panel.accountRows);
    ASSERT_TRUE(panel.accountRows->locate(QStringLiteral("FinaName"), QStringLiteral("共同账户")));
    panel.accountRows->setValue(QStringLiteral("FinaName"), QStringLiteral("全部"));
    EXPECT_THROW(panel.accountRows->post(), DbError);
    panel.accountRows->cancel();
    // Sixty characters, past the 50 limit, written straight to the table so the list's checks
    // never see them.
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaName='%1' where FinaID=1").arg(QString(60, QLatin1Char('z'))));
    OpenFinaList(*panel.accountRows);
    ASSERT_TRUE(panel.accountRows->locate(QStringLiteral("FinaID"), 1));
    panel.accountRows->setValue(QStringLiteral("FinaProp"), 2);
    // Succeeds although the stored name is over the limit, because only FinaProp changed.
    panel.accountRows->post();
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaProp from dFinaInfo where FinaID=1")), 2);
}

namespace {

// Types text as a keyboard with an input method does: one key event per character.
void TypeText(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        // With Key_unknown there is no key code, so the receiver can only use the event's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace

// The panel and a following line edit share a layout, so Tab out of the grid has a place to land.
TEST_F(AccountPanelFixture, PlusPutsTheCursorInTheNewNameAndTabStoresTheAccount) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    panel.setParent(&host);
    layout->addWidget(&panel);
    auto* next = new QLineEdit(&host);
    layout->addWidget(next);
    ASSERT_TRUE(ShowActive(&host));

    QTest::mouseClick(addButton(), Qt::LeftButton);
    ASSERT_EQ(panel.accountRows->state(), DatasetState::Insert);
    QWidget* typing = QApplication::focusWidget();
    ASSERT_NE(typing, nullptr);
    ASSERT_TRUE(accountsGrid()->isAncestorOf(typing));
    // Focus is inside the grid but not on the view itself, which means a cell editor holds it.
    ASSERT_NE(typing, accountsGrid()->view()) << "an editor is open";
    const QModelIndex current = accountsGrid()->view()->currentIndex();
    EXPECT_EQ(current.row(), panel.accountRows->recNo() - 1);
    EXPECT_EQ(current.column(), accountsGrid()->columnIndex(QStringLiteral("FinaName")));

    // Sent to whatever holds focus, so the characters reach the open name editor only if "+"
    // really opened it.
    TypeText(QApplication::focusWidget(), QStringLiteral("工资卡"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return next->hasFocus(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.accountRows->state() == DatasetState::Browse; }, 5000));
    // The Tab both moved focus and stored the row, under the next number, 2.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select FinaID from dFinaInfo where FinaName='工资卡'")), 2);
    // The host on the stack is destroyed at the end of the test; detaching the fixture's panel
    // first keeps host from deleting it.
    layout->removeWidget(&panel);
    panel.setParent(nullptr);
}

// The store itself refuses what the window refuses, without any window in front of it.
TEST(AccountStore, ARecordSetOfTheListRefusesALongNameWhoeverStoresIt) {
    TempLedger ledger;
    // Run once on a list opened by OpenFinaList and once on one built by PrepareFinaList and then
    // opened, so both ways of getting the list refuse the name.
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "opened list" : "prepared list");
        Dataset accounts(&ledger.conn);
        if (opened) {
            OpenFinaList(accounts);
        } else {
            PrepareFinaList(accounts);
            accounts.open();
        }
        AppendFina(accounts);
        // With no panel in front, the number is assigned by hand before post.
        AssignFinaID(accounts);
        accounts.setValue(QStringLiteral("FinaName"), QString(10000, QChar(0x8d26)));
        EXPECT_THROW(accounts.post(), DbError);
        // No stored name is longer than 50, so the 10000-character name never reached the table.
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select max(length(FinaName)) from dFinaInfo")) <= 50, true);
    }
}
