/*
 * Tests Money, a fixed-point amount counted in ten-thousandths of a yuan (12.5 is 125000 units) in
 * a 64-bit integer, together with the checks on typed input. Money::parse reads text and rounds
 * past the fourth decimal half away from zero. The three text forms differ in how they show zero,
 * trailing zeros and rounding. JudgeTypedAmount and ReadExactAmount judge the digits as typed
 * instead of rounding, and arithmetic, comparison and carriage in a QVariant must stay exact.
 */
#include "common/money.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <optional>

using vestamor::Money;

namespace {

struct ParseCase {
    const char* text;
    std::optional<std::int64_t> units;  // nothing: the text is refused
};

// gtest calls PrintTo to name the parameter in its output, so the text is shown instead of raw
// bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class MoneyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MoneyParse, ReadsWhatAPersonTypes) {
    const ParseCase& c = GetParam();
    const std::optional<Money> parsed = Money::parse(QString::fromUtf8(c.text));
    if (!c.units) {
        // The streamed message is only evaluated when the check fails, that is when a value is
        // present, so parsed-> is never applied to an empty optional.
        EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->units();
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->units(), *c.units);
}

// Parse accepts one sign with no space after it and spaces around the number; it refuses
// full-width digits, a second point and an exponent. Commas must group exactly three digits after
// a first group of one to three, so 123,456 is accepted and 1234,567 refused. 12.345678 rounds its
// 123456.78 units to 123457, 1.99995 becomes 20000, and the whole part may reach 9223372036854,
// which is 92233720368540000 units.
INSTANTIATE_TEST_SUITE_P(
    Table, MoneyParse,
    ::testing::Values(
        ParseCase{"12.5", 125000}, ParseCase{"12.50", 125000}, ParseCase{"0.0004", 4},
        ParseCase{"-5", -50000}, ParseCase{"+3", 30000}, ParseCase{"1,234.5", 12345000},
        ParseCase{"  7 ", 70000}, ParseCase{".5", 5000}, ParseCase{"5.", 50000},
        ParseCase{"0", 0}, ParseCase{"-0", 0},
        // Beyond the fourth decimal: half away from zero.
        ParseCase{"0.00005", 1}, ParseCase{"0.00004999", 0}, ParseCase{"-0.00005", -1},
        ParseCase{"12.345678", 123457}, ParseCase{"1.99995", 20000}, ParseCase{"-1.99995", -20000},
        // The largest whole part accepted, and the first one refused.
        ParseCase{"9223372036854", 92233720368540000}, ParseCase{"9223372036855", std::nullopt},
        ParseCase{"99999999999999999999999", std::nullopt},
        ParseCase{"abc", std::nullopt}, ParseCase{"", std::nullopt}, ParseCase{"   ", std::nullopt},
        ParseCase{"1.2.3", std::nullopt}, ParseCase{"-", std::nullopt}, ParseCase{".", std::nullopt},
        ParseCase{"1e5", std::nullopt}, ParseCase{"12a", std::nullopt}, ParseCase{"- 5", std::nullopt},
        ParseCase{"--5", std::nullopt},
        // Commas only where thousands are grouped: a decimal comma must not make "1,5" fifteen.
        ParseCase{"1,234,567.5", 12345675000}, ParseCase{"-1,234", -12340000}, ParseCase{"123,456", 1234560000},
        ParseCase{"1,5", std::nullopt}, ParseCase{"12,34", std::nullopt}, ParseCase{"0.1,2", std::nullopt},
        ParseCase{",5", std::nullopt}, ParseCase{"1,234,", std::nullopt}, ParseCase{"1234,567", std::nullopt},
        ParseCase{"1,,234", std::nullopt}, ParseCase{"１２", std::nullopt}, ParseCase{"1 000", std::nullopt}));

// toGridText and toEditText show up to four decimals without trailing zeros and differ only at
// zero, which the grid leaves blank. toFixed2 rounds half away from zero to two places. A negative
// amount that rounds to zero shows as 0.00 with no sign, while -50 units gives -0.01.
struct FormatCase {
    std::int64_t units;
    const char* grid;   // "#.##"
    const char* edit;   // "0.##"
    const char* fixed;  // "%.2f"
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.units << " units"; }

class MoneyFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MoneyFormat, ShowsTwoDecimalsOrEveryDecimalThatIsThere) {
    const FormatCase& c = GetParam();
    const Money m = Money::fromUnits(c.units);
    EXPECT_EQ(m.toGridText().toStdString(), c.grid);
    EXPECT_EQ(m.toEditText().toStdString(), c.edit);
    EXPECT_EQ(m.toFixed2().toStdString(), c.fixed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MoneyFormat,
    ::testing::Values(FormatCase{0, "", "0", "0.00"},
                      FormatCase{125000, "12.5", "12.5", "12.50"},
                      FormatCase{1000000, "100", "100", "100.00"},
                      FormatCase{500, "0.05", "0.05", "0.05"},
                      FormatCase{5000, "0.5", "0.5", "0.50"},
                      // A third or fourth decimal is shown, never rounded away.
                      FormatCase{123450, "12.345", "12.345", "12.35"},
                      FormatCase{123449, "12.3449", "12.3449", "12.34"},
                      FormatCase{-123450, "-12.345", "-12.345", "-12.35"},
                      FormatCase{-50000, "-5", "-5", "-5.00"},
                      FormatCase{99950, "9.995", "9.995", "10.00"},
                      FormatCase{1, "0.0001", "0.0001", "0.00"},
                      FormatCase{40, "0.004", "0.004", "0.00"},
                      FormatCase{-40, "-0.004", "-0.004", "0.00"},
                      FormatCase{-50, "-0.005", "-0.005", "-0.01"},
                      FormatCase{12345678912, "1234567.8912", "1234567.8912", "1234567.89"},
                      FormatCase{12345678900, "1234567.89", "1234567.89", "1234567.89"},
                      FormatCase{92233720368540000, "9223372036854", "9223372036854", "9223372036854.00"}));

// units is compared only for Ok; the other cases carry 0 there.
struct JudgeCase {
    const char* text;
    vestamor::AmountVerdict verdict;
    std::int64_t units;  // when the verdict is Ok
};

void PrintTo(const JudgeCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class TypedAmountJudge : public ::testing::TestWithParam<JudgeCase> {};

// The checks look at the digits as typed: rounding first would let 0.00099 pass as 0.001 and
// 1.23456 as 1.2346, and a number too large for the engine must still be called a number.
TEST_P(TypedAmountJudge, JudgesTheDigitsAsTyped) {
    const JudgeCase& c = GetParam();
    const vestamor::TypedAmount judged = vestamor::JudgeTypedAmount(QString::fromUtf8(c.text));
    EXPECT_EQ(judged.verdict, c.verdict);
    if (c.verdict == vestamor::AmountVerdict::Ok) {
        EXPECT_EQ(judged.value.units(), c.units);
    }
}

using V = vestamor::AmountVerdict;
// The table fixes the order of checks: -0.00099 is Zero, not Negative, and -1.23456 is Negative,
// not TooManyDecimals. Each value here below 0.001 is Zero, and trailing zeros do not count as
// decimals, so 1.23450 is Ok. Leading zeros are allowed, and the cap is 100,000,000,000 yuan,
// 10^15 units, with any fraction above it TooLarge.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedAmountJudge,
    ::testing::Values(
        JudgeCase{"12.5", V::Ok, 125000}, JudgeCase{"0.001", V::Ok, 10}, JudgeCase{"0.0010", V::Ok, 10},
        JudgeCase{"1,234.5678", V::Ok, 12345678}, JudgeCase{"1.23450", V::Ok, 12345},
        JudgeCase{"0.00099", V::Zero, 0}, JudgeCase{"0.0009999999", V::Zero, 0}, JudgeCase{"-0.00099", V::Zero, 0},
        JudgeCase{"0", V::Zero, 0}, JudgeCase{"", V::Zero, 0}, JudgeCase{"0.000", V::Zero, 0},
        JudgeCase{"-5", V::Negative, 0}, JudgeCase{"-1.23456", V::Negative, 0},
        JudgeCase{"1.23456", V::TooManyDecimals, 0}, JudgeCase{"0.00101", V::TooManyDecimals, 0},
        // The largest amount an entry may carry, and just above it.
        JudgeCase{"100000000000", V::Ok, 1000000000000000}, JudgeCase{"100,000,000,000.0000", V::Ok, 1000000000000000},
        JudgeCase{"100000000000.0001", V::TooLarge, 0}, JudgeCase{"100000000001", V::TooLarge, 0},
        JudgeCase{"1000000000000000", V::TooLarge, 0}, JudgeCase{"99999999999999999999999999", V::TooLarge, 0},
        JudgeCase{"000000000000000000012", V::Ok, 120000},
        JudgeCase{"-", V::NotNumber, 0}, JudgeCase{".", V::NotNumber, 0}, JudgeCase{"1,5", V::NotNumber, 0}));

// Each refusal has its message: the TooLarge one must quote the cap with thousands grouping, and
// Ok has none.
TEST(TypedAmountJudge, EveryRefusalHasAChineseMessageAndTheLimitIsNamed) {
    EXPECT_EQ(vestamor::AmountVerdictText(V::Zero), QStringLiteral("金额不应该为0!"));
    EXPECT_EQ(vestamor::AmountVerdictText(V::Negative), QStringLiteral("金额不应该为负数!"));
    EXPECT_EQ(vestamor::AmountVerdictText(V::NotNumber), QStringLiteral("金额应该是数字!"));
    EXPECT_TRUE(vestamor::AmountVerdictText(V::TooManyDecimals).contains(QStringLiteral("4位小数")));
    const QString tooLarge = vestamor::AmountVerdictText(V::TooLarge);
    EXPECT_TRUE(tooLarge.startsWith(QStringLiteral("金额太大"))) << tooLarge.toStdString();
    EXPECT_TRUE(tooLarge.contains(QStringLiteral("100,000,000,000"))) << tooLarge.toStdString();
    EXPECT_TRUE(vestamor::AmountVerdictText(V::Ok).isEmpty());
}

// Up to four decimals, not counting trailing zeros, are read as they are, and empty text reads as
// zero. A fifth significant decimal, a bare sign and a whole part past parse's limit give no
// value.
TEST(Money, ExactAmountRefusesWhatItWouldHaveToRound) {
    EXPECT_EQ(vestamor::ReadExactAmount(QStringLiteral("1.2345"))->units(), 12345);
    EXPECT_EQ(vestamor::ReadExactAmount(QStringLiteral("1.234500"))->units(), 12345);
    EXPECT_EQ(vestamor::ReadExactAmount(QString())->units(), 0);
    EXPECT_FALSE(vestamor::ReadExactAmount(QStringLiteral("1.23456")).has_value());
    EXPECT_FALSE(vestamor::ReadExactAmount(QStringLiteral("-")).has_value());
    EXPECT_FALSE(vestamor::ReadExactAmount(QStringLiteral("9223372036855")).has_value());
}

// Ten additions of 1000 units make exactly 10000, and 10000 - 3 × 1000 is the 7000 units of 0.7.
TEST(Money, TenTimesOneTenthIsExactlyOne) {
    const Money tenth = *Money::parse(QStringLiteral("0.1"));
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += tenth;
    EXPECT_EQ(sum, Money::fromYuan(1));
    EXPECT_EQ(tenth * 10, Money::fromYuan(1));
    EXPECT_EQ(Money::fromYuan(1) - tenth * 3, *Money::parse(QStringLiteral("0.7")));
}

// Plain text drops trailing zeros and grouping, so parse reads back exactly the units written,
// down to the most negative amount in the loop.
TEST(Money, PlainTextKeepsEveryDecimal) {
    EXPECT_EQ(Money::fromUnits(123456).toPlainText(), QStringLiteral("12.3456"));
    EXPECT_EQ(Money::fromUnits(-4).toPlainText(), QStringLiteral("-0.0004"));
    EXPECT_EQ(Money::fromUnits(50000).toPlainText(), QStringLiteral("5"));
    EXPECT_EQ(Money().toPlainText(), QStringLiteral("0"));
    // What is written can be read back unchanged.
    for (std::int64_t units : {123456LL, -4LL, 10LL, -92233720368540000LL})
        EXPECT_EQ(Money::parse(Money::fromUnits(units).toPlainText())->units(), units);
}

// Two QVariants holding Money compare by value, so 5 and 6 units differ.
TEST(Money, TravelsInAVariantAndComparesThere) {
    const QVariant a = QVariant::fromValue(Money::fromUnits(5));
    EXPECT_EQ(a, QVariant::fromValue(Money::fromUnits(5)));
    EXPECT_NE(a, QVariant::fromValue(Money::fromUnits(6)));
    EXPECT_EQ(a.value<Money>().units(), 5);
    EXPECT_TRUE(Money::fromUnits(-3) < Money());
    EXPECT_EQ(Money::fromUnits(-3).abs(), Money::fromUnits(3));
}

}  // namespace
