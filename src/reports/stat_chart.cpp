#include "reports/stat_chart.h"

#include "data/columns.h"
#include "data/dataset.h"
#include "reports/fina_stat.h"
#include "widgets/grid_column.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QToolTip>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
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
// "其他" is grey, unlike any row's colour.
const QColor kOthersColor(0x8f, 0x8f, 0x8f);
const QString kOthersName = QStringLiteral("其他");
// A row has a slice of its own while it is one of this many largest and has at least this share
// of a pie; the rest share "其他". Fewer when the key beside the pies has no lines for them.
constexpr int kMostOwnSlices = 6;
constexpr double kLeastOwnShare = 4.0;
// A tooltip stays while the pointer rests on its column or slice: the exact figures are read
// and compared, which takes longer than a tooltip's usual few seconds.
constexpr int kTipShownMsecs = 10 * 60 * 1000;
// Items the breakdown draws itself beside the pies carry one of these as data(0): a caption
// over each pie, and the key at the right, a line for each slice with its colour, its name and
// its shares.
const char kCaptionKey[] = "caption";
const char kKeyItem[] = "key";
constexpr int kCaptionText = 1;
constexpr int kCaptionShortText = 2;
constexpr int kKeyLine = 1;    // the key's line, 0 at the top
constexpr int kKeyColumn = 2;  // 0 the colour, 1 the name, 2 and 3 the shares of the pies
constexpr int kKeyGap = 8;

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
    for (QGraphicsItem* item : chart.childItems()) {
        const QString drawn = item->data(0).toString();
        if (drawn == QLatin1String(kCaptionKey) || drawn == QLatin1String(kKeyItem))
            delete item;
    }
    chart.setTitle(QString());
    chart.setMargins(QMargins(2, 2, 2, 2));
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

double Share(Money part, Money whole) {
    return whole.isZero() ? 0 : 100.0 * static_cast<double>(part.units()) / static_cast<double>(whole.units());
}

QString ShareText(Money part, Money whole) {
    if (whole.isZero())
        return QString();
    return QString::number(Share(part, whole), 'f', 1) + QLatin1Char('%');
}

struct Totals {
    Money out;
    Money in;
};

Totals TotalsOf(const QList<StatChart::Figures>& figures, const QList<int>& rows) {
    Totals totals;
    for (const int r : rows) {
        totals.out += figures[r].out;
        totals.in += figures[r].in;
    }
    return totals;
}

QList<int> AllRows(const QList<StatChart::Figures>& figures) {
    QList<int> rows;
    for (int r = 0; r < figures.size(); ++r)
        rows.append(r);
    return rows;
}

// Which rows get a slice of their own (in the record set's order) and which share "其他": the
// `most` largest by their greater share of either pie, each with at least kLeastOwnShare. A
// single row left over keeps its own slice, as it would take the key's line of "其他"; rows
// with nothing in either pie draw nothing and are left out.
struct SliceGroups {
    QList<int> own;
    QList<int> others;
};

SliceGroups GroupSlices(const QList<StatChart::Figures>& figures, int most) {
    const Totals total = TotalsOf(figures, AllRows(figures));
    auto greater = [&](int r) { return std::max(Share(figures[r].out, total.out), Share(figures[r].in, total.in)); };
    QList<int> ranked;
    for (int r = 0; r < figures.size(); ++r)
        if (!figures[r].out.isZero() || !figures[r].in.isZero())
            ranked.append(r);
    std::stable_sort(ranked.begin(), ranked.end(), [&](int a, int b) { return greater(a) > greater(b); });
    SliceGroups groups;
    for (const int r : ranked) {
        if (groups.own.size() < most && greater(r) >= kLeastOwnShare)
            groups.own.append(r);
        else
            groups.others.append(r);
    }
    if (groups.others.size() == 1)
        groups.own.append(groups.others.takeFirst());
    std::sort(groups.own.begin(), groups.own.end());
    std::sort(groups.others.begin(), groups.others.end());
    return groups;
}

QList<QGraphicsItem*> KeyItems(const QChart& chart) {
    QList<QGraphicsItem*> items;
    for (QGraphicsItem* item : chart.childItems())
        if (item->data(0).toString() == QLatin1String(kKeyItem))
            items.append(item);
    return items;
}

