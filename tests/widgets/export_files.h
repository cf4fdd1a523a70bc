#pragma once

// Reading back what an export wrote: CSV by RFC 4180, and the first worksheet of an .xlsx
// workbook (taken out of the zip by unzip and read as XML).

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace vestamor::testing {

// The records of a CSV file that starts with a UTF-8 byte-order mark; lines end in CR LF.
inline QList<QStringList> ReadCsv(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const QString text = QString::fromUtf8(bytes.mid(3));
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (ch == QLatin1Char(',')) {
            record << field;
            field.clear();
            fieldStarted = false;
        } else if (ch == QLatin1Char('\r')) {
            EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) << "a bare CR ends a line";
        } else if (ch == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            fieldStarted = false;
        } else {
            field += ch;
            fieldStarted = true;
        }
    }
    EXPECT_FALSE(quoted) << "a quoted field is not closed";
    EXPECT_TRUE(field.isEmpty() && record.isEmpty()) << "the last line does not end in CR LF";
    return records;
}

// One member of a zip file, by unzip.
inline QByteArray ZipMember(const QString& zip, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    EXPECT_TRUE(unzip.waitForFinished(120000));
    EXPECT_EQ(unzip.exitCode(), 0) << "unzip " << member.toStdString() << ": " << unzip.readAllStandardError().toStdString();
    return unzip.readAllStandardOutput();
}

struct SheetCell {
    QString type;   // "n" for a number, "inlineStr" or "s" for text
    QString value;  // the number as written, or the text
    QString style;  // the "s" attribute
};

// A sheet's text with the characters XML cannot carry written as "_x000D_" read back.
inline QString Unescaped(const QString& text) {
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    for (auto match = escaped.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The cells of the workbook's first sheet by their reference ("A1"), texts unescaped.
inline QMap<QString, SheetCell> ReadSheet(const QString& path) {
    QMap<QString, SheetCell> cells;
    QXmlStreamReader xml(ZipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    SheetCell cell;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            ref = xml.attributes().value(QLatin1String("r")).toString();
            cell = SheetCell();
            cell.type = xml.attributes().value(QLatin1String("t")).toString();
            if (cell.type.isEmpty())
                cell.type = QStringLiteral("n");
            cell.style = xml.attributes().value(QLatin1String("s")).toString();
        } else if (xml.isStartElement() && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t"))) {
            cell.value += Unescaped(xml.readElementText());
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            cells.insert(ref, cell);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

// "A", "B", ... for a column counted from 0 (enough for the lists of this program).
inline QString ColumnLetter(int column) { return QString(QChar(u'A' + column)); }
inline QString CellRef(int row, int column) { return ColumnLetter(column) + QString::number(row + 1); }

}  // namespace vestamor::testing
