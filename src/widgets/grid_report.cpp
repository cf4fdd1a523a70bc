#include "widgets/grid_report.h"

#include "common/message_boxes.h"
#include "widgets/data_grid.h"
#include "widgets/grid_export.h"
#include "widgets/widest_text.h"

#include <QAction>
#include <QFontMetricsF>
#include <QMenu>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace vestamor {

namespace {

enum RowKind { kHeaderRow, kBodyRow, kFooterRow };

const QColor kHeaderFill(234, 234, 234);
const QColor kFooterFill(244, 244, 244);
const QColor kLineColor(160, 160, 160);

bool IsRightAligned(ExportKind kind) { return kind == ExportKind::Amount || kind == ExportKind::Integer; }
QFont Sized(QFont font, double points, bool bold = false) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// A text laid out for `device` (whose resolution sizes the font), to be broken into lines by
// LayOutText; a line break in the text starts a new line.
std::unique_ptr<QTextLayout> TextFor(const QString& text, const QFont& font, QPaintDevice* device) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    shown.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return std::make_unique<QTextLayout>(shown, font, device);
}

// Breaks the text into lines of `width`, between words or, where a word is too long, anywhere.
// Answers the height it takes.
double LayOutText(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

}  // namespace

struct GridReport::Layout {
    QPagedPaintDevice* device = nullptr;
    double scale = 1;          // device pixels per layout unit
    double width = 0;          // the page's printable width, in layout units
    double height = 0;         // and height
    double padX = 0;
    double padY = 0;
    double lineWidth = 0;
    QFont body, bold, titleFont, pageFont;
    QVector<double> widths;    // per column
    QVector<bool> wraps;       // whether a column's texts may take more than one line
    double tableWidth = 0;
    double naturalWidth = 0;   // the table's width with every text on one line
    QVector<double> rowHeights;
    double headerHeight = 0;
    double footerHeight = 0;
    double titleHeight = 0;    // the title lines, with the chart, on the first page
    double chartHeight = 0;
    double bottom = 0;         // where the rows end on a page: above the page number
    // Per page, the rows [first, end) it holds; the last page holds the sums row too.
    QVector<std::pair<int, int>> pages;
};

GridReport::GridReport(ReportTitle title, RowSource rows, const QFont& font)
    : title_(std::move(title)), columns_(rows.columns), font_(font) {
    if (rows.rowCount > 0)
        rows_.reserve(static_cast<int>(std::min<qint64>(rows.rowCount, 1'000'000)));
    QVariantList row;
    while (rows.next && rows.next(row)) {
        QStringList texts;
        texts.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c)
            texts << ShownCellText(columns_[c], row.value(c));
        rows_ << texts;
    }
    for (int c = 0; c < columns_.size() && !rows.footer.isEmpty(); ++c)
        footer_ << ShownCellText(columns_[c], rows.footer.value(c));
}

GridReport GridReport::ofGrid(const DataGrid& grid) {
    return GridReport(grid.reportTitle(), grid.exportRows(), grid.view()->font());
}

bool GridReport::fitsWidth(QPagedPaintDevice* device) const {
    const Layout layout = layOut(device, true);
    return layout.naturalWidth <= device->width();
}

