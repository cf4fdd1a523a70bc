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

void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class MoneyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MoneyParse, ReadsWhatAPersonTypes) {
    const ParseCase& c = GetParam();
    const std::optional<Money> parsed = Money::parse(QString::fromUtf8(c.text));
    if (!c.units) {
        EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->units();
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->units(), *c.units);
}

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

struct FormatCase {
    std::int64_t units;
    const char* grid;   // "#.##"
    const char* edit;   // "0.##"
    const char* fixed;  // "%.2f"
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.units << " units"; }

class MoneyFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MoneyFormat, ShowsTwoDecimalsRoundedHalfAwayFromZero) {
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
                      FormatCase{123450, "12.35", "12.35", "12.35"},
                      FormatCase{123449, "12.34", "12.34", "12.34"},
                      FormatCase{-123450, "-12.35", "-12.35", "-12.35"},
                      FormatCase{-50000, "-5", "-5", "-5.00"},
                      FormatCase{99950, "10", "10", "10.00"},
                      // Rounds to zero: no "-0".
                      FormatCase{40, "", "0", "0.00"},
                      FormatCase{-40, "", "0", "0.00"},
                      FormatCase{-50, "-0.01", "-0.01", "-0.01"},
                      FormatCase{12345678912, "1234567.89", "1234567.89", "1234567.89"},
                      FormatCase{92233720368540000, "9223372036854", "9223372036854", "9223372036854.00"}));

TEST(Money, TenTimesOneTenthIsExactlyOne) {
    const Money tenth = *Money::parse(QStringLiteral("0.1"));
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += tenth;
    EXPECT_EQ(sum, Money::fromYuan(1));
    EXPECT_EQ(tenth * 10, Money::fromYuan(1));
    EXPECT_EQ(Money::fromYuan(1) - tenth * 3, *Money::parse(QStringLiteral("0.7")));
}

TEST(Money, PlainTextKeepsEveryDecimal) {
    EXPECT_EQ(Money::fromUnits(123456).toPlainText(), QStringLiteral("12.3456"));
    EXPECT_EQ(Money::fromUnits(-4).toPlainText(), QStringLiteral("-0.0004"));
    EXPECT_EQ(Money::fromUnits(50000).toPlainText(), QStringLiteral("5"));
    EXPECT_EQ(Money().toPlainText(), QStringLiteral("0"));
    // What is written can be read back unchanged.
    for (std::int64_t units : {123456LL, -4LL, 10LL, -92233720368540000LL})
        EXPECT_EQ(Money::parse(Money::fromUnits(units).toPlainText())->units(), units);
}

TEST(Money, TravelsInAVariantAndComparesThere) {
    const QVariant a = QVariant::fromValue(Money::fromUnits(5));
    EXPECT_EQ(a, QVariant::fromValue(Money::fromUnits(5)));
    EXPECT_NE(a, QVariant::fromValue(Money::fromUnits(6)));
    EXPECT_EQ(a.value<Money>().units(), 5);
    EXPECT_TRUE(Money::fromUnits(-3) < Money());
    EXPECT_EQ(Money::fromUnits(-3).abs(), Money::fromUnits(3));
}

}  // namespace
