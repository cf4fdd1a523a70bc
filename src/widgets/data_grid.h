#pragma once

#include "widgets/dataset_model.h"
#include "widgets/grid_column.h"
#include "widgets/report_title.h"
#include "widgets/row_source.h"

#include <QModelIndex>
#include <QPointer>
#include <QTableView>
#include <QVector>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;

namespace vestamor {

class Dataset;
class GridDelegate;
class GridFooter;

// The grid every panel shows a dataset in. Configured by GridColumn descriptions; offers a
// footer row of exact sums or fixed texts, a fixed first column, a "..." button column,
// lookup columns with a drop-down editor, row numbers, keyboard insert and delete that the
// panel can switch on and confirm, and an area under one row that shows a panel-supplied widget
// (the detail area).
//
// The fixed first column is a second table view laid over the first one's left edge, sharing
// its model, selection and row heights. The detail area is a tall row: the expanded row is made
// taller by the area's height, its cells are drawn in the row's top part, and the detail widget
// is placed over the row's lower part across the whole visible width.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    using RowAction = std::function<void()>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataset(Dataset* dataset);
    Dataset* dataset() const;
    DatasetModel* model() const { return model_; }

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return model_->columns(); }
    int columnIndex(const QString& field) const { return model_->columnOf(field); }
    // Replaces one column's description, e.g. to point a key column at another field.
    void setColumn(int column, const GridColumn& description);
    void setColumnTitle(const QString& field, const QString& title);
    void setColumnVisible(const QString& field, bool visible);
    bool isColumnVisible(const QString& field) const;

    void setReadOnly(bool on);
    bool isReadOnly() const { return model_->isReadOnly(); }
    void setRowNumbersVisible(bool on);
    bool rowNumbersVisible() const;
    void setFooterVisible(bool on);
    bool footerVisible() const;
    // Keeps column 0 in place when the grid scrolls sideways.
    void setFirstColumnFixed(bool on);
    bool firstColumnFixed() const { return firstColumnFixed_; }

    // Insert appends a row and Ctrl+Delete deletes the current one, when switched on. Without a
    // handler, Insert appends to the dataset and Ctrl+Delete asks before deleting.
    void setKeyboardInsert(bool on) { keyboardInsert_ = on; }
    void setKeyboardDelete(bool on) { keyboardDelete_ = on; }
    bool keyboardInsert() const { return keyboardInsert_; }
    bool keyboardDelete() const { return keyboardDelete_; }
    void setInsertHandler(RowAction action) { insertHandler_ = std::move(action); }
    void setDeleteHandler(RowAction action) { deleteHandler_ = std::move(action); }

    // What the footer shows under a column, and its exact sum (Money or qlonglong).
    QString footerText(int column) const;
    QVariant footerValue(int column) const;
    // The visible part of a column's footer cell, in grid coordinates; empty when not shown.
    QRect footerCellRect(int column) const;

    // What a cell and a footer cell show at the column's present width: the whole text, or for
    // numbers and dates that do not fit the overflow mark, for other text the text cut short
    // with an ellipsis. Never a part of a number.
    QString shownText(int row, int column) const;
    QString shownFooterText(int column) const;
    // The whole text, as a tooltip, where the cell shows less of it; empty where it shows all.
    QString cellToolTip(int row, int column) const;
    QString footerToolTip(int column) const;
    // What a number or date shows in a cell too narrow for it.
    static QString overflowMark() { return QStringLiteral("###"); }

    // The least width that shows every column up to the last one of amounts and sums whole
    // without scrolling sideways (text before them cut to two characters): frame, row numbers
    // and a vertical scroll bar included. What lies beyond (a memo, a time stamp) may scroll
    // out of sight. Sent again as widthNeededChanged() whenever the columns are fitted anew.
    int widthShowingNumbers() const;

    // Scrolls sideways so that the whole column shows beside the fixed column, where it can.
    void scrollToColumn(int column);
    // The part of a main-view cell (viewport coordinates) that is neither scrolled away nor under
    // the fixed column.
    QRect visiblePart(const QRect& cell, int column) const;

    // Makes a cell current and opens its editor, with the keyboard focus in it.
    void editCell(int row, const QString& field);

    // Detail area: `widget` (owned by the grid from here on) is shown `height` pixels high under
    // the expanded row. With a detail widget set, column 0 draws a "+"/"-" toggle.
    void setDetailWidget(QWidget* widget, int height);
    QWidget* detailWidget() const { return detailWidget_; }
    int detailHeight() const { return detailHeight_; }
    void setRowExpanded(int row, bool expanded);
    bool isRowExpanded(int row) const { return row >= 0 && row == expandedRow_; }
    int expandedRow() const { return expandedRow_; }
    // The full detail area of the expanded row in grid coordinates (parts may be scrolled away).
    QRect detailRect() const;

    int baseRowHeight() const;
    QTableView* view() const { return view_; }
    QTableView* frozenView() const { return frozen_; }
    QWidget* footerBar() const;
    // The surface that shows `column` (the fixed column's own view for column 0 when fixed)
    // and a cell's rectangle on it: where a click on that cell lands.
    QWidget* cellSurface(int column) const;
    QRect cellRect(int row, int column) const;
    // What the rows are a report of, for the file name an export proposes and the title of a
    // print; asked at the moment of the export. Without a source: the grid's accessible name,
    // else its object name.
    void setReportTitleSource(std::function<ReportTitle()> source) { reportTitleSource_ = std::move(source); }
    void setReportName(const QString& name);
    ReportTitle reportTitle() const;
    // The rows an export or a print writes: by default the model's rows as the grid shows them
    // (shownRows); a list that reads its rows straight from a statement hands out its own.
    void setRowSourceMaker(std::function<RowSource()> maker) { rowSourceMaker_ = std::move(maker); }
    RowSource exportRows() const;
    // The model's rows as the grid shows them: its visible columns in their order on screen (the
    // "..." buttons left out), its rows in their order, and its footer when it shows one. The
    // "合计" a button column carries in the footer moves to the first column written.
    RowSource shownRows() const;
    // The same columns and footer over rows read from elsewhere (the whole result of a list that
    // holds only the pages looked at): `pull` fills the fields named in `fields` for the next
    // row, false at the end; `rowCount` is -1 when not known.
    RowSource pulledRows(const QStringList& fields, std::function<bool(QVector<QVariant>& fieldValues)> pull,
                         qint64 rowCount) const;
    // The grid's columns as those rows hold them, in their order: what a footer read beside the
    // window is made from (ExportCellValue), without the grid.
    QList<GridColumn> exportedColumns() const;

    // "复制" (Ctrl+C) and "导出..." (Ctrl+E), working while the grid has the focus. A right click
    // opens contextMenu(), which holds them, unless the panel shows a menu of its own on the view
    // (a custom context menu policy); addStandardActions() puts them at the end of that menu.
    QAction* copyAction() const { return copyAction_; }
    QAction* exportAction() const { return exportAction_; }
    QMenu* contextMenu() const { return contextMenu_; }
    void addStandardActions(QMenu* menu) const;
    // The selected cells (the current one when none is selected) as tab-separated lines in the
    // order of the columns on screen, amounts as plain numbers; copySelection() puts them on the
    // clipboard.
    QString selectedText() const;
    void copySelection() const;

    // Where the mouse acts on this grid, for drag-to-scroll.
    QList<QWidget*> dragSurfaces() const;
    // The toggle's square within a cell of column 0.
    static QRect toggleRect(const QRect& cell);

