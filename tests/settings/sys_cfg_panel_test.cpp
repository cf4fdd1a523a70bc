/*
 * Drives TSysCfgPanel the way a user would, with mouse clicks, keys and input-method commits on a
 * panel shown over a TempLedger, and checks both the grid and the dSysCfg rows it writes. The
 * fixture shows the panel at a fixed size and records message boxes through BoxRecorder, so tests
 * can count them, read their text or answer them in advance. Helpers read the grid's model (Cell,
 * Shown, Header, CurrentRow) and the file (FileItems), so each test can compare what is shown with
 * what was stored. Tests cover the layout, the five list buttons, adding, deleting, reordering,
 * the length limit, refused items, a failing save and the password column.
 */
#include "settings/sys_cfg_panel.h"

#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "common/passwords.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BoxRecorder;
using testing::Child;
using testing::TempLedger;

// Returns the stored items of one kind in the order the panel should show them: by RecNo, with ID
// breaking ties.
QStringList FileItems(Database& conn, const QString& kind) {
    Statement q(conn, QStringLiteral("select ItemValue from dSysCfg where ItemName=:Kind order by RecNo, ID"));
    q.bind(":Kind", kind);
    QStringList items;
    while (q.step())
        items << q.text(0);
    return items;
}

// Latin letters come from the keyboard; Chinese characters arrive as an input method commits them.
void TypeText(QWidget* target, const QString& text) {
    // Sends one event per character: ASCII goes out as a key click, and anything else as a
    // committed input-method string, which keyClick cannot produce.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClick(target, ch.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(target, &commit);
        }
    }
}

// Maps a kind name back to its number by trying 1 to 5 with SysCfgKindNameOf; returns 0 when no
// kind has that name.
int KindNamed(const char* name) {
    for (int kind = 1; kind <= 5; ++kind)
        if (SysCfgKindNameOf(kind) == QLatin1String(name))
            return kind;
    return 0;
}

class SysCfgPanelTest : public ::testing::Test {
protected:
    // The panel gets a fixed size so the layout test's heights and positions hold, and it must be
    // shown and active so that clicks, focus and key events reach it.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        panel.resize(407, 520);
        ASSERT_TRUE(testing::ShowActive(&panel));
    }

    DataGrid* grid() { return Child<DataGrid>(&panel, "gridSysCfg"); }
    void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void ClickCell(int row, int column) {
        // Clicks the centre of the cell's rectangle on the widget that draws that column.
        QTest::mouseClick(grid()->cellSurface(column), Qt::LeftButton, {}, grid()->cellRect(row, column).center());
    }
    // Types into a cell as a user does: select it, open its editor, replace the text, Enter.
    void TypeInCell(int row, int column, const QString& text, bool pressEnter = true) {
        // Records before the click whether the cell was already current, because the click itself
        // changes that.
        const bool wasCurrent = grid()->view()->currentIndex() == grid()->model()->index(row, column);
        ClickCell(row, column);
        // A click on the current cell opens its editor once the double-click time has passed.
        if (wasCurrent)
            QTest::qWait(QApplication::doubleClickInterval() + 100);
        // If the click opened no line editor, F2 opens it.
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QTest::keyClick(grid()->view(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr) << "no editor opened";
        // Selects the old text so that typing replaces it; for empty text, Delete clears the
        // selection.
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Delete);
        else
            TypeText(editor, text);
        if (!pressEnter)
            return;
        // Return commits the text.
        QTest::keyClick(editor, Qt::Key_Return);
        // The grid takes the text on its next turn of the event loop.
        QApplication::processEvents();
    }
    // Reads the model's display value, which is what the grid shows, e.g. the password mask rather
    // than the stored hash.
    QString Cell(int row, int column) {
        return grid()->model()->data(grid()->model()->index(row, column)).toString();
    }
    QStringList Shown() {
        QStringList items;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            items << Cell(row, 0);
        return items;
    }
    QString Header(int column) {
        return grid()->model()->headerData(column, Qt::Horizontal).toString();
    }
    // An invalid current index gives -1.
    int CurrentRow() { return grid()->view()->currentIndex().row(); }

    TempLedger ledger;
    BoxRecorder boxes;
    // Members are built in the order they are declared, so the panel gets an already opened
    // connection and the box recorder exists before the panel does.
    TSysCfgPanel panel{ledger.conn};
};