GridReport::Layout GridReport::layOut(QPagedPaintDevice* device, bool widthsOnly) const {
    Layout layout;
    layout.device = device;
    const double dpi = device->logicalDpiY();
    const double mm = dpi / 25.4;
    layout.body = Sized(font_, 9);
    layout.bold = Sized(font_, 9, true);
    layout.titleFont = Sized(font_, 14, true);
    layout.pageFont = Sized(font_, 8);
    layout.padX = 1.2 * mm;
    layout.padY = 0.7 * mm;
    layout.lineWidth = 0.15 * mm;
    layout.width = device->width();
    layout.height = device->height();

    const QFontMetricsF body(layout.body, device);
    const QFontMetricsF bold(layout.bold, device);
    // The width each column needs to show every text on one line.
    QVector<double> natural(columns_.size(), 0);
    QVector<double> least(columns_.size(), 0);
    for (int c = 0; c < columns_.size(); ++c) {
        double w = bold.horizontalAdvance(columns_[c].title);
        for (const QStringList& row : rows_)
            w = std::max(w, body.horizontalAdvance(row.value(c)));
        if (c < footer_.size())
            w = std::max(w, bold.horizontalAdvance(footer_[c]));
        natural[c] = w + 2 * layout.padX;
        // Only plain text may be wrapped, never numbers, dates or a column of period labels.
        bool wraps = columns_[c].kind == ExportKind::Text;
        if (wraps) {
            wraps = false;
            for (const QStringList& row : rows_)
                if (!row.value(c).isEmpty() && !ReadsAsNumber(row.value(c))) {
                    wraps = true;
                    break;
                }
        }
        layout.wraps << wraps;
        // A wrapped column keeps room for its title and four characters a line.
        least[c] = wraps
                       ? std::min(natural[c], std::max(bold.horizontalAdvance(columns_[c].title),
                                                       4 * body.horizontalAdvance(QStringLiteral("字"))) +
                                                  2 * layout.padX)
                       : natural[c];
    }
    double naturalSum = 0, leastSum = 0;
    for (int c = 0; c < columns_.size(); ++c) {
        naturalSum += natural[c];
        leastSum += least[c];
    }
    layout.widths = natural;
    layout.naturalWidth = naturalSum;
    if (widthsOnly)
        return layout;
    if (naturalSum > layout.width) {
        if (leastSum > layout.width) {
            // Even with every text column at its narrowest the table is wider than the page: it
            // is drawn smaller, numbers whole.
            layout.scale = layout.width / leastSum;
            layout.width /= layout.scale;
            layout.height /= layout.scale;
            layout.widths = least;
        } else {
            // The text columns share the room left, each by how much more than its least it would
            // like.
            const double spare = layout.width - leastSum;
            const double wanted = naturalSum - leastSum;
            for (int c = 0; c < columns_.size(); ++c)
                layout.widths[c] = least[c] + (wanted > 0 ? spare * (natural[c] - least[c]) / wanted : 0);
        }
    }
    layout.tableWidth = 0;
    for (const double w : std::as_const(layout.widths))
        layout.tableWidth += w;

    auto heightOf = [&](const QStringList& texts, const QFont& font) {
        const QFontMetricsF metrics(font, device);
        double h = metrics.height();
        for (int c = 0; c < columns_.size(); ++c) {
            const QString text = texts.value(c);
            if (text.isEmpty())
                continue;
            // Only a text wider than its column, or one with line breaks, takes more than a line.
            if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= layout.widths[c] - 2 * layout.padX + 0.5)
                continue;
            if (!layout.wraps[c] && !text.contains(QLatin1Char('\n')))
                continue;
            h = std::max(h, LayOutText(*TextFor(text, font, device), layout.widths[c] - 2 * layout.padX));
        }
        return h + 2 * layout.padY;
    };
    QStringList titles;
    for (const ExportColumn& column : columns_)
        titles << column.title;
    layout.headerHeight = heightOf(titles, layout.bold);
    layout.footerHeight = footer_.isEmpty() ? 0 : heightOf(footer_, layout.bold);
    layout.rowHeights.reserve(rows_.size());
    for (const QStringList& row : rows_)
        layout.rowHeights << heightOf(row, layout.body);

    // The title lines: the report's name, its period, its filters; then the chart.
    const QFontMetricsF titleMetrics(layout.titleFont, device);
    layout.titleHeight = titleMetrics.height() + 1.5 * mm;
    const QString period = title_.periodText();
    const QString filters = title_.filters.join(QStringLiteral("    "));
    for (const QString& line : {period, filters}) {
        if (line.isEmpty())
            continue;
        layout.titleHeight += LayOutText(*TextFor(line, layout.body, device), layout.width) + 0.8 * mm;
    }
    if (!chart_.isNull() && chart_.boundingRect().width() > 0) {
        const QRect box = chart_.boundingRect();
        layout.chartHeight = std::min(layout.width * box.height() / box.width(), layout.height * 0.45);
        layout.titleHeight += layout.chartHeight + 2 * mm;
    }
    layout.titleHeight += 2 * mm;

    const QFontMetricsF pageMetrics(layout.pageFont, device);
    layout.bottom = layout.height - pageMetrics.height() - 2 * mm;

    // Rows go onto a page while they fit under its column titles; a row taller than a whole page
    // gets a page of its own.
    int first = 0;
    double y = layout.titleHeight + layout.headerHeight;
    for (int r = 0; r < rows_.size(); ++r) {
        if (y + layout.rowHeights[r] > layout.bottom && r > first) {
            layout.pages << std::make_pair(first, r);
            first = r;
            y = layout.headerHeight;
        }
        y += layout.rowHeights[r];
    }
    if (!footer_.isEmpty() && y + layout.footerHeight > layout.bottom && rows_.size() > first) {
        layout.pages << std::make_pair(first, static_cast<int>(rows_.size()));
        first = static_cast<int>(rows_.size());
    }
    layout.pages << std::make_pair(first, static_cast<int>(rows_.size()));
    return layout;
}

