/*
 * Drives the bill import preview as a user would: each test writes a bill file into the temporary
 * ledger's folder, opens BillImportDialog on it, waits for readingFinished and then works the
 * grid, buttons and message boxes. The dialog shares the fixture's LedgerSession, so an import
 * goes through the session and is undone as one step. BoxRecorder collects every message box
 * shown, which is how refusals are checked. Further tests cover files that are refused, the column
 * chooser whose named choice is kept in the ledger for the next file with the same header, and the
 * order and checks of the category rules dialog.
 */
#include "box_recorder.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/database.h"
#include "import/bill_columns_dialog.h"
#include "import/bill_import_dialog.h"
#include "import/bill_rules_dialog.h"
#include "import/import_tables.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"

#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

// An Alipay export with CRLF line ends, some lines of preamble before the header row, and four
// records. The third is 不计收支, which the preview shows as 跳过, so 3 of the 4 rows are to be
// imported. Order numbers end in a tab, and one counterparty name has trailing spaces.
const char* const kAlipay =
    "------------------------------------------------------------------------------------\r\n"
    "导出信息：\r\n姓名：张三\r\n共4笔记录\r\n"
    "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------\r\n"
    "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\r\n"
    "2024-03-05 12:00:00,餐饮美食,面馆  ,/,牛肉面,支出,12.50,余额,交易成功,2024030522001\t,M001\t,,\r\n"
    "2024-03-04 09:00:00,日用百货,书店,/,字典,支出,58.00,余额,交易成功,2024030422002\t,M002\t,,\r\n"
    "2024-03-03 09:00:00,投资理财,余额宝,/,余额宝-转入,不计收支,500.00,余额,交易成功,2024030322003\t,,,\r\n"
    "2024-03-02 20:00:00,转账红包,李四,li***,转账,收入,100.00,余额,交易成功,2024030222004\t,,,\r\n";

class BillImportDialogTest : public ::testing::Test {
protected:
    // The session is built over ledger.conn, which works only because ledger is declared before
    // session and so is constructed first.
    BillImportDialogTest() : session(ledger.conn, 5, QStringLiteral("管理员")) {}

    QString Write(const char* name, const QByteArray& bytes) {
        const QString path = ledger.folder() + QLatin1Char('/') + QString::fromUtf8(name);
        // The QFile is closed when it leaves scope, so the bytes are on disk before the dialog
        // reads them. The path is returned even when opening failed; the EXPECT records the
        // failure.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray Gb18030(const char* text) {
        // Turns the UTF-8 text of this source into GB18030 bytes, the encoding the files are
        // written in.
        QStringEncoder gb("GB18030");
        return gb(QString::fromUtf8(text));
    }

    // Opens the preview on `path` and waits until its rows are shown.
    std::unique_ptr<BillImportDialog> Preview(const QString& path) {
        auto dialog = std::make_unique<BillImportDialog>(session, path);
        QSignalSpy finished(dialog.get(), &BillImportDialog::readingFinished);
        EXPECT_TRUE(ShowActive(dialog.get()));
        // Reading may finish while ShowActive is still running, before wait starts. In that case
        // wait times out even though the spy already holds the signal, so the count is checked as
        // well.
        EXPECT_TRUE(finished.wait(20000) || finished.count() > 0);
        return dialog;
    }
    static QTableView* Grid(QDialog* dialog) { return dialog->findChild<QTableView*>(QStringLiteral("billRowsGrid")); }
    static QString Cell(QTableView* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    }
    static void GoTo(QTableView* grid, int row, int column) {
        // Focus goes first so that the key clicks that follow reach the grid at the chosen cell.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
    }
    long long Count(const char* sql) { return ScalarInt(ledger.conn, QString::fromUtf8(sql)); }

    TempLedger ledger;
    LedgerSession session;
    BoxRecorder boxes;
};

