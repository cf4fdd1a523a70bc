/*
 * Tests reading a bill through columns the user picks. ReadBillTable turns a written file into raw
 * lines, GuessHeaderRow proposes the header's index among them, and ReadChosenColumns maps the
 * picked columns onto BillRows that PlanBill then judges. Each test writes its file with
 * BillFiles, checks the header guessed and the rows read, and then compares each row's amount,
 * direction and verdict through ExpectRowsAndPlan. The last test builds a BillTable by hand to
 * check that a choice without a date or amount column, or with a header past the table's end, is
 * refused.
 */
#include "bill_files.h"

#include "bills/bill_read.h"
#include "bills/bill_verdict.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using testing::BillFiles;
using testing::ExpectRowsAndPlan;
using testing::MustFail;
using Kind = BillVerdict::Kind;
constexpr BillDirection kOut = BillDirection::Expense;
constexpr BillDirection kIn = BillDirection::Income;

// Records the read error as a failure and returns an empty table, so std::get is never called on
// the wrong alternative and the test goes on to fail at its own assertions.
BillTable TableOf(const QString& path) {
    auto read = ReadBillTable(path);
    if (const auto* error = std::get_if<BillReadError>(&read)) {
        ADD_FAILURE() << error->message.toStdString();
        return BillTable();
    }
    return std::get<BillTable>(read);
}

// Same pattern for the column step; an empty BillFile has no rows, so a later ASSERT_EQ on the row
// count stops the test.
BillFile Chosen(const BillTable& table, const ColumnChoice& choice) {
    auto read = ReadChosenColumns(table, choice);
    if (const auto* error = std::get_if<BillReadError>(&read)) {
        ADD_FAILURE() << error->message.toStdString();
        return BillFile();
    }
    return std::get<BillFile>(read);
}

// A bank's web statement in GBK with CR LF: "#" lines above and below the table, income and
// expense in columns of their own, the date as eight digits and the time apart.
TEST(ChosenColumnsTest, BankCsvWithCommentLinesAndTwoAmountColumns) {
    const QString text = QStringLiteral(
        "# 招商银行交易记录\r\n"
        "# 账    号: [6214********1234]\r\n"
        "# 起始日期: [20230101]   终止日期: [20230131]\r\n"
        "# 导出时间: [2023-02-01 10:00:00]\r\n"
        "\r\n"
        "交易日期,交易时间,收入,支出,余额,交易类型,交易备注\r\n"
        "\t20230103,\t10:23:45,,88.50,9911.50,快捷支付,\"财付通-美团\"\r\n"
        "\t20230105,\t09:00:00,12000.00,,21911.50,代发工资,工资\r\n"
        "\t20230107,\t18:00:00,,,21911.50,冲正,\r\n"
        "\t20230108,\t18:00:00,,十块,21911.50,消费,坏的金额\r\n"
        "\t20230109,\t18:00:00,0.00,30.00,21881.50,消费,零收入\r\n"
        "\r\n"
        "# 收入合计: 1 笔，共 12000.00 元\r\n"
        "# 支出合计: 2 笔，共 118.50 元\r\n");
    BillFiles files;
    // The four # lines are indices 0 to 3 and the blank line is not in table.lines, so the header
    // is index 4, while bill.headerLine below keeps the file's numbering and says 6.
    const BillTable table = TableOf(files.writeGb18030(QStringLiteral("CMB.csv"), text));
    const int header = GuessHeaderRow(table);
    ASSERT_EQ(header, 4);
    EXPECT_EQ(table.lines[header].first(), QStringLiteral("交易日期"));

    // No time column is chosen, so each row's time is its date at midnight, as rows[0] shows; the
    // date cells still read although each starts with a tab.
    ColumnChoice choice;
    choice.headerRow = header;
    choice.dateColumn = 0;
    choice.incomeColumn = 2;
    choice.expenseColumn = 3;
    choice.goodsColumn = 5;
    choice.memoColumn = 6;
    const BillFile bill = Chosen(table, choice);
    EXPECT_EQ(bill.source, BillSource::Generic);
    EXPECT_EQ(bill.headerLine, 6);
    EXPECT_EQ(bill.header.value(6), QStringLiteral("交易备注"));
    // The # totals lines below the table give no rows, while rows with an empty or unreadable
    // amount stay so that their verdicts can say why.
    ASSERT_EQ(bill.rows.size(), 5);
    EXPECT_EQ(bill.rows[0].line, 7);
    EXPECT_EQ(bill.rows[0].time, QDateTime(QDate(2023, 1, 3), QTime(0, 0)));
    EXPECT_EQ(bill.rows[0].goods, QStringLiteral("快捷支付"));
    EXPECT_EQ(bill.rows[0].memo, QStringLiteral("财付通-美团"));
    // With two amount columns the filled one sets the direction: a 0.00 in the income column does
    // not count as filled, so the last row is a 30 expense, and a row with both empty reads as a
    // zero expense skipped as empty.
    ExpectRowsAndPlan(bill, {
        {"expense", kOut, "88.5", Kind::Post},
        {"income", kIn, "12000", Kind::Post, "", true},
        {"no amount", kOut, "0", Kind::Skip, "金额为空"},
        {"amount not a number", kOut, "0", Kind::Skip, "不是数字"},
        {"0.00 in the other column", kOut, "30", Kind::Post},
    });
}

