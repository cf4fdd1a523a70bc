#pragma once

// What a statistics chart and its breakdown grid show on screen, read from the real widgets: the
// texts drawn on a chart with their places, and the breakdown rows that can be read whole.

#include "widgets/data_grid.h"

#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QList>
#include <QRect>
#include <QString>
#include <QTableView>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <algorithm>
#include <cstdlib>

namespace vestamor::testing {

struct DrawnText {
    QString text;
    QRect place;  // in the coordinates of the view's viewport
};

inline void CollectTexts(const QGraphicsItem* item, const QChartView* view, QList<DrawnText>& texts) {
    if (!item->isVisible())
        return;
    QString text;
    if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
        text = rich->toPlainText();
    else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
        text = simple->text();
    if (!text.isEmpty())
        texts.append({text, view->mapFromScene(item->sceneBoundingRect()).boundingRect()});
    for (const QGraphicsItem* child : item->childItems())
        CollectTexts(child, view, texts);
}

// Every text drawn on the chart: the title, the captions, the axes' labels, the legend's or the
// key's entries.
inline QList<DrawnText> DrawnTexts(const QChartView* view) {
    QList<DrawnText> texts;
    CollectTexts(view->chart(), view, texts);
    return texts;
}

inline QRect PlotPlace(const QChartView* view) {
    return view->mapFromScene(view->chart()->mapToScene(view->chart()->plotArea())).boundingRect();
}

// Where the breakdown's key stands: right of the plot, as high as the plot.
inline QRect KeyPlace(const QChartView* view) {
    const QRect plot = PlotPlace(view);
    return QRect(QPoint(plot.right() + 1, plot.top()), QPoint(view->viewport()->width() - 1, plot.bottom()));
}

// The key's lines as read: the texts right of the plot from the top down, each line's texts
// from left to right, one space apart.
inline QStringList KeyLines(const QChartView* view) {
    const int plotRight = PlotPlace(view).right();
    QList<DrawnText> texts;
    for (const DrawnText& t : DrawnTexts(view))
        if (t.place.left() > plotRight)
            texts.append(t);
    std::sort(texts.begin(), texts.end(),
              [](const DrawnText& a, const DrawnText& b) { return a.place.center().y() < b.place.center().y(); });
    QList<QList<DrawnText>> rows;
    for (const DrawnText& t : texts) {
        if (rows.isEmpty() || std::abs(t.place.center().y() - rows.last().first().place.center().y()) > 3)
            rows.append(QList<DrawnText>());
        rows.last().append(t);
    }
    QStringList lines;
    for (QList<DrawnText>& row : rows) {
        std::sort(row.begin(), row.end(), [](const DrawnText& a, const DrawnText& b) { return a.place.left() < b.place.left(); });
        QStringList words;
        for (const DrawnText& t : row)
            words << t.text;
        lines << words.join(QLatin1Char(' '));
    }
    return lines;
}

// The rows of an expanded row's breakdown that are on screen whole: inside the breakdown grid's
// viewport and inside the statistics grid's, which shows the part of the breakdown not scrolled away.
inline int BreakdownRowsShown(const DataGrid* statGrid, const DataGrid* detailGrid) {
    const QWidget* outer = statGrid->view()->viewport();
    const QWidget* inner = detailGrid->view()->viewport();
    if (!inner->isVisible())
        return 0;
    const QRect outerPlace(outer->mapToGlobal(QPoint(0, 0)), outer->size());
    const QRect innerPlace(inner->mapToGlobal(QPoint(0, 0)), inner->size());
    int shown = 0;
    for (int row = 0; row < detailGrid->model()->rowCount(); ++row) {
        const QRect cell = detailGrid->view()->visualRect(detailGrid->model()->index(row, 1));
        const QRect place(inner->mapToGlobal(cell.topLeft()), cell.size());
        if (outerPlace.contains(place) && innerPlace.contains(place))
            ++shown;
    }
    return shown;
}

}  // namespace vestamor::testing
