#include "widgets/grid_report.h"

#include "widgets/data_grid.h"
#include "widgets/widest_text.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>
#include <QTextLayout>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace vestamor {

namespace {

enum RowKind { kHeaderRow, kBodyRow, kFooterRow };

const QColor kHeaderFill(234, 234, 234);
const QColor kFooterFill(244, 244, 244);
const QColor kLineColor(160, 160, 160);

// Rows between two looks at the progress while measuring and laying out: often enough for a
// prompt "取消", seldom enough to cost nothing.
constexpr int kRowsPerStep = 256;

bool IsRightAligned(ExportKind kind) { return kind == ExportKind::Amount || kind == ExportKind::Integer; }
QFont Sized(QFont font, double points, bool bold = false) {
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

bool Tell(const ReportProgress& progress, ReportStep::Stage stage, int done, int total, int pages) {
    return !progress || progress(ReportStep{stage, done, total, pages});
}

ReportOutcome Outcome(ReportOutcome::Status status, int pages = 0, const QString& error = QString()) {
    ReportOutcome outcome;
    outcome.status = status;
    outcome.pages = pages;
    outcome.error = error;
    return outcome;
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

// Puts the file at `temporary` in the place of `target` in one step, with the permissions the old
// file had, or those of any new file. Empty, or why it failed.
QString ReplaceFile(const QString& temporary, const QString& target) {
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(target)
            ? QFile::permissions(target)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(temporary, permissions);
    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(temporary.toStdString()), std::filesystem::path(target.toStdString()),
                            failure);
    return failure ? QString::fromLocal8Bit(failure.message().c_str()) : QString();
}

bool HasLineBreak(const QString& text) { return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')); }

}  // namespace

// What measuring every row at one resolution found: it depends on the fonts and the resolution
// only, so the choice of the page's orientation and the paint share it.
struct GridReport::Measures {
    int dpi = 0;
    double padX = 0;
    QVector<double> natural;  // per column, the width that shows every text on one line
    QVector<double> least;    // and the least it may take: a wrapped column keeps room for a few characters
    QVector<bool> wraps;      // whether a column's texts may take more than one line
    double naturalWidth = 0;
    // Each cell's text's advance on one line, row after row; the titles and the sums in bold.
    std::vector<float> advances;
    std::vector<float> titleAdvances;
    std::vector<float> footerAdvances;
};

struct GridReport::Layout {
    QPagedPaintDevice* device = nullptr;
    const Measures* measures = nullptr;
    double mm = 0;             // device pixels per millimetre
    double scale = 1;          // device pixels per layout unit
    double width = 0;          // the page's printable width, in layout units
    double height = 0;         // and height
    double padX = 0;
    double padY = 0;
    double lineWidth = 0;
    QFont body, bold, titleFont, pageFont;
    std::optional<QFontMetricsF> bodyMetrics, boldMetrics;
    QVector<double> widths;    // per column
    double tableWidth = 0;
    QVector<double> rowHeights;
    double headerHeight = 0;
    double footerHeight = 0;
    double titleHeight = 0;    // the title lines, with the chart, on the first page
    double chartHeight = 0;
    double bottom = 0;         // where the rows end on a page: above the page number
    // Per page, the rows [first, end) it holds; the last page holds the sums row too.
    QVector<std::pair<int, int>> pages;
};

ReportRows::ReportRows(RowSource source) : source_(std::move(source)), columns_(source_.columns) {
    PrepareRows(source_);
    if (source_.rowCount > 0)
        rows_.reserve(static_cast<int>(std::min<qint64>(source_.rowCount, 1'000'000)));
    for (int c = 0; c < columns_.size() && !source_.footer.isEmpty(); ++c)
        footer_ << ShownCellText(columns_[c], source_.footer.value(c));
    atEnd_ = !source_.next;
}

void ReportRows::letGoOfSource() {
    source_.next = {};
    source_.prepare = {};
}

bool ReportRows::read(int count) {
    QVariantList row;
    for (int i = 0; i < count && !atEnd_; ++i) {
        if (!source_.next(row)) {
            atEnd_ = true;
            break;
        }
        QStringList texts;
        texts.reserve(columns_.size());
        for (int c = 0; c < columns_.size(); ++c)
            texts << ShownCellText(columns_[c], row.value(c));
        rows_ << texts;
    }
    return !atEnd_;
}

GridReport::GridReport(ReportTitle title, RowSource rows, const QFont& font)
    : GridReport(std::move(title), [&rows] {
          ReportRows read(std::move(rows));
          while (read.read(4096)) {
          }
          return read;
      }(), font) {}

GridReport::GridReport(ReportTitle title, ReportRows rows, const QFont& font)
    : title_(std::move(title)),
      columns_(std::move(rows.columns_)),
      rows_(std::move(rows.rows_)),
      footer_(std::move(rows.footer_)),
      // Fonts of the report's own, not shared with the window's: they are used on the thread
      // that paints while the window paints with its own.
      body_(Sized(font, 9)),
      bold_(Sized(font, 9, true)),
      titleFont_(Sized(font, 14, true)),
      pageFont_(Sized(font, 8)) {
    for (const ExportColumn& column : std::as_const(columns_))
        titles_ << column.title;
}

GridReport GridReport::ofGrid(const DataGrid& grid) {
    return GridReport(grid.reportTitle(), grid.exportRows(), grid.view()->font());
}

void GridReport::setChart(const QPicture& chart) {
    // A copy of the picture's own: playing a picture back moves the reading place in its data,
    // and the window may play the one it was given while the report is painted.
    chart_ = QPicture();
    if (!chart.isNull())
        chart_.setData(chart.data(), chart.size());
    chartDpi_ = chart_.logicalDpiX();
}

std::optional<bool> GridReport::fitsWidth(QPagedPaintDevice* device, const ReportProgress& progress) const {
    const Measures* measures = measure(device, progress);
    if (!measures)
        return std::nullopt;
    return measures->naturalWidth <= device->width();
}

const GridReport::Measures* GridReport::measure(QPagedPaintDevice* device, const ReportProgress& progress) const {
    const int dpi = device->logicalDpiY();
    if (measures_ && measures_->dpi == dpi)
        return measures_.get();
    auto m = std::make_shared<Measures>();
    m->dpi = dpi;
    const double mm = dpi / 25.4;
    m->padX = 1.2 * mm;
    const QFontMetricsF body(body_, device);
    const QFontMetricsF bold(bold_, device);
    const int columns = static_cast<int>(columns_.size());
    const int rows = static_cast<int>(rows_.size());
    m->natural.fill(0, columns);
    m->wraps.fill(false, columns);
    for (int c = 0; c < columns; ++c) {
        m->titleAdvances.push_back(static_cast<float>(bold.horizontalAdvance(columns_[c].title)));
        m->natural[c] = m->titleAdvances.back();
        if (c < footer_.size()) {
            m->footerAdvances.push_back(static_cast<float>(bold.horizontalAdvance(footer_[c])));
            m->natural[c] = std::max(m->natural[c], static_cast<double>(m->footerAdvances.back()));
        }
    }
    // A list repeats its dates, accounts and names on many rows: each text is shaped once.
    QHash<QString, float> known;
    m->advances.resize(static_cast<size_t>(rows) * columns, 0.0F);
    for (int r = 0; r < rows; ++r) {
        if (r % kRowsPerStep == 0 && !Tell(progress, ReportStep::Stage::Measuring, r, rows, 0))
            return nullptr;
        const QStringList& row = rows_[r];
        float* advances = m->advances.data() + static_cast<size_t>(r) * columns;
        for (int c = 0; c < columns && c < row.size(); ++c) {
            const QString& text = row[c];
            if (text.isEmpty())
                continue;
            auto found = known.constFind(text);
            if (found == known.constEnd())
                found = known.insert(text, static_cast<float>(body.horizontalAdvance(text)));
            advances[c] = *found;
            m->natural[c] = std::max(m->natural[c], static_cast<double>(*found));
            // Only plain text may be wrapped, never numbers, dates or a column of period labels.
            if (!m->wraps[c] && columns_[c].kind == ExportKind::Text && !ReadsAsNumber(text))
                m->wraps[c] = true;
        }
    }
    if (!Tell(progress, ReportStep::Stage::Measuring, rows, rows, 0))
        return nullptr;
    m->least.fill(0, columns);
    for (int c = 0; c < columns; ++c) {
        m->natural[c] += 2 * m->padX;
        // A wrapped column keeps room for its title and four characters a line.
        m->least[c] = m->wraps[c] ? std::min(m->natural[c], std::max(static_cast<double>(m->titleAdvances[c]),
                                                                     4 * body.horizontalAdvance(QStringLiteral("字"))) +
                                                                2 * m->padX)
                                  : m->natural[c];
        m->naturalWidth += m->natural[c];
    }
    measures_ = std::move(m);
    return measures_.get();
}

bool GridReport::layOut(Layout& layout, const ReportProgress& progress) const {
    QPagedPaintDevice* device = layout.device;
    const Measures* measures = measure(device, progress);
    if (!measures)
        return false;
    layout.measures = measures;
    const double mm = device->logicalDpiY() / 25.4;
    layout.mm = mm;
    layout.body = body_;
    layout.bold = bold_;
    layout.titleFont = titleFont_;
    layout.pageFont = pageFont_;
    layout.bodyMetrics.emplace(layout.body, device);
    layout.boldMetrics.emplace(layout.bold, device);
    layout.padX = measures->padX;
    layout.padY = 0.7 * mm;
    layout.lineWidth = 0.15 * mm;
    layout.width = device->width();
    layout.height = device->height();

    const int columns = static_cast<int>(columns_.size());
    double leastSum = 0;
    for (const double w : measures->least)
        leastSum += w;
    layout.widths = measures->natural;
    if (measures->naturalWidth > layout.width) {
        if (leastSum > layout.width) {
            // Even with every text column at its narrowest the table is wider than the page: it
            // is drawn smaller, numbers whole.
            layout.scale = layout.width / leastSum;
            layout.width /= layout.scale;
            layout.height /= layout.scale;
            layout.widths = measures->least;
        } else {
            // The text columns share the room left, each by how much more than its least it would
            // like.
            const double spare = layout.width - leastSum;
            const double wanted = measures->naturalWidth - leastSum;
            for (int c = 0; c < columns; ++c)
                layout.widths[c] = measures->least[c] +
                                   (wanted > 0 ? spare * (measures->natural[c] - measures->least[c]) / wanted : 0);
        }
    }
    layout.tableWidth = 0;
    for (const double w : std::as_const(layout.widths))
        layout.tableWidth += w;

    auto heightOf = [&](const QStringList& texts, const float* advances, const QFont& font,
                        const QFontMetricsF& metrics) {
        double h = metrics.height();
        for (int c = 0; c < columns && c < texts.size(); ++c) {
            const QString& text = texts[c];
            if (text.isEmpty())
                continue;
            // Only a text wider than its column, or one with line breaks, takes more than a line.
            const bool breaks = HasLineBreak(text);
            if (!breaks && advances[c] <= layout.widths[c] - 2 * layout.padX + 0.5)
                continue;
            if (!measures->wraps[c] && !breaks)
                continue;
            h = std::max(h, LayOutText(*TextFor(text, font, device), layout.widths[c] - 2 * layout.padX));
        }
        return h + 2 * layout.padY;
    };
    layout.headerHeight = heightOf(titles_, measures->titleAdvances.data(), layout.bold, *layout.boldMetrics);
    layout.footerHeight =
        footer_.isEmpty() ? 0 : heightOf(footer_, measures->footerAdvances.data(), layout.bold, *layout.boldMetrics);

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
    const int rows = static_cast<int>(rows_.size());
    layout.rowHeights.resize(rows);
    int first = 0;
    double y = layout.titleHeight + layout.headerHeight;
    for (int r = 0; r < rows; ++r) {
        if (r % kRowsPerStep == 0 &&
            !Tell(progress, ReportStep::Stage::LayingOut, r, rows, static_cast<int>(layout.pages.size()) + 1))
            return false;
        const double h = heightOf(rows_[r], measures->advances.data() + static_cast<size_t>(r) * columns, layout.body,
                                  *layout.bodyMetrics);
        layout.rowHeights[r] = h;
        if (y + h > layout.bottom && r > first) {
            layout.pages << std::make_pair(first, r);
            first = r;
            y = layout.headerHeight;
        }
        y += h;
    }
    if (!footer_.isEmpty() && y + layout.footerHeight > layout.bottom && rows > first) {
        layout.pages << std::make_pair(first, rows);
        first = rows;
    }
    layout.pages << std::make_pair(first, rows);
    return Tell(progress, ReportStep::Stage::LayingOut, rows, rows, static_cast<int>(layout.pages.size()));
}

void GridReport::paintTitle(QPainter& painter, const Layout& layout) const {
    const double mm = layout.mm;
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
        const double playback = static_cast<double>(layout.device->logicalDpiX()) / chartDpi_;
        painter.scale(scale / playback, scale / playback);
        painter.translate(-box.topLeft() * playback);
        painter.drawPicture(0, 0, chart_);
        painter.restore();
    }
}

void GridReport::paintRow(QPainter& painter, const Layout& layout, double y, double height, const QStringList& texts,
                          const float* advances, int kind) const {
    const QFont& font = kind == kBodyRow ? layout.body : layout.bold;
    const QFontMetricsF& metrics = kind == kBodyRow ? *layout.bodyMetrics : *layout.boldMetrics;
    if (kind != kBodyRow)
        painter.fillRect(QRectF(0, y, layout.tableWidth, height), kind == kHeaderRow ? kHeaderFill : kFooterFill);
    double x = 0;
    for (int c = 0; c < columns_.size(); ++c) {
        const double w = layout.widths[c];
        const QString text = texts.value(c);
        x += w;
        if (text.isEmpty())
            continue;
        const ExportColumn& column = columns_[c];
        const QColor color = kind != kHeaderRow && column.color.isValid() ? column.color : QColor(Qt::black);
        if (painter.pen().color() != color)
            painter.setPen(color);
        const QRectF room(x - w + layout.padX, y + layout.padY, w - 2 * layout.padX, height - 2 * layout.padY);
        const double advance = advances[c];
        const bool breaks = HasLineBreak(text);
        if (!breaks && (advance <= room.width() + 0.5 || !layout.measures->wraps[c])) {
            // One line: placed by the advance measured, without laying the text out again.
            double left = room.left();
            if (kind == kHeaderRow)
                left += (room.width() - advance) / 2;
            else if (IsRightAligned(column.kind))
                left = room.right() - advance;
            painter.drawText(QPointF(left, room.top() + metrics.ascent()), text);
        } else {
            const auto lines = TextFor(text, font, layout.device);
            LayOutText(*lines, room.width());
            lines->draw(&painter, room.topLeft());
        }
    }
}

void GridReport::paintPage(QPainter& painter, const Layout& layout, int page) const {
    const int pageCount = static_cast<int>(layout.pages.size());
    const int columns = static_cast<int>(columns_.size());
    double y = 0;
    if (page == 0) {
        paintTitle(painter, layout);
        y = layout.titleHeight;
    }
    const double top = y;
    // The cell borders go down at the end, in one go: a line under every row, and each column's
    // edges from the top of the table to its bottom.
    QVector<QLineF> lines;
    lines << QLineF(0, y, layout.tableWidth, y);
    painter.setFont(layout.bold);
    paintRow(painter, layout, y, layout.headerHeight, titles_, layout.measures->titleAdvances.data(), kHeaderRow);
    y += layout.headerHeight;
    lines << QLineF(0, y, layout.tableWidth, y);
    painter.setFont(layout.body);
    const auto [first, end] = layout.pages[page];
    for (int r = first; r < end; ++r) {
        paintRow(painter, layout, y, layout.rowHeights[r], rows_[r],
                 layout.measures->advances.data() + static_cast<size_t>(r) * columns, kBodyRow);
        y += layout.rowHeights[r];
        lines << QLineF(0, y, layout.tableWidth, y);
    }
    if (page == pageCount - 1 && !footer_.isEmpty()) {
        painter.setFont(layout.bold);
        paintRow(painter, layout, y, layout.footerHeight, footer_, layout.measures->footerAdvances.data(), kFooterRow);
        y += layout.footerHeight;
        lines << QLineF(0, y, layout.tableWidth, y);
    }
    double x = 0;
    lines << QLineF(x, top, x, y);
    for (int c = 0; c < columns; ++c) {
        x += layout.widths[c];
        lines << QLineF(x, top, x, y);
    }
    painter.setPen(QPen(kLineColor, layout.lineWidth));
    painter.drawLines(lines);

    painter.setPen(Qt::black);
    painter.setFont(layout.pageFont);
    painter.drawText(QRectF(0, layout.bottom, layout.width, layout.height - layout.bottom),
                     Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(pageCount));
}

ReportOutcome GridReport::paint(QPagedPaintDevice* device, const ReportProgress& progress) const {
    Layout layout;
    layout.device = device;
    if (!layOut(layout, progress))
        return Outcome(ReportOutcome::Status::Cancelled);
    QPainter painter;
    if (!painter.begin(device))
        return Outcome(ReportOutcome::Status::Failed);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(layout.scale, layout.scale);
    const int pageCount = static_cast<int>(layout.pages.size());
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0 && !device->newPage()) {
            painter.end();
            return Outcome(ReportOutcome::Status::Failed, page);
        }
        paintPage(painter, layout, page);
        if (!Tell(progress, ReportStep::Stage::Painting, page + 1, pageCount, pageCount)) {
            painter.end();
            return Outcome(ReportOutcome::Status::Cancelled, page + 1);
        }
    }
    if (!painter.end())
        return Outcome(ReportOutcome::Status::Failed, pageCount);
    return Outcome(ReportOutcome::Status::Done, pageCount);
}

