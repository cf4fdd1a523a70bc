#include "common/money.h"

#include <QLocale>
#include <QStringList>

#include <limits>

namespace vestamor {

namespace {

// A plain decimal number as typed, split into its parts; the digits are kept as text so that
// nothing is lost before a caller has looked at them.
struct DecimalText {
    bool negative = false;
    QString whole;     // digits before the point, leading zeros included
    QString fraction;  // every digit after the point
};

bool AsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

std::optional<DecimalText> SplitDecimal(const QString& text) {
    QString s = text.trimmed();
    // A comma is taken only as a thousands separator in its proper place: read loosely, "1,5"
    // (a decimal comma) would become fifteen.
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    if (point >= 0 && s.indexOf(QLatin1Char(','), point) >= 0)
        return std::nullopt;
    const QString wholeText = point >= 0 ? s.left(point) : s;
    if (wholeText.contains(QLatin1Char(','))) {
        QString digits = wholeText;
        if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            digits.remove(0, 1);
        const QStringList groups = digits.split(QLatin1Char(','));
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return std::nullopt;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return std::nullopt;
    }
    s.remove(QLatin1Char(','));
    if (s.isEmpty())
        return std::nullopt;
    DecimalText d;
    int pos = 0;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        d.negative = s[0] == QLatin1Char('-');
        pos = 1;
    }
    for (; pos < s.size() && AsciiDigit(s[pos]); ++pos)
        d.whole += s[pos];
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        ++pos;
        for (; pos < s.size() && AsciiDigit(s[pos]); ++pos)
            d.fraction += s[pos];
    }
    if (pos != s.size() || d.whole.size() + d.fraction.size() == 0)
        return std::nullopt;
    return d;
}

// The digits without the zeros that do not count: leading ones of the whole part, trailing ones
// of the fraction.
void DropInsignificantZeros(DecimalText& d) {
    qsizetype lead = 0;
    while (lead < d.whole.size() && d.whole[lead] == QLatin1Char('0'))
        ++lead;
    d.whole.remove(0, lead);
    while (d.fraction.endsWith(QLatin1Char('0')))
        d.fraction.chop(1);
}

// The first four decimals as ten-thousandths.
std::int64_t FractionUnits(const DecimalText& d) {
    std::int64_t fraction = 0;
    for (int i = 0; i < 4; ++i)
        fraction = fraction * 10 + (i < d.fraction.size() ? d.fraction[i].unicode() - '0' : 0);
    return fraction;
}

// The whole part, or nothing when it has more than `maxDigits` significant digits.
std::optional<std::int64_t> WholeOf(const DecimalText& d, qsizetype maxDigits) {
    if (d.whole.size() > maxDigits)
        return std::nullopt;
    std::int64_t whole = 0;
    for (QChar c : d.whole)
        whole = whole * 10 + (c.unicode() - '0');
    return whole;
}

// Every amount read from text (a typed field, a cell, a file) is split here once: its sign,
// whole digits and decimals with the zeros that say nothing dropped. Nothing when it is not a
// number; an empty text is a number of no digits.
std::optional<DecimalText> ReadAmountDigits(const QString& text) {
    if (text.trimmed().isEmpty())
        return DecimalText{};
    auto split = SplitDecimal(text);
    if (!split)
        return std::nullopt;
    DropInsignificantZeros(*split);
    return split;
}

}  // namespace

std::optional<Money> Money::parse(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto d = ReadAmountDigits(text);
    if (!d)
        return std::nullopt;
    // A hundredth of the 64-bit range, so that sums of many such amounts still fit.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
    const auto whole = WholeOf(*d, 18);
    if (!whole || *whole > kLimit / kUnitsPerYuan)
        return std::nullopt;
    // Digits past the fourth decimal: half away from zero.
    const bool roundUp = d->fraction.size() > 4 && d->fraction[4].unicode() >= '5';
    const std::int64_t units = *whole * kUnitsPerYuan + FractionUnits(*d) + (roundUp ? 1 : 0);
    return Money(d->negative ? -units : units);
}