TEST_F(SysCfgPanelTest, LayoutHasItsBarsAndTitleBeforeAnyList) {
    EXPECT_EQ(Child<QLabel>(&panel, "lbSysCfgTitle")->text(), QStringLiteral("收支科目"));
    EXPECT_EQ(Child<QWidget>(&panel, "panelSysCfgTop")->height(), 89);
    EXPECT_EQ(Child<QWidget>(&panel, "panelSysCfgBottom")->height(), 50);
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgSave")->text(), QStringLiteral("保存"));
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgCancel")->text(), QStringLiteral("取消"));
    // First row: income, beneficiaries, users; below the first two: expense, handlers.
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgIncome")->y(), Child<QPushButton>(&panel, "btnSysCfgBenifit")->y());
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgIncome")->y(), Child<QPushButton>(&panel, "btnSysCfgUser")->y());
    EXPECT_LT(Child<QPushButton>(&panel, "btnSysCfgIncome")->x(), Child<QPushButton>(&panel, "btnSysCfgBenifit")->x());
    EXPECT_LT(Child<QPushButton>(&panel, "btnSysCfgBenifit")->x(), Child<QPushButton>(&panel, "btnSysCfgUser")->x());
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgPay")->x(), Child<QPushButton>(&panel, "btnSysCfgIncome")->x());
    EXPECT_EQ(Child<QPushButton>(&panel, "btnSysCfgDutyMan")->x(), Child<QPushButton>(&panel, "btnSysCfgBenifit")->x());
    EXPECT_GT(Child<QPushButton>(&panel, "btnSysCfgPay")->y(), Child<QPushButton>(&panel, "btnSysCfgIncome")->y());
    EXPECT_GT(Child<QLabel>(&panel, "lbSysCfgTitle")->y(), Child<QPushButton>(&panel, "btnSysCfgPay")->y());
    EXPECT_GT(Child<QToolButton>(&panel, "btnSysCfgAdd")->x(), panel.width() / 2);
    for (QWidget* w : {static_cast<QWidget*>(Child<QToolButton>(&panel, "btnSysCfgDown")),
                       static_cast<QWidget*>(Child<QLabel>(&panel, "lbSysCfgTitle"))})
        EXPECT_LE(w->geometry().bottom(), Child<QWidget>(&panel, "panelSysCfgTop")->height())
            << w->objectName().toStdString();
    // No list is loaded until a list button is pressed.
    EXPECT_EQ(grid()->model()->rowCount(), 0);
}

struct ListButtonCase {
    const char* name;
    // The remaining fields are what the button's list should show: the caption on the button and
    // title, the data kind, the first column's header, and whether the password column is visible.
    const char* button;  // the list's button, by its name in the window layout
    const char* caption;
    const char* kind;
    const char* firstTitle;
    bool secondVisible;
};

class SysCfgListButtonTest : public SysCfgPanelTest, public ::testing::WithParamInterface<ListButtonCase> {};

