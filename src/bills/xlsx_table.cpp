/*
 * Turns the bytes of an .xlsx workbook into rows of cell text from one worksheet, and lists what
 * any zip holds. ReadXlsxRows opens the bytes as a libzip archive and reads parts in a fixed
 * order: workbook.xml for the first sheet's relation id and the 1904 flag, then the workbook
 * relations for the sheet, shared-strings and styles paths, then shared strings and date styles,
 * and last the sheet itself. Each part goes through ReadPart, which caps its size and checks that
 * it was read whole. The first failure leaves a Chinese message in XlsxRows::error and stops the
 * read. SheetContext carries the shared strings, date styles and date system into CellText for
 * every cell.
 */
#include "bills/xlsx_table.h"

#include <zip.h>

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace vestamor {

namespace {

// A part of a workbook larger than this unpacked is not a household's bill but a zip bomb.
constexpr zip_uint64_t kMaxPartSize = 256u * 1024 * 1024;
// Cells further right than this are never part of a bill's table.
constexpr int kMaxColumns = 1024;

// Frees the archive with zip_discard, which drops it without writing anything back; the archive is
// opened read-only, so nothing is lost.
struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// The archive over the bytes, which must outlive it; nothing when it is not a whole zip.
ZipPtr OpenZip(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 means the source does not free the buffer, so `bytes` must stay alive as
    // long as the archive; both callers keep the bytes and the archive within one call.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    // On success the archive owns the source; only when opening fails does the source still belong
    // to this function, so it must be freed here.
    if (!zip) {
        zip_source_free(source);
        return nullptr;
    }
    return ZipPtr(zip);
}

// One part of the archive unpacked; "" in `error` when it was read whole.
QByteArray ReadPart(zip_t* zip, const QString& name, QString& error, bool* missing = nullptr) {
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(zip, utf8.constData(), 0);
    // With `missing` given, an absent part is not an error: the flag is set and `error` is left as
    // it was, so the caller decides whether the part was optional. `error` is only written on
    // failure, so callers pass it empty and test it after each call.
    if (index < 0) {
        if (missing)
            *missing = true;
        else
            error = QStringLiteral("Excel 文件中缺少“%1”，文件不完整，请重新下载账单。").arg(name);
        return QByteArray();
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        error = QStringLiteral("Excel 文件已损坏，无法读取“%1”。请重新下载账单。").arg(name);
        return QByteArray();
    }
    // Checked before anything is allocated, since this size from the archive's directory sets the
    // buffer below.
    if (stat.size > kMaxPartSize) {
        error = QStringLiteral("Excel 文件中的“%1”太大，不像是账单。").arg(name);
        return QByteArray();
    }
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        error = QStringLiteral("Excel 文件已损坏或加了密码，无法读取“%1”。").arg(name);
        return QByteArray();
    }
    QByteArray data(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    zip_int64_t total = 0;
    // zip_fread may return fewer bytes than asked, so it loops until the stated size is filled; a
    // return of 0 or -1 ends the loop early and leaves `total` short.
    while (total < static_cast<zip_int64_t>(stat.size)) {
        const zip_int64_t got = zip_fread(file, data.data() + total, stat.size - static_cast<zip_uint64_t>(total));
        if (got <= 0)
            break;
        total += got;
    }
    // The checksum is compared when the end is read: a damaged part fails here.
    char extra = 0;
    // A short read skips the extra read and sets tail to -1; a whole read must then find the end
    // of data, 0. Any other result, a byte past the stated size or -1 from the final check, counts
    // as damage.
    const zip_int64_t tail = total == static_cast<zip_int64_t>(stat.size) ? zip_fread(file, &extra, 1) : -1;
    zip_fclose(file);
    if (tail != 0) {
        error = QStringLiteral("Excel 文件已损坏，“%1”读不完整。请重新下载账单。").arg(name);
        return QByteArray();
    }
    return data;
}

// Puts the reader's own error text after the part name; the shared-strings and sheet readers set
// it when their XML stops parsing.
QString XmlError(const QXmlStreamReader& xml, const QString& part) {
    return QStringLiteral("Excel 文件中的“%1”已损坏（%2），请重新下载账单。").arg(part, xml.errorString());
}

// The reader hands out its attributes as a copy: an element's are taken once and looked up here.
QStringView Attribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    // The reader processes namespaces, so name() is the local name: a "r:id" attribute matches
    // "id".
    for (const QXmlStreamAttribute& attribute : attributes)
        if (attribute.name() == name)
            return attribute.value();
    // An empty view when the attribute is absent; callers then get empty strings, or 0 from toInt,
    // e.g. a cell with no s= has style 0.
    return QStringView();
}

// The files a workbook's relations name, by type: "worksheet" (the first one), "sharedStrings",
// "styles", keyed on the relation's id for sheets.
struct Relations {
    // The target of every relation by its Id, not only sheets; ReadXlsxRows looks up the first
    // sheet's id here.
    QHash<QString, QString> byId;
    QString sharedStrings;
    QString styles;
};

// A target starting with '/' is taken from the archive root, any other relative to xl/:
// "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml",
// and "./styles.xml" becomes "xl/./styles.xml", then "xl/styles.xml".
QString PartPath(QStringView target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1).toString();
    QString path = QStringLiteral("xl/") + target.toString();
    path.replace(QLatin1String("/./"), QLatin1String("/"));
    return path;
}

