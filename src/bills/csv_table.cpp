#include "bills/csv_table.h"

#include <QStringDecoder>

namespace vestamor {

std::optional<QString> DecodeBillText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Stateless);
        QString text = utf16(bytes.mid(2));
        if (utf16.hasError())
            return std::nullopt;
        return text;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // A GBK file is nearly never valid UTF-8 (its two-byte characters break UTF-8's rules within
    // a few characters), so failing UTF-8 is the sign of the Chinese national encoding.
    QStringDecoder gb(QByteArrayLiteral("GB18030").constData(), QStringConverter::Flag::Stateless);
    if (!gb.isValid())
        return std::nullopt;
    text = gb(bytes);
    if (gb.hasError())
        return std::nullopt;
    return text;
}

QChar GuessSeparator(const QString& text) {
    const QStringView head = QStringView(text).left(4096);
    return head.count(QLatin1Char(',')) == 0 && head.count(QLatin1Char('\t')) > 0 ? QLatin1Char('\t')
                                                                                  : QLatin1Char(',');
}

void SplitCsv(const QString& text, QChar separator, QVector<QStringList>& lines, QVector<int>& lineNumbers) {
    QStringList record;
    QString cell;
    bool quoted = false;
    // Whether a quote seen now opens a quoted cell: only before anything but blanks.
    bool cellBlank = true;
    int line = 1;
    int recordLine = 1;

    // A quoted cell keeps its text as written (a memo may begin or end with spaces); an unquoted
    // one loses the padding the apps put around it.
    bool wasQuoted = false;
    auto endCell = [&] {
        record << (wasQuoted ? cell : cell.trimmed());
        cell.clear();
        cellBlank = true;
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endCell();
        while (!record.isEmpty() && record.last().isEmpty())
            record.removeLast();
        if (!record.isEmpty()) {
            lines << record;
            lineNumbers << recordLine;
        }
        record.clear();
    };

    const qsizetype size = text.size();
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = chars[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < size && chars[i + 1] == QLatin1Char('"')) {
                    cell += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && !(i + 1 < size && chars[i + 1] == QLatin1Char('\n'))))
                    ++line;
                cell += ch;
            }
            continue;
        }
        if (ch == separator) {
            endCell();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < size && chars[i + 1] == QLatin1Char('\n'))
                ++i;
            endRecord();
            ++line;
            recordLine = line;
        } else if (ch == QLatin1Char('"') && cellBlank) {
            quoted = true;
            cellBlank = false;
            cell.clear();
        } else if (wasQuoted && (ch == QLatin1Char(' ') || ch == QLatin1Char('\t'))) {
            // Blanks between a closing quote and the separator belong to no cell.
        } else {
            cell += ch;
            if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t'))
                cellBlank = false;
        }
    }
    if (!cell.isEmpty() || !record.isEmpty())
        endRecord();
}

}  // namespace vestamor
