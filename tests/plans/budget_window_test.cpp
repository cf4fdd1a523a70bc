// The budget window as a user drives it: amounts typed into the sheet with the keyboard, refused
// ones, Delete, the carry-over tick, the fill buttons, and the report against what the entries
// did, which must say what the budget core says, down to the dates behind a line.

#include "common/money.h"
#include "plans/budget_actual.h"
#include "plans/budget_report_view.h"
#include "plans/budget_store.h"
#include "plans/budget_window.h"
#include "plans_fixture.h"

#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "save_dialog_answer.h"
#include "widgets/grid_export.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace vestamor::testing {
namespace {

// Category names of the settings list. 工资 and 奖金 are income categories, the rest expense ones.
const QString kFood = QStringLiteral("食品用餐");
const QString kClothes = QStringLiteral("服装鞋袜");
const QString kTravel = QStringLiteral("旅游休闲");
const QString kSalary = QStringLiteral("工资");
const QString kBonus = QStringLiteral("奖金");

// A budget as text: category, direction, year, month, amount.
QStringList Budgets(Database& db, int year) {
    // Lists BudgetAmounts in the order it returns them, so the tests check that order too.
    QStringList list;
    for (const BudgetAmount& b : BudgetAmounts(db, year))
        list << QStringLiteral("%1 %2 %3-%4 %5").arg(b.itemName).arg(b.busiDir).arg(b.year).arg(b.month).arg(b.amount.toPlainText());
    return list;
}

// Builds the window on the fixture's ledger and records every message box instead of showing it.
class BudgetWindowTest : public PlansTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        // Set before the window shows, so every test starts on 2024.
        Child<QSpinBox>(&window, "budgetYearSpin")->setValue(2024);
        // The window must be active for key clicks to reach the focus widget.
        ASSERT_TRUE(ShowActive(&window));
    }

    QTableView* grid() { return Child<QTableView>(&window, "budgetGrid"); }
    QTableView* reportGrid() { return Child<QTableView>(&window, "budgetReportGrid"); }
    QAbstractItemModel* sheet() { return grid()->model(); }
    QAbstractItemModel* report() { return reportGrid()->model(); }

    // Finds a row by the text of its first column, or returns −1 with a recorded failure when no
    // row has it.
    int RowOf(QAbstractItemModel* model, const QString& item) {
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString() == item)
                return r;
        }
        ADD_FAILURE() << "no row " << item.toStdString();
        return -1;
    }
    // Sheet columns: 0 is the category, 1–12 the months, 13 the year total and 14 the carry-over
    // tick.
    QModelIndex Cell(const QString& item, int column) { return sheet()->index(RowOf(sheet(), item), column); }
    QString Shown(const QModelIndex& index) { return index.data().toString(); }

    // Scrolls first so visualRect lies inside the viewport. Shift extends the selection from the
    // current cell, as a Shift-click does.
    void ClickCell(QTableView* view, const QModelIndex& index, bool shift = false) {
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, shift ? Qt::ShiftModifier : Qt::KeyboardModifiers(),
                          view->visualRect(index).center());
    }
    // Keys go where the focus is, as on a desktop: the first one to the sheet, which opens the
    // cell with it, the rest to the cell's editor.
    void Type(const QString& text) {
        // Only ASCII can be typed this way, since toLatin1 turns any other character into 0.
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
    void Press(Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key);
        // The sheet takes an Enter'd text on its next turn of the event loop, and a refusal's
        // box comes after that.
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The default Return commits and moves down a row; Tab commits and moves right.
    void TypeInto(const QString& item, int month, const QString& text, Qt::Key then = Qt::Key_Return) {
        ClickCell(grid(), Cell(item, month));
        Type(text);
        Press(then);
    }
    void Click(const char* name) { QTest::mouseClick(Child<QPushButton>(&window, name), Qt::LeftButton); }
    void ChooseIncome() { QTest::mouseClick(Child<QRadioButton>(&window, "budgetIncomeRadio"), Qt::LeftButton); }
    void ChooseExpense() { QTest::mouseClick(Child<QRadioButton>(&window, "budgetExpenseRadio"), Qt::LeftButton); }
    // Index 0 is the whole year, 1–12 a month.
    void ChooseMonth(int month) { Child<QComboBox>(&window, "budgetMonthCombo")->setCurrentIndex(month); }
    // Tab 1 is the report, tab 0 the sheet.
    void ShowReport() { Child<QTabWidget>(&window, "budgetTabs")->setCurrentIndex(1); }

    // The report as the window shows it, and as the core reads it, each line as text.
    QStringList ShownReport() {
        QStringList lines;
        for (int r = 0; r < report()->rowCount(); ++r) {
            QStringList cells{report()->index(r, BudgetReportModel::Item).data().toString()};
            for (int c = BudgetReportModel::Budget; c <= BudgetReportModel::Left; ++c)
                cells << report()->index(r, c).data(BudgetReportModel::AmountRole).value<Money>().toPlainText();
            lines << cells.join(QLatin1Char(' '));
        }
        return lines;
    }
    // BudgetReport totals budget, spent and left but not carried, so the carried total is summed
    // here for the 合计 row the window shows last.
    static QStringList CoreReport(const BudgetReport& r) {
        QStringList lines;
        Money carried;
        for (const BudgetLine& l : r.lines) {
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(l.itemName, l.budget.toPlainText(), l.carried.toPlainText(), l.spent.toPlainText(),
                              l.left.toPlainText());
            carried += l.carried;
        }
        lines << QStringLiteral("合计 %1 %2 %3 %4")
                     .arg(r.budget.toPlainText(), carried.toPlainText(), r.spent.toPlainText(), r.left.toPlainText());
        return lines;
    }

    void Spend(const char* day, const char* amount, const QString& item, int busiDir = 1) {
        session.post(Entry(day, 2, amount, busiDir, item));
    }

    // Answers the amount question of "同额填满全年" by typing into it.
    void AnswerFillDialog(const QString& text) {
        QTimer::singleShot(0, &window, [this, text] {
            auto* ask = window.findChild<QInputDialog*>(QStringLiteral("budgetFillAmountDialog"));
            ASSERT_NE(ask, nullptr);
            auto* field = ask->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        });
    }

    // Records every message box and answers it as answerNext set.
    BoxRecorder boxes;
    // Built after the base's ledger, on its connection.
    BudgetWindow window{ledger.conn};
};

