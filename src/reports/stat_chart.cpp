#include "reports/stat_chart.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "reports/fina_stat.h"
#include "widgets/grid_column.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QStackedLayout>
#include <QToolTip>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>

namespace vestamor {

namespace {

const QColor kDiffColor(0, 128, 0);
// One colour per breakdown row, the same in both pies; neighbours differ clearly.
const QColor kSliceColors[] = {QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b), QColor(0xe1, 0x57, 0x59),
                               QColor(0x76, 0xb7, 0xb2), QColor(0x59, 0xa1, 0x4f), QColor(0xed, 0xc9, 0x48),
                               QColor(0xb0, 0x7a, 0xa1), QColor(0xff, 0x9d, 0xa7), QColor(0x9c, 0x75, 0x5f),
                               QColor(0xba, 0xb0, 0xac), QColor(0x1f, 0x5f, 0x8b), QColor(0x8c, 0x56, 0x4b)};
constexpr int kSliceColorCount = static_cast<int>(std::size(kSliceColors));
// A share smaller than this carries no label on its slice; the tooltip and legend still name it.
constexpr double kLeastLabelledShare = 5.0;
const char kCaptionKey[] = "caption";
constexpr int kCaptionText = 1;
constexpr int kCaptionShortText = 2;

Money MoneyAt(const Dataset& rows, int row, int field) {
    return field < 0 ? Money() : Dataset::coerce(FieldKind::Money, rows.valueAt(row, field)).value<Money>();
}

// Oldest first: the statistics list the newest period first, a chart reads left to right.
QList<StatChart::Figures> ReadPeriodFigures(const Dataset& rows) {
    QList<StatChart::Figures> figures;
    if (!rows.isOpen())
        return figures;
    const int label = rows.fieldIndex(col::BusiDate);
    const int out = rows.fieldIndex(col::OutAmt);
    const int in = rows.fieldIndex(col::InAmt);
    const int diff = rows.fieldIndex(QStringLiteral("DiffAmt"));
    figures.reserve(rows.recordCount());
    for (int r = rows.recordCount() - 1; r >= 0; --r)
        figures.append({rows.valueAt(r, label).toString(), MoneyAt(rows, r, out), MoneyAt(rows, r, in),
                        MoneyAt(rows, r, diff)});
    return figures;
}

QList<StatChart::Figures> ReadBreakdownFigures(const Dataset& rows) {
    QList<StatChart::Figures> figures;
    if (!rows.isOpen() || rows.isEmpty())
        return figures;
    const int kind = rows.fieldIndex(QStringLiteral("StatType"));
    const int label = rows.fieldIndex(StatKeyField(static_cast<StatType>(rows.valueAt(0, kind).toInt())));
    const int out = rows.fieldIndex(col::OutAmt);
    const int in = rows.fieldIndex(col::InAmt);
    const int diff = rows.fieldIndex(QStringLiteral("DiffAmt"));
    figures.reserve(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        QString name = rows.valueAt(r, label).toString().trimmed();
        if (name.isEmpty())
            name = QStringLiteral("(空)");
        figures.append({name, MoneyAt(rows, r, out), MoneyAt(rows, r, in), MoneyAt(rows, r, diff)});
    }
    return figures;
}

// The value axis and the legend beside the plot take about 120 pixels of the chart's width.
int PlotWidth(int chartWidth) { return std::max(1, chartWidth - 120); }
// Below this many pixels per period the columns give way to lines.
constexpr int kLeastPeriodWidth = 4;

double Drawn(Money amount, double scale) { return amount.toDouble() / scale; }

struct AmountUnit {
    double scale;
    QString title;
};

// Axis labels of at most about five digits: large ledgers are drawn in 万元 or 亿元.
AmountUnit UnitFor(const QList<StatChart::Figures>& figures) {
    Money largest;
    for (const StatChart::Figures& f : figures)
        largest = std::max({largest, f.out.abs(), f.in.abs(), f.diff.abs()});
    if (largest >= Money::fromYuan(1'000'000'000))
        return {1e8, QStringLiteral("金额(亿元)")};
    if (largest >= Money::fromYuan(1'000'000))
        return {1e4, QStringLiteral("金额(万元)")};
    return {1, QStringLiteral("金额(元)")};
}

bool IsDayLabel(const QString& label) { return label.size() == 10; }

// Days of one year are labelled "MM-dd" under a title naming the year; other labels say what
// they are by themselves, and the chart's height is better spent on the columns.
QString PeriodAxisTitle(const QList<StatChart::Figures>& figures) {
    const QString& first = figures.first().label;
    if (!IsDayLabel(first))
        return QString();
    const QString year = first.left(4);
    const bool oneYear = std::all_of(figures.begin(), figures.end(),
                                     [&year](const StatChart::Figures& f) { return f.label.startsWith(year); });
    return oneYear ? year + QStringLiteral("年") : QString();
}

QString AxisLabel(const QString& label, bool shortDays) { return shortDays ? label.mid(5) : label; }

// Labels under every period where they fit side by side, else under every second, third ...
// period, always including the newest.
void LabelPeriodAxis(QCategoryAxis& axis, const QList<StatChart::Figures>& figures, int plotWidth) {
    for (const QString& label : axis.categoriesLabels())
        axis.remove(label);
    const int count = static_cast<int>(figures.size());
    if (count == 0)
        return;
    const bool shortDays = !axis.titleText().isEmpty();
    const QFontMetrics metrics(axis.labelsFont());
    // Labels of one kind differ in width by a digit at most: a few of them tell the widest.
    int widest = 0;
    const int measured = std::min(count, 16);
    for (int i = 0; i < measured; ++i)
        widest = std::max(widest, metrics.horizontalAdvance(AxisLabel(figures[i * count / measured].label, shortDays)));
    widest += metrics.horizontalAdvance(QLatin1Char('0'));
    const int room = std::max(1, plotWidth / count);
    const int step = std::max(1, (widest + metrics.horizontalAdvance(QStringLiteral("  ")) + room - 1) / room);
    axis.setStartValue(-0.5);
    for (int i = (count - 1) % step; i < count; i += step)
        axis.append(AxisLabel(figures[i].label, shortDays), i);
}

void ClearChart(QChart& chart) {
    chart.removeAllSeries();
    for (QAbstractAxis* axis : chart.axes()) {
        chart.removeAxis(axis);
        delete axis;
    }
    for (QGraphicsItem* item : chart.childItems())
        if (item->data(0).toString() == QLatin1String(kCaptionKey))
            delete item;
    chart.setTitle(QString());
}

void StyleChart(QChart& chart, const QFont& font) {
    chart.setBackgroundRoundness(0);
    chart.setMargins(QMargins(2, 2, 2, 2));
    chart.layout()->setContentsMargins(0, 0, 0, 0);
    chart.setAnimationOptions(QChart::NoAnimation);
    chart.legend()->setFont(font);
    QFont title = font;
    title.setBold(true);
    chart.setTitleFont(title);
}

// Returns the scale the amounts are drawn at.
double FillPeriodChart(QChart& chart, const QList<StatChart::Figures>& figures, int width) {
    ClearChart(chart);
    if (figures.isEmpty()) {
        chart.setTitle(QStringLiteral("所选期间没有收支"));
        chart.legend()->hide();
        return 1;
    }
    const AmountUnit unit = UnitFor(figures);
    // Columns narrower than a few pixels show nothing a line would not, and cost a drawn item
    // each: many periods are drawn as three lines.
    const bool dense = static_cast<int>(figures.size()) * kLeastPeriodWidth > PlotWidth(width);
    QList<QAbstractSeries*> drawn;
    auto line = [](const QString& name, const QColor& color, int width) {
        auto* series = new QLineSeries;
        series->setName(name);
        series->setPen(QPen(color, width));
        return series;
    };
    auto* diff = line(QStringLiteral("差额"), kDiffColor, 2);
    diff->setPointsVisible(!dense);
    if (dense) {
        QLineSeries* expense = line(QStringLiteral("支出"), kExpenseColor, 1);
        QLineSeries* income = line(QStringLiteral("收入"), kIncomeColor, 1);
        QList<QPointF> out;
        QList<QPointF> in;
        out.reserve(figures.size());
        in.reserve(figures.size());
        for (int i = 0; i < figures.size(); ++i) {
            out.append(QPointF(i, Drawn(figures[i].out, unit.scale)));
            in.append(QPointF(i, Drawn(figures[i].in, unit.scale)));
        }
        expense->replace(out);
        income->replace(in);
        drawn << expense << income;
    } else {
        auto* expense = new QBarSet(QStringLiteral("支出"));
        auto* income = new QBarSet(QStringLiteral("收入"));
        expense->setColor(kExpenseColor);
        expense->setBorderColor(kExpenseColor);
        income->setColor(kIncomeColor);
        income->setBorderColor(kIncomeColor);
        for (const StatChart::Figures& f : figures) {
            expense->append(Drawn(f.out, unit.scale));
            income->append(Drawn(f.in, unit.scale));
        }
        auto* bars = new QBarSeries;
        bars->append(expense);
        bars->append(income);
        bars->setBarWidth(0.8);
        drawn << bars;
    }
    double low = 0;
    double high = 0;
    QList<QPointF> differences;
    differences.reserve(figures.size());
    for (int i = 0; i < figures.size(); ++i) {
        const StatChart::Figures& f = figures[i];
        differences.append(QPointF(i, Drawn(f.diff, unit.scale)));
        low = std::min(low, Drawn(f.diff, unit.scale));
        high = std::max({high, Drawn(f.out, unit.scale), Drawn(f.in, unit.scale), Drawn(f.diff, unit.scale)});
    }
    diff->replace(differences);
    drawn << diff;
    for (QAbstractSeries* series : drawn)
        chart.addSeries(series);

    auto* periods = new QCategoryAxis;
    periods->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    periods->setRange(-0.5, static_cast<double>(figures.size()) - 0.5);
    periods->setGridLineVisible(false);
    periods->setTitleText(PeriodAxisTitle(figures));
    auto* amounts = new QValueAxis;
    amounts->setTitleText(unit.title);
    if (high <= low)
        high = low + 1;
    amounts->setRange(low, high + (high - low) * 0.05);
    amounts->applyNiceNumbers();
    const double interval = (amounts->max() - amounts->min()) / std::max(1, amounts->tickCount() - 1);
    const int decimals = interval >= 1 ? 0 : std::min(4, static_cast<int>(std::ceil(-std::log10(interval))));
    amounts->setLabelFormat(QStringLiteral("%.%1f").arg(decimals));
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(periods), static_cast<QAbstractAxis*>(amounts)}) {
        QFont small = chart.legend()->font();
        axis->setLabelsFont(small);
        small.setPointSizeF(small.pointSizeF() * 0.9);
        axis->setTitleFont(small);
    }
    chart.addAxis(periods, Qt::AlignBottom);
    chart.addAxis(amounts, Qt::AlignLeft);
    for (QAbstractSeries* series : drawn) {
        series->attachAxis(periods);
        series->attachAxis(amounts);
    }
    LabelPeriodAxis(*periods, figures, PlotWidth(width));
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->show();
    return unit.scale;
}

QString ShareText(Money part, Money whole, int decimals = 1) {
    if (whole.isZero())
        return QString();
    const double share = 100.0 * static_cast<double>(part.units()) / static_cast<double>(whole.units());
    return QString::number(share, 'f', decimals) + QLatin1Char('%');
}

// The pies sit side by side, each as large as its share of the plot's width and its height
// allow, under a caption naming the direction and its total.
void PlacePies(QChart& chart, const QRectF& plot) {
    const QList<QAbstractSeries*> series = chart.series();
    const int count = static_cast<int>(series.size());
    if (count == 0 || plot.isEmpty())
        return;
    QList<QGraphicsSimpleTextItem*> captions;
    for (QGraphicsItem* item : chart.childItems())
        if (item->data(0).toString() == QLatin1String(kCaptionKey))
            captions.append(static_cast<QGraphicsSimpleTextItem*>(item));
    const double slot = plot.width() / count;
    const double least = std::min(plot.width(), plot.height());
    const double captionHeight = captions.isEmpty() ? 0 : captions.first()->boundingRect().height();
    const double diameter = std::min(slot * 0.92, plot.height() - captionHeight - 4);
    for (int k = 0; k < count; ++k) {
        auto* pie = static_cast<QPieSeries*>(series[k]);
        pie->setPieSize(std::max(0.1, diameter / least));
        pie->setHorizontalPosition((k + 0.5) / count);
        pie->setVerticalPosition((captionHeight + 4 + diameter / 2) / plot.height());
        if (k < captions.size()) {
            QGraphicsSimpleTextItem* caption = captions[k];
            // The total goes where it fits; the direction always shows.
            caption->setText(caption->data(kCaptionText).toString());
            if (caption->boundingRect().width() > slot - 4)
                caption->setText(caption->data(kCaptionShortText).toString());
            const double x = plot.left() + slot * (k + 0.5) - caption->boundingRect().width() / 2;
            caption->setPos(x, plot.top());
        }
    }
}

void FillBreakdownChart(QChart& chart, const QList<StatChart::Figures>& figures, const QString& title) {
    ClearChart(chart);
    Money totalOut;
    Money totalIn;
    for (const StatChart::Figures& f : figures) {
        totalOut += f.out;
        totalIn += f.in;
    }
    chart.setTitle(title);
    if (totalOut.isZero() && totalIn.isZero()) {
        chart.setTitle(title + QStringLiteral(" 没有收支"));
        chart.legend()->hide();
        return;
    }
    bool first = true;
    for (const bool income : {false, true}) {
        const Money total = income ? totalIn : totalOut;
        if (total.isZero())
            continue;
        auto* pie = new QPieSeries;
        pie->setName(income ? QStringLiteral("收入") : QStringLiteral("支出"));
        for (int i = 0; i < figures.size(); ++i) {
            const Money amount = income ? figures[i].in : figures[i].out;
            QPieSlice* slice = pie->append(ShareText(amount, total), amount.toDouble());
            const QColor color = kSliceColors[i % kSliceColorCount];
            slice->setColor(color);
            // An empty slice keeps its row's place in the legend but draws no line, nor does a whole pie.
            if (amount.isZero() || amount == total)
                slice->setPen(Qt::NoPen);
            else
                slice->setBorderColor(Qt::white);
            slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
            slice->setLabelColor(color.lightness() > 150 ? Qt::black : Qt::white);
            slice->setLabelFont(chart.legend()->font());
            slice->setLabelVisible(100.0 * static_cast<double>(amount.units()) /
                                       static_cast<double>(total.units()) >=
                                   kLeastLabelledShare);
        }
        chart.addSeries(pie);
        // One legend for both pies: every row has a slice (maybe empty) in each, in one colour.
        for (QLegendMarker* marker : chart.legend()->markers(pie))
            marker->setVisible(first);
        first = false;
        auto* caption = new QGraphicsSimpleTextItem(&chart);
        caption->setData(0, QLatin1String(kCaptionKey));
        caption->setData(kCaptionText, pie->name() + QLatin1Char(' ') + total.toGridText() + QStringLiteral(" 元"));
        caption->setData(kCaptionShortText, pie->name());
        caption->setText(caption->data(kCaptionText).toString());
        caption->setFont(chart.legend()->font());
        caption->setBrush(income ? kIncomeColor : kExpenseColor);
    }
    // Each row's legend entry names it with its shares, in the order of the pies; a long name
    // gives way to the shares (the tooltips say it whole), and beside two pies the shares are
    // whole percents (the slices and tooltips give the decimal), so that the legend stays
    // narrow enough for the pies in the strip.
    const QFontMetrics metrics(chart.legend()->font());
    const int decimals = totalOut.isZero() || totalIn.isZero() ? 1 : 0;
    const QList<QLegendMarker*> markers = chart.legend()->markers(chart.series().first());
    for (int i = 0; i < markers.size() && i < figures.size(); ++i) {
        QStringList shares;
        if (!totalOut.isZero())
            shares << ShareText(figures[i].out, totalOut, decimals);
        if (!totalIn.isZero())
            shares << ShareText(figures[i].in, totalIn, decimals);
        const QString name = metrics.elidedText(figures[i].label, Qt::ElideRight, metrics.horizontalAdvance(QStringLiteral("账户名称长度")));
        markers[i]->setLabel(name + QLatin1Char(' ') + shares.join(QStringLiteral(" / ")));
    }
    chart.legend()->setAlignment(Qt::AlignRight);
    chart.legend()->setShowToolTips(true);
    chart.legend()->show();
    PlacePies(chart, chart.plotArea());
}

QChartView* MakeView(const char* name, QWidget* parent) {
    auto* view = new QChartView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    auto* chart = new QChart;
    StyleChart(*chart, parent->font());
    view->setChart(chart);
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart](const QRectF& plot) {
        if (!chart->series().isEmpty() && chart->series().first()->type() == QAbstractSeries::SeriesTypePie)
            PlacePies(*chart, plot);
    });
    return view;
}

}  // namespace

