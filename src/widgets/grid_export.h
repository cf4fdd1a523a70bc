#pragma once

#include "widgets/row_source.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

namespace vestamor {

// What a file's suffix says it holds: ".xlsx" an Excel workbook, anything else CSV.
enum class ExportFormat { Csv, Xlsx };
ExportFormat ExportFormatOf(const QString& path);

struct ExportOutcome {
    enum class Status { Written, Cancelled, Failed };
    Status status = Status::Cancelled;
    qint64 rows = 0;  // rows of the list written (title and sums rows not counted)
    QString error;    // why it failed
    bool written() const { return status == Status::Written; }
};

// Told how many rows are written so far; answers false to stop, which cancels the export.
using ExportProgress = std::function<bool(qint64 rowsWritten)>;

// Writes the rows of `source` to `path`: a title row of the column names, the rows, and the sums
// row, as CSV (UTF-8 with a byte-order mark, fields quoted where RFC 4180 asks, lines ending in
// CR LF) or as an .xlsx workbook (amounts and whole numbers as numbers). Rows are read and
// written one at a time. The file is written under a temporary name in the same folder and
// takes its name only once it is whole: a cancelled or failed export leaves no file, and a file
// that had the name before stays as it was.
ExportOutcome WriteRows(RowSource& source, const QString& path, const ExportProgress& progress = {});

// One CSV field: quoted, with its quotes doubled, when it holds a quote, a comma, a line break
// or leading or trailing spaces.
QByteArray CsvField(const QString& text);

// The same, with a progress dialog over `parent` whose "取消" stops it.
ExportOutcome WriteRowsWithProgress(RowSource& source, const QString& path, QWidget* parent);

// What "导出…" does: proposes "<fileStem>.csv" in the folder of the last file saved from the
// window of `parent`, asks where to write (CSV or Excel), then takes the rows from `rows` and
// writes them with a progress dialog, showing any error.
ExportOutcome ExportRowsAsked(QWidget* parent, const QString& fileStem, const std::function<RowSource()>& rows);

// The file an export from the window of `parent` proposes: `fileStem` with the given suffix
// ("csv") in the folder of that window's last saved file, else the documents folder.
QString ProposedExportPath(const QWidget* parent, const QString& fileStem, const QString& suffix);

// Asks where to save with the file dialog. Returns the chosen path with the suffix of the chosen
// kind of file, or empty when the user gave up; the window of `parent` remembers its folder.
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filters);

}  // namespace vestamor
