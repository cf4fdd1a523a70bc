#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace vestamor {

class DatasetModel;
struct GridColumn;

// How an exported column's values are written: amounts and whole numbers as numbers, dates and
// everything else as the text the list shows.
enum class ExportKind { Text, Date, Integer, Amount };

struct ExportColumn {
    QString title;
    ExportKind kind = ExportKind::Text;
    QColor color;  // the list's colour for the column's values; invalid for the usual one
};

// The rows of a list as an export or a print reads them: its columns, and a function that hands
// out one row after the other, so that a list read straight from a statement never has to be held
// whole. A row holds one value per column: Money (or null) for amounts, qlonglong (or null) for
// whole numbers, QString otherwise.
struct RowSource {
    QList<ExportColumn> columns;
    // Fills `row` with the next row; false once every row has been handed out.
    std::function<bool(QVariantList& row)> next;
    // How many rows `next` will hand out, for the progress; -1 when not known.
    qint64 rowCount = -1;
    // The sums row under the list, written after the last row; empty when the list has none.
    QVariantList footer;
    // The rows come straight from the ledger file on a connection of their own, never the
    // window's: `prepare` and `next` then run on a thread beside the window, which goes on
    // painting and taking keys while a long list is read and written.
    bool besideWindow = false;
    // Runs once before the first row, on the thread that reads the rows: reads what the rows
    // need first, such as the sums row or the count when the list has not got them yet. Throws
    // DbError when the ledger cannot be read. Whoever reads the rows runs it (PrepareRows).
    std::function<void(RowSource& source)> prepare;
};

// Runs `source.prepare` unless it has run already.
void PrepareRows(RowSource& source);

// How a grid column is written, and one of its cells' values as a row holds it.
ExportColumn GridExportColumn(const GridColumn& column);
QVariant GridCellValue(const DatasetModel& model, int row, int column);
// The same for a column's raw field value.
QVariant ExportCellValue(const GridColumn& column, const QVariant& raw);

// Whether a value of an Integer column is a number to write as one (not a text such as "合计").
bool IsExportedNumber(const ExportColumn& column, const QVariant& value);

// One value as plain text: an amount with every significant decimal and a dot ("-1234.5678"),
// never grouped or cut short; a zero amount, as on the screen, as nothing.
QString PlainCellText(const ExportColumn& column, const QVariant& value);
// The same for a file or the clipboard that a spreadsheet opens: a text (a memo, a name) that
// starts with "=", "+", "-", "@", a tab or a carriage return gets a leading apostrophe, so that it
// shows as the text it is instead of running as a formula. Amounts and numbers stay numbers.
QString SpreadsheetCellText(const ExportColumn& column, const QVariant& value);
// One value as the list shows it: amounts as "#.##".
QString ShownCellText(const ExportColumn& column, const QVariant& value);

}  // namespace vestamor