StatChart::StatChart(const Dataset* periods, const Dataset* breakdown, QWidget* parent)
    : QWidget(parent), periods_(periods), breakdown_(breakdown) {
    setObjectName(QStringLiteral("StatChart"));
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);
    periodView_ = MakeView("chartStatPeriods", this);
    breakdownView_ = MakeView("chartStatDetail", this);
    pages_->addWidget(periodView_);
    pages_->addWidget(breakdownView_);
    connect(periods_, &Dataset::rowsReset, this, &StatChart::periodsChanged);
    connect(periods_, &Dataset::rowChanged, this, &StatChart::periodsChanged);
    connect(breakdown_, &Dataset::rowsReset, this, &StatChart::breakdownChanged);
    connect(breakdown_, &Dataset::rowChanged, this, &StatChart::breakdownChanged);
}

void StatChart::periodsChanged() {
    periodsStale_ = true;
    if (isVisible() && !breakdownShown_)
        redrawPeriods();
}

void StatChart::breakdownChanged() {
    breakdownStale_ = true;
    if (isVisible() && breakdownShown_)
        redrawBreakdown();
}

void StatChart::showBreakdown(const QString& title) {
    breakdownShown_ = true;
    if (title != breakdownTitle_) {
        breakdownTitle_ = title;
        breakdownStale_ = true;
    }
    pages_->setCurrentWidget(breakdownView_);
    if (isVisible() && breakdownStale_)
        redrawBreakdown();
}