void GridReport::paintTitle(QPainter& painter, const Layout& layout) const {
    const double mm = layout.device->logicalDpiY() / 25.4;
    painter.setPen(Qt::black);
    painter.setFont(layout.titleFont);
    const QFontMetricsF titleMetrics(layout.titleFont, layout.device);
    painter.drawText(QRectF(0, 0, layout.width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title_.report);
    double y = titleMetrics.height() + 1.5 * mm;
    const QString period = title_.periodText();
    const QString filters = title_.filters.join(QStringLiteral("    "));
    for (const QString& line : {period, filters}) {
        if (line.isEmpty())
            continue;
        const auto lines = TextFor(line, layout.body, layout.device);
        const double h = LayOutText(*lines, layout.width);
        lines->draw(&painter, QPointF(0, y));
        y += h + 0.8 * mm;
    }
    if (layout.chartHeight > 0) {
        const QRect box = chart_.boundingRect();
        const double scale = std::min(layout.width / box.width(), layout.chartHeight / box.height());
        painter.save();
        painter.translate((layout.width - box.width() * scale) / 2, y);
        // A picture plays back enlarged by the device's resolution over its own: that is taken
        // out again, so that the picture's box fills the room given.
        const double playback = static_cast<double>(layout.device->logicalDpiX()) / chart_.logicalDpiX();
        painter.scale(scale / playback, scale / playback);
        painter.translate(-box.topLeft() * playback);
        painter.drawPicture(0, 0, chart_);
        painter.restore();
    }
}

void GridReport::paintRow(QPainter& painter, const Layout& layout, double y, double height, const QStringList& texts,
                          int kind) const {
    const QFont& font = kind == kBodyRow ? layout.body : layout.bold;
    const QFontMetricsF metrics(font, layout.device);
    if (kind != kBodyRow)
        painter.fillRect(QRectF(0, y, layout.tableWidth, height), kind == kHeaderRow ? kHeaderFill : kFooterFill);
    double x = 0;
    painter.setFont(font);
    for (int c = 0; c < columns_.size(); ++c) {
        const double w = layout.widths[c];
        const QString text = texts.value(c);
        const ExportColumn& column = columns_[c];
        painter.setPen(kind != kHeaderRow && column.color.isValid() ? column.color : QColor(Qt::black));
        const QRectF room(x + layout.padX, y + layout.padY, w - 2 * layout.padX, height - 2 * layout.padY);
        const bool oneLine = !text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= room.width() + 0.5;
        if (oneLine || !layout.wraps[c]) {
            Qt::Alignment align = kind == kHeaderRow ? Qt::AlignHCenter
                                  : IsRightAligned(column.kind) ? Qt::AlignRight
                                                                : Qt::AlignLeft;
            painter.drawText(QRectF(room.left(), room.top(), room.width(), metrics.height()), align | Qt::AlignVCenter,
                             text);
        } else {
            const auto lines = TextFor(text, font, layout.device);
            LayOutText(*lines, room.width());
            lines->draw(&painter, room.topLeft());
        }
        x += w;
    }
    // The cell borders.
    painter.setPen(QPen(kLineColor, layout.lineWidth));
    painter.drawLine(QPointF(0, y), QPointF(layout.tableWidth, y));
    painter.drawLine(QPointF(0, y + height), QPointF(layout.tableWidth, y + height));
    x = 0;
    painter.drawLine(QPointF(0, y), QPointF(0, y + height));
    for (int c = 0; c < columns_.size(); ++c) {
        x += layout.widths[c];
        painter.drawLine(QPointF(x, y), QPointF(x, y + height));
    }
}

int GridReport::paint(QPagedPaintDevice* device) const {
    const Layout layout = layOut(device);
    QPainter painter;
    if (!painter.begin(device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(layout.scale, layout.scale);
    QStringList titles;
    for (const ExportColumn& column : columns_)
        titles << column.title;
    const int pageCount = static_cast<int>(layout.pages.size());
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            device->newPage();
        double y = 0;
        if (page == 0) {
            paintTitle(painter, layout);
            y = layout.titleHeight;
        }
        paintRow(painter, layout, y, layout.headerHeight, titles, kHeaderRow);
        y += layout.headerHeight;
        const auto [first, end] = layout.pages[page];
        for (int r = first; r < end; ++r) {
            paintRow(painter, layout, y, layout.rowHeights[r], rows_[r], kBodyRow);
            y += layout.rowHeights[r];
        }
        if (page == pageCount - 1 && !footer_.isEmpty())
            paintRow(painter, layout, y, layout.footerHeight, footer_, kFooterRow);
        painter.setPen(Qt::black);
        painter.setFont(layout.pageFont);
        painter.drawText(QRectF(0, layout.bottom, layout.width, layout.height - layout.bottom),
                         Qt::AlignHCenter | Qt::AlignBottom,
                         QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount));
    }
    painter.end();
    return pageCount;
}

namespace {

// A4 with margins of 12 mm, turned to landscape when the table needs the width.
void SetPage(QPagedPaintDevice& device, const GridReport& report) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    device.setPageOrientation(QPageLayout::Portrait);
    if (!report.fitsWidth(&device))
        device.setPageOrientation(QPageLayout::Landscape);
}

GridReport ReportOf(DataGrid* grid, const ReportChartSource& chart) {
    GridReport report = GridReport::ofGrid(*grid);
    if (chart) {
        const QPicture picture = chart();
        if (!picture.isNull())
            report.setChart(picture);
    }
    return report;
}

}  // namespace