TEST_P(SysCfgListButtonTest, ButtonOpensItsListAndSetsTitleAndColumns) {
    const ListButtonCase& c = GetParam();
    // Start from the users, whose password column must go away again.
    Click(Child<QPushButton>(&panel, "btnSysCfgUser"));
    Click(Child<QPushButton>(&panel, c.button));
    EXPECT_EQ(Child<QPushButton>(&panel, c.button)->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(Child<QLabel>(&panel, "lbSysCfgTitle")->text(), QString::fromUtf8(c.caption));
    EXPECT_EQ(Header(0), QString::fromUtf8(c.firstTitle));
    // Checks the password column both through the grid's own flag and through the view's hidden
    // state.
    EXPECT_EQ(grid()->isColumnVisible(QStringLiteral("PassText")), c.secondVisible);
    EXPECT_EQ(grid()->view()->isColumnHidden(1), !c.secondVisible);
    if (c.secondVisible) {
        EXPECT_EQ(Header(1), QStringLiteral("密码"));
    }
    // The grid lists the file's items of that kind in stored order, and the panel reports the
    // matching kind number.
    EXPECT_EQ(Shown(), FileItems(ledger.conn, QString::fromLatin1(c.kind)));
    EXPECT_EQ(panel.list().kind, KindNamed(c.kind));
}

// Only the users' list shows a second column, and only its first header differs from its caption.
const ListButtonCase kListButtons[] = {
    {"Income", "btnSysCfgIncome", "收入科目", "Income", "收入科目", false},
    {"Pay", "btnSysCfgPay", "支出科目", "Pay", "支出科目", false},
    {"Benifit", "btnSysCfgBenifit", "受益人", "Benifit", "受益人", false},
    {"DutyMan", "btnSysCfgDutyMan", "经手人", "DutyMan", "经手人", false},
    {"User", "btnSysCfgUser", "登录用户", "User", "用户", true},
};

INSTANTIATE_TEST_SUITE_P(Buttons, SysCfgListButtonTest, ::testing::ValuesIn(kListButtons),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SysCfgPanelTest, AddTypeAndSaveStoresTheItemAndAnUntypedRowIsDropped) {
    Click(Child<QPushButton>(&panel, "btnSysCfgDutyMan"));
    Click(Child<QToolButton>(&panel, "btnSysCfgAdd"));
    // The duty list starts with two items, so the new row is the third.
    ASSERT_EQ(grid()->model()->rowCount(), 3);
    TypeInCell(2, 0, QStringLiteral("老王"));
    Click(Child<QToolButton>(&panel, "btnSysCfgAdd"));
    // A second added row is left untyped; the save is expected to drop it and store only three
    // items.
    EXPECT_EQ(grid()->model()->rowCount(), 4);
    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    // The save must raise no message box; on failure, the box's text is printed.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    const QStringList expected = {QStringLiteral("小甲"), QStringLiteral("小乙"), QStringLiteral("老王")};
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("DutyMan")), expected);
    EXPECT_EQ(Shown(), expected);
}

