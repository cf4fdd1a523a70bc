#pragma once

#include "widgets/data_grid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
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

// Every number, date and footer sum of `grid` shows whole and fits its cell in the font the grid
// draws with. The grid is made wide enough to show every column first.
inline void ExpectEveryNumberWhole(DataGrid& grid) {
    QTableView* view = grid.view();
    const int needed = view->horizontalHeader()->length() + view->verticalHeader()->width() + 40;
    if (grid.width() < needed && grid.isWindow())
        grid.resize(needed, grid.height());
    QApplication::processEvents();
    DatasetModel* model = grid.model();
    const QFontMetrics cellFont(view->font());
    const QFontMetrics footFont(grid.footerBar()->font());
    for (int c = 0; c < model->columnCount(); ++c) {
        const GridColumn& col = model->column(c);
        if (view->isColumnHidden(c))
            continue;
        if (IsNumber(col.kind)) {
            for (int r = 0; r < model->rowCount(); ++r) {
                const QString whole = model->displayText(r, c);
                EXPECT_EQ(grid.shownText(r, c), whole) << col.field.toStdString() << " row " << r;
                QRect cell = grid.cellRect(r, c);
                if (c == 0 && grid.detailWidget())
                    cell.setLeft(DataGrid::toggleRect(cell).right() + 2);
                EXPECT_LE(cellFont.horizontalAdvance(whole), TextRoom(view, cell.width()))
                    << col.field.toStdString() << " " << whole.toStdString();
                EXPECT_EQ(grid.cellToolTip(r, c), QString());
            }
        }
        if (col.footer != FooterKind::None && grid.footerVisible()) {
            const QString whole = grid.footerText(c);
            EXPECT_EQ(grid.shownFooterText(c), whole) << col.field.toStdString();
            EXPECT_LE(footFont.horizontalAdvance(whole), TextRoom(view, view->columnWidth(c) - 1))
                << col.field.toStdString() << " footer " << whole.toStdString();
        }
    }
}

}  // namespace vestamor::testing