// Reads every <Relationship> in document order; when two share a type, the later one's target is
// kept.
Relations ReadRelations(const QByteArray& xmlBytes) {
    Relations relations;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringView type = Attribute(attributes, QLatin1String("Type"));
        const QString target = PartPath(Attribute(attributes, QLatin1String("Target")));
        relations.byId.insert(Attribute(attributes, QLatin1String("Id")).toString(), target);
        if (type.endsWith(QLatin1String("/sharedStrings")))
            relations.sharedStrings = target;
        else if (type.endsWith(QLatin1String("/styles")))
            relations.styles = target;
    }
    return relations;
}

// firstSheetId is the relation id of the first <sheet> listed, empty when there is none; date1904
// picks the day from which date serials count.
struct WorkbookFacts {
    QString firstSheetId;
    bool date1904 = false;
};

WorkbookFacts ReadWorkbook(const QByteArray& xmlBytes) {
    WorkbookFacts facts;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView value = Attribute(attributes, QLatin1String("date1904"));
            facts.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet") && facts.firstSheetId.isEmpty()) {
            facts.firstSheetId = Attribute(attributes, QLatin1String("id")).toString();
        }
    }
    return facts;
}

// Whether a number format shows a date or a time: the built-in ones by number, a workbook's own
// by its code, once quoted text, [colours] and escaped characters are taken out.
bool IsDateFormatCode(const QString& code) {
    QString bare;
    bool inQuotes = false;
    bool inBrackets = false;
    // One pass drops quoted text, bracketed text and the character after \, _ or *, lowering the
    // rest: [Red]0.00"d" leaves 0.00 (no date), while yyyy-mm-dd keeps its letters (a date).
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (inQuotes) {
            inQuotes = ch != QLatin1Char('"');
        } else if (inBrackets) {
            inBrackets = ch != QLatin1Char(']');
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
        } else if (ch == QLatin1Char('[')) {
            inBrackets = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else {
            bare += ch.toLower();
        }
    }
    // A code holding General is never a date, whatever else it holds.
    if (bare.contains(QLatin1String("general")))
        return false;
    // Any letter for year, day, month or minute, hour or second makes it a date or time; m counts
    // whether it means month or minute.
    for (const char letter : {'y', 'd', 'm', 'h', 's'})
        if (bare.contains(QLatin1Char(letter)))
            return true;
    return false;
}

// The built-in format ids treated as dates or times. ReadDateStyles checks a workbook's own numFmt
// with the same id first.
bool IsBuiltInDateFormat(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// For each cell style (the s="…" of a cell), whether it shows a date.
QVector<bool> ReadDateStyles(const QByteArray& xmlBytes) {
    // Custom format ids read so far, each with whether its code is a date.
    QHash<int, bool> customDate;
    QVector<bool> styles;
    QXmlStreamReader xml(xmlBytes);
    // Only the <xf> inside <cellXfs> are cell styles; those of <cellStyleXfs> are passed over. The
    // vector's index is the xf's position in cellXfs, which is the number a cell's s= holds.
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
            inCellXfs = false;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("numFmt")) {
            customDate.insert(Attribute(attributes, QLatin1String("numFmtId")).toInt(),
                              IsDateFormatCode(Attribute(attributes, QLatin1String("formatCode")).toString()));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = true;
        } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
            const int id = Attribute(attributes, QLatin1String("numFmtId")).toInt();
            // A custom format counts only if it was read before its xf, which holds when <numFmts>
            // comes before <cellXfs>. Any other id falls to the built-in list, e.g. id 14 with no
            // numFmt gives true.
            styles << (customDate.contains(id) ? customDate.value(id) : IsBuiltInDateFormat(id));
        }
    }
    return styles;
}