TEST_F(SysCfgPanelTest, MinusDeletesWithoutAQuestionAndCancelBringsItBack) {
    Click(Child<QPushButton>(&panel, "btnSysCfgBenifit"));
    const QStringList seeded = Shown();
    ClickCell(1, 0);
    Click(Child<QToolButton>(&panel, "btnSysCfgDel"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The second row disappears at once, and no question is asked.
    EXPECT_EQ(Shown(), QStringList(seeded).mid(0, 1) + seeded.mid(2));
    Click(Child<QPushButton>(&panel, "btnSysCfgCancel"));
    EXPECT_EQ(Shown(), seeded);
    // Cancel restores the shown list from the file, which the delete never reached.
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")), seeded);
}

TEST_F(SysCfgPanelTest, ArrowsMoveTheItemWithTheSelectionAndSaveKeepsTheOrder) {
    Click(Child<QPushButton>(&panel, "btnSysCfgBenifit"));
    const QStringList seeded = Shown();
    ClickCell(2, 0);
    // Two ups move the third item to the top, with the selection following it: rows 2 → 1 → 0; the
    // third up changes nothing.
    Click(Child<QToolButton>(&panel, "btnSysCfgUp"));
    EXPECT_EQ(CurrentRow(), 1);
    Click(Child<QToolButton>(&panel, "btnSysCfgUp"));
    EXPECT_EQ(CurrentRow(), 0);
    Click(Child<QToolButton>(&panel, "btnSysCfgUp"));  // already first
    EXPECT_EQ(CurrentRow(), 0);
    // Worked order: items a, b, c become c, a, b, and the rest stay in place.
    QStringList expected = {seeded[2], seeded[0], seeded[1]};
    expected += seeded.mid(3);
    EXPECT_EQ(Shown(), expected);

    // Down on the last row is ignored, and up swaps the last two.
    ClickCell(seeded.size() - 1, 0);
    Click(Child<QToolButton>(&panel, "btnSysCfgDown"));  // already last
    EXPECT_EQ(CurrentRow(), seeded.size() - 1);
    Click(Child<QToolButton>(&panel, "btnSysCfgUp"));
    EXPECT_EQ(CurrentRow(), seeded.size() - 2);
    expected.swapItemsAt(seeded.size() - 1, seeded.size() - 2);
    EXPECT_EQ(Shown(), expected);

    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")), expected);

    // After the save, a move followed by Cancel returns to the saved order.
    ClickCell(0, 0);
    Click(Child<QToolButton>(&panel, "btnSysCfgDown"));
    Click(Child<QPushButton>(&panel, "btnSysCfgCancel"));
    EXPECT_EQ(Shown(), expected);
}

TEST_F(SysCfgPanelTest, KeyboardInsertAddsARowAndCtrlDeleteAsksFirst) {
    Click(Child<QPushButton>(&panel, "btnSysCfgDutyMan"));
    ClickCell(0, 0);
    // Insert adds a third row and puts the dataset into Insert state.
    QTest::keyClick(grid()->view(), Qt::Key_Insert);
    EXPECT_EQ(grid()->model()->rowCount(), 3);
    EXPECT_EQ(panel.qrSysCfg().state(), DatasetState::Insert);
    QTest::keyClick(grid()->view(), Qt::Key_Escape);

    ClickCell(0, 0);
    boxes.answerNext(QMessageBox::No);
    // Ctrl+Delete asks first with Yes/No; the answer No leaves the first item in place.
    QTest::keyClick(grid()->view(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().last().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(Shown().first(), QStringLiteral("小甲"));

    boxes.answerNext(QMessageBox::Yes);
    // The answer Yes removes the first item, and the save stores only the remaining one.
    QTest::keyClick(grid()->view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(Shown().first(), QStringLiteral("小乙"));
    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("DutyMan")), QStringList{QStringLiteral("小乙")});
}

// The cell stops taking characters at the 50 an entry can hold, so what is typed is stored whole.
TEST_F(SysCfgPanelTest, ItemCellStopsAtFiftyCharacters) {
    // Ten characters repeated five times give exactly 50.
    const QString fifty = QStringLiteral("一二三四五六七八九十").repeated(5);
    struct Case {
        const char* name;
        QString typed;
        QString stored;
    } cases[] = {
        {"fifty", fifty, fifty},
        {"fifty-one", fifty + QStringLiteral("多"), fifty},
        {"fifty-one latin", QString(51, QLatin1Char('x')), QString(50, QLatin1Char('x'))},
    };
    // Each case saves into the same list, so earlier cases' items are already in the file; before
    // is read again each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Click(Child<QPushButton>(&panel, "btnSysCfgDutyMan"));
        const QStringList before = FileItems(ledger.conn, QStringLiteral("DutyMan"));
        Click(Child<QToolButton>(&panel, "btnSysCfgAdd"));
        // The new row comes after the stored items, at index before.size().
        TypeInCell(before.size(), 0, c.typed);
        EXPECT_EQ(Cell(before.size(), 0), c.stored);
        Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
        EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("DutyMan")), before + QStringList{c.stored});
    }
}

