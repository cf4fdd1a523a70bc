// The windows of the recurring entries driven as a household would: a template typed into its
// form and saved (or refused), and the due list where an amount is typed, a row posted, another
// skipped and a third put off.
#include "box_recorder.h"
#include "gui_helpers.h"
#include "plans_fixture.h"

#include "plans/due_entries_dialog.h"
#include "plans/recurring_dialog.h"
#include "plans/recurring_due.h"
#include "plans/recurring_store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace vestamor::testing {
namespace {

// Looks a widget up by its objectName. A missing one is recorded as a non-fatal failure naming the
// widget, and the null pointer is still returned to the caller.
template <typename T>
T* Find(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// boxes records the message boxes the dialogs show, so a refusal can be checked through it.
class RecurringWindows : public PlansTest {
protected:
    BoxRecorder boxes;
};

TEST_F(RecurringWindows, ATemplateTypedIntoTheFormIsSavedWholeOrRefused) {
    RecurringDialog dialog(ledger.conn);
    ASSERT_TRUE(ShowActive(&dialog));
    QTest::keyClicks(Find<QLineEdit>(&dialog, "templateNameEdit"), QStringLiteral("Rent"));
    auto* amount = Find<QLineEdit>(&dialog, "templateAmountEdit");
    // "0" is typed first so that the first save meets a zero amount and must be refused.
    QTest::keyClicks(amount, QStringLiteral("0"));
    auto* mode = Find<QComboBox>(&dialog, "modeCombo");
    mode->setCurrentIndex(mode->findData(static_cast<int>(RecurMode::Auto)));
    auto* monthDay = Find<QComboBox>(&dialog, "monthDayCombo");
    monthDay->setCurrentIndex(monthDay->findData(kLastDayOfMonth));
    Find<QDateEdit>(&dialog, "firstDateEdit")->setDate(D("2024-01-31"));
    auto* end = Find<QComboBox>(&dialog, "endCombo");
    end->setCurrentIndex(end->findData(static_cast<int>(RecurEnd::AfterCount)));
    auto* count = Find<QSpinBox>(&dialog, "countSpin");
    // Selecting all makes the typed "3" replace the spin box's value instead of being added to it.
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("3"));

    // A zero amount is refused: nothing stored.
    QTest::mouseClick(Find<QPushButton>(&dialog, "saveTemplateButton"), Qt::LeftButton);
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(RecurringTemplates(ledger.conn).isEmpty());

    // Replaces the refused "0" with 2500.50, which compares equal to Yuan("2500.5").
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("2500.50"));
    QTest::mouseClick(Find<QPushButton>(&dialog, "saveTemplateButton"), Qt::LeftButton);
    const QVector<RecurringTemplate> saved = RecurringTemplates(ledger.conn);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, QStringLiteral("Rent"));
    EXPECT_EQ(saved[0].occurAmt, Yuan("2500.5"));
    EXPECT_EQ(saved[0].mode, RecurMode::Auto);
    EXPECT_EQ(saved[0].rule.monthDay, kLastDayOfMonth);
    EXPECT_EQ(saved[0].rule.end, RecurEnd::AfterCount);
    EXPECT_EQ(saved[0].rule.count, 3);
    // The dialog's own list must show the saved template without being reopened.
    EXPECT_EQ(Find<QListWidget>(&dialog, "templateList")->count(), 1);
}

TEST_F(RecurringWindows, TheDueListPostsSkipsAndPutsOff) {
    RecurringTemplate phone;
    phone.name = QStringLiteral("手机费");
    phone.finaId = 2;
    phone.busiDir = 1;
    phone.itemName = QStringLiteral("手机电话");
    phone.rule.unit = RecurUnit::Months;
    phone.rule.monthDay = 10;
    phone.rule.first = D("2024-01-10");
    // No amount is set. From first day 2024-01-10, day 10, monthly, the 10th of January, February
    // and March are all due by 2024-03-12, so three rows are expected.
    SaveRecurring(ledger.conn, phone, D("2024-01-01"));  // no amount: 提醒 only
    const QVector<DueOccurrence> due = DueOccurrences(ledger.conn, D("2024-03-12"), QDate());
    ASSERT_EQ(due.size(), 3);

    DueEntriesDialog dialog(session, due);
    // Replaces the date question with a fixed answer, so the put-off needs no dialog and always
    // moves the row to 2024-03-20.
    dialog.askPostponeDay = [](const QDate&) -> std::optional<QDate> { return D("2024-03-20"); };
    ASSERT_TRUE(ShowActive(&dialog));
    auto* grid = Find<QTableWidget>(&dialog, "dueGrid");
    // The January bill: its amount typed into its cell, then posted.
    grid->setFocus();
    // Row 0 is January; column 4 is the amount cell this step types into.
    grid->setCurrentCell(0, 4);
    // The first key opens the cell's editor, which then has the focus and takes the rest.
    QTest::keyClick(grid, Qt::Key_8);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8.8"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The edit reaches remaining() only once the editor commits, so the test waits instead of
    // reading at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.remaining()[0].entry.occurAmt == Yuan("88.8"); }))
        << dialog.remaining()[0].entry.occurAmt.toPlainText().toStdString();
    QTest::mouseClick(Find<QPushButton>(&dialog, "postDueButton"), Qt::LeftButton);
    EXPECT_EQ(dialog.postedCount(), 1);
    // Here 88.8 is stored as 888000 in OccurAmt, and the date posted is the occurrence's day
    // 2024-01-10, not today.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from tFinaDetail where OccurAmt=888000 and BusiDate='2024-01-10'")), 1);
    // February skipped, March put off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->rowCount() == 2; }));
    // The posted row has left the grid. Row 0 is February here, and after the skip it is March, so
    // both actions select row 0.
    grid->setCurrentCell(0, 1);
    QTest::mouseClick(Find<QPushButton>(&dialog, "skipDueButton"), Qt::LeftButton);
    grid->setCurrentCell(0, 1);
    QTest::mouseClick(Find<QPushButton>(&dialog, "postponeDueButton"), Qt::LeftButton);
    EXPECT_TRUE(dialog.remaining().isEmpty());

    // Skip and put-off both leave nothing due on 03-12. The put-off row comes back on 03-20
    // carrying that date as its business date.
    EXPECT_TRUE(DueOccurrences(ledger.conn, D("2024-03-12"), QDate()).isEmpty());
    const QVector<DueOccurrence> later = DueOccurrences(ledger.conn, D("2024-03-20"), QDate());
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].entry.busiDate, D("2024-03-20"));
}

}  // namespace
}  // namespace vestamor::testing