void StatChart::showPeriods() {
    breakdownShown_ = false;
    pages_->setCurrentWidget(periodView_);
    if (isVisible() && periodsStale_)
        redrawPeriods();
}

void StatChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (breakdownShown_ && breakdownStale_)
        redrawBreakdown();
    else if (!breakdownShown_ && periodsStale_)
        redrawPeriods();
}

void StatChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (periodsStale_)
        return;
    const QList<QAbstractSeries*> series = periodView_->chart()->series();
    const bool columns = std::any_of(series.begin(), series.end(),
                                     [](const QAbstractSeries* s) { return s->type() == QAbstractSeries::SeriesTypeBar; });
    const bool dense = static_cast<int>(periodFigures_.size()) * kLeastPeriodWidth > PlotWidth(width());
    if (!periodFigures_.isEmpty() && columns == dense) {
        if (isVisible() && !breakdownShown_)
            redrawPeriods();
        else
            periodsStale_ = true;
        return;
    }
    const QList<QAbstractAxis*> axes = periodView_->chart()->axes(Qt::Horizontal);
    if (!axes.isEmpty())
        LabelPeriodAxis(*static_cast<QCategoryAxis*>(axes.first()), periodFigures_, PlotWidth(width()));
}

void StatChart::redrawPeriods() {
    periodFigures_ = ReadPeriodFigures(*periods_);
    periodScale_ = FillPeriodChart(*periodView_->chart(), periodFigures_, width());
    connectPeriodSeries();
    periodsStale_ = false;
}

