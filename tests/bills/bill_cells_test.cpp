/*
 * Table tests for the parsers that read bill cells written by apps, banks and spreadsheets. They
 * read amounts into fixed-point units, timestamps into QDateTime, and cell text with its
 * spreadsheet quoting taken off. Each case gives the cell text and either the value expected or a
 * word the problem message must hold, so a refused cell is checked by its message.
 */
#include "bills/bill_cells.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

// Units are ten-thousandths: "28.16" reads as 281600 and "0.0001" as 1. signedAmount decides
// whether a minus sign is accepted or reported as 负数.
struct AmountCase {
    const char* cell;
    bool signedAmount;
    std::int64_t units;   // expected when read
    const char* problem;  // a word the problem must hold, or nullptr when read
};

TEST(BillAmountTest, ReadsWhatAppsBanksAndSpreadsheetsWrite) {
    const AmountCase cases[] = {
        {"28.16", false, 281600, nullptr},
        {"¥28.16", false, 281600, nullptr},
        {"￥28.16", false, 281600, nullptr},
        {"  \t1,234.50\t ", false, 12345000, nullptr},
        {"¥1,234.50", false, 12345000, nullptr},
        {"12.00元", false, 120000, nullptr},
        {"=\"56.70\"", false, 567000, nullptr},
        {"0.0001", false, 1, nullptr},
        {"-¥5.00", true, -50000, nullptr},
        {"¥-5.00", true, -50000, nullptr},
        {"+5", true, 50000, nullptr},
        // What must not become an amount.
        {"", false, 0, "为空"},
        {"¥", false, 0, "为空"},
        {"abc", false, 0, "不是数字"},
        {"1,5", false, 0, "不是数字"},
        {"12.3.4", false, 0, "不是数字"},
        {"1.23456", false, 0, "4位小数"},
        {"-5.00", false, 0, "负数"},
        {"-¥5.00", false, 0, "负数"},
        {"999999999999999", false, 0, "太大"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.cell);
        // Cells are UTF-8 literals, so the currency signs and 元 arrive as single characters.
        const BillAmount read = ReadBillAmount(QString::fromUtf8(c.cell), c.signedAmount);
        if (c.problem) {
            EXPECT_TRUE(read.problem.contains(QString::fromUtf8(c.problem))) << read.problem.toStdString();
        } else {
            // A read cell carries an empty problem; an amount is only checked when there is no
            // problem.
            EXPECT_EQ(read.problem, QString());
            EXPECT_EQ(read.amount.units(), c.units);
        }
    }
}

TEST(BillTimeTest, ReadsTheWaysDatesAreWritten) {
    const QDateTime evening(QDate(2023, 2, 12), QTime(21, 32, 5));
    const QDateTime minute(QDate(2023, 2, 12), QTime(21, 32));
    // Expected wherever the cell has a date but no time.
    const QDateTime midnight(QDate(2023, 2, 12), QTime(0, 0));
    const struct {
        const char* cell;
        QDateTime expected;
    } cases[] = {
        {"2023-02-12 21:32:05", evening},
        {"2023-02-12 21:32", minute},
        {"2023/2/12 21:32", minute},
        {"2023/02/12 21:32:05", evening},
        {" 2023-2-12\t", midnight},
        {"20230212", midnight},
        {"20230212 213205", evening},
        {"2023年2月12日", midnight},
        {"2023-02-12T21:32:05", evening},
        {"2023.02.12", midnight},
        {"'2023-02-12", midnight},
        // A day number left by a spreadsheet that lost the cell's date format.
        {"44969", midnight},
        {"44969.5", QDateTime(QDate(2023, 2, 12), QTime(12, 0))},
        // Not dates.
        {"", QDateTime()},
        {"合计", QDateTime()},
        {"2023-02-30", QDateTime()},
        {"2023-02-12 25:00", QDateTime()},
        {"28.16", QDateTime()},
        {"2023021212345678", QDateTime()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(ReadBillTime(QString::fromUtf8(c.cell)), c.expected);
    }
}

TEST(BillTimeTest, AChosenFormatReadsWhatNoGuessWould) {
    // Day-first text is read only when the format is supplied; without it the call gives an
    // invalid QDateTime.
    EXPECT_EQ(ReadBillTime(QStringLiteral("12/02/2023"), QStringLiteral("dd/MM/yyyy")),
              QDateTime(QDate(2023, 2, 12), QTime(0, 0)));
    EXPECT_FALSE(ReadBillTime(QStringLiteral("12/02/2023")).isValid());
    // The format does not stop the usual ways from being read.
    EXPECT_EQ(ReadBillTime(QStringLiteral("2023-02-12"), QStringLiteral("dd/MM/yyyy")),
              QDateTime(QDate(2023, 2, 12), QTime(0, 0)));
}

// The =" " wrapper, a leading apostrophe and the surrounding whitespace all go, leaving the long
// digit string unchanged.
TEST(BareCellTextTest, TakesOffWhatSpreadsheetsAddToKeepText) {
    EXPECT_EQ(BareCellText(QStringLiteral(" =\"2023021222001400001234567890\" ")),
              QStringLiteral("2023021222001400001234567890"));
    EXPECT_EQ(BareCellText(QStringLiteral("'2023021222001400001234567890\t")),
              QStringLiteral("2023021222001400001234567890"));
    // Only the apostrophe goes, so the text comes back as a formula string and not as anything
    // evaluated.
    EXPECT_EQ(BareCellText(QStringLiteral("'=SUM(A1)")), QStringLiteral("=SUM(A1)"));
    // An apostrophe that is part of the text stays.
    EXPECT_EQ(BareCellText(QStringLiteral("'s Shop")), QStringLiteral("'s Shop"));
}

}  // namespace
}  // namespace vestamor