// As high as a line of the key is drawn: Chinese text takes the height of the font Qt falls
// back on for it, which the font's own metrics do not tell.
int KeyLineHeight(const QFont& font) {
    QGraphicsSimpleTextItem probe(QStringLiteral("账户 100.0%"));
    probe.setFont(font);
    return static_cast<int>(std::ceil(probe.boundingRect().height())) + 1;
}

// The key's columns side by side: the colour, the names left-aligned, the shares right-aligned.
struct KeyColumns {
    double colour = 0;
    double name = 0;
    QList<double> shares;
    double width() const {
        double whole = colour + 4 + name;
        for (const double share : shares)
            whole += kKeyGap + share;
        return whole;
    }
};

KeyColumns MeasureKey(const QList<QGraphicsItem*>& items) {
    KeyColumns columns;
    for (const QGraphicsItem* item : items) {
        const int column = item->data(kKeyColumn).toInt();
        const double width = item->boundingRect().width();
        if (column == 0) {
            columns.colour = std::max(columns.colour, width);
        } else if (column == 1) {
            columns.name = std::max(columns.name, width);
        } else {
            while (columns.shares.size() < column - 1)
                columns.shares.append(0);
            columns.shares[column - 2] = std::max(columns.shares[column - 2], width);
        }
    }
    return columns;
}

// The key stands right of the plot, in the room the chart's margin keeps for it, from the
// plot's top down.
void PlaceKey(QChart& chart, const QRectF& plot) {
    const QList<QGraphicsItem*> items = KeyItems(chart);
    if (items.isEmpty())
        return;
    const KeyColumns columns = MeasureKey(items);
    const int lineHeight = KeyLineHeight(chart.legend()->font());
    const double left = plot.right() + kKeyGap;
    for (QGraphicsItem* item : items) {
        const int column = item->data(kKeyColumn).toInt();
        const double top = plot.top() + item->data(kKeyLine).toInt() * lineHeight;
        const QRectF box = item->boundingRect();
        if (column == 0) {
            item->setPos(left, top + (lineHeight - box.height()) / 2);
        } else if (column == 1) {
            item->setPos(left + columns.colour + 4, top);
        } else {
            double right = left + columns.colour + 4 + columns.name;
            for (int c = 0; c <= column - 2; ++c)
                right += kKeyGap + columns.shares[c];
            item->setPos(right - box.width(), top);
        }
    }
}

// The pies sit side by side, each as large as its share of the plot's width and its height
// allow, under a caption naming the direction and its total; the key stands beside them.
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
    PlaceKey(chart, plot);
}

// What a short chart leaves out so that the key keeps its lines: first the key's line over the
// shares (they are in the pies' colours anyway), then the chart's title (the expanded row above
// names the period).
struct KeyLayout {
    bool header;
    bool title;
};

int KeyRows(const SliceGroups& groups) { return static_cast<int>(groups.own.size()) + (groups.others.isEmpty() ? 0 : 1); }