void StatChart::redrawBreakdown() {
    breakdownFigures_ = ReadBreakdownFigures(*breakdown_);
    FillBreakdownChart(*breakdownView_->chart(), breakdownFigures_, breakdownTitle_);
    connectBreakdownSeries();
    breakdownStale_ = false;
}

QString StatChart::periodToolTip(int index) const {
    if (index < 0 || index >= periodFigures_.size())
        return QString();
    const Figures& f = periodFigures_[index];
    return QStringLiteral("%1\n支出 %2\n收入 %3\n差额 %4")
        .arg(f.label, f.out.toPlainText(), f.in.toPlainText(), f.diff.toPlainText());
}

QString StatChart::sliceToolTip(int row, bool income) const {
    if (row < 0 || row >= breakdownFigures_.size())
        return QString();
    Money total;
    for (const Figures& f : breakdownFigures_)
        total += income ? f.in : f.out;
    const Figures& f = breakdownFigures_[row];
    const Money amount = income ? f.in : f.out;
    return QStringLiteral("%1\n%2 %3 (%4)")
        .arg(f.label, income ? QStringLiteral("收入") : QStringLiteral("支出"), amount.toPlainText(),
             ShareText(amount, total));
}

void StatChart::connectPeriodSeries() {
    const QList<QAbstractSeries*> series = periodView_->chart()->series();
    const int count = static_cast<int>(periodFigures_.size());
    const bool columns = std::any_of(series.begin(), series.end(),
                                     [](const QAbstractSeries* s) { return s->type() == QAbstractSeries::SeriesTypeBar; });
    for (QAbstractSeries* s : series) {
        if (auto* bars = qobject_cast<QBarSeries*>(s)) {
            for (QBarSet* set : bars->barSets()) {
                const QString field = set->label() == QStringLiteral("收入") ? col::InAmt : col::OutAmt;
                connect(set, &QBarSet::clicked, this,
                        [this, field, count](int index) { emit periodAmountClicked(count - 1 - index, field); });
                connect(set, &QBarSet::hovered, this, [this](bool on, int index) {
                    if (on)
                        QToolTip::showText(QCursor::pos(), periodToolTip(index), periodView_);
                    else
                        QToolTip::hideText();
                });
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(s); line && line->name() != QStringLiteral("差额")) {
            // Many periods: expense and income are lines, and a click on one is its amount's.
            const QString field = line->name() == QStringLiteral("收入") ? col::InAmt : col::OutAmt;
            connect(line, &QLineSeries::clicked, this, [this, field, count](const QPointF& point) {
                const int index = qRound(point.x());
                if (index >= 0 && index < count)
                    emit periodAmountClicked(count - 1 - index, field);
            });
            connect(line, &QLineSeries::hovered, this, [this](const QPointF& point, bool on) {
                if (on)
                    QToolTip::showText(QCursor::pos(), periodToolTip(qRound(point.x())), periodView_);
                else
                    QToolTip::hideText();
            });
        } else if (auto* line = qobject_cast<QLineSeries*>(s)) {
            // The line lies over the columns: a click on it inside a column is that column's.
            connect(line, &QLineSeries::clicked, this, [this, count, columns](const QPointF& point) {
                if (!columns)
                    return;
                const int index = qRound(point.x());
                const double offset = point.x() - index;
                if (index < 0 || index >= count || std::abs(offset) > 0.4)
                    return;
                const bool income = offset > 0;
                const Figures& f = periodFigures_[index];
                const double top = Drawn(income ? f.in : f.out, periodScale_);
                if (point.y() >= std::min(0.0, top) && point.y() <= std::max(0.0, top))
                    emit periodAmountClicked(count - 1 - index, income ? col::InAmt : col::OutAmt);
            });
            connect(line, &QLineSeries::hovered, this, [this](const QPointF& point, bool on) {
                if (on)
                    QToolTip::showText(QCursor::pos(), periodToolTip(qRound(point.x())), periodView_);
                else
                    QToolTip::hideText();
            });
        }
    }
}

void StatChart::connectBreakdownSeries() {
    for (QAbstractSeries* s : breakdownView_->chart()->series()) {
        auto* pie = qobject_cast<QPieSeries*>(s);
        if (!pie)
            continue;
        const bool income = pie->name() == QStringLiteral("收入");
        const QString field = income ? col::InAmt : col::OutAmt;
        connect(pie, &QPieSeries::clicked, this, [this, pie, field](QPieSlice* slice) {
            emit breakdownAmountClicked(static_cast<int>(pie->slices().indexOf(slice)), field);
        });
        connect(pie, &QPieSeries::hovered, this, [this, pie, income](QPieSlice* slice, bool on) {
            slice->setExploded(on);
            if (on)
                QToolTip::showText(QCursor::pos(), sliceToolTip(static_cast<int>(pie->slices().indexOf(slice)), income),
                                   breakdownView_);
            else
                QToolTip::hideText();
        });
    }
}

QImage StatChart::picture(const QSize& size) const {
    if (size.isEmpty())
        return QImage();
    // Drawn afresh from the rows at the size asked for, so that a page gets its own layout and
    // labels rather than a scaled copy of the screen.
    QChartView view;
    view.setRenderHint(QPainter::Antialiasing);
    view.setFrameShape(QFrame::NoFrame);
    auto* chart = new QChart;
    StyleChart(*chart, font());
    view.setChart(chart);
    view.resize(size);
    chart->resize(size);
    if (breakdownShown_) {
        FillBreakdownChart(*chart, ReadBreakdownFigures(*breakdown_), breakdownTitle_);
        chart->layout()->activate();
        PlacePies(*chart, chart->plotArea());
    } else {
        FillPeriodChart(*chart, ReadPeriodFigures(*periods_), size.width());
        chart->layout()->activate();
    }
    return view.grab().toImage();
}

}  // namespace vestamor