// Items the save refuses: one too long from an older version of the file, and "全部", which
// the search and the breakdown read as "no condition". The warning names the item and the grid
// stands on it.
TEST_F(SysCfgPanelTest, RefusedItemIsShownWithAWarningAndNothingIsWritten) {
    // Seven characters plus 44 gives 51, one over the limit.
    const QString tooLong = QStringLiteral("超长的科目名称") + QString(44, QLatin1Char('x'));
    // Inserted straight into the file, bypassing the panel's limit; RecNo 99 places it after the
    // Pay items.
    Statement legacy(ledger.conn, QStringLiteral("insert into dSysCfg (ItemName, ItemValue, ItemValue2, RecNo)"
                                                 " values ('Pay', :Value, '', 99)"));
    legacy.bind(":Value", tooLong);
    legacy.run();
    struct Case {
        const char* name;
        const char* kind;
        QPushButton* button;
        QString typed;     // typed into a new row; empty: the legacy row is the one refused
        QString refused;
        QString message;   // a part of the warning
    } cases[] = {
        {"legacy too long", "Pay", Child<QPushButton>(&panel, "btnSysCfgPay"), QString(), tooLong,
         QStringLiteral("超长的科目名称")},
        {"all as income", "Income", Child<QPushButton>(&panel, "btnSysCfgIncome"), QStringLiteral("全部"),
         QStringLiteral("全部"), QStringLiteral("“全部”")},
        {"all as beneficiary", "Benifit", Child<QPushButton>(&panel, "btnSysCfgBenifit"), QStringLiteral("全部"),
         QStringLiteral("全部"), QStringLiteral("“全部”")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        Click(c.button);
        const QStringList before = FileItems(ledger.conn, QString::fromLatin1(c.kind));
        // For the legacy case, the refused row is where the file lists the long item; for a typed
        // case it is the new row.
        int row = before.indexOf(c.refused);
        if (!c.typed.isEmpty()) {
            Click(Child<QToolButton>(&panel, "btnSysCfgAdd"));
            row = before.size();
            TypeInCell(row, 0, c.typed);
        }
        // Moves the selection to the first row before saving, so the test shows that the save
        // itself moves the grid to the refused row.
        ClickCell(0, 0);
        Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().caption, QStringLiteral("友情提示"));
        EXPECT_TRUE(boxes.lastText().contains(c.message)) << boxes.lastText().toStdString();
        EXPECT_EQ(FileItems(ledger.conn, QString::fromLatin1(c.kind)), before);
        EXPECT_EQ(CurrentRow(), row);
        EXPECT_EQ(Cell(row, 0), c.refused);
    }
}

TEST_F(SysCfgPanelTest, FailingSaveShowsTheErrorAndKeepsTheChanges) {
    Click(Child<QPushButton>(&panel, "btnSysCfgBenifit"));
    const QStringList before = Shown();
    TypeInCell(0, 0, QStringLiteral("全家"));
    // Makes every statement starting with UPDATE throw, so the save of the changed row fails; the
    // hook is removed right after the click.
    ledger.conn.setStatementHook([](const QString& sql) {
        if (sql.startsWith(QLatin1String("UPDATE")))
            throw DbError(QStringLiteral("database is locked"));
    });
    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    ledger.conn.setStatementHook(nullptr);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("database is locked")));
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")), before);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("全家"));
    // With the hook gone, saving again writes the change that was kept in the grid.
    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")).first(), QStringLiteral("全家"));
}

TEST_F(SysCfgPanelTest, PasswordColumnShowsAMaskAndTypingSetsANewPassword) {
    Click(Child<QPushButton>(&panel, "btnSysCfgUser"));
    ASSERT_EQ(Shown(), QStringList{QStringLiteral("管理员")});
    // A stored password shows as the mask, not as its stored value.
    EXPECT_EQ(Cell(0, 1), kPasswordMask);

    Click(Child<QToolButton>(&panel, "btnSysCfgAdd"));
    TypeInCell(1, 0, QStringLiteral("小甲"));
    TypeInCell(1, 1, QStringLiteral("s3cret"));
    // A new password shows as typed until it is saved.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("s3cret"));
    // Left in its editor: pressing "保存" still takes it.
    TypeInCell(0, 1, QString(), false);
    Click(Child<QPushButton>(&panel, "btnSysCfgSave"));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();

    Statement q(ledger.conn,
                QStringLiteral("select ItemValue, ItemValue2 from dSysCfg where ItemName='User' order by RecNo"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("管理员"));
    // The cleared password is stored as empty text, while the new user's stored value is something
    // that PasswordMatches accepts for the typed password.
    EXPECT_EQ(q.text(1), QString());
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("小甲"));
    EXPECT_TRUE(PasswordMatches(q.text(1), QStringLiteral("s3cret")));
    // After the save, an empty password shows empty and a set one shows the mask.
    EXPECT_EQ(Cell(0, 1), QString());
    EXPECT_EQ(Cell(1, 1), kPasswordMask);
}

}  // namespace
}  // namespace vestamor