void FillBreakdownChart(QChart& chart, const QList<StatChart::Figures>& figures, const SliceGroups& groups,
                        const QString& title, KeyLayout layout) {
    ClearChart(chart);
    chart.legend()->hide();
    const Totals total = TotalsOf(figures, AllRows(figures));
    chart.setTitle(layout.title ? title : QString());
    if (total.out.isZero() && total.in.isZero()) {
        chart.setTitle(title + QStringLiteral(" 没有收支"));
        return;
    }
    const QFont font = chart.legend()->font();
    const Totals others = TotalsOf(figures, groups.others);
    QList<bool> pies;
    for (const bool income : {false, true}) {
        const Money whole = income ? total.in : total.out;
        if (whole.isZero())
            continue;
        pies.append(income);
        auto* pie = new QPieSeries;
        pie->setName(income ? QStringLiteral("收入") : QStringLiteral("支出"));
        auto add = [&](const QString& name, Money amount, const QColor& color) {
            QPieSlice* slice = pie->append(name, amount.toDouble());
            slice->setColor(color);
            // An empty slice draws no line, nor does a whole pie.
            if (amount.isZero() || amount == whole)
                slice->setPen(Qt::NoPen);
            else
                slice->setBorderColor(Qt::white);
            slice->setLabelVisible(false);
        };
        for (int k = 0; k < groups.own.size(); ++k) {
            const StatChart::Figures& f = figures[groups.own[k]];
            add(f.label, income ? f.in : f.out, kSliceColors[k % kSliceColorCount]);
        }
        if (!groups.others.isEmpty())
            add(kOthersName, income ? others.in : others.out, kOthersColor);
        chart.addSeries(pie);
        auto* caption = new QGraphicsSimpleTextItem(&chart);
        caption->setData(0, QLatin1String(kCaptionKey));
        caption->setData(kCaptionText, pie->name() + QLatin1Char(' ') + whole.toGridText() + QStringLiteral(" 元"));
        caption->setData(kCaptionShortText, pie->name());
        caption->setText(caption->data(kCaptionText).toString());
        caption->setFont(font);
        caption->setBrush(income ? kIncomeColor : kExpenseColor);
    }

    // The key: a line for each slice, in the order of the slices, with its colour, its name and
    // its share of each pie to a tenth in the pie's colour; over two pies a first line says
    // which column is which. A name too long for the room gives way to the shares (the tooltips
    // say it whole).
    const QFontMetrics metrics(font);
    auto text = [&](int line, int column, const QString& shown, const QColor& color) {
        auto* item = new QGraphicsSimpleTextItem(shown, &chart);
        item->setData(0, QLatin1String(kKeyItem));
        item->setData(kKeyLine, line);
        item->setData(kKeyColumn, column);
        item->setFont(font);
        item->setBrush(color);
        return item;
    };
    const int headed = layout.header && pies.size() > 1 ? 1 : 0;
    if (headed) {
        for (int c = 0; c < pies.size(); ++c)
            text(0, 2 + c, pies[c] ? QStringLiteral("收入") : QStringLiteral("支出"),
                 pies[c] ? kIncomeColor : kExpenseColor);
    }
    // The key takes at most this part of the chart's width; the pies the rest.
    const double shareWidth = metrics.horizontalAdvance(QStringLiteral("100.0%"));
    const double swatch = std::max(6, metrics.ascent() * 3 / 4);
    const double room = chart.size().width() * 0.45 - swatch - 4 - pies.size() * (kKeyGap + shareWidth);
    const double leastName = metrics.horizontalAdvance(QStringLiteral("账户"));
    const double mostName = metrics.horizontalAdvance(QStringLiteral("账户名称长度"));
    const int nameWidth = static_cast<int>(std::clamp(room, leastName, mostName));
    auto line = [&](int at, const QString& name, Money out, Money in, const QColor& color) {
        auto* colour = new QGraphicsRectItem(0, 0, swatch, swatch, &chart);
        colour->setData(0, QLatin1String(kKeyItem));
        colour->setData(kKeyLine, at);
        colour->setData(kKeyColumn, 0);
        colour->setBrush(color);
        colour->setPen(Qt::NoPen);
        QGraphicsSimpleTextItem* shownName = text(at, 1, metrics.elidedText(name, Qt::ElideRight, nameWidth), Qt::black);
        if (shownName->text() != name)
            shownName->setToolTip(name);
        for (int c = 0; c < pies.size(); ++c)
            text(at, 2 + c, ShareText(pies[c] ? in : out, pies[c] ? total.in : total.out),
                 pies[c] ? kIncomeColor : kExpenseColor);
    };
    for (int k = 0; k < groups.own.size(); ++k) {
        const StatChart::Figures& f = figures[groups.own[k]];
        line(headed + k, f.label, f.out, f.in, kSliceColors[k % kSliceColorCount]);
    }
    if (!groups.others.isEmpty())
        line(headed + static_cast<int>(groups.own.size()), kOthersName, others.out, others.in, kOthersColor);
    const KeyColumns columns = MeasureKey(KeyItems(chart));
    chart.setMargins(QMargins(2, 2, 2 + kKeyGap + static_cast<int>(std::ceil(columns.width())), 2));
    PlacePies(chart, chart.plotArea());
}

// How many lines of the key the plot's height holds.
int KeyLinesThatFit(QChart& chart) {
    chart.layout()->activate();
    return static_cast<int>(chart.plotArea().height() / KeyLineHeight(chart.legend()->font()));
}

