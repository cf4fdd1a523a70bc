#pragma once

#include <QMetaType>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace vestamor {

// An amount of money held exactly, in ten-thousandths of a yuan (the precision of the ledger's
// money columns). Every amount and balance in the program is a Money; sums never go through
// floating point.
class Money {
public:
    static constexpr std::int64_t kUnitsPerYuan = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }
    static constexpr Money fromYuan(std::int64_t yuan) { return Money(yuan * kUnitsPerYuan); }

    // Reads what a person types: "12.5", "12.50", "-5", "1,234.5", " 0.0004 ". Digits past the
    // fourth decimal are rounded half away from zero. Commas are accepted only as thousands
    // separators ("1,5" is refused). Anything that is not a plain decimal number gives nothing.
    static std::optional<Money> parse(const QString& text);

    constexpr std::int64_t units() const { return units_; }
    constexpr bool isZero() const { return units_ == 0; }
    constexpr bool isNegative() const { return units_ < 0; }
    constexpr Money abs() const { return Money(units_ < 0 ? -units_ : units_); }

    constexpr Money operator-() const { return Money(-units_); }
    constexpr Money operator+(Money other) const { return Money(units_ + other.units_); }
    constexpr Money operator-(Money other) const { return Money(units_ - other.units_); }
    constexpr Money operator*(std::int64_t factor) const { return Money(units_ * factor); }
    Money& operator+=(Money other) { units_ += other.units_; return *this; }
    // The sum, or nothing where it would not fit in 64 bits (values read from a damaged file).
    static std::optional<Money> checkedSum(Money a, Money b) {
        std::int64_t sum = 0;
        if (__builtin_add_overflow(a.units_, b.units_, &sum))
            return std::nullopt;
        return Money(sum);
    }
    Money& operator-=(Money other) { units_ -= other.units_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

    // "#.##": two decimals at most, trailing zeros dropped, zero shows as an empty text; an
    // amount with a third or fourth decimal shows every one of them.
    QString toGridText() const;
    // "0.##": the same, but zero shows as "0".
    QString toEditText() const;
    // "%.2f": always two decimals.
    QString toFixed2() const;
    // Every significant decimal (up to four), for places that must not lose a digit.
    QString toPlainText() const;

    // Only for display code that needs a number for a widget that cannot hold Money.
    double toDouble() const { return static_cast<double>(units_) / kUnitsPerYuan; }

private:
    constexpr explicit Money(std::int64_t units) : units_(units) {}
    std::int64_t units_ = 0;
};

// Anything below a thousandth of a yuan counts as no amount at all.
inline constexpr Money kLeastEntryAmount = Money::fromUnits(10);
// The largest amount one entry may carry, and the largest balance (either sign) an account or
// an entry may reach. A balance stays below 1e17 ten-thousandths, so any change of it by one
// entry (at most twice the largest amount, for a change of direction) never leaves 64 bits, and
// the balances of ninety accounts still add up inside 64 bits.
inline constexpr Money kMaxEntryAmount = Money::fromYuan(100'000'000'000);
inline constexpr Money kMaxBalance = Money::fromYuan(10'000'000'000'000);

// What a person typed into an amount field, judged on the digits as typed, before any rounding.
enum class AmountVerdict {
    Ok,
    NotNumber,        // "-", ".", "1,5"
    Zero,             // below 0.001 in size, empty text included
    Negative,
    TooManyDecimals,  // more than four significant decimals
    TooLarge,         // above kMaxEntryAmount
};
struct TypedAmount {
    AmountVerdict verdict = AmountVerdict::NotNumber;
    Money value;  // the amount when the verdict is Ok
};
// Checks in this order: a number at all, zero, negative, decimals, size; an empty text is zero.
TypedAmount JudgeTypedAmount(const QString& text);
// The message for a refused amount; empty for Ok.
QString AmountVerdictText(AmountVerdict verdict);
// The exact value of a typed amount: nothing when it is not a number, has more than four
// significant decimals or lies outside what Money holds. An empty text is 0.
std::optional<Money> ReadExactAmount(const QString& text);

}  // namespace vestamor

// A plain integer inside: a value can live in a QVariant's own space instead of on the heap,
// which every amount cell of a long list would otherwise pay for.
Q_DECLARE_TYPEINFO(vestamor::Money, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(vestamor::Money)