TEST_F(BudgetWindowTest, OpensOnTheExpenseCategoriesWithChineseTitles) {
    EXPECT_EQ(window.windowTitle(), QStringLiteral("预算"));
    EXPECT_EQ(window.objectName(), QStringLiteral("BudgetWindow"));
    EXPECT_TRUE(Child<QRadioButton>(&window, "budgetExpenseRadio")->isChecked());
    QStringList titles;
    for (int c = 0; c < sheet()->columnCount(); ++c)
        titles << sheet()->headerData(c, Qt::Horizontal).toString();
    // Columns: the category, twelve months, the year total and the carry-over tick.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("科目"), QStringLiteral("1月"), QStringLiteral("2月"), QStringLiteral("3月"),
                                   QStringLiteral("4月"), QStringLiteral("5月"), QStringLiteral("6月"), QStringLiteral("7月"),
                                   QStringLiteral("8月"), QStringLiteral("9月"), QStringLiteral("10月"), QStringLiteral("11月"),
                                   QStringLiteral("12月"), QStringLiteral("全年合计"), QStringLiteral("结转")}));
    // The settings list's expense categories in its order, then the sums row.
    EXPECT_EQ(Shown(sheet()->index(0, 0)), kFood);
    EXPECT_EQ(Shown(sheet()->index(1, 0)), kClothes);
    EXPECT_EQ(Shown(sheet()->index(sheet()->rowCount() - 1, 0)), QStringLiteral("合计"));
    ChooseIncome();
    EXPECT_EQ(Shown(sheet()->index(0, 0)), kSalary);
    QStringList items;
    for (int r = 0; r < sheet()->rowCount(); ++r)
        items << Shown(sheet()->index(r, 0));
    // Switching direction reloads the rows, so only income categories remain.
    EXPECT_FALSE(items.contains(kFood)) << "an expense category among the income ones";
}

// At 1366x768 or 1280x800 shown at 150%, the desktop leaves about 850x480 to a window: the
// window's layout must let it shrink that far, the sheet scrolling instead.
TEST_F(BudgetWindowTest, ShrinksToFitALargeScaledScreen) {
    // minimumSizeHint is the smallest size the layout lets the window take.
    const QSize least = window.minimumSizeHint();
    EXPECT_LE(least.width(), 840);
    EXPECT_LE(least.height(), 460);
}