// Draws the breakdown at the chart's size with as many rows of their own as the key beside the
// pies has lines for, and returns how the rows were grouped.
SliceGroups FitBreakdownChart(QChart& chart, const QList<StatChart::Figures>& figures, const QString& title) {
    const Totals total = TotalsOf(figures, AllRows(figures));
    const bool twoPies = !total.out.isZero() && !total.in.isZero();
    SliceGroups groups = GroupSlices(figures, kMostOwnSlices);
    FillBreakdownChart(chart, figures, groups, title, {true, true});
    const int withTitle = KeyLinesThatFit(chart);
    if (KeyRows(groups) + (twoPies ? 1 : 0) <= withTitle)
        return groups;
    // Without its title the plot starts where the title did.
    const int lineHeight = KeyLineHeight(chart.legend()->font());
    const int withoutTitle = static_cast<int>((chart.plotArea().bottom() - chart.margins().top()) / lineHeight);
    for (int most = kMostOwnSlices; most >= 1; --most) {
        groups = GroupSlices(figures, most);
        const int rows = KeyRows(groups);
        for (const KeyLayout layout : {KeyLayout{true, true}, KeyLayout{false, true}, KeyLayout{false, false}}) {
            const int lines = rows + (layout.header && twoPies ? 1 : 0);
            if (lines > (layout.title ? withTitle : withoutTitle))
                continue;
            FillBreakdownChart(chart, figures, groups, title, layout);
            if (lines <= KeyLinesThatFit(chart))
                return groups;
        }
    }
    // No room for two lines: the chart is never made that short.
    FillBreakdownChart(chart, figures, groups, title, {false, false});
    return groups;
}

// A period's whole width of the plot, where its columns and points are: its tooltip stays while
// the pointer is in it.
QRectF PeriodSlot(QChart& chart, int index) {
    const QList<QAbstractSeries*> series = chart.series();
    if (series.isEmpty())
        return QRectF();
    const double left = chart.mapToPosition(QPointF(index - 0.5, 0), series.first()).x();
    const double right = chart.mapToPosition(QPointF(index + 0.5, 0), series.first()).x();
    const QRectF plot = chart.plotArea();
    return QRectF(QPointF(std::min(left, right), plot.top()), QPointF(std::max(left, right), plot.bottom()));
}

// The square a pie is drawn in, with room for a slice drawn out of it.
QRectF PieSquare(QChart& chart, const QPieSeries& pie) {
    const QRectF plot = chart.plotArea();
    const QPointF centre(plot.left() + pie.horizontalPosition() * plot.width(),
                         plot.top() + pie.verticalPosition() * plot.height());
    const double radius = pie.pieSize() * std::min(plot.width(), plot.height()) / 2 * 1.2;
    return QRectF(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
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
    for (QChartView* view : {periodView_, breakdownView_})
        view->viewport()->installEventFilter(this);
    // Hover signals come one item at a time: the pointer leaving the line and entering the
    // column under it is one move, and the tooltip shown is decided once both have come.
    tipTimer_ = new QTimer(this);
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(0);
    connect(tipTimer_, &QTimer::timeout, this, &StatChart::showHoveredTip);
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
    // The key beside the pies has lines for as many rows as the new size allows.
    if (breakdownShown_ && !breakdownStale_ && isVisible())
        redrawBreakdown();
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
    dropTips(periodView_);
    periodFigures_ = ReadPeriodFigures(*periods_);
    periodScale_ = FillPeriodChart(*periodView_->chart(), periodFigures_, width());
    connectPeriodSeries();
    periodsStale_ = false;
}

void StatChart::redrawBreakdown() {
    dropTips(breakdownView_);
    breakdownFigures_ = ReadBreakdownFigures(*breakdown_);
    const SliceGroups groups = FitBreakdownChart(*breakdownView_->chart(), breakdownFigures_, breakdownTitle_);
    ownRows_ = groups.own;
    otherRows_ = groups.others;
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

QString StatChart::othersToolTip(bool income) const {
    if (otherRows_.isEmpty())
        return QString();
    const Totals total = TotalsOf(breakdownFigures_, AllRows(breakdownFigures_));
    const Totals others = TotalsOf(breakdownFigures_, otherRows_);
    const Money whole = income ? total.in : total.out;
    const Money amount = income ? others.in : others.out;
    // The rows it holds in this pie, largest first, as many as a tooltip shows at a glance.
    auto amountOf = [&](int r) { return income ? breakdownFigures_[r].in : breakdownFigures_[r].out; };
    QList<int> rows;
    for (const int r : otherRows_)
        if (!amountOf(r).isZero())
            rows.append(r);
    QStringList lines;
    lines << QStringLiteral("%1 (%2 项)").arg(kOthersName).arg(rows.size())
          << QStringLiteral("%1 %2 (%3)")
                 .arg(income ? QStringLiteral("收入") : QStringLiteral("支出"), amount.toPlainText(),
                      ShareText(amount, whole));
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return amountOf(a) > amountOf(b); });
    constexpr int kMostListed = 15;
    for (int k = 0; k < rows.size() && k < kMostListed; ++k)
        lines << QStringLiteral("  %1 %2").arg(breakdownFigures_[rows[k]].label, amountOf(rows[k]).toPlainText());
    if (rows.size() > kMostListed)
        lines << QStringLiteral("  … 另 %1 项").arg(rows.size() - kMostListed);
    return lines.join(QLatin1Char('\n'));
}