bool WriteReportPdf(const GridReport& report, const QString& path, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("无法创建文件 %1: %2").arg(path, file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(report.title().report);
        writer.setCreator(QStringLiteral("Vestamor"));
        SetPage(writer, report);
        if (report.paint(&writer) == 0) {
            file.cancelWriting();
            if (error)
                *error = QStringLiteral("无法生成 PDF");
            return false;
        }
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("保存文件失败: %1").arg(file.errorString());
        return false;
    }
    return true;
}

void PreviewGrid(DataGrid* grid, const ReportChartSource& chart) {
    const GridReport report = ReportOf(grid, chart);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title().fileStem());
    SetPage(printer, report);
    QPrintPreviewDialog dialog(&printer, grid->window());
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&report](QPrinter* target) { report.paint(target); });
    dialog.exec();
}

void PrintGrid(DataGrid* grid, const ReportChartSource& chart) {
    const GridReport report = ReportOf(grid, chart);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(report.title().fileStem());
    SetPage(printer, report);
    QPrintDialog dialog(&printer, grid->window());
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (report.paint(&printer) == 0)
        WarningBox(QStringLiteral("打印失败: 无法使用打印机 %1").arg(printer.printerName()));
}

bool ExportGridPdf(DataGrid* grid, const ReportChartSource& chart) {
    const QString path = ChooseSaveFile(grid->window(), QStringLiteral("导出PDF"),
                                        ProposedExportPath(*grid, QStringLiteral("pdf")), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return false;
    QString error;
    if (!WriteReportPdf(ReportOf(grid, chart), path, &error)) {
        WarningBox(QStringLiteral("导出PDF失败: %1").arg(error));
        return false;
    }
    return true;
}

void AddReportActions(QMenu* menu, DataGrid* grid, ReportChartSource chart) {
    if (!menu->isEmpty())
        menu->addSeparator();
    QAction* preview = menu->addAction(QStringLiteral("打印预览…"));
    preview->setObjectName(QStringLiteral("gridPreviewAction"));
    QAction* print = menu->addAction(QStringLiteral("打印…"));
    print->setObjectName(QStringLiteral("gridPrintAction"));
    print->setShortcut(QKeySequence::Print);
    print->setShortcutContext(Qt::WidgetShortcut);
    print->setShortcutVisibleInContextMenu(true);
    grid->view()->addAction(print);
    QAction* pdf = menu->addAction(QStringLiteral("导出PDF…"));
    pdf->setObjectName(QStringLiteral("gridPdfAction"));
    QObject::connect(preview, &QAction::triggered, grid, [grid, chart] { PreviewGrid(grid, chart); });
    QObject::connect(print, &QAction::triggered, grid, [grid, chart] { PrintGrid(grid, chart); });
    QObject::connect(pdf, &QAction::triggered, grid, [grid, chart] { ExportGridPdf(grid, chart); });
}

}  // namespace vestamor
