#pragma once

#include "widgets/report_title.h"
#include "widgets/row_source.h"

#include <QFont>
#include <QPicture>
#include <QStringList>
#include <QVector>

#include <functional>

class QMenu;
class QPagedPaintDevice;
class QPainter;
class QWidget;

namespace vestamor {

class DataGrid;

// A list laid out on paper: the report's name, period and filters over the first page, a chart
// under them when one is given, then the table with its column titles at the top of every page
// and its sums row after the last row, and "第 1 页 / 共 3 页" under each page. Amounts are
// right-aligned and always whole, in their column's colour; a column too narrow for its text
// wraps the text onto more lines, and a table too wide for the page is drawn smaller.
class GridReport {
public:
    GridReport(ReportTitle title, RowSource rows, const QFont& font = QFont());
    // The grid's rows as an export writes them, under the grid's report title.
    static GridReport ofGrid(const DataGrid& grid);

    // The picture of a chart, drawn under the title across the page's width.
    void setChart(const QPicture& chart) { chart_ = chart; }

    const ReportTitle& title() const { return title_; }
    int rowCount() const { return static_cast<int>(rows_.size()); }
    // Whether the table at its natural size fits the width of `device`'s page; a landscape
    // page suits a table that does not fit a portrait one.
    bool fitsWidth(QPagedPaintDevice* device) const;
    // Paints every page on a printer or a PDF writer; answers the number of pages.
    int paint(QPagedPaintDevice* device) const;

private:
    struct Layout;
    Layout layOut(QPagedPaintDevice* device, bool widthsOnly = false) const;
    void paintTitle(QPainter& painter, const Layout& layout) const;
    void paintRow(QPainter& painter, const Layout& layout, double y, double height, const QStringList& texts,
                  int kind) const;

    ReportTitle title_;
    QList<ExportColumn> columns_;
    QVector<QStringList> rows_;
    QStringList footer_;
    QFont font_;
    QPicture chart_;
};

// Writes the report as a PDF file (A4, landscape when the table needs it). The file appears whole
// or not at all. False with `error` on failure.
bool WriteReportPdf(const GridReport& report, const QString& path, QString* error = nullptr);

// A chart to print above a grid's table; an empty picture when none is shown.
using ReportChartSource = std::function<QPicture()>;

// What the pop-up entries do: the print preview (QPrintPreviewDialog), the print dialog, and a
// PDF file chosen like an export's. Errors are shown.
void PreviewGrid(DataGrid* grid, const ReportChartSource& chart = {});
void PrintGrid(DataGrid* grid, const ReportChartSource& chart = {});
bool ExportGridPdf(DataGrid* grid, const ReportChartSource& chart = {});

// Adds "打印预览…", "打印…" (Ctrl+P while the grid has the focus) and "导出PDF…" to `menu`.
void AddReportActions(QMenu* menu, DataGrid* grid, ReportChartSource chart = {});

}  // namespace vestamor