TEST_F(BudgetWindowTest, TypedAmountsAreSavedAtOnceAndEnterAndTabMoveOn) {
    // Stored in the ledger as soon as Return is pressed, with no save step.
    TypeInto(kFood, 1, QStringLiteral("250"));
    EXPECT_EQ(Budgets(ledger.conn, 2024), QStringList{QStringLiteral("食品用餐 1 2024-1 250")});
    // Enter went down to the next category, as in a spreadsheet.
    EXPECT_EQ(grid()->currentIndex(), Cell(kClothes, 1));
    // Focus is back on the sheet at 服装鞋袜's January, so typing opens that cell. The comma is read
    // as a thousands separator here, while "1,5" is refused in the next test.
    Type(QStringLiteral("1,234.5"));
    Press(Qt::Key_Tab);
    // Tab saved and opened the next month.
    EXPECT_EQ(grid()->currentIndex(), Cell(kClothes, 2));
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << "the next month did not open";
    // The editor Tab opened takes the text directly.
    Type(QStringLiteral("0.5"));
    Press(Qt::Key_Return);
    // Typing over a budget replaces it.
    TypeInto(kFood, 1, QStringLiteral("300"));
    EXPECT_EQ(Budgets(ledger.conn, 2024),
              (QStringList{QStringLiteral("服装鞋袜 1 2024-1 1234.5"), QStringLiteral("服装鞋袜 1 2024-2 0.5"),
                           QStringLiteral("食品用餐 1 2024-1 300")}));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(Shown(Cell(kFood, 1)), QStringLiteral("300"));
    // The year total shows whole yuan: 1234.5 + 0.5 = 1235.
    EXPECT_EQ(Shown(Cell(kClothes, 13)), QStringLiteral("1235"));
    const int sums = sheet()->rowCount() - 1;
    // January's sum is 300 + 1234.5 = 1534.5, and the sums row's year total is 300 + 1235 = 1535.
    EXPECT_EQ(Shown(sheet()->index(sums, 1)), QStringLiteral("1534.5"));
    EXPECT_EQ(Shown(sheet()->index(sums, 13)), QStringLiteral("1535"));
    // The report read again after each change.
    ChooseMonth(1);
    EXPECT_EQ(ShownReport(), CoreReport(BudgetForMonth(ledger.conn, 1, 2024, 1)));
    // The last report row is the sums row.
    EXPECT_EQ(report()->index(report()->rowCount() - 1, BudgetReportModel::Budget).data(BudgetReportModel::AmountRole).value<Money>(),
              Yuan("1534.5"));
    // Another year is another sheet; coming back shows what was saved.
    Child<QSpinBox>(&window, "budgetYearSpin")->setValue(2025);
    EXPECT_EQ(Shown(Cell(kFood, 1)), QString());
    Child<QSpinBox>(&window, "budgetYearSpin")->setValue(2024);
    EXPECT_EQ(Shown(Cell(kFood, 1)), QStringLiteral("300"));
}

TEST_F(BudgetWindowTest, RefusedAmountsSayWhyAndKeepTheOldValue) {
    // 250 is stored first, so every refusal must leave that value both in the ledger and in the
    // cell.
    TypeInto(kFood, 3, QStringLiteral("250"));
    const QStringList before = TableRows(ledger.conn);
    const struct {
        const char* typed;
        AmountVerdict verdict;
    } cases[] = {
        {"abc", AmountVerdict::NotNumber},        {"1,5", AmountVerdict::NotNumber},
        {"0", AmountVerdict::Zero},               {"0.0001", AmountVerdict::Zero},
        {"-5", AmountVerdict::Negative},          {"1.23456", AmountVerdict::TooManyDecimals},
        {"100000000001", AmountVerdict::TooLarge},
    };
    for (const auto& c : cases) {
        boxes.clear();
        TypeInto(kFood, 3, QString::fromLatin1(c.typed));
        // Exactly one box per refusal, naming the verdict, the category and the month.
        ASSERT_EQ(boxes.shown().size(), 1) << c.typed;
        EXPECT_TRUE(boxes.lastText().contains(AmountVerdictText(c.verdict))) << c.typed << ": " << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(kFood)) << c.typed;
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("3 月"))) << c.typed;
        EXPECT_EQ(TableRows(ledger.conn), before) << c.typed;
        EXPECT_EQ(Shown(Cell(kFood, 3)), QStringLiteral("250")) << c.typed;
        // The refused cell stays current, to be typed again.
        EXPECT_EQ(grid()->currentIndex(), Cell(kFood, 3)) << c.typed;
    }
    // A refusal with Tab does not carry on either; the next good amount is taken.
    boxes.clear();
    ClickCell(grid(), Cell(kFood, 3));
    // A refusal by Tab: a box, and the cell stays put.
    Type(QStringLiteral("x"));
    Press(Qt::Key_Tab);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(grid()->currentIndex(), Cell(kFood, 3));
    TypeInto(kFood, 3, QStringLiteral("80"));
    // The refused tries left nothing; only the final 80 is stored, replacing 250.
    EXPECT_EQ(Budgets(ledger.conn, 2024), QStringList{QStringLiteral("食品用餐 1 2024-3 80")});
}