Q_SIGNALS:
    void widthNeededChanged();
    void ellipsisClicked(int row);
    void cellClicked(int row, const QString& field);
    void rowExpanded(int row);
    void rowCollapsed(int row);
    // The focus went from the grid to a control outside it.
    void exited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class GridDelegate;
    friend class GridFooter;
    void applyColumns();
    void watchAncestors();
    // The columns of `surface` that show on screen, in its coordinates: a parent's edge (the
    // window's, a scroll area's) may hide part of the grid.
    std::pair<int, int> shownSpan(const QWidget* surface) const;
    int widthFor(int column) const;
    // The width that shows the column's values (only those that read as numbers, if asked),
    // its footer and its title whole; 0 when asked for numbers and there are none.
    int contentWidth(int column, bool numbersOnly = false) const;
    bool showsWhole(int column, const QString& text) const;
    int textMargin() const;
    // `width` is the room the cell shows, `cellWidth` the room of the whole cell.
    QString fitText(int column, const QString& text, const QFont& font, int width, int cellWidth = 0) const;
    void growToFit(int firstRow, int lastRow);
    // Where the grid is narrower than its numbers need, text columns before the last number
    // give up width (down to two characters; the text is then cut with its tooltip) so that the
    // numbers show whole. Widths the user set are left alone. Works from naturalWidths_, so a
    // wider grid gives the text its room back.
    void squeezeTextColumns();
    bool isNumberColumn(int column) const;
    int lastAmountColumn() const;
    bool canGiveWidth(int column, int lastAmount) const;
    int leastTextWidth() const;
    // The width the columns up to the last amount need, as fitted or with text cut to the least.
    int neededWidth(bool textSqueezed) const;
    void leaveByTab(bool forward);
    void onSectionResized(int column, int size);
    // Widths the user dragged, kept between runs under the grid's name and the column's field.
    QString widthsKey() const;
    int storedWidth(const QString& field) const;
    void storeWidths() const;
    void updateFrozenGeometry();
    void updateDetailGeometry();
    void collapseAfterReset();
    void handleRelease(QTableView* source, const QPoint& pos);
    bool handleKey(QKeyEvent* event);
    void updateEditTriggers();
    void createStandardActions();
    // Ctrl+End on a list that reads its rows a page at a time: pages are read one after another,
    // the window painting in between, until the last row is current.
    void seekEnd();

    DatasetModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QTableView* frozen_ = nullptr;
    GridDelegate* delegate_ = nullptr;
    GridFooter* footer_ = nullptr;
    QScrollBar* sideBar_ = nullptr;
    QWidget* detailClip_ = nullptr;
    QPointer<QWidget> detailWidget_;
    // The widgets this grid sits in: when one moves or resizes, what shows of the grid changes.
    QList<QPointer<QWidget>> watchedAncestors_;
    int detailHeight_ = 0;
    int expandedRow_ = -1;
    bool firstColumnFixed_ = false;
    bool keyboardInsert_ = false;
    bool keyboardDelete_ = false;
    RowAction insertHandler_;
    RowAction deleteHandler_;
    // Widths the user gave columns (0: none); they outlast refreshes and, for a named grid, runs.
    QVector<int> userWidths_;
    // Each column's width as fitted to its content (or as the user set it), before any squeeze.
    QVector<int> naturalWidths_;
    bool scrollBarCounted_ = false;
    bool widthsLoaded_ = false;
    bool applying_ = false;
    bool headerPressed_ = false;
    bool headerResized_ = false;
    std::function<ReportTitle()> reportTitleSource_;
    std::function<RowSource()> rowSourceMaker_;
    QAction* copyAction_ = nullptr;
    QAction* exportAction_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QPersistentModelIndex pressedIndex_;
    QTableView* pressedView_ = nullptr;
    bool seekingEnd_ = false;
};

}  // namespace vestamor
