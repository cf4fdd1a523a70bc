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
// starts, on the window's thread), the font of the list it shows and the chart above it. A grid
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
    kReadingRows = 1,      // the grid's rows read on the window's thread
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

    // Reads the rows of `source` into a report, on the window's thread a slice at a time with the
    // window's events between; nothing when "取消" stopped it or the window went meanwhile.
    std::optional<GridReport> read(const ReportSource& source);
    std::optional<GridReport> read(DataGrid* grid, const ReportChartSource& chart = {});
    // Runs `work` on a thread of its own, its progress shown; the window's events go on meanwhile.
    // "取消" tells `work` to stop through its progress.
    ReportOutcome run(const std::function<ReportOutcome(const ReportProgress&)>& work);

private:
    void show(const QString& text, unsigned part, double fraction);

    struct Dialog;
    std::unique_ptr<Dialog> dialog_;
    std::unique_ptr<InputHold> hold_;
    QString paintingText_;
    unsigned parts_;
};

// What the pop-up entries do: the print preview (QPrintPreviewDialog), the print dialog, and a
// PDF file chosen like an export's. Each reads and paints as a ReportJob; errors are shown.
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