void SetReportPage(QPagedPaintDevice& device, bool landscape) {
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    device.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

ReportOutcome OrientReportPage(const GridReport& report, QPagedPaintDevice& device, const ReportProgress& progress) {
    SetReportPage(device, false);
    const std::optional<bool> fits = report.fitsWidth(&device, progress);
    if (!fits)
        return Outcome(ReportOutcome::Status::Cancelled);
    if (!*fits)
        SetReportPage(device, true);
    return Outcome(ReportOutcome::Status::Done);
}

ReportOutcome WriteReportPdf(const GridReport& report, const QString& path, const ReportProgress& progress) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome(ReportOutcome::Status::Failed, 0,
                       QStringLiteral("无法创建文件 %1: %2").arg(path, file.errorString()));
    ReportOutcome outcome;
    {
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(report.title().report);
        writer.setCreator(QStringLiteral("Vestamor"));
        outcome = OrientReportPage(report, writer, progress);
        if (outcome.done())
            outcome = report.paint(&writer, progress);
    }
    if (!outcome.done()) {
        file.cancelWriting();
        if (outcome.status == ReportOutcome::Status::Failed && outcome.error.isEmpty())
            outcome.error = QStringLiteral("无法生成 PDF");
        return outcome;
    }
    if (!file.commit())
        return Outcome(ReportOutcome::Status::Failed, outcome.pages,
                       QStringLiteral("保存文件失败: %1").arg(file.errorString()));
    return outcome;
}

ReportOutcome PrintReport(const GridReport& report, QPrinter& printer, const ReportProgress& progress) {
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return report.paint(&printer, progress);
    const QFileInfo file(target);
    const QString suffix = file.suffix().isEmpty() ? QStringLiteral("part") : file.suffix();
    QTemporaryFile temporary(file.absolutePath() + QStringLiteral("/.") + file.completeBaseName() +
                             QStringLiteral(".XXXXXX.") + suffix);
    if (!temporary.open())
        return Outcome(ReportOutcome::Status::Failed, 0,
                       QStringLiteral("无法创建文件 %1: %2").arg(QDir::toNativeSeparators(target), temporary.errorString()));
    temporary.close();
    printer.setOutputFileName(temporary.fileName());
    const ReportOutcome outcome = report.paint(&printer, progress);
    printer.setOutputFileName(target);
    if (!outcome.done())
        return outcome;
    const QString failure = ReplaceFile(temporary.fileName(), target);
    if (!failure.isEmpty())
        return Outcome(ReportOutcome::Status::Failed, outcome.pages, QStringLiteral("保存文件失败: %1").arg(failure));
    temporary.setAutoRemove(false);
    return outcome;
}

}  // namespace vestamor