TEST_F(BudgetWindowTest, DeleteTakesAwayTheSelectedMonthsBudgets) {
    SetBudgetYear(ledger.conn, kFood, 1, 2024, Yuan("100"));
    SetBudget(ledger.conn, kClothes, 1, 2024, 1, Yuan("50"));
    SetBudget(ledger.conn, kSalary, 2, 2024, 1, Yuan("9000"));
    // The budgets were written past the window, so it must read them again.
    window.reload();
    ClickCell(grid(), Cell(kFood, 2));
    Press(Qt::Key_Delete);
    EXPECT_EQ(Shown(Cell(kFood, 2)), QString());
    // Clearing 食品用餐's February leaves 11 × 100 = 1100 for the year.
    EXPECT_EQ(Shown(Cell(kFood, 13)), QStringLiteral("1100"));
    // A block of cells at once, across rows; the sums column and empty cells in it change nothing.
    ClickCell(grid(), Cell(kFood, 4));
    // Shift-click from 食品用餐's April to 服装鞋袜's year total selects April–December and the year-total
    // cells of both rows. 服装鞋袜's January 50 lies outside, and 工资 is not on this sheet.
    ClickCell(grid(), Cell(kClothes, 13), true);
    Press(Qt::Key_Delete);
    QStringList left = Budgets(ledger.conn, 2024);
    EXPECT_EQ(left, (QStringList{QStringLiteral("工资 2 2024-1 9000"), QStringLiteral("服装鞋袜 1 2024-1 50"),
                                 QStringLiteral("食品用餐 1 2024-1 100"), QStringLiteral("食品用餐 1 2024-3 100")}));
    // 食品用餐 keeps January and March: 200.
    EXPECT_EQ(Shown(Cell(kFood, 13)), QStringLiteral("200"));
    // Deleting asks nothing.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(BudgetWindowTest, CarryOverTickIsStoredAndCarriesIntoTheNextMonth) {
    SetBudget(ledger.conn, kFood, 1, 2024, 1, Yuan("100"));
    SetBudget(ledger.conn, kFood, 1, 2024, 2, Yuan("100"));
    Spend("2024-01-10", "40", kFood);
    window.reload();
    ClickCell(grid(), Cell(kFood, 14));
    // Space on the tick column turns carry-over on from January of the year shown.
    Press(Qt::Key_Space);
    EXPECT_EQ(BudgetCarries(ledger.conn), (QVector<BudgetCarry>{{kFood, 1, 2024, 1}}));
    EXPECT_EQ(Cell(kFood, 14).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    ChooseMonth(2);
    ShowReport();
    EXPECT_EQ(ShownReport(), CoreReport(BudgetForMonth(ledger.conn, 1, 2024, 2)));
    // February: 100 budgeted plus 100 − 40 = 60 carried from January gives 160; nothing is spent,
    // so 160 is left.
    EXPECT_EQ(ShownReport().value(0), QStringLiteral("食品用餐 160 60 0 160"));
    // Off again, for the category as a whole.
    Child<QTabWidget>(&window, "budgetTabs")->setCurrentIndex(0);
    ClickCell(grid(), Cell(kFood, 14));
    Press(Qt::Key_Space);
    // Unticking removes the category's carry altogether, and the report is read again at once,
    // back to February's plain 100.
    EXPECT_TRUE(BudgetCarries(ledger.conn).isEmpty());
    EXPECT_EQ(ShownReport().value(0), QStringLiteral("食品用餐 100 0 0 100"));
    // Carry-over that starts in a later year shows as off in this one.
    SetBudgetCarry(ledger.conn, kFood, 1, BudgetCarry{kFood, 1, 2025, 1});
    window.reload();
    EXPECT_EQ(Cell(kFood, 14).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST_F(BudgetWindowTest, CopyLastYearAsksBeforeReplacing) {
    // With 2023 empty, the button only says so.
    Click("copyLastYearButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2023 年没有预算")));
    EXPECT_TRUE(Budgets(ledger.conn, 2024).isEmpty());

    SetBudgetYear(ledger.conn, kFood, 1, 2023, Yuan("600"));
    SetBudget(ledger.conn, kSalary, 2, 2023, 5, Yuan("8000"));
    boxes.clear();
    Click("copyLastYearButton");
    // 2024 was empty, so the copy runs without asking: twelve months of 食品用餐 plus one 工资 month
    // make 13 rows, and 12 × 600 = 7200 for the year.
    EXPECT_TRUE(boxes.shown().isEmpty()) << "asked with nothing to replace";
    EXPECT_EQ(Budgets(ledger.conn, 2024).size(), 13);
    EXPECT_EQ(Shown(Cell(kFood, 13)), QStringLiteral("7200"));

    // Now 2024 has a budget, so the next copy must ask first.
    TypeInto(kFood, 1, QStringLiteral("1"));
    const QStringList typed = Budgets(ledger.conn, 2024);
    boxes.answerNext(QMessageBox::No);
    Click("copyLastYearButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().last().buttons, QMessageBox::Yes | QMessageBox::No);
    // No keeps the typed budget as it was.
    EXPECT_EQ(Budgets(ledger.conn, 2024), typed);
    boxes.answerNext(QMessageBox::Yes);
    // Yes replaces all of 2024, in both directions, with 2023's budgets, so the typed 1 becomes
    // 600 again.
    Click("copyLastYearButton");
    QStringList copied = Budgets(ledger.conn, 2023);
    copied.replaceInStrings(QStringLiteral(" 2023-"), QStringLiteral(" 2024-"));
    EXPECT_EQ(Budgets(ledger.conn, 2024), copied);
    EXPECT_EQ(Shown(Cell(kFood, 1)), QStringLiteral("600"));
}

TEST_F(BudgetWindowTest, FillFromLastYearsActualTakesTheDirectionShown) {
    // For expenses: 食品用餐's January nets 120 + 30.5 = 150.5 and 服装鞋袜's March 80 − 20 = 60. The 2023
    // salary is income and is not used here.
    Spend("2023-01-05", "120", kFood);
    Spend("2023-01-20", "30.5", kFood);
    Spend("2023-03-02", "80", kClothes);
    Spend("2023-03-09", "20", kClothes, 2);  // a refund
    Spend("2023-02-25", "9000", kSalary, 2);
    SetBudget(ledger.conn, kSalary, 2, 2024, 1, Yuan("8000"));
    Click("fillFromActualButton");
    // 2024 has only an income budget, so the expense fill has nothing of its own to replace.
    EXPECT_TRUE(boxes.shown().isEmpty()) << "asked with no expense budgets to replace";
    EXPECT_EQ(Budgets(ledger.conn, 2024),
              (QStringList{QStringLiteral("工资 2 2024-1 8000"), QStringLiteral("服装鞋袜 1 2024-3 60"),
                           QStringLiteral("食品用餐 1 2024-1 150.5")}));
    EXPECT_EQ(Shown(Cell(kFood, 1)), QStringLiteral("150.5"));

    ChooseIncome();
    // A 2024 income budget now exists, so the fill asks and Yes is queued. It writes 9000 for 工资's
    // February and drops the January 8000.
    boxes.answerNext(QMessageBox::Yes);
    Click("fillFromActualButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("收入预算")));
    EXPECT_TRUE(Budgets(ledger.conn, 2024).contains(QStringLiteral("工资 2 2024-2 9000")));
    EXPECT_FALSE(Budgets(ledger.conn, 2024).contains(QStringLiteral("工资 2 2024-1 8000")));

    // A year without entries changes nothing and says so.
    Child<QSpinBox>(&window, "budgetYearSpin")->setValue(2026);
    boxes.clear();
    Click("fillFromActualButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("2025 年没有收入")));
    EXPECT_TRUE(Budgets(ledger.conn, 2026).isEmpty());
}

TEST_F(BudgetWindowTest, FillTheYearWithOneAmountForTheCurrentRow) {
    // With no current row, the button only asks for a 科目 to be chosen.
    Click("fillYearButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("科目")));

    // Any cell of 服装鞋袜 makes it the row filled.
    ClickCell(grid(), Cell(kClothes, 5));
    AnswerFillDialog(QStringLiteral("300"));
    Click("fillYearButton");
    QStringList expected;
    for (int m = 1; m <= 12; ++m)
        expected << QStringLiteral("服装鞋袜 1 2024-%1 300").arg(m);
    // Expected in numeric month order, as BudgetAmounts gives it; a string sort would put 2024-10
    // before 2024-2. The comparator takes the text between the first '-' and the next space, e.g.
    // "10" from "服装鞋袜 1 2024-10 300".
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('-'), 1).section(QLatin1Char(' '), 0, 0).toInt()
             < b.section(QLatin1Char('-'), 1).section(QLatin1Char(' '), 0, 0).toInt();
    });
    EXPECT_EQ(Budgets(ledger.conn, 2024), expected);
    // 12 × 300 for the year.
    EXPECT_EQ(Shown(Cell(kClothes, 13)), QStringLiteral("3600"));

    boxes.clear();
    const QStringList before = TableRows(ledger.conn);
    // The dialog's amount goes through the same check as a typed one, so −3 is refused as negative
    // and nothing is written.
    AnswerFillDialog(QStringLiteral("-3"));
    Click("fillYearButton");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.lastText().contains(AmountVerdictText(AmountVerdict::Negative)));
    EXPECT_EQ(TableRows(ledger.conn), before);
}

class BudgetReportTest : public BudgetWindowTest {
protected:
    void SetUp() override {
        BudgetWindowTest::SetUp();
        SetBudgetYear(ledger.conn, kFood, 1, 2024, Yuan("1000"));
        SetBudget(ledger.conn, kClothes, 1, 2024, 2, Yuan("200"));
        SetBudget(ledger.conn, kSalary, 2, 2024, 2, Yuan("8000"));
        // With carry-over from January 2024, January's 1000 − 700 leaves 300 to February.
        SetBudgetCarry(ledger.conn, kFood, 1, BudgetCarry{kFood, 1, 2024, 1});
        Spend("2024-01-31", "700", kFood);
        Spend("2024-02-01", "1200.25", kFood);
        Spend("2024-02-14", "350", kClothes);
        // 服装鞋袜 nets 350 − 50 = 300 against its 200.
        Spend("2024-02-20", "50", kClothes, 2);  // refunded
        Spend("2024-02-29", "90", kTravel);       // spent without a budget
        Spend("2024-02-10", "8500", kSalary, 2);
        Spend("2024-03-10", "100", kBonus, 2);
        // This date precedes the carry start and every period asked, so it must change nothing.
        Spend("2023-12-31", "999", kFood);        // outside every period asked
        // The data was written after the window was built, so it must read it again.
        window.reload();
        ShowReport();
    }
};

TEST_F(BudgetReportTest, SaysWhatTheCoreSaysForEveryMonthYearAndDirection) {
    for (int busiDir : {1, 2}) {
        if (busiDir == 2)
            ChooseIncome();
        else
            ChooseExpense();
        // 0 is the whole year, then each month: 26 reports over both directions.
        for (int month = 0; month <= 12; ++month) {
            ChooseMonth(month);
            const BudgetReport core = month == 0 ? BudgetForYear(ledger.conn, busiDir, 2024)
                                                 : BudgetForMonth(ledger.conn, busiDir, 2024, month);
            EXPECT_EQ(ShownReport(), CoreReport(core)) << "direction " << busiDir << " month " << month;
        }
    }
    ChooseExpense();
    ChooseMonth(2);
    // February traced: 食品用餐 has 1000 + 300 = 1300 budgeted, 1200.25 spent and 99.75 left. The sums
    // are 1500, 300, 1590.25 and 1500 − 1590.25 = −90.25.
    EXPECT_EQ(ShownReport(), (QStringList{QStringLiteral("食品用餐 1300 300 1200.25 99.75"),
                                          QStringLiteral("服装鞋袜 200 0 300 -100"),
                                          QStringLiteral("旅游休闲 0 0 90 -90"),
                                          QStringLiteral("合计 1500 300 1590.25 -90.25")}));
    QStringList titles;
    for (int c = 0; c < report()->columnCount(); ++c)
        titles << report()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("科目"), QStringLiteral("预算"), QStringLiteral("结转"),
                                   QStringLiteral("已用"), QStringLiteral("剩余"), QStringLiteral("使用比例")}));
}

