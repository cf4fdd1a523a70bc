/*
 * Reads bill cells as payment apps, banks and spreadsheets write them. Both readers start from
 * BareCellText. Amounts then go through Money::parse and ReadExactAmount. Dates try an optional Qt
 * format, then two fixed patterns, then a spreadsheet day number.
 */
#include "bills/bill_cells.h"

#include <QRegularExpression>

#include <cmath>

namespace vestamor {

QString BareCellText(const QString& cell) {
    QString text = cell.trimmed();
    // For example, ="00123" (8 characters) becomes 00123: two characters come off the front and
    // one off the end.
    if (text.size() >= 3 && text.startsWith(QLatin1String("=\"")) && text.endsWith(QLatin1Char('"')))
        text = text.mid(2, text.size() - 3).trimmed();
    // An apostrophe before other text, as in 'abc, stays. The size check keeps text[1] in range.
    if (text.size() >= 2 && text.front() == QLatin1Char('\'')) {
        const QChar next = text[1];
        if (next.isDigit() || QStringLiteral("=+-@").contains(next))
            text = text.mid(1).trimmed();
    }
    return text;
}

BillAmount ReadBillAmount(const QString& cell, bool signedAmount) {
    // The cell as given is kept for the messages, while text is cut down.
    const QString shown = cell.trimmed();
    QString text = BareCellText(cell);
    // The sign may stand before or after the currency sign: "-¥5.00", "¥-5.00".
    QString sign;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        sign = text.left(1);
        text = text.mid(1).trimmed();
    }
    if (text.startsWith(QChar(0x00A5)) || text.startsWith(QChar(0xFFE5)))
        text = text.mid(1).trimmed();
    if (text.endsWith(QChar(0x5143)))  // 元
        text.chop(1);
    // Both orders end as sign then digits. "¥-5.00" loses ¥ and keeps -5.00, while "-¥5.00" keeps
    // - and loses ¥; both become "-5.00".
    text = sign + text.trimmed();

    BillAmount read;
    if (text.isEmpty()) {
        read.problem = QStringLiteral("金额为空");
        return read;
    }
    const std::optional<Money> rounded = Money::parse(text);
    if (!rounded) {
        // This only tells a too-long number from one that is not a number: 13 or more digits
        // before any decimals, with commas removed.
        static const QRegularExpression digits(QStringLiteral("^[-+]?\\d{13,}(\\.\\d*)?$"));
        if (digits.match(QString(text).remove(QLatin1Char(','))).hasMatch()) {
            read.problem = QStringLiteral("金额“%1”太大").arg(shown);
            return read;
        }
        read.problem = QStringLiteral("金额“%1”不是数字").arg(shown);
        return read;
    }
    const std::optional<Money> exact = ReadExactAmount(text);
    if (!exact) {
        read.problem = QStringLiteral("金额“%1”超过4位小数").arg(shown);
        return read;
    }
    if (exact->isNegative() && !signedAmount) {
        read.problem = QStringLiteral("金额“%1”是负数").arg(shown);
        return read;
    }
    if (exact->abs() > kMaxEntryAmount) {
        read.problem = QStringLiteral("金额“%1”太大").arg(shown);
        return read;
    }
    read.amount = *exact;
    return read;
}

namespace {

QDateTime Combine(int year, int month, int day, int hour, int minute, int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // An impossible date such as 2023-02-30 gives an invalid result rather than rolling over.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

// A day number of the 1900 date system, as a spreadsheet stores a date: read only in the years
// a bill can speak of, so that an amount or an order number is never taken for one.
QDateTime FromDayNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\d{5}(\\.\\d+)?$"));
    if (!number.match(text).hasMatch())
        return QDateTime();
    const double days = text.toDouble();
    if (days < 25569 || days >= 73051)  // 1970-01-01 .. 2100-01-01
        return QDateTime();
    // For "44969.8972", the whole 44969 days after 1899-12-30 is 2023-02-12, and 0.8972 × 86400
    // rounds to 77518 seconds, which is 21:31:58.
    const double whole = std::floor(days);
    const qint64 seconds = std::llround((days - whole) * 86400.0);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    return QDateTime(date, QTime(0, 0)).addSecs(seconds);
}

}  // namespace

QDateTime ReadBillTime(const QString& cell, const QString& format) {
    const QString text = BareCellText(cell);
    if (text.isEmpty())
        return QDateTime();
    // A format is tried as a date and time, then as a date alone at midnight. When both fail, the
    // fixed patterns still get their turn.
    if (!format.isEmpty()) {
        QDateTime read = QDateTime::fromString(text, format);
        if (read.isValid())
            return read;
        const QDate day = QDate::fromString(text, format);
        if (day.isValid())
            return QDateTime(day, QTime(0, 0));
    }
    static const QRegularExpression separated(QStringLiteral(
        "^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?"
        "(?:(?:\\s+|T)(\\d{1,2})[:：](\\d{1,2})(?:[:：](\\d{1,2})(?:\\.\\d+)?)?)?$"));
    static const QRegularExpression compact(
        QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:\\s*(\\d{2}):?(\\d{2})(?::?(\\d{2}))?)?$"));
    for (const QRegularExpression* pattern : {&separated, &compact}) {
        const QRegularExpressionMatch m = pattern->match(text);
        // Missing time groups capture empty text, which reads as 0, so a date alone gives
        // midnight. A pattern that matches but gives an impossible date returns invalid without
        // trying the day number.
        if (m.hasMatch())
            return Combine(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                           m.captured(5).toInt(), m.captured(6).toInt());
    }
    return FromDayNumber(text);
}

}  // namespace vestamor