TEST_F(BillImportDialogTest, TheUserUnticksARowCorrectsACategoryAndImportsTheRestAsOneStep) {
    auto dialog = Preview(Write("alipay.csv", Gb18030(kAlipay)));
    QTableView* grid = Grid(dialog.get());
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(Cell(grid, 2, 1), QStringLiteral("跳过"));
    EXPECT_EQ(Cell(grid, 0, 10), QStringLiteral("共同账户"));  // the fallback account
    auto* totals = dialog->findChild<QLabel*>(QStringLiteral("importTotalsLabel"));
    // The skipped row is not counted: 4 rows minus 1 gives 3, and after the first row is unticked
    // this becomes 2.
    EXPECT_TRUE(totals->text().startsWith(QStringLiteral("将导入 3 行"))) << totals->text().toStdString();

    // Space on the tick of the first row unticks it.
    GoTo(grid, 0, 0);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(totals->text().startsWith(QStringLiteral("将导入 2 行"))) << totals->text().toStdString();

    // Typing on the category cell of the second row opens its list; the typed text is kept.
    GoTo(grid, 1, 11);
    // F2 starts editing the current cell, which puts a combo box on it.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = grid->findChild<QComboBox*>(QStringLiteral("billCellCombo"));
    ASSERT_NE(combo, nullptr);
    // The committed text replaces whatever the editor held, rather than being added to it.
    combo->lineEdit()->selectAll();
    // As an input method commits Chinese text.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("学习培训"));
    QApplication::sendEvent(combo->lineEdit(), &typed);
    // Enter ends the edit and keeps the text; it never presses 导入 on its own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The edited value may reach the model only after the editor closes, so the test polls for it.
    EXPECT_TRUE(QTest::qWaitFor([grid] { return Cell(grid, 1, 11) == QStringLiteral("学习培训"); }));
    // No rows posted and the dialog still open show that Enter did not import.
    EXPECT_EQ(dialog->postedCount(), 0);
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("importButton")), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->postedCount(), 2);
    EXPECT_EQ(Count("select count(*) from tFinaDetail"), 2);
    // Row 1 is the 58.00 purchase. It is stored as 580000, which is 58 × 10000, under the category
    // typed in place of the proposed one.
    EXPECT_EQ(Count("select count(*) from tFinaDetail where ItemName='学习培训' and OccurAmt=580000"), 1);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());
    // One undo removes both imported entries, so the import counted as a single step.
    session.undo();
    EXPECT_EQ(Count("select count(*) from tFinaDetail"), 0);
}

TEST_F(BillImportDialogTest, AFileThatIsNoBillIsRefusedWithAChineseMessage) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"picture.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), ""},
        {"empty.csv", QByteArray(), ""},
        {"bill.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), "解压"},
        {"cut.zip", QByteArray("PK\x03\x04\x14\0\0\0\0\0", 10), "不完整"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared for each case, so exactly one message box must come from this file.
        boxes.clear();
        auto dialog = Preview(Write(c.name, c.bytes));
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.lastText().contains(QString::fromUtf8(c.says))) << boxes.lastText().toStdString();
        EXPECT_TRUE(boxes.lastText().contains(QStringLiteral("账本没有改动")));
    }
    EXPECT_EQ(Count("select count(*) from tFinaDetail"), 0);
}