std::optional<Money> ReadExactAmount(const QString& text) {
    const auto d = ReadAmountDigits(text);
    if (!d || d->fraction.size() > 4)
        return std::nullopt;
    if (d->whole.isEmpty() && d->fraction.isEmpty())
        return Money();
    return Money::parse(text);
}

TypedAmount JudgeTypedAmount(const QString& text) {
    const auto d = ReadAmountDigits(text);
    if (!d)
        return {AmountVerdict::NotNumber, Money()};
    // Below 0.001: no whole part and nothing in the first three decimals (an empty text too).
    if (d->whole.isEmpty() && d->fraction.left(3).count(QLatin1Char('0')) == d->fraction.left(3).size())
        return {AmountVerdict::Zero, Money()};
    if (d->negative)
        return {AmountVerdict::Negative, Money()};
    if (d->fraction.size() > 4)
        return {AmountVerdict::TooManyDecimals, Money()};
    // Twelve digits hold kMaxEntryAmount; more can only be larger.
    const auto whole = WholeOf(*d, 12);
    if (!whole)
        return {AmountVerdict::TooLarge, Money()};
    const Money value = Money::fromUnits(*whole * Money::kUnitsPerYuan + FractionUnits(*d));
    if (value > kMaxEntryAmount)
        return {AmountVerdict::TooLarge, Money()};
    return {AmountVerdict::Ok, value};
}

QString AmountVerdictText(AmountVerdict verdict) {
    switch (verdict) {
    case AmountVerdict::Ok:
        return QString();
    case AmountVerdict::NotNumber:
        return QStringLiteral("金额应该是数字!");
    case AmountVerdict::Zero:
        return QStringLiteral("金额不应该为0!");
    case AmountVerdict::Negative:
        return QStringLiteral("金额不应该为负数!");
    case AmountVerdict::TooManyDecimals:
        return QStringLiteral("金额最多只能有4位小数!");
    case AmountVerdict::TooLarge:
        return QStringLiteral("金额太大! 一笔最多%1元。").arg(QLocale(QLocale::English).toString(kMaxEntryAmount.units() / Money::kUnitsPerYuan));
    }
    return QString();
}

namespace {

// Rounds to hundredths, half away from zero, and writes the two decimals.
QString formatTwoDecimals(std::int64_t units, bool dropTrailingZeros) {
    const bool negative = units < 0;
    std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(units + 1)) + 1
                                       : static_cast<std::uint64_t>(units);
    const std::uint64_t cents = (magnitude + 50) / 100;
    const std::uint64_t whole = cents / 100;
    const unsigned part = static_cast<unsigned>(cents % 100);
    QString out = QString::number(whole);
    if (!dropTrailingZeros) {
        out += QLatin1Char('.') + QString::number(part).rightJustified(2, QLatin1Char('0'));
    } else if (part != 0) {
        QString decimals = QString::number(part).rightJustified(2, QLatin1Char('0'));
        if (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        out += QLatin1Char('.') + decimals;
    }
    if (negative && cents != 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace

// An amount with a third or fourth decimal is shown with them: rounded to cents, 0.0001 would
// read as nothing at all and 12.345 as an amount it is not.
QString Money::toGridText() const {
    if (units_ % 100 != 0)
        return toPlainText();
    const QString text = formatTwoDecimals(units_, true);
    return text == QLatin1String("0") ? QString() : text;
}

QString Money::toEditText() const { return units_ % 100 != 0 ? toPlainText() : formatTwoDecimals(units_, true); }

QString Money::toFixed2() const { return formatTwoDecimals(units_, false); }

QString Money::toPlainText() const {
    const bool negative = units_ < 0;
    const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-(units_ + 1)) + 1
                                             : static_cast<std::uint64_t>(units_);
    QString out = QString::number(magnitude / kUnitsPerYuan);
    QString decimals = QString::number(magnitude % kUnitsPerYuan).rightJustified(4, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty())
        out += QLatin1Char('.') + decimals;
    if (negative)
        out.prepend(QLatin1Char('-'));
    return out;
}

}  // namespace vestamor
