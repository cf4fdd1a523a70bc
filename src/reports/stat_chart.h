#pragma once

#include "common/money.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QStackedLayout;
class QTimer;

namespace vestamor {

class Dataset;

// The statistics drawn: expense (blue) and income (red) columns per period with the difference
// as a line, oldest period at the left; or, while a statistics row is expanded, that period's
// breakdown as two pies (expense and income shares of each account, beneficiary or category).
// The pies carry no text of their own: the key beside them names the largest rows with their
// shares, and the small rest is one slice "其他", so that no label ever covers another.
//
// Everything is drawn from the rows the two record sets already hold: a change of their rows
// redraws, and nothing here reads the ledger. The amounts stay Money; only the drawing gets
// numbers. While the chart is hidden it only remembers that its rows changed.
class StatChart : public QWidget {
    Q_OBJECT
public:
    StatChart(const Dataset* periods, const Dataset* breakdown, QWidget* parent = nullptr);

    // The breakdown's pies instead of the periods' columns; `title` names the period and key.
    void showBreakdown(const QString& title);
    void showPeriods();
    bool breakdownShown() const { return breakdownShown_; }

    QChartView* periodView() const { return periodView_; }
    QChartView* breakdownView() const { return breakdownView_; }
    // The chart shown now drawn afresh at `size`, as a page or a file wants it.
    QImage picture(const QSize& size) const;

    // The amounts are drawn in yuan divided by this (1, 1e4 for 万元, 1e8 for 亿元), chosen from
    // the largest figure so that the axis labels stay short.
    double periodScale() const { return periodScale_; }

    // One period or breakdown row as drawn: its label and exact figures.
    struct Figures {
        QString label;
        Money out;
        Money in;
        Money diff;
    };
    // The tooltip of a period's column or point and of a breakdown row's slice: the label and
    // the exact amounts.
    QString periodToolTip(int index) const;
    QString sliceToolTip(int row, bool income) const;
    // The tooltip of the slice "其他": its share and the rows it holds with their amounts.
    QString othersToolTip(bool income) const;
    // The breakdown rows that have a slice of their own, in the order of the slices; the slice
    // after them, when there is one, is "其他" and holds othersRows().
    const QList<int>& ownSliceRows() const { return ownRows_; }
    const QList<int>& othersRows() const { return otherRows_; }

signals:
    // A column or slice was clicked: `row` is the record set's row (0 = first), `field` the
    // amount it stands for, OutAmt or InAmt.
    void periodAmountClicked(int row, const QString& field);
    void breakdownAmountClicked(int row, const QString& field);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the pointer rests on and its tooltip; `area` is where it stays shown, in the
    // coordinates of the view's viewport.
    struct Tip {
        const QObject* source;
        QChartView* view;
        QString text;
        QRect area;
    };
    void hoverTip(const QObject* source, bool on, QChartView* view, const QString& text, const QRectF& inChart);
    void showHoveredTip();
    void dropTips(const QChartView* view);
    void periodsChanged();
    void breakdownChanged();
    void redrawPeriods();
    void redrawBreakdown();
    void connectPeriodSeries();
    void connectBreakdownSeries();

    const Dataset* periods_;
    const Dataset* breakdown_;
    QStackedLayout* pages_ = nullptr;
    QChartView* periodView_ = nullptr;
    QChartView* breakdownView_ = nullptr;
    QList<Figures> periodFigures_;    // oldest first, as drawn
    QList<Figures> breakdownFigures_;  // in the record set's order
    QList<int> ownRows_;
    QList<int> otherRows_;
    // Every item the pointer is on, the one entered last at the end: a column under the
    // difference's line keeps its tooltip when the pointer leaves the line.
    QList<Tip> tips_;
    QTimer* tipTimer_ = nullptr;
    QString shownTip_;
    QPoint pointer_;
    QString breakdownTitle_;
    double periodScale_ = 1;
    bool breakdownShown_ = false;
    bool periodsStale_ = true;
    bool breakdownStale_ = true;
};

}  // namespace vestamor
