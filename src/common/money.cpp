#include "common/money.h"

#include <QStringList>

#include <limits>

namespace vestamor {

std::optional<Money> Money::parse(const QString& text) {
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
    bool negative = false;
    int pos = 0;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        negative = s[0] == QLatin1Char('-');
        pos = 1;
    }
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 100;
    std::int64_t whole = 0;
    int wholeDigits = 0;
    for (; pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128; ++pos, ++wholeDigits) {
        whole = whole * 10 + (s[pos].unicode() - '0');
        if (whole > kLimit / kUnitsPerYuan)
            return std::nullopt;
    }
    std::int64_t fraction = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    if (pos < s.size() && s[pos] == QLatin1Char('.')) {
        ++pos;
        for (; pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128; ++pos, ++fractionDigits) {
            const int digit = s[pos].unicode() - '0';
            if (fractionDigits < 4)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == 4)
                roundUp = digit >= 5;
        }
    }
    if (pos != s.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    for (int i = fractionDigits; i < 4; ++i)
        fraction *= 10;
    std::int64_t units = whole * kUnitsPerYuan + fraction + (roundUp ? 1 : 0);
    return Money(negative ? -units : units);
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

QString Money::toGridText() const {
    const QString text = formatTwoDecimals(units_, true);
    return text == QLatin1String("0") ? QString() : text;
}

QString Money::toEditText() const { return formatTwoDecimals(units_, true); }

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
