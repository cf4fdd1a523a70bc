#pragma once

#include "widgets/report_title.h"
#include "widgets/row_source.h"

#include <QFont>
#include <QPicture>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace vestamor {

class DataGrid;

// The rows of a report as it prints them, each value the text the list shows. They are read from
// their source a slice at a time: a source may read from the window's connection, so it is read
// on the window's thread, and a long list is read in slices with the window's events between.
class ReportRows {
public:
    explicit ReportRows(RowSource source);

    // Reads up to `count` more rows; false once every row has been read.
    bool read(int count);
    bool atEnd() const { return atEnd_; }
    int rowsRead() const { return static_cast<int>(rows_.size()); }
    // How many rows there are in all; -1 when the source does not say.
    qint64 rowCount() const { return source_.rowCount; }
    // Lets go of the source once its rows are read: one read beside the window closes its own
    // connection on the thread that read it.
    void letGoOfSource();

private:
    friend class GridReport;
    RowSource source_;
    QList<ExportColumn> columns_;
    QVector<QStringList> rows_;
    QStringList footer_;
    bool atEnd_ = false;
};

// How far the paint of a report has come. The rows are first measured for the columns' widths,
// then laid out onto pages, then the pages are painted; rows read beside the window are read
// before all that.
struct ReportStep {
    enum class Stage { Reading, Measuring, LayingOut, Painting };
    Stage stage = Stage::Measuring;
    int done = 0;   // rows read, rows measured, rows laid out, or pages painted
    int total = 0;  // rows (0 when not known yet), rows, rows, or pages
    int pages = 0;  // pages filled so far while laying out; the page count while painting
};

// Told now and then, on the thread that paints, how far the paint has come; answers false to
// stop it.
using ReportProgress = std::function<bool(const ReportStep& step)>;

struct ReportOutcome {
    enum class Status { Done, Cancelled, Failed };
    Status status = Status::Failed;
    int pages = 0;  // pages painted
    QString error;  // why it failed
    bool done() const { return status == Status::Done; }
};

// A list laid out on paper: the report's name, period and filters over the first page, a chart
// under them when one is given, then the table with its column titles at the top of every page
// and its sums row after the last row, and "第 1 页 / 共 3 页" under each page. Amounts are
// right-aligned and always whole, in their column's colour; a column too narrow for its text
// wraps the text onto more lines, and a table too wide for the page is drawn smaller.
//
// A report holds its rows' texts and fonts of its own, so that it can be laid out and painted on
// a thread of its own while the window goes on; one thread at a time may use it.
class GridReport {
public:
    // Reads every row of `rows` now.
    GridReport(ReportTitle title, RowSource rows, const QFont& font = QFont());
    // Takes the rows read so far.
    GridReport(ReportTitle title, ReportRows rows, const QFont& font = QFont());
    // The grid's rows as an export writes them, under the grid's report title, read now.
    static GridReport ofGrid(const DataGrid& grid);

    // The picture of a chart, drawn under the title across the page's width.
    void setChart(const QPicture& chart);

    const ReportTitle& title() const { return title_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Whether the table at its natural size fits the width of `device`'s page; a landscape
    // page suits a table that does not fit a portrait one. Measures every row (the paint at the
    // same resolution uses the measures again), telling `progress`: on a long list it belongs on
    // the thread that paints. Nothing when `progress` stopped it.
    std::optional<bool> fitsWidth(QPagedPaintDevice* device, const ReportProgress& progress = {}) const;
    // Paints every page on a printer, a print preview or a PDF writer, telling `progress` how far
    // it has come. Stopped, it ends the paint where it is: what to do with the pages painted is
    // the caller's.
    ReportOutcome paint(QPagedPaintDevice* device, const ReportProgress& progress = {}) const;

private:
    struct Measures;
    struct Layout;
    const Measures* measure(QPagedPaintDevice* device, const ReportProgress& progress) const;
    bool layOut(Layout& layout, const ReportProgress& progress) const;
    void paintTitle(QPainter& painter, const Layout& layout) const;
    void paintPage(QPainter& painter, const Layout& layout, int page) const;
    void paintRow(QPainter& painter, const Layout& layout, double y, double height, const QStringList& texts,
                  const float* advances, int kind) const;

    ReportTitle title_;
    QList<ExportColumn> columns_;
    QStringList titles_;
    QVector<QStringList> rows_;
    QStringList footer_;
    QFont body_, bold_, titleFont_, pageFont_;
    QPicture chart_;
    int chartDpi_ = 0;
    mutable std::shared_ptr<const Measures> measures_;
};

// Writes the report as a PDF file (A4, landscape when the table needs it), telling `progress`
// how far it has come. The file is written under a temporary name in the same folder and takes
// its name only once it is whole: a stopped or failed paint leaves no file, and a file that had
// the name before stays as it was. May run on a thread of its own.
ReportOutcome WriteReportPdf(const GridReport& report, const QString& path, const ReportProgress& progress = {});

// Prints the report on `printer`, telling `progress` how far it has come. A printer that writes
// to a file writes it under a temporary name in the same folder, which takes the file's name only
// once it is whole. May run on a thread of its own.
ReportOutcome PrintReport(const GridReport& report, QPrinter& printer, const ReportProgress& progress = {});

// A4 with margins of 12 mm, portrait or landscape.
void SetReportPage(QPagedPaintDevice& device, bool landscape);
// Sets the page for the report: A4, turned to landscape when the table needs the width. Measures
// every row, as fitsWidth() does; Cancelled when `progress` stopped it.
ReportOutcome OrientReportPage(const GridReport& report, QPagedPaintDevice& device,
                               const ReportProgress& progress = {});

}  // namespace vestamor