// A bank's statement: the columns come from the user's choice, which a name keeps for the next
// file with the same header.
TEST_F(BillImportDialogTest, AnUnknownTableIsReadWithTheColumnsTheUserChose) {
    // Comment lines come before the header, and money in and money out sit in separate columns. No
    // known layout matches this, so the dialog must ask for the columns.
    const QString path = Write("cmb.csv", Gb18030("# 招商银行交易记录\r\n# 账号: 6214****1234\r\n"
                                                  "交易日期,交易时间,收入,支出,余额,交易类型,交易备注\r\n"
                                                  "20240305,12:00:00,,35.00,965.00,消费,超市\r\n"
                                                  "20240306,09:00:00,5000.00,,5965.00,代发工资,工资\r\n"));
    BillImportDialog dialog(session, path);
    // Stands in for the user: it accepts the proposed columns under a preset name and returns that
    // choice to the dialog.
    dialog.setColumnChooser([this](const BillTable& table) {
        BillColumnsDialog ask(ledger.conn, table);
        EXPECT_EQ(ask.findChild<QComboBox*>(QStringLiteral("dateColumnCombo"))->currentText(), QStringLiteral("交易日期"));
        ask.findChild<QLineEdit*>(QStringLiteral("presetNameEdit"))->setText(QStringLiteral("招商银行储蓄卡"));
        ask.accept();
        return ask.choice();
    });
    QSignalSpy finished(&dialog, &BillImportDialog::readingFinished);
    ASSERT_TRUE(ShowActive(&dialog));
    ASSERT_TRUE(finished.wait(20000) || finished.count() > 0);
    const ImportProposal& proposal = dialog.proposal();
    ASSERT_EQ(proposal.rows.size(), 2);
    // 35.00 sits in the 支出 column and becomes direction 1, while 5000.00 in 收入 becomes direction
    // 2.
    EXPECT_EQ(proposal.rows[0].entry.busiDir, 1);
    EXPECT_EQ(proposal.rows[0].entry.occurAmt, Money::fromYuan(35));
    EXPECT_EQ(proposal.rows[1].entry.busiDir, 2);
    EXPECT_EQ(proposal.rows[1].entry.busiDate, QDate(2024, 3, 6));

    // The same header next time: the saved choice comes back by itself.
    const auto table = ReadBillTable(path);
    ASSERT_TRUE(std::holds_alternative<BillTable>(table));
    // A new columns dialog on the same header finds the saved preset in the ledger, and a choice
    // is ready without any input.
    BillColumnsDialog again(ledger.conn, std::get<BillTable>(table));
    EXPECT_EQ(again.findChild<QLineEdit*>(QStringLiteral("presetNameEdit"))->text(), QStringLiteral("招商银行储蓄卡"));
    EXPECT_EQ(again.choice().has_value(), true);
}

// A rule added at the end and moved to the top wins over the rules that were there.
TEST_F(BillImportDialogTest, ARuleMovedToTheTopIsTheFirstToMatch) {
    const int before = static_cast<int>(CategoryRules(ledger.conn).size());
    BillRulesDialog rules(ledger.conn);
    ASSERT_TRUE(ShowActive(&rules));
    auto* grid = rules.findChild<QTableWidget*>(QStringLiteral("rulesGrid"));
    ASSERT_EQ(grid->rowCount(), before);
    QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("addRuleButton")), Qt::LeftButton);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("KFC"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The new rule is the last row; clicking the up button `added` times carries it to row 0.
    const int added = grid->rowCount() - 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->item(added, 0)->text() == QStringLiteral("KFC"); }));
    grid->item(added, 2)->setText(QStringLiteral("食品用餐"));
    for (int i = 0; i < added; ++i)
        QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("ruleUpButton")), Qt::LeftButton);
    // A rule with neither category nor beneficiary is refused, naming it.
    grid->item(1, 2)->setText(QString());
    grid->item(1, 3)->setText(QString());
    const QString second = grid->item(1, 0)->text();
    QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("saveRulesButton")), Qt::LeftButton);
    EXPECT_TRUE(boxes.lastText().contains(second)) << boxes.lastText().toStdString();
    EXPECT_TRUE(rules.isVisible());
    grid->setCurrentCell(1, 0);
    // Deleting that row brings the count back to `before`, which is one added and one deleted.
    QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("deleteRuleButton")), Qt::LeftButton);
    QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("saveRulesButton")), Qt::LeftButton);
    EXPECT_EQ(rules.result(), QDialog::Accepted);
    const QVector<CategoryRule> saved = CategoryRules(ledger.conn);
    ASSERT_EQ(saved.size(), before);
    // The moved rule is now first, so it is the first to be matched.
    EXPECT_EQ(saved.first(), (CategoryRule{QStringLiteral("KFC"), 1, QStringLiteral("食品用餐"), QString()}));
}

}  // namespace
}  // namespace vestamor::testing
