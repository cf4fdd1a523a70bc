#pragma once

#include "widgets/data_grid.h"
#include "widgets/scroll_into_view.h"

#include <QApplication>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

namespace vestamor::testing {

// The width a cell leaves its text, worked out the way the item view's style draws it: the focus
// frame's margin and one pixel on each side, less the grid line.
inline int TextRoom(const QWidget* view, int cellWidth) {
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return cellWidth - 2 * margin;
}

inline bool IsNumber(ColumnKind kind) {
    return kind == ColumnKind::Money || kind == ColumnKind::Integer || kind == ColumnKind::Date;
}

// Text made only of digits and the signs of amounts and dates, such as a period's label.
inline bool LooksLikeNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[-+0-9.:/ ]*[0-9][-+0-9.:/ ]*$"));
    return number.match(text).hasMatch();
}

// Every number, date and footer sum of `grid` shows whole and fits the part of its cell that
// shows, in the font the grid draws with, once the window has scrolled the grid and the grid its
// column into view.
inline void ExpectEveryNumberWhole(DataGrid& grid) {
    ScrollIntoView(&grid);
    QApplication::processEvents();
    QTableView* view = grid.view();
    DatasetModel* model = grid.model();
    const QFontMetrics cellFont(view->font());
    const QFontMetrics footFont(grid.footerBar()->font());
    for (int c = 0; c < model->columnCount(); ++c) {
        const GridColumn& col = model->column(c);
        if (view->isColumnHidden(c))
            continue;
        grid.scrollToColumn(c);
        QApplication::processEvents();
        if (col.kind != ColumnKind::Ellipsis) {
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString whole = model->displayText(r, c);
                if (!IsNumber(col.kind) && !LooksLikeNumber(whole))
                    continue;
                EXPECT_EQ(grid.shownText(r, c), whole) << col.field.toStdString() << " row " << r;
                QRect cell = grid.cellRect(r, c);
                if (c == 0 && grid.detailWidget())
                    cell.setLeft(DataGrid::toggleRect(cell).right() + 2);
                if (grid.cellSurface(c) == view->viewport())
                    cell = grid.visiblePart(cell, c);
                EXPECT_LE(cellFont.horizontalAdvance(whole), TextRoom(view, cell.width()))
                    << col.field.toStdString() << " " << whole.toStdString();
                EXPECT_EQ(grid.cellToolTip(r, c), QString());
            }
        }
        if (col.footer != FooterKind::None && grid.footerVisible()) {
            const QString whole = grid.footerText(c);
            EXPECT_EQ(grid.shownFooterText(c), whole) << col.field.toStdString();
            EXPECT_LE(footFont.horizontalAdvance(whole), TextRoom(view, grid.footerCellRect(c).width() - 1))
                << col.field.toStdString() << " footer " << whole.toStdString();
        }
    }
}

}  // namespace vestamor::testing