// The text of an <si> or <is> element: its <t> runs, the phonetic guides (<rPh>) left out.
QString ReadRichText(QXmlStreamReader& xml) {
    // Expects the reader on the element's start tag. It notes that name and reads to the matching
    // end, leaving the reader on that end tag. The counter allows nested rPh, and a <t> inside any
    // of them is skipped.
    QString text;
    const QString end = xml.name().toString();
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

// Item i is the i-th <si>, which is the number a cell of type s stores. On an XML error the
// strings read so far come back with `error` set, and ReadXlsxRows stops.
QStringList ReadSharedStrings(const QByteArray& xmlBytes, QString& error, const QString& part) {
    QStringList strings;
    QXmlStreamReader xml(xmlBytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << ReadRichText(xml);
    }
    if (xml.hasError())
        error = XmlError(xml, part);
    return strings;
}

// Reads the leading capitals as base 26 with A as 1, then counts from 0: "AB12" gives 1*26+2 = 28,
// column 27. No leading letter gives -1. Past kMaxColumns it stops and returns kMaxColumns itself:
// "ZZZ1" reaches 18278 on its third letter, and ReadSheet then drops the cell.
int ColumnOf(QStringView reference) {
    int column = 0;
    bool any = false;
    for (const QChar ch : reference) {
        const char16_t c = ch.unicode();
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c - u'A' + 1);
        any = true;
        if (column > kMaxColumns)
            return kMaxColumns;
    }
    return any ? column - 1 : -1;
}

// Whole days count from the base date and the fraction gives seconds of the day: 2.5 in the 1900
// system is 1899-12-30 plus 2 days and 43200 seconds, "1900-01-01 12:00:00". A serial below 1 is a
// time alone: 0.25 gives "06:00:00".
QString DateText(double serial, bool date1904) {
    const double whole = std::floor(serial);
    const qint64 seconds = std::llround((serial - whole) * 86400.0);
    if (serial < 1)
        return QTime(0, 0).addSecs(static_cast<int>(seconds)).toString(QStringLiteral("HH:mm:ss"));
    const QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    const QDateTime time = QDateTime(base.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addSecs(seconds);
    // Midnight leaves the time out, so 2.0 gives "1900-01-01".
    if (time.time() == QTime(0, 0))
        return time.date().toString(QStringLiteral("yyyy-MM-dd"));
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A number as a person reads it: the stored text unless it carries binary noise past fifteen
// digits ("28.160000000000004") or an exponent.
QString NumberText(const QString& stored) {
    // "28.160000000000004" has 17 digits, so it is parsed and printed with 15 significant digits
    // as "28.16". With an exponent, "1.5E-3" comes back as "0.0015". If %g still writes an
    // exponent, six fixed decimals are used with zeros and a bare point trimmed: "1E+20" becomes
    // "100000000000000000000". Text that does not parse comes back as stored.
    int digits = 0;
    for (const QChar ch : stored)
        digits += ch.isDigit() ? 1 : 0;
    if (digits <= 15 && !stored.contains(QLatin1Char('E')) && !stored.contains(QLatin1Char('e')))
        return stored;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok)
        return stored;
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'f', 6);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// Views of the data ReadXlsxRows holds for the sheet read; both pointers must point to live data
// while ReadSheet runs, since CellText reads through them.
struct SheetContext {
    const QStringList* shared = nullptr;
    const QVector<bool>* dateStyles = nullptr;
    bool date1904 = false;
};

// Expects the reader on a <c> start tag and reads to its </c>, so the caller's loop resumes after
// the cell. The column comes back through `column`, -1 when the reference has no letters. An
// inline string wins over any <v>; a shared index that does not parse or is out of range gives
// empty text.
QString CellText(QXmlStreamReader& xml, const SheetContext& context, int& column) {
    const QXmlStreamAttributes attributes = xml.attributes();
    column = ColumnOf(Attribute(attributes, QLatin1String("r")));
    const QString type = Attribute(attributes, QLatin1String("t")).toString();
    const int style = Attribute(attributes, QLatin1String("s")).toInt();
    QString value;
    QString inlineText;
    bool hasInline = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("v")) {
                value = xml.readElementText();
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = ReadRichText(xml);
                hasInline = true;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
            break;
        }
    }
    if (type == QLatin1String("inlineStr") || hasInline)
        return inlineText;
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.toInt(&ok);
        return ok && index >= 0 && index < context.shared->size() ? context.shared->at(index) : QString();
    }
    if (type.isEmpty() || type == QLatin1String("n")) {
        if (value.isEmpty())
            return value;
        // A number becomes a date only when its style index is in the list and flagged, and its
        // serial is from 0 up to the bound below; anything else, negative serials included, is
        // shown as a number.
        if (style >= 0 && style < context.dateStyles->size() && context.dateStyles->at(style)) {
            bool ok = false;
            const double serial = value.toDouble(&ok);
            if (ok && serial >= 0 && serial < 2958466)
                return DateText(serial, context.date1904);
        }
        return NumberText(value);
    }
    // "str" (a formula's text), "b", "e", "d" (an ISO date): the stored text.
    return value;
}