// A statement with a signed amount column, cells padded with spaces and tabs, a preamble about
// the card, and a totals line.
TEST(ChosenColumnsTest, SignedAmountColumnAndPaddedCells) {
    const QString text = QStringLiteral(
        "明细查询,\n"
        "卡号: 6222********5678 ,户名: 张三,\n"
        "交易日期 ,摘要 ,交易场所 ,交易金额 ,余额 ,对方户名 ,\n"
        " 2023-01-03\t, 消费\t, 某超市 \t, -45.60\t, 954.40\t, 某超市有限公司\t,\n"
        " 2023/1/4 12:30\t, 转入\t, \t, \"+1,000.00\"\t, 1954.40\t, 李四\t,\n"
        " 2023-01-05\t, 消费\t, \t, 12.345678\t, 1954.40\t, \t,\n"
        " 合计\t, \t, \t, 954.40\t, \t, \t,\n");
    BillFiles files;
    const BillTable table = TableOf(files.writeGb18030(QStringLiteral("ICBC.csv"), text));
    // The two preamble lines put the header at index 2.
    ASSERT_EQ(GuessHeaderRow(table), 2);
    ColumnChoice choice;
    choice.headerRow = 2;
    choice.dateColumn = 0;
    choice.amountColumn = 3;
    choice.counterpartyColumn = 5;
    choice.goodsColumn = 1;
    const BillFile bill = Chosen(table, choice);
    // The 合计 line is not a row, leaving three.
    ASSERT_EQ(bill.rows.size(), 3);
    EXPECT_EQ(bill.rows[0].counterparty, QStringLiteral("某超市有限公司"));
    EXPECT_EQ(bill.rows[1].time, QDateTime(QDate(2023, 1, 4), QTime(12, 30)));
    // With one amount column the sign sets the direction: -45.60 is a 45.6 expense, "+1,000.00" a
    // 1000 income after its thousands separator goes, and an unsigned value counts as income;
    // 12.345678 has six decimals, more than the four allowed, so its amount is 0 and the row is
    // skipped.
    ExpectRowsAndPlan(bill, {
        {"minus is an expense", kOut, "45.6", Kind::Post},
        {"plus is an income", kIn, "1000", Kind::Post, "", true},
        {"too many decimals", kIn, "0", Kind::Skip, "4位小数"},
    });
}

TEST(ChosenColumnsTest, AChosenDateFormatAndRowsWithoutADate) {
    const QString text = QStringLiteral(
        "Date,Amount,Memo\n"
        "03/01/2023,-5.00,coffee\n"
        "04/01/2023,7.00,refund\n"
        ",,\n"
        "Total,2.00,\n");
    BillFiles files;
    // Plain UTF-8 without a byte-order mark.
    const BillTable table = TableOf(files.writeUtf8(QStringLiteral("plain.csv"), text, false));
    ColumnChoice choice;
    choice.headerRow = 0;
    choice.dateColumn = 0;
    // With dd/MM/yyyy the day comes first, so 03/01/2023 is day 3 of month 1.
    choice.dateFormat = QStringLiteral("dd/MM/yyyy");
    choice.amountColumn = 1;
    choice.memoColumn = 2;
    const BillFile bill = Chosen(table, choice);
    // The empty ",," row and the Total row are dropped, leaving the two dated rows.
    ASSERT_EQ(bill.rows.size(), 2);
    EXPECT_EQ(bill.rows[0].time.date(), QDate(2023, 1, 3));
    EXPECT_EQ(bill.rows[1].memo, QStringLiteral("refund"));

    // Without the format the dates do not read: the rows stay, for the user to see why they
    // are not posted, while the totals line (no digits where the date should be) goes.
    choice.dateFormat.clear();
    const BillFile guessed = Chosen(table, choice);
    ASSERT_EQ(guessed.rows.size(), 2);
    const BillPlan plan = PlanBill(guessed);
    for (const BillVerdict& verdict : plan.verdicts) {
        EXPECT_EQ(verdict.kind, Kind::Skip);
        EXPECT_TRUE(verdict.reason.contains(QStringLiteral("时间"))) << verdict.reason.toStdString();
    }
}

TEST(ChosenColumnsTest, AnIncompleteChoiceIsRefused) {
    // Two lines with their file numbers, built in memory so no file is written.
    BillTable table;
    table.lines = {{QStringLiteral("日期"), QStringLiteral("金额")}, {QStringLiteral("2023-01-01"), QStringLiteral("1")}};
    table.lineNumbers = {1, 2};
    ColumnChoice noDate;
    noDate.headerRow = 0;
    noDate.amountColumn = 1;
    // Each refusal's message names the column that is missing.
    EXPECT_TRUE(MustFail(ReadChosenColumns(table, noDate)).message.contains(QStringLiteral("日期")));
    ColumnChoice noAmount;
    noAmount.headerRow = 0;
    noAmount.dateColumn = 0;
    EXPECT_TRUE(MustFail(ReadChosenColumns(table, noAmount)).message.contains(QStringLiteral("金额")));
    ColumnChoice pastTheEnd;
    // A header row of 5 lies past the table's two lines; the error kind expected is NotUnderstood.
    pastTheEnd.headerRow = 5;
    pastTheEnd.dateColumn = 0;
    pastTheEnd.amountColumn = 1;
    EXPECT_EQ(MustFail(ReadChosenColumns(table, pastTheEnd)).kind, BillReadError::Kind::NotUnderstood);
}

}  // namespace
}  // namespace vestamor