void StatChart::hoverTip(const QObject* source, bool on, QChartView* view, const QString& text, const QRectF& inChart) {
    tips_.removeIf([source](const Tip& tip) { return tip.source == source; });
    if (on && !text.isEmpty()) {
        const QRect area = view->mapFromScene(view->chart()->mapToScene(inChart)).boundingRect();
        tips_.append({source, view, text, area});
    }
    tipTimer_->start();
}

void StatChart::showHoveredTip() {
    if (tips_.isEmpty()) {
        if (!shownTip_.isEmpty() && QToolTip::isVisible() && QToolTip::text() == shownTip_)
            QToolTip::hideText();
        shownTip_.clear();
        return;
    }
    const Tip& tip = tips_.last();
    QToolTip::showText(pointer_.isNull() ? QCursor::pos() : pointer_, tip.text, tip.view->viewport(), tip.area,
                       kTipShownMsecs);
    shownTip_ = tip.text;
}

void StatChart::dropTips(const QChartView* view) {
    const qsizetype before = tips_.size();
    tips_.removeIf([view](const Tip& tip) { return tip.view == view; });
    if (tips_.size() != before)
        tipTimer_->start();
}

bool StatChart::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        pointer_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    } else if (event->type() == QEvent::ToolTip && !tips_.isEmpty() && tips_.last().view->viewport() == watched) {
        // The scene answers a resting pointer with the tooltip of an item, and our columns and
        // slices have none of their own: it would hide the figures shown for them.
        const Tip& tip = tips_.last();
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip.text, tip.view->viewport(), tip.area,
                           kTipShownMsecs);
        shownTip_ = tip.text;
        return true;
    }
    return QWidget::eventFilter(watched, event);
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
                connect(set, &QBarSet::hovered, this, [this, set](bool on, int index) {
                    hoverTip(set, on, periodView_, periodToolTip(index), PeriodSlot(*periodView_->chart(), index));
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
            connect(line, &QLineSeries::hovered, this, [this, line](const QPointF& point, bool on) {
                const int index = qRound(point.x());
                hoverTip(line, on, periodView_, periodToolTip(index), PeriodSlot(*periodView_->chart(), index));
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
            connect(line, &QLineSeries::hovered, this, [this, line](const QPointF& point, bool on) {
                const int index = qRound(point.x());
                hoverTip(line, on, periodView_, periodToolTip(index), PeriodSlot(*periodView_->chart(), index));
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
        // A slice of its own stands for its row; "其他" opens nothing, its tooltip lists it.
        connect(pie, &QPieSeries::clicked, this, [this, pie, field](QPieSlice* slice) {
            const int row = ownRows_.value(static_cast<int>(pie->slices().indexOf(slice)), -1);
            if (row >= 0)
                emit breakdownAmountClicked(row, field);
        });
        connect(pie, &QPieSeries::hovered, this, [this, pie, income](QPieSlice* slice, bool on) {
            slice->setExploded(on);
            const int row = ownRows_.value(static_cast<int>(pie->slices().indexOf(slice)), -1);
            hoverTip(slice, on, breakdownView_, row >= 0 ? sliceToolTip(row, income) : othersToolTip(income),
                     PieSquare(*breakdownView_->chart(), *pie));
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
        FitBreakdownChart(*chart, ReadBreakdownFigures(*breakdown_), breakdownTitle_);
    } else {
        FillPeriodChart(*chart, ReadPeriodFigures(*periods_), size.width());
        chart->layout()->activate();
    }
    return view.grab().toImage();
}

}  // namespace vestamor