// Gathers one row's cells by column, padding gaps with empty strings, and hands the row to endRow
// at </row>. A row without r= is numbered one past the last, so numbers follow the sheet even when
// empty rows are absent. Cells outside a <row> are ignored. On an XML error, rows read before it
// stay in `out` with the error.
void ReadSheet(const QByteArray& xmlBytes, const SheetContext& context, XlsxRows& out, const QString& part) {
    QXmlStreamReader xml(xmlBytes);
    int rowNumber = 0;
    QStringList cells;
    bool inRow = false;
    // Trims every cell and drops empty cells at the end; a row left with nothing is skipped,
    // though its number was already taken.
    auto endRow = [&] {
        for (QString& cell : cells)
            cell = cell.trimmed();
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        if (!cells.isEmpty()) {
            out.rows << cells;
            out.rowNumbers << rowNumber;
        }
        cells.clear();
        inRow = false;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("row")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const int stated = Attribute(attributes, QLatin1String("r")).toInt();
                rowNumber = stated > 0 ? stated : rowNumber + 1;
                inRow = true;
            } else if (inRow && xml.name() == QLatin1String("c")) {
                int column = -1;
                const QString text = CellText(xml, context, column);
                // A cell with no usable reference goes just past the cells the row holds so far,
                // e.g. a row's third such cell lands in column 2 when none had a reference.
                if (column < 0)
                    column = static_cast<int>(cells.size());
                // CellText has already read past this cell, so skipping it loses nothing else; a
                // reference past the cap comes back as kMaxColumns and is dropped here.
                if (column >= kMaxColumns)
                    continue;
                while (cells.size() <= column)
                    cells << QString();
                cells[column] = text;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            endRow();
        }
    }
    if (xml.hasError())
        out.error = XmlError(xml, part);
}

}  // namespace

// Leaves kind Broken and names empty when the bytes do not open as a zip. Names are asked for with
// libzip's encoding guess and read as UTF-8; kind is Workbook when xl/workbook.xml is there, else
// Other.
ZipLook LookIntoZip(const QByteArray& bytes) {
    ZipLook look;
    ZipPtr zip = OpenZip(bytes);
    if (!zip)
        return look;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            look.names << QString::fromUtf8(name);
    look.kind = zip_name_locate(zip.get(), "xl/workbook.xml", 0) >= 0 ? ZipLook::Kind::Workbook : ZipLook::Kind::Other;
    return look;
}

XlsxRows ReadXlsxRows(const QByteArray& bytes) {
    XlsxRows out;
    ZipPtr zip = OpenZip(bytes);
    if (!zip) {
        out.error = QStringLiteral("Excel 文件不完整或已损坏（可能没有下载完），请重新下载账单。");
        return out;
    }
    // workbook.xml is required: no `missing` flag is passed, so its absence sets the error.
    const WorkbookFacts workbook = ReadWorkbook(ReadPart(zip.get(), QStringLiteral("xl/workbook.xml"), out.error));
    if (!out.error.isEmpty())
        return out;
    // The relations are optional; without them byId is empty and the usual paths below are used.
    bool noRelations = false;
    const Relations relations =
        ReadRelations(ReadPart(zip.get(), QStringLiteral("xl/_rels/workbook.xml.rels"), out.error, &noRelations));
    if (!out.error.isEmpty())
        return out;
    // Writers that leave out the relations still name their files the usual way.
    const QString sheetPart = relations.byId.value(workbook.firstSheetId, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString sharedPart =
        relations.sharedStrings.isEmpty() ? QStringLiteral("xl/sharedStrings.xml") : relations.sharedStrings;
    const QString stylesPart = relations.styles.isEmpty() ? QStringLiteral("xl/styles.xml") : relations.styles;

    // Shared strings and styles are optional too: without them, cells of type s come out empty and
    // no number is shown as a date.
    bool noShared = false;
    const QByteArray sharedXml = ReadPart(zip.get(), sharedPart, out.error, &noShared);
    if (!out.error.isEmpty())
        return out;
    const QStringList shared = noShared ? QStringList() : ReadSharedStrings(sharedXml, out.error, sharedPart);
    if (!out.error.isEmpty())
        return out;
    bool noStyles = false;
    const QByteArray stylesXml = ReadPart(zip.get(), stylesPart, out.error, &noStyles);
    if (!out.error.isEmpty())
        return out;
    const QVector<bool> dateStyles = noStyles ? QVector<bool>() : ReadDateStyles(stylesXml);

    // The sheet is required; its absence is an error.
    const QByteArray sheetXml = ReadPart(zip.get(), sheetPart, out.error);
    if (!out.error.isEmpty())
        return out;
    SheetContext context;
    context.shared = &shared;
    context.dateStyles = &dateStyles;
    context.date1904 = workbook.date1904;
    ReadSheet(sheetXml, context, out, sheetPart);
    return out;
}

}  // namespace vestamor