TEST_F(BudgetReportTest, OverBudgetRowsAreMarked) {
    ChooseMonth(2);
    auto cell = [this](const QString& item, int column, int role = Qt::DisplayRole) {
        return report()->index(RowOf(report(), item), column).data(role);
    };
    // 食品用餐 used 1200.25 / 1300 ≈ 0.9233, shown as 92.3% and held as 923 in PermilleRole.
    EXPECT_FALSE(cell(kFood, BudgetReportModel::Item, BudgetReportModel::OverRole).toBool());
    EXPECT_EQ(cell(kFood, BudgetReportModel::Left).toString(), QStringLiteral("99.75"));
    EXPECT_EQ(cell(kFood, BudgetReportModel::Share).toString(), QStringLiteral("92.3%"));
    EXPECT_EQ(cell(kFood, BudgetReportModel::Share, BudgetReportModel::PermilleRole).toLongLong(), 923);

    EXPECT_TRUE(cell(kClothes, BudgetReportModel::Item, BudgetReportModel::OverRole).toBool());
    // A negative left shows as 超支 with the overrun to two decimals. 服装鞋袜 used 300 of 200, which is
    // 150.0%.
    EXPECT_EQ(cell(kClothes, BudgetReportModel::Left).toString(), QStringLiteral("超支 100.00"));
    EXPECT_EQ(cell(kClothes, BudgetReportModel::Share).toString(), QStringLiteral("150.0%"));
    // The overrun text is red and the row has a background; a row within budget has none.
    EXPECT_EQ(cell(kClothes, BudgetReportModel::Left, Qt::ForegroundRole).value<QColor>(), QColor(220, 40, 40));
    EXPECT_TRUE(cell(kClothes, BudgetReportModel::Item, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(cell(kFood, BudgetReportModel::Item, Qt::BackgroundRole).isValid());

    // Spent without any budget is over it too, and has no share to draw.
    EXPECT_TRUE(cell(kTravel, BudgetReportModel::Item, BudgetReportModel::OverRole).toBool());
    EXPECT_EQ(cell(kTravel, BudgetReportModel::Share).toString(), QStringLiteral("无预算"));
    // No permille at all, rather than zero, so there is no share to draw.
    EXPECT_FALSE(cell(kTravel, BudgetReportModel::Share, BudgetReportModel::PermilleRole).isValid());

    // Income past its target is no fault: "超出", not marked.
    ChooseIncome();
    // 工资 took 8500 against a target of 8000.
    EXPECT_EQ(cell(kSalary, BudgetReportModel::Left).toString(), QStringLiteral("超出 500.00"));
    EXPECT_FALSE(cell(kSalary, BudgetReportModel::Item, BudgetReportModel::OverRole).toBool());
    // For income, the Spent column is titled 已收.
    EXPECT_EQ(report()->headerData(BudgetReportModel::Spent, Qt::Horizontal).toString(), QStringLiteral("已收"));
}

TEST_F(BudgetReportTest, DoubleClickOnSpentAsksForTheLinesEntries) {
    // The signal carries the category, the direction and the period's first and last day.
    QSignalSpy asked(&window, &BudgetWindow::entriesRequested);
    auto doubleClick = [this](const QString& item, int column) {
        const QModelIndex index = report()->index(RowOf(report(), item), column);
        reportGrid()->scrollTo(index);
        const QPoint at = reportGrid()->visualRect(index).center();
        // Selects the cell first, then double-clicks it.
        QTest::mouseClick(reportGrid()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(reportGrid()->viewport(), Qt::LeftButton, {}, at);
    };
    const struct {
        int month;
        int busiDir;
        const QString& item;
        const char* from;
        const char* to;
    } cases[] = {
        {2, 1, kClothes, "2024-02-01", "2024-02-29"},
        {12, 1, kFood, "2024-12-01", "2024-12-31"},
        {0, 1, kTravel, "2024-01-01", "2024-12-31"},
        {3, 2, kBonus, "2024-03-01", "2024-03-31"},
    };
    // February 2024 ends on the 29th, month 0 asks for the whole year, and 奖金 is read as income.
    for (const auto& c : cases) {
        if (c.busiDir == 2)
            ChooseIncome();
        else
            ChooseExpense();
        ChooseMonth(c.month);
        asked.clear();
        doubleClick(c.item, BudgetReportModel::Spent);
        ASSERT_EQ(asked.size(), 1) << c.from;
        EXPECT_EQ(asked[0][0].toString(), c.item);
        EXPECT_EQ(asked[0][1].toInt(), c.busiDir);
        EXPECT_EQ(asked[0][2].toDate(), D(c.from));
        EXPECT_EQ(asked[0][3].toDate(), D(c.to));
    }
    // Only the 已用 cell of a category asks; the sums row has no one category.
    asked.clear();
    // A category's budget cell does not ask.
    doubleClick(kBonus, BudgetReportModel::Budget);
    doubleClick(QStringLiteral("合计"), BudgetReportModel::Spent);
    EXPECT_EQ(asked.size(), 0);
}

TEST_F(BudgetReportTest, ExportedRowsAreTheReportsAmountsAndSums) {
    const BudgetReport core = BudgetForMonth(ledger.conn, 1, 2024, 2);
    // Rows of February's expense report.
    RowSource rows = BudgetReportRows(core, 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("预算.csv"));
    ASSERT_TRUE(WriteRows(rows, path).written());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // The file starts with a byte-order mark, which is removed before comparing.
    text.remove(QChar(0xFEFF));
    // Lines end in CRLF. Zero amounts are empty cells, such as 服装鞋袜's carry and 旅游休闲's budget and
    // carry. A line without a budget has no share, and the sums row's share is 1590.25 / 1500 =
    // 106.0%.
    EXPECT_EQ(text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("科目,预算,结转,已用,剩余,使用比例"),
                           QStringLiteral("食品用餐,1300,300,1200.25,99.75,92.3%"),
                           QStringLiteral("服装鞋袜,200,,300,-100,150.0%"),
                           QStringLiteral("旅游休闲,,,90,-90,"),
                           QStringLiteral("合计,1500,300,1590.25,-90.25,106.0%")}));
}

// The report prints as the other reports do: its name and month over the table, the lines as the
// window shows them and the sums row after them.
TEST_F(BudgetReportTest, ThePdfIsTheMonthsReportUnderItsTitle) {
    // Skipped where pdftotext is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    ChooseMonth(2);
    QTemporaryDir dir;
    // Answers the save dialog with the proposed file name inside the temporary directory, and
    // records each name proposed.
    SaveDialogAnswer answer([&dir](const QString& proposed) { return dir.filePath(QFileInfo(proposed).fileName()); });
    Click("pdfBudgetButton");
    ASSERT_EQ(answer.proposed().size(), 1);
    // The name joins the report's title and its period.
    EXPECT_EQ(QFileInfo(answer.proposed().first()).fileName(), QStringLiteral("支出预算执行_2024年2月.pdf"));
    QProcess tool;
    // -layout keeps the columns in place, and "-" writes the text to standard output.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), dir.filePath(QStringLiteral("支出预算执行_2024年2月.pdf")),
                                             QStringLiteral("-")});
    // Waits up to two minutes for the tool.
    ASSERT_TRUE(tool.waitForFinished(120000));
    // NFKC folds compatibility forms of characters into the plain ones the expected texts use.
    const QString text = QString::fromUtf8(tool.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const QString& expected : {QStringLiteral("支出预算执行"), QStringLiteral("2024年2月"), QStringLiteral("食品用餐"),
                                    QStringLiteral("1200.25"), QStringLiteral("旅游休闲"), QStringLiteral("合计"),
                                    QStringLiteral("-90.25")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

}  // namespace
}  // namespace vestamor::testing
