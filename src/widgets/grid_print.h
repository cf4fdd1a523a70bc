#pragma once

#include "widgets/grid_report.h"

#include <QPicture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace vestamor {

class DataGrid;
class InputHold;

// A chart to print above a grid's table; an empty picture when none is shown.
using ReportChartSource = std::function<QPicture()>;

// What a print reads: the window it belongs to, the report's title, its rows (read when the print
// starts: on the window's thread, or beside it where the rows say so), the font of the list it
// shows and the chart above it. A grid
// is one; a window that shows its rows otherwise (a model of its own) names them itself.
struct ReportSource {
    QWidget* window = nullptr;
    ReportTitle title;
    std::function<RowSource()> rows;
    QFont font;
    ReportChartSource chart;
};
ReportSource GridReportSource(DataGrid* grid, const ReportChartSource& chart = {});

// The parts of a print that ReportJob shows in its progress dialog, in their order.
enum ReportPart : unsigned {
    kReadingRows = 1,      // the grid's rows read
    kMeasuringRows = 2,    // every row measured for the columns' widths
    kLayingOutPages = 4,   // the rows laid out onto pages
    kPaintingPages = 8,    // the pages painted
};

// One long print of a report (the rows read, the pages laid out and painted) with its progress
// dialog over `parent`: "正在读取第 120 行…", "正在排版第 12 页…", then `paintingText` with the
// page and the page count ("正在写入第 %1 页 / 共 %2 页…"), and "取消" to stop. The dialog shows
// once the job has taken a moment; from the start the user's input to every other window is held
// off, so that no second job starts and no window closes under this one, while the windows go
// on painting. `parts` are the parts this job will go through, for the bar's share of each.
class ReportJob {
public:
    ReportJob(QWidget* parent, const QString& caption, const QString& paintingText, unsigned parts);
    ~ReportJob();
    ReportJob(const ReportJob&) = delete;
    ReportJob& operator=(const ReportJob&) = delete;

    // Reads the rows of `source` into a report: rows read from the ledger file on a connection of
    // their own (RowSource::besideWindow) on a thread of their own, others on the window's thread
    // a slice at a time with the window's events between. Nothing when "取消" stopped it, the
    // window went meanwhile, reading failed (the error is shown), or there were more than
    // `mostRows` rows (when not -1): tooManyRows() then says how many.
    std::optional<GridReport> read(const ReportSource& source, qint64 mostRows = -1);
    std::optional<GridReport> read(DataGrid* grid, const ReportChartSource& chart = {});
    qint64 tooManyRows() const { return tooManyRows_; }
    // Runs `work` on a thread of its own, its progress shown; the window's events go on meanwhile.
    // "取消" tells `work` to stop through its progress.
    ReportOutcome run(const std::function<ReportOutcome(const ReportProgress&)>& work);

private:
    void show(const QString& text, unsigned part, double fraction);
    std::optional<ReportRows> readHere(RowSource rows, qint64 mostRows);
    std::optional<ReportRows> readBeside(RowSource rows, qint64 mostRows);
    ReportOutcome runFrom(const QString& firstText, unsigned firstPart,
                          const std::function<ReportOutcome(const ReportProgress&)>& work);

    struct Dialog;
    std::unique_ptr<Dialog> dialog_;
    std::unique_ptr<InputHold> hold_;
    QString paintingText_;
    unsigned parts_;
    qint64 tooManyRows_ = -1;
};

// What the pop-up entries do: the print preview (QPrintPreviewDialog), the print dialog, and a
// PDF file chosen like an export's. Each reads and paints as a ReportJob; errors are shown. A
// list longer than kPreviewRowsAtMost is not previewed: the preview paints every page before it
// shows one and holds them all, which for a lifetime's list takes many minutes and gigabytes;
// the user is offered the PDF instead, which a PDF reader shows a page at a time.
inline constexpr qint64 kPreviewRowsAtMost = 20'000;
void PreviewGrid(DataGrid* grid, const ReportChartSource& chart = {});
void PrintGrid(DataGrid* grid, const ReportChartSource& chart = {});
ReportOutcome ExportGridPdf(DataGrid* grid, const ReportChartSource& chart = {});
// The same for any report.
void PreviewReport(const ReportSource& source);
void PrintReportAsked(const ReportSource& source);
ReportOutcome ExportReportPdf(const ReportSource& source);

// Adds "打印预览…", "打印…" (Ctrl+P while the grid has the focus) and "导出PDF…" to `menu`.
void AddReportActions(QMenu* menu, DataGrid* grid, ReportChartSource chart = {});

}  // namespace vestamor
