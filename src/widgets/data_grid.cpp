#include "widgets/data_grid.h"

#include "common/message_boxes.h"
#include "data/dataset.h"
#include "widgets/grid_export.h"
#include "widgets/widest_text.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QToolTip>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace vestamor {

namespace {

bool IsNumberKind(ColumnKind kind) {
    return kind == ColumnKind::Money || kind == ColumnKind::Integer || kind == ColumnKind::Date;
}

}  // namespace

// Draws the cells of both views: keeps the cells of an expanded row in its top part, draws the
// detail toggle, and gives lookup and date columns their editors.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        if (grid_->isRowExpanded(index.row()))
            opt.rect.setHeight(grid_->baseRowHeight());
        // The "..." cell is a button: it keeps its own look on the current row.
        if (grid_->model()->column(index.column()).kind == ColumnKind::Ellipsis)
            opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        const bool toggle = index.column() == 0 && grid_->detailWidget();
        if (toggle) {
            // The toggle takes the left part; the cell's own content keeps the rest.
            const QRect box = DataGrid::toggleRect(opt.rect);
            QStyleOptionViewItem cell = opt;
            cell.rect.setLeft(box.right() + 2);
            const QVariant background = index.data(Qt::BackgroundRole);
            if (background.isValid())
                painter->fillRect(opt.rect, background.value<QColor>());
            drawCell(painter, cell, index);
            painter->save();
            painter->setPen(QColor(96, 96, 96));
            painter->setBrush(Qt::white);
            painter->drawRect(box.adjusted(0, 0, -1, -1));
            const QPoint c = box.center();
            painter->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
            if (!grid_->isRowExpanded(index.row()))
                painter->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
            painter->restore();
            return;
        }
        drawCell(painter, opt, index);
    }

    // A cell whose whole text does not fit shows it in a tooltip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event && event->type() == QEvent::ToolTip && index.isValid()) {
            const QString tip = grid_->cellToolTip(index.row(), index.column());
            if (!tip.isEmpty()) {
                QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

    // Tab and Shift+Tab in a cell editor keep what was typed and leave the grid, as they leave
    // any other control; stepping from cell to cell is for the arrow keys.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            auto* editor = qobject_cast<QWidget*>(object);
            if (tab && editor && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                grid_->leaveByTab(forward);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const GridColumn& col = grid_->model()->column(index.column());
        if (col.kind == ColumnKind::Lookup) {
            auto* combo = new QComboBox(parent);
            for (const LookupItem& item : col.lookup)
                combo->addItem(item.name, item.code);
            // A choice from the list is written at once, as a pick list in a cell does.
            connect(combo, &QComboBox::activated, combo, [this, combo] {
                auto* self = const_cast<GridDelegate*>(this);
                Q_EMIT self->commitData(combo);
                Q_EMIT self->closeEditor(combo);
            });
            return combo;
        }
        if (col.kind == ColumnKind::Date) {
            auto* edit = new QDateEdit(parent);
            edit->setCalendarPopup(true);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            return edit;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && col.maxLength > 0) {
            // The editor stops at the column's size; a longer text stored earlier is shown whole
            // rather than cut the moment the cell is opened.
            line->setMaxLength(qMax(col.maxLength, static_cast<int>(index.data(Qt::EditRole).toString().size())));
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const QString code = index.data(Qt::EditRole).toString();
            int found = -1;
            for (int i = 0; i < combo->count(); ++i)
                if (combo->itemData(i).toString() == code)
                    found = i;
            combo->setCurrentIndex(found);
            return;
        }
        if (auto* edit = qobject_cast<QDateEdit*>(editor)) {
            const QDate d = Dataset::coerce(FieldKind::Date, index.data(Qt::EditRole)).toDate();
            edit->setDate(d.isValid() ? d : QDate::currentDate());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentData(), Qt::EditRole);
            return;
        }
        if (auto* edit = qobject_cast<QDateEdit*>(editor)) {
            model->setData(index, edit->date(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        if (grid_->isRowExpanded(index.row()))
            opt.rect.setHeight(grid_->baseRowHeight());
        QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
    }

private:
    // As the base delegate draws a cell, with the text fitted to the cell's width first.
    void drawCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // A number shows whole or not at all: in a cell partly scrolled away it is fitted into
        // the part that shows.
        const int whole = opt.rect.width() - 2 * grid_->textMargin();
        if (grid_->showsWhole(index.column(), opt.text) && option.widget == grid_->view()) {
            opt.rect = grid_->visiblePart(opt.rect, index.column());
            if (opt.rect.width() <= 0)
                return;
        }
        opt.text = grid_->fitText(index.column(), opt.text, opt.font, opt.rect.width() - 2 * grid_->textMargin(), whole);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    }

    DataGrid* grid_;
};

// The footer row: one cell per visible column, placed where the column is on screen, so it
// follows column resizes and sideways scrolling; the fixed column's cell stays put.
class GridFooter : public QWidget {
public:
    explicit GridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) {
        setFixedHeight(grid->baseRowHeight() + 1);
        setAutoFillBackground(true);
    }

    void invalidate() {
        sums_.clear();
        update();
    }

    QVariant sum(int column) const {
        DatasetModel* model = grid_->model();
        if (sums_.size() != model->columnCount()) {
            sums_.clear();
            for (int c = 0; c < model->columnCount(); ++c)
                sums_.append(model->column(c).footer == FooterKind::Sum ? model->columnSum(c) : QVariant());
        }
        return column >= 0 && column < sums_.size() ? sums_[column] : QVariant();
    }

    // What the footer cell of `column` shows where it is now: nothing when scrolled away.
    QString shownText(int column, QRect* area = nullptr) const {
        QRect cell, shown;
        if (!cellGeometry(column, &cell, &shown))
            return QString();
        const QString whole = text(column);
        const QRect room = textArea(grid_->showsWhole(column, whole) ? shown : cell);
        if (area)
            *area = room;
        return grid_->fitText(column, whole, font(), room.width(), textArea(cell).width());
    }

    QString text(int column) const {
        DatasetModel* model = grid_->model();
        if (column < 0 || column >= model->columnCount())
            return QString();
        return DatasetModel::formatFooter(model->column(column), sum(column));
    }

    // Where column `c`'s footer cell is drawn (the full cell) and the part of it that shows.
    bool cellGeometry(int c, QRect* cell, QRect* shown) const {
        QTableView* view = grid_->view();
        if (c < 0 || c >= grid_->model()->columnCount() || view->isColumnHidden(c))
            return false;
        QWidget* viewport = view->viewport();
        const int left = viewport->mapTo(grid_, QPoint(0, 0)).x() - x();
        const int right = left + viewport->width();
        const bool fixed = !grid_->frozenView()->isHidden();
        const bool isFixed = fixed && c == 0;
        const int cellX = isFixed ? left : left + view->columnViewportPosition(c);
        *cell = QRect(cellX, 1, view->columnWidth(c), height() - 1);
        *shown = *cell;
        if (!isFixed && fixed)
            shown->setLeft(std::max(shown->left(), left + view->columnWidth(0)));
        shown->setRight(std::min(shown->right(), right - 1));
        // Where the window's or a scroll area's edge hides part of the footer.
        const auto [shownLeft, shownRight] = grid_->shownSpan(this);
        shown->setLeft(std::max(shown->left(), shownLeft));
        shown->setRight(std::min(shown->right(), shownRight));
        return shown->width() > 0;
    }

    // The part of a footer cell its text is drawn in: the cell less the margins a table cell
    // keeps, and less the grid line on its right.
    QRect textArea(const QRect& cell) const {
        const int margin = grid_->textMargin();
        return cell.adjusted(margin, 0, -(margin + 1), 0);
    }

    // The footer cell under a point, or -1.
    int columnAt(const QPoint& pos) const {
        for (int c = 0; c < grid_->model()->columnCount(); ++c) {
            QRect cell, shown;
            if (cellGeometry(c, &cell, &shown) && shown.contains(pos))
                return c;
        }
        return -1;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString tip = grid_->footerToolTip(columnAt(help->pos()));
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(244, 244, 244));
        painter.setPen(QColor(192, 192, 192));
        painter.drawLine(0, 0, width(), 0);
        DatasetModel* model = grid_->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            QRect cell, shown;
            if (!cellGeometry(c, &cell, &shown))
                continue;
            painter.save();
            painter.setClipRect(shown);
            const GridColumn& col = model->column(c);
            if (col.kind == ColumnKind::Ellipsis)
                painter.fillRect(cell, kEllipsisBackground);
            painter.setPen(QColor(192, 192, 192));
            painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            painter.setPen(col.textColor.isValid() ? col.textColor : palette().color(QPalette::WindowText));
            QRect area;
            const QString shownText = this->shownText(c, &area);
            painter.drawText(area, col.effectiveAlignment(), shownText);
            painter.restore();
        }
    }

private:
    DataGrid* grid_;
    mutable QVector<QVariant> sums_;
};

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    model_ = new DatasetModel(nullptr, this);
    view_ = new QTableView(this);
    frozen_ = new QTableView(view_);
    delegate_ = new GridDelegate(this);

    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A block of cells can be selected (Shift with a click or the arrow keys) to be copied.
    view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Tab leaves the grid for the next control; the arrow keys move between cells.
    view_->setTabKeyNavigation(false);
    view_->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 8);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignTop);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->verticalHeader()->hide();
    model_->attachSelectionModel(view_->selectionModel());

    frozen_->setModel(model_);
    // Each view has its own delegate: a delegate's editor signals go to every view it serves.
    frozen_->setItemDelegate(new GridDelegate(this));
    frozen_->setSelectionModel(view_->selectionModel());
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setTabKeyNavigation(false);
    frozen_->verticalHeader()->hide();
    frozen_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozen_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    frozen_->horizontalHeader()->setHighlightSections(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; border-right: 1px solid #a0a0a0; }"));
    frozen_->hide();
    view_->viewport()->stackUnder(frozen_);

    footer_ = new GridFooter(this);

    detailClip_ = new QWidget(view_);
    detailClip_->hide();

    // The sums belong to the rows, so the footer sits right under them and the sideways scroll
    // bar under the footer. The view keeps scrolling by its own bar (keys, wheel, dragging); the
    // grid shows a copy of that bar below the footer and the two follow each other.
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideBar_ = new QScrollBar(Qt::Horizontal, this);
    sideBar_->setObjectName(QStringLiteral("gridSideBar"));
    sideBar_->setFocusPolicy(Qt::NoFocus);
    sideBar_->hide();
    QScrollBar* ownBar = view_->horizontalScrollBar();
    auto followOwnBar = [this, ownBar] {
        sideBar_->setPageStep(ownBar->pageStep());
        sideBar_->setSingleStep(ownBar->singleStep());
        sideBar_->setRange(ownBar->minimum(), ownBar->maximum());
        sideBar_->setValue(ownBar->value());
    };
    // The range changes while the grid's layout is placing the view; showing or hiding the bar
    // right then would leave that layout half applied, so it waits for the pass to end.
    auto showBarWhenNeeded = [this, ownBar] { sideBar_->setVisible(ownBar->maximum() > ownBar->minimum()); };
    connect(ownBar, &QAbstractSlider::rangeChanged, this, followOwnBar);
    connect(ownBar, &QAbstractSlider::rangeChanged, this, showBarWhenNeeded, Qt::QueuedConnection);
    connect(ownBar, &QAbstractSlider::valueChanged, sideBar_, &QAbstractSlider::setValue);
    connect(sideBar_, &QAbstractSlider::valueChanged, ownBar, &QAbstractSlider::setValue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    layout->addWidget(sideBar_);

    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, view_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    // Rows added a page at a time reach the fixed column's view a moment after the main one has
    // scrolled to them: once its range has grown, it takes the main view's place again.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            [this] { frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value()); });
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { updateDetailGeometry(); });
    // A vertical scroll bar coming or going takes or gives back the width of one.
    connect(view_->verticalScrollBar(), &QAbstractSlider::rangeChanged, this, [this](int, int maximum) {
        if ((maximum > 0) == scrollBarCounted_)
            return;
        scrollBarCounted_ = maximum > 0;
        squeezeTextColumns();
        Q_EMIT widthNeededChanged();
    });
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, qOverload<>(&QWidget::update));
    // Numbers are fitted to the part of their cell that shows, which changes with every step
    // sideways: the rows are drawn anew rather than moved.
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, view_->viewport(),
            qOverload<>(&QWidget::update));
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { onSectionResized(logical, size); });
    connect(view_->verticalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        frozen_->setRowHeight(logical, size);
        updateDetailGeometry();
    });
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateFrozenGeometry(); });
    connect(view_->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateFrozenGeometry(); });

    auto sumsChanged = [this] { footer_->invalidate(); };
    connect(model_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        footer_->invalidate();
        growToFit(from.row(), to.row());
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        footer_->invalidate();
        growToFit(first, last);
        if (seekingEnd_)
            QTimer::singleShot(0, this, [this] { seekEnd(); });
    });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, sumsChanged);
    connect(model_, &DatasetModel::totalsChanged, this, [this] {
        footer_->invalidate();
        growToFit(0, -1);
    });
    connect(model_, &QAbstractItemModel::headerDataChanged, this, sumsChanged);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        seekingEnd_ = false;
        footer_->invalidate();
        collapseAfterReset();
        applyColumns();
    });

    for (QWidget* w : {static_cast<QWidget*>(view_), view_->viewport(), frozen_->viewport(),
                       view_->horizontalHeader()->viewport()})
        w->installEventFilter(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && (old == this || isAncestorOf(old)) && now && now != this && !isAncestorOf(now))
            Q_EMIT exited();
    });
    updateEditTriggers();
    createStandardActions();
}

DataGrid::~DataGrid() = default;

void DataGrid::createStandardActions() {
    // The shortcuts act only while this grid's view has the focus: a grid in another grid's
    // detail area keeps its own.
    copyAction_ = new QAction(QStringLiteral("复制"), this);
    copyAction_->setObjectName(QStringLiteral("gridCopyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    copyAction_->setShortcutVisibleInContextMenu(true);
    connect(copyAction_, &QAction::triggered, this, [this] { copySelection(); });
    exportAction_ = new QAction(QStringLiteral("导出…"), this);
    exportAction_->setObjectName(QStringLiteral("gridExportAction"));
    exportAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    exportAction_->setShortcutContext(Qt::WidgetShortcut);
    exportAction_->setShortcutVisibleInContextMenu(true);
    connect(exportAction_, &QAction::triggered, this, [this] { ExportRowsAsked(this, reportTitle().fileStem(), [this] { return exportRows(); }); });
    view_->addAction(copyAction_);
    view_->addAction(exportAction_);
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("gridContextMenu"));
    addStandardActions(contextMenu_);
}

void DataGrid::addStandardActions(QMenu* menu) const {
    if (!menu->isEmpty())
        menu->addSeparator();
    menu->addAction(copyAction_);
    menu->addAction(exportAction_);
}

void DataGrid::setReportName(const QString& name) {
    reportTitleSource_ = [name] {
        ReportTitle title;
        title.report = name;
        return title;
    };
}

ReportTitle DataGrid::reportTitle() const {
    if (reportTitleSource_)
        return reportTitleSource_();
    ReportTitle title;
    title.report = accessibleName().isEmpty() ? objectName() : accessibleName();
    return title;
}

RowSource DataGrid::exportRows() const { return rowSourceMaker_ ? rowSourceMaker_() : shownRows(); }

QString DataGrid::selectedText() const {
    QModelIndexList cells = view_->selectionModel()->selectedIndexes();
    if (cells.isEmpty() && view_->currentIndex().isValid())
        cells << view_->currentIndex();
    QSet<int> rowsTaken;
    QSet<int> columnsTaken;
    QSet<std::pair<int, int>> taken;
    for (const QModelIndex& cell : std::as_const(cells)) {
        rowsTaken.insert(cell.row());
        columnsTaken.insert(cell.column());
        taken.insert({cell.row(), cell.column()});
    }
    QList<int> rows(rowsTaken.begin(), rowsTaken.end());
    std::sort(rows.begin(), rows.end());
    QList<int> columnOrder;
    const QHeaderView* header = view_->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (columnsTaken.contains(c) && !view_->isColumnHidden(c) && model_->column(c).kind != ColumnKind::Ellipsis)
            columnOrder << c;
    }
    QStringList lines;
    for (const int r : std::as_const(rows)) {
        QStringList fields;
        for (const int c : std::as_const(columnOrder)) {
            QString text;
            if (taken.contains({r, c}))
                text = SpreadsheetCellText(GridExportColumn(model_->column(c)), GridCellValue(*model_, r, c));
            // A tab or line break inside a text would start another cell or row.
            text.replace(QLatin1Char('\t'), QLatin1Char(' '));
            text.replace(QLatin1Char('\r'), QLatin1Char(' '));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            fields << text;
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void DataGrid::copySelection() const {
    if (view_->selectionModel()->hasSelection() || view_->currentIndex().isValid())
        QGuiApplication::clipboard()->setText(selectedText());
}

void DataGrid::setDataset(Dataset* dataset) { model_->setDataset(dataset); }

Dataset* DataGrid::dataset() const { return model_->dataset(); }

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    // New columns start from their own widths and what the user last gave their fields.
    userWidths_.clear();
    widthsLoaded_ = false;
    model_->setColumns(columns);
}

void DataGrid::setColumn(int column, const GridColumn& description) {
    model_->updateColumn(column, description);
    if (column >= 0 && column < userWidths_.size())
        userWidths_[column] = storedWidth(description.field);
    footer_->invalidate();
    applyColumns();
}

void DataGrid::setColumnTitle(const QString& field, const QString& title) {
    const int c = columnIndex(field);
    if (c < 0)
        return;
    GridColumn col = model_->column(c);
    col.title = title;
    model_->updateColumn(c, col);
}

void DataGrid::setColumnVisible(const QString& field, bool visible) {
    const int c = columnIndex(field);
    if (c < 0)
        return;
    GridColumn col = model_->column(c);
    col.visible = visible;
    model_->updateColumn(c, col);
    applying_ = true;
    view_->setColumnHidden(c, !visible);
    applying_ = false;
    if (visible)
        applyColumns();
    footer_->update();
}

bool DataGrid::isColumnVisible(const QString& field) const {
    const int c = columnIndex(field);
    return c >= 0 && !view_->isColumnHidden(c);
}

void DataGrid::applyColumns() {
    QHeaderView* header = view_->horizontalHeader();
    const QList<GridColumn>& cols = columns();
    if (!widthsLoaded_ || userWidths_.size() != cols.size()) {
        userWidths_.resize(cols.size());
        for (int c = 0; c < cols.size(); ++c)
            if (!widthsLoaded_ || userWidths_[c] <= 0)
                userWidths_[c] = storedWidth(cols[c].field);
        widthsLoaded_ = true;
    }
    applying_ = true;
    naturalWidths_.fill(0, cols.size());
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn& col = cols[c];
        view_->setColumnHidden(c, !col.visible);
        header->setSectionResizeMode(c, col.stretch       ? QHeaderView::Stretch
                                         : col.fixedWidth ? QHeaderView::Fixed
                                                          : QHeaderView::Interactive);
        if (!col.stretch && col.visible) {
            naturalWidths_[c] = widthFor(c);
            view_->setColumnWidth(c, naturalWidths_[c]);
        }
        frozen_->setColumnHidden(c, c != 0);
    }
    if (!cols.isEmpty())
        frozen_->setColumnWidth(0, view_->columnWidth(0));
    applying_ = false;
    squeezeTextColumns();
    updateFrozenGeometry();
    footer_->update();
    Q_EMIT widthNeededChanged();
}

bool DataGrid::isNumberColumn(int column) const {
    const GridColumn& col = model_->column(column);
    if (IsNumberKind(col.kind) || col.footer != FooterKind::None)
        return true;
    // A text column of numbers (a period's label) reads as one in its first rows.
    for (int r = 0; r < std::min(model_->rowCount(), 20); ++r)
        if (ReadsAsNumber(model_->displayText(r, column)))
            return true;
    return false;
}

int DataGrid::lastAmountColumn() const {
    const QList<GridColumn>& cols = columns();
    int last = -1;
    for (int c = 0; c < cols.size(); ++c)
        if (!view_->isColumnHidden(c) && (cols[c].kind == ColumnKind::Money || cols[c].footer == FooterKind::Sum ||
                                          (cols[c].kind != ColumnKind::Date && isNumberColumn(c))))
            last = c;
    return last;
}

bool DataGrid::canGiveWidth(int column, int lastAmount) const {
    const GridColumn& col = model_->column(column);
    const bool userSized = column < userWidths_.size() && userWidths_[column] > 0;
    return column < lastAmount && column < naturalWidths_.size() && !view_->isColumnHidden(column) && !col.stretch &&
           !col.fixedWidth && col.kind != ColumnKind::Ellipsis && !userSized && !isNumberColumn(column);
}

int DataGrid::leastTextWidth() const {
    return 2 * QFontMetrics(view_->font()).horizontalAdvance(QChar(0x4E2D)) + 2 * textMargin() + 1;
}

void DataGrid::squeezeTextColumns() {
    if (naturalWidths_.size() != columns().size())
        return;
    const int lastAmount = lastAmountColumn();
    const int excess = neededWidth(false) - width();
    const int least = leastTextWidth();
    QList<int> giving;
    int room = 0;
    for (int c = 0; c < lastAmount; ++c) {
        if (!canGiveWidth(c, lastAmount) || naturalWidths_[c] <= least)
            continue;
        giving << c;
        room += naturalWidths_[c] - least;
    }
    applying_ = true;
    for (const int c : giving) {
        // Each gives in proportion to what it has above the least width.
        const int spare = naturalWidths_[c] - least;
        const int cut = excess <= 0 || room <= 0 ? 0 : std::min(spare, (excess * spare + room - 1) / room);
        if (view_->columnWidth(c) != naturalWidths_[c] - cut)
            view_->setColumnWidth(c, naturalWidths_[c] - cut);
    }
    applying_ = false;
}

int DataGrid::widthShowingNumbers() const { return neededWidth(true); }

int DataGrid::neededWidth(bool textSqueezed) const {
    const int lastAmount = lastAmountColumn();
    if (lastAmount < 0)
        return 0;
    const int least = leastTextWidth();
    int right = 0;
    for (int c = 0; c <= lastAmount; ++c) {
        if (view_->isColumnHidden(c))
            continue;
        int w = c < naturalWidths_.size() && naturalWidths_[c] > 0 ? naturalWidths_[c] : view_->columnWidth(c);
        if (textSqueezed && canGiveWidth(c, lastAmount))
            w = std::min(w, least);
        right += w;
    }
    const int frame = view_->frameWidth();
    const int rowNumbers = view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0;
    const int scrollBar = view_->verticalScrollBar()->maximum() > 0
                              ? view_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view_) : 0;
    const int outside = width() - view_->width();
    return outside + 2 * frame + rowNumbers + right + scrollBar;
}

int DataGrid::textMargin() const {
    // The margin a table cell keeps on each side of its text (the style's focus frame).
    return view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
}

int DataGrid::widthFor(int column) const {
    const GridColumn& col = model_->column(column);
    const int user = column < userWidths_.size() ? userWidths_[column] : 0;
    switch (col.kind) {
    case ColumnKind::Money:
    case ColumnKind::Integer:
    case ColumnKind::Date:
        // Numbers and dates are shown whole: at least as wide as the widest one, after every
        // refresh, whatever width the column had.
        return std::max(user > 0 && !col.fixedWidth ? user : col.width, contentWidth(column));
    case ColumnKind::Ellipsis:
        return std::max(col.width, contentWidth(column));
    default: {
        // Text keeps its width and is cut short with an ellipsis, shown whole in a tooltip;
        // only what reads as a number or a date widens it, and a sample it must show whole in
        // whatever font the grid has.
        int sample = 0;
        if (!col.wholeSample.isEmpty())
            sample = QFontMetrics(view_->font()).horizontalAdvance(col.wholeSample) + 2 * textMargin() + 1;
        return std::max({user > 0 && !col.fixedWidth ? user : col.width, contentWidth(column, true), sample});
    }
    }
}

int DataGrid::contentWidth(int column, bool numbersOnly) const {
    const GridColumn& col = model_->column(column);
    int extra = 2 * textMargin() + 1;
    if (column == 0 && detailWidget_)
        extra += toggleRect(QRect(0, 0, 100, 100)).right() + 2;
    WidestText cells(view_->font());
    if (col.kind == ColumnKind::Date)
        cells.add(QStringLiteral("2026-12-13"));
    if (col.kind == ColumnKind::Ellipsis) {
        cells.add(QStringLiteral("..."));
    } else {
        // A paged list is fitted to the rows it holds, not to the millions it counts.
        int firstHeld = 0;
        int rows = 0;
        model_->heldRows(firstHeld, rows);
        for (int r = firstHeld; r < rows; ++r) {
            const QString text = model_->displayText(r, column);
            if (!numbersOnly || ReadsAsNumber(text))
                cells.add(text);
        }
    }
    int width = cells.width() + extra;
    if (numbersOnly && width == extra)
        return 0;
    if (col.footer != FooterKind::None) {
        WidestText foot(footer_->font());
        foot.add(footer_->text(column));
        width = std::max(width, foot.width() + 2 * textMargin() + 1);
    }
    return std::max(width, view_->horizontalHeader()->sectionSizeHint(column));
}

void DataGrid::growToFit(int firstRow, int lastRow) {
    // An edited or added row can hold a wider number than the column had room for; columns
    // only grow here, the next refresh fits them anew.
    // Called with no rows (lastRow < firstRow) when only the footer changed.
    const QList<GridColumn>& cols = columns();
    if (firstRow < 0)
        return;
    int firstHeld = 0;
    int heldEnd = 0;
    model_->heldRows(firstHeld, heldEnd);
    firstRow = std::max(firstRow, firstHeld);
    lastRow = std::min(lastRow, heldEnd - 1);
    applying_ = true;
    bool grew = false;
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn& col = cols[c];
        if (col.kind == ColumnKind::Ellipsis || col.stretch || view_->isColumnHidden(c))
            continue;
        const int margins = 2 * textMargin() + 1;
        WidestText cells(view_->font());
        for (int r = firstRow; r <= lastRow && r < model_->rowCount(); ++r) {
            const QString text = model_->displayText(r, c);
            if (showsWhole(c, text))
                cells.add(text);
        }
        int needed = cells.width() + margins;
        if (col.footer == FooterKind::Sum) {
            WidestText foot(footer_->font());
            foot.add(footer_->text(c));
            needed = std::max(needed, foot.width() + margins);
        }
        if (c < naturalWidths_.size() && needed > naturalWidths_[c]) {
            naturalWidths_[c] = needed;
            view_->setColumnWidth(c, needed);
            grew = true;
        }
    }
    applying_ = false;
    if (grew) {
        squeezeTextColumns();
        Q_EMIT widthNeededChanged();
    }
}

QString DataGrid::fitText(int column, const QString& text, const QFont& font, int width, int cellWidth) const {
    if (column < 0 || column >= model_->columnCount() || text.isEmpty())
        return text;
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // A number whose column is wide enough but lies partly past the grid's edge shows nothing
    // until it is scrolled into view: the mark is kept for a column too narrow for its value.
    if (showsWhole(column, text) && metrics.horizontalAdvance(text) <= cellWidth)
        return QString();
    // A number cut short reads as another number: it shows as a mark instead, or where even
    // the mark has no room, as nothing.
    if (showsWhole(column, text))
        return metrics.horizontalAdvance(overflowMark()) <= width ? overflowMark() : QString();
    return metrics.elidedText(text, Qt::ElideRight, width);
}

QString DataGrid::shownText(int row, int column) const {
    if (row < 0 || row >= model_->rowCount() || column < 0 || column >= model_->columnCount())
        return QString();
    const QModelIndex index = model_->index(row, column);
    QFont font = view_->font();
    const QVariant own = index.data(Qt::FontRole);
    if (own.isValid())
        font = own.value<QFont>().resolve(font);
    QRect cell = cellRect(row, column);
    if (column == 0 && detailWidget_)
        cell.setLeft(toggleRect(cell).right() + 2);
    const QString whole = model_->displayText(row, column);
    const int wholeRoom = cell.width() - 2 * textMargin();
    if (showsWhole(column, whole) && cellSurface(column) == view_->viewport()) {
        cell = visiblePart(cell, column);
        if (cell.width() <= 0)
            return QString();
    }
    return fitText(column, whole, font, cell.width() - 2 * textMargin(), wholeRoom);
}

bool DataGrid::showsWhole(int column, const QString& text) const {
    const ColumnKind kind = model_->column(column).kind;
    return IsNumberKind(kind) || ((kind == ColumnKind::Text || kind == ColumnKind::Lookup) && ReadsAsNumber(text));
}

std::pair<int, int> DataGrid::shownSpan(const QWidget* surface) const {
    const QRect all = surface->rect();
    if (!surface->isVisible())
        return {all.left(), all.right()};
    const QRect shown = surface->visibleRegion().boundingRect();
    if (shown.isEmpty())
        return {all.left(), all.left() - 1};
    return {std::max(all.left(), shown.left()), std::min(all.right(), shown.right())};
}

QRect DataGrid::visiblePart(const QRect& cell, int column) const {
    QRect area = view_->viewport()->rect();
    const auto [shownLeft, shownRight] = shownSpan(view_->viewport());
    area.setLeft(shownLeft);
    area.setRight(shownRight);
    // The fixed column's border lies over the first pixel of the next column, inside that
    // cell's margin, where no text goes.
    if (!frozen_->isHidden() && column != 0)
        area.setLeft(std::max(area.left(), view_->columnWidth(0)));
    return QRect(QPoint(std::max(cell.left(), area.left()), cell.top()),
                 QPoint(std::min(cell.right(), area.right()), cell.bottom()));
}

void DataGrid::scrollToColumn(int column) {
    if (column < 0 || column >= model_->columnCount() || view_->isColumnHidden(column))
        return;
    if (column == 0 && !frozen_->isHidden())
        return;
    QScrollBar* bar = view_->horizontalScrollBar();
    const int fixed = frozen_->isHidden() ? 0 : view_->columnWidth(0);
    const int left = view_->columnViewportPosition(column);
    const int right = left + view_->columnWidth(column);
    const int room = view_->viewport()->width();
    if (left < fixed)
        bar->setValue(bar->value() - (fixed - left));
    else if (right > room)
        bar->setValue(bar->value() + std::min(right - room, left - fixed));
}

QString DataGrid::cellToolTip(int row, int column) const {
    const QString whole = row >= 0 && row < model_->rowCount() && column >= 0 && column < model_->columnCount()
                              ? model_->displayText(row, column) : QString();
    return shownText(row, column) == whole ? QString() : whole;
}

QString DataGrid::shownFooterText(int column) const { return footer_->shownText(column); }

QString DataGrid::footerToolTip(int column) const {
    const QString whole = footer_->text(column);
    return shownFooterText(column) == whole ? QString() : whole;
}

void DataGrid::editCell(int row, const QString& field) {
    const QModelIndex index = model_->index(row, columnIndex(field));
    if (!index.isValid())
        return;
    view_->setFocus(Qt::OtherFocusReason);
    view_->setCurrentIndex(index);
    view_->scrollTo(index);
    view_->edit(index);
}

void DataGrid::leaveByTab(bool forward) {
    // The editor has just closed and handed the focus back to the view; the next control is
    // found from there as Tab finds it.
    if (!view_->hasFocus())
        view_->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    focusNextPrevChild(forward);
}

void DataGrid::onSectionResized(int column, int size) {
    if (column == 0) {
        frozen_->setColumnWidth(0, size);
        updateFrozenGeometry();
    }
    footer_->update();
    if (applying_ || column < 0 || column >= model_->columnCount() || size <= 0 || view_->isColumnHidden(column))
        return;
    const GridColumn& col = model_->column(column);
    if (col.stretch || col.fixedWidth)
        return;
    if (userWidths_.size() < model_->columnCount())
        userWidths_.resize(model_->columnCount());
    userWidths_[column] = size;
    if (column < naturalWidths_.size())
        naturalWidths_[column] = size;
    if (headerPressed_)
        headerResized_ = true;
}

QString DataGrid::widthsKey() const {
    if (objectName().isEmpty())
        return QString();
    // The grid's name with that of the panel around it, which names it well enough to find it
    // again in the next run wherever the panel sits.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name + QLatin1Char('/') + objectName();
    }
    return objectName();
}

namespace {

QSettings GridSettings() {
    const QString app = QCoreApplication::applicationName();
    const QString org = QCoreApplication::organizationName();
    return QSettings(org.isEmpty() ? app : org, app);
}

}  // namespace

int DataGrid::storedWidth(const QString& field) const {
    const QString key = widthsKey();
    if (key.isEmpty() || field.isEmpty())
        return 0;
    const int width = GridSettings().value(QStringLiteral("gridColumns/%1/%2").arg(key, field)).toInt();
    return width > 0 ? width : 0;
}

void DataGrid::storeWidths() const {
    const QString key = widthsKey();
    if (key.isEmpty())
        return;
    QSettings settings = GridSettings();
    const QList<GridColumn>& cols = columns();
    for (int c = 0; c < cols.size() && c < userWidths_.size(); ++c)
        if (userWidths_[c] > 0 && !cols[c].field.isEmpty())
            settings.setValue(QStringLiteral("gridColumns/%1/%2").arg(key, cols[c].field), userWidths_[c]);
}

void DataGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another font or style measures every text anew.
    if (view_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        applyColumns();
}

void DataGrid::setReadOnly(bool on) {
    model_->setReadOnly(on);
    updateEditTriggers();
}

void DataGrid::updateEditTriggers() {
    const auto triggers = isReadOnly() ? QAbstractItemView::NoEditTriggers
                                       : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                             QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;
    view_->setEditTriggers(triggers);
    frozen_->setEditTriggers(triggers);
}

void DataGrid::setRowNumbersVisible(bool on) {
    view_->verticalHeader()->setVisible(on);
    updateFrozenGeometry();
}

bool DataGrid::rowNumbersVisible() const { return !view_->verticalHeader()->isHidden(); }

void DataGrid::setFooterVisible(bool on) { footer_->setVisible(on); }

bool DataGrid::footerVisible() const { return !footer_->isHidden(); }

QWidget* DataGrid::footerBar() const { return footer_; }

void DataGrid::setFirstColumnFixed(bool on) {
    firstColumnFixed_ = on;
    updateFrozenGeometry();
}

void DataGrid::updateFrozenGeometry() {
    const bool show = firstColumnFixed_ && model_->columnCount() > 0 && !view_->isColumnHidden(0);
    if (!show) {
        frozen_->hide();
        footer_->update();
        return;
    }
    frozen_->horizontalHeader()->setFixedHeight(view_->horizontalHeader()->height());
    frozen_->horizontalHeader()->setVisible(!view_->horizontalHeader()->isHidden());
    const int left = view_->frameWidth() + (rowNumbersVisible() ? view_->verticalHeader()->width() : 0);
    frozen_->setGeometry(left, view_->frameWidth(), view_->columnWidth(0) + 1,
                         view_->viewport()->height() + view_->horizontalHeader()->height());
    frozen_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
    frozen_->show();
    frozen_->raise();
    detailClip_->raise();
    footer_->update();
}

QString DataGrid::footerText(int column) const { return footer_->text(column); }

QVariant DataGrid::footerValue(int column) const { return footer_->sum(column); }

QRect DataGrid::footerCellRect(int column) const {
    QRect cell, shown;
    if (!footer_->cellGeometry(column, &cell, &shown))
        return QRect();
    return shown.translated(footer_->pos());
}

int DataGrid::baseRowHeight() const { return view_->verticalHeader()->defaultSectionSize(); }

QRect DataGrid::toggleRect(const QRect& cell) {
    const int side = 11;
    return QRect(cell.left() + 3, cell.top() + (cell.height() - side) / 2, side, side);
}

void DataGrid::setDetailWidget(QWidget* widget, int height) {
    if (detailWidget_ && detailWidget_ != widget)
        detailWidget_->deleteLater();
    detailWidget_ = widget;
    detailHeight_ = height;
    if (widget) {
        widget->setParent(detailClip_);
        widget->setAutoFillBackground(true);
        widget->show();
    }
    view_->viewport()->update();
    frozen_->viewport()->update();
}

void DataGrid::setRowExpanded(int row, bool expanded) {
    if (!detailWidget_ || row < 0 || row >= model_->rowCount())
        return;
    if (!expanded) {
        if (row != expandedRow_)
            return;
        expandedRow_ = -1;
        view_->setRowHeight(row, baseRowHeight());
        updateDetailGeometry();
        Q_EMIT rowCollapsed(row);
        return;
    }
    if (row == expandedRow_)
        return;
    if (expandedRow_ >= 0)
        setRowExpanded(expandedRow_, false);
    // The expanded row becomes the current one: what the detail shows belongs to it.
    const QModelIndex current = view_->currentIndex();
    view_->setCurrentIndex(model_->index(row, current.isValid() ? current.column() : 0));
    expandedRow_ = row;
    view_->setRowHeight(row, baseRowHeight() + detailHeight_);
    updateDetailGeometry();
    Q_EMIT rowExpanded(row);
}

void DataGrid::collapseAfterReset() {
    if (expandedRow_ < 0)
        return;
    const int row = expandedRow_;
    expandedRow_ = -1;
    updateDetailGeometry();
    Q_EMIT rowCollapsed(row);
}

QRect DataGrid::detailRect() const {
    if (expandedRow_ < 0 || !detailWidget_)
        return QRect();
    QWidget* viewport = view_->viewport();
    const int y = view_->rowViewportPosition(expandedRow_) + baseRowHeight();
    return QRect(viewport->mapTo(this, QPoint(0, y)), QSize(viewport->width(), detailHeight_));
}

void DataGrid::updateDetailGeometry() {
    if (expandedRow_ < 0 || !detailWidget_) {
        detailClip_->hide();
        return;
    }
    QWidget* viewport = view_->viewport();
    const QRect area(0, view_->rowViewportPosition(expandedRow_) + baseRowHeight(), viewport->width(), detailHeight_);
    const QRect visible = area.intersected(viewport->rect());
    if (visible.isEmpty()) {
        detailClip_->hide();
        return;
    }
    // The clip shows only the part of the area inside the viewport; the widget keeps its full
    // size and slides under the clip as the grid scrolls.
    detailClip_->setGeometry(visible.translated(viewport->geometry().topLeft()));
    detailWidget_->setGeometry(0, area.top() - visible.top(), area.width(), area.height());
    detailClip_->show();
    detailClip_->raise();
}

QWidget* DataGrid::cellSurface(int column) const {
    return column == 0 && !frozen_->isHidden() ? frozen_->viewport() : view_->viewport();
}

QRect DataGrid::cellRect(int row, int column) const {
    QTableView* v = column == 0 && !frozen_->isHidden() ? frozen_ : view_;
    QRect r = v->visualRect(model_->index(row, column));
    if (isRowExpanded(row))
        r.setHeight(baseRowHeight());
    return r;
}

QList<QWidget*> DataGrid::dragSurfaces() const { return {view_->viewport(), frozen_->viewport(), footer_}; }

void DataGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        squeezeTextColumns();
    updateFrozenGeometry();
    updateDetailGeometry();
}

void DataGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchAncestors();
}

void DataGrid::watchAncestors() {
    for (const QPointer<QWidget>& ancestor : std::as_const(watchedAncestors_))
        if (ancestor)
            ancestor->removeEventFilter(this);
    watchedAncestors_.clear();
    for (QWidget* ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(this);
        watchedAncestors_.append(ancestor);
        if (ancestor->isWindow())
            break;
    }
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // A number is fitted into the part of its cell that shows. Qt repaints only what a move
        // uncovers, so a cell half hidden a moment ago would keep its old fitting: draw it all.
        for (const QPointer<QWidget>& ancestor : std::as_const(watchedAncestors_)) {
            if (ancestor == watched) {
                view_->viewport()->update();
                footer_->update();
                return false;
            }
        }
    }
    if (watched == view_->horizontalHeader()->viewport()) {
        // A border dragged (or double-clicked) by the user gives the column a width to keep.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            headerPressed_ = true;
            break;
        case QEvent::MouseButtonRelease:
            if (headerResized_)
                storeWidths();
            headerPressed_ = headerResized_ = false;
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ContextMenu && (watched == view_ || watched == view_->viewport() ||
                                                 watched == frozen_->viewport())) {
        // A panel with a menu of its own shows it through the view's custom context menu.
        QTableView* source = watched == frozen_->viewport() ? frozen_ : view_;
        if (source->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        auto* request = static_cast<QContextMenuEvent*>(event);
        QPoint at = request->globalPos();
        if (request->reason() == QContextMenuEvent::Keyboard && view_->currentIndex().isValid())
            at = view_->viewport()->mapToGlobal(view_->visualRect(view_->currentIndex()).center());
        contextMenu_->popup(at);
        return true;
    }
    if (watched == view_) {
        if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::Resize)
            updateFrozenGeometry();
        return QWidget::eventFilter(watched, event);
    }
    const bool frozenSurface = watched == frozen_->viewport();
    QTableView* source = frozenSurface ? frozen_ : view_;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        seekingEnd_ = false;
        pressedView_ = source;
        pressedIndex_ = source->indexAt(mouse->position().toPoint());
        if (frozenSurface)
            view_->setFocus(Qt::MouseFocusReason);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && pressedView_ == source)
            handleRelease(source, mouse->position().toPoint());
        pressedView_ = nullptr;
        break;
    }
    case QEvent::Resize:
        if (!frozenSurface) {
            updateFrozenGeometry();
            updateDetailGeometry();
            footer_->update();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void DataGrid::handleRelease(QTableView* source, const QPoint& pos) {
    const QModelIndex index = source->indexAt(pos);
    if (!index.isValid() || index != QModelIndex(pressedIndex_))
        return;
    QRect cell = source->visualRect(index);
    if (isRowExpanded(index.row()))
        cell.setHeight(baseRowHeight());
    if (!cell.contains(pos))
        return;
    const int row = index.row();
    if (index.column() == 0 && detailWidget_ && toggleRect(cell).adjusted(-2, -2, 2, 2).contains(pos)) {
        setRowExpanded(row, !isRowExpanded(row));
        return;
    }
    const GridColumn& col = model_->column(index.column());
    Q_EMIT cellClicked(row, col.field);
    if (col.kind == ColumnKind::Ellipsis)
        Q_EMIT ellipsisClicked(row);
}

void DataGrid::seekEnd() {
    if (!seekingEnd_)
        return;
    auto toLast = [this] {
        const int last = model_->rowCount() - 1;
        if (last < 0)
            return;
        const QModelIndex current = view_->currentIndex();
        view_->setCurrentIndex(model_->index(last, current.isValid() ? current.column() : 0));
        view_->scrollToBottom();
    };
    toLast();
    // A paged list counts all its rows once its totals come, and then reads its last page
    // straight away: reading page after page until then would read the whole list. The rows the
    // totals add come back here.
    Dataset* paged = dataset();
    if (paged && paged->isPaged() && !paged->hasTotals() && !paged->allFetched())
        return;
    if (model_->canFetchMore(QModelIndex())) {
        // The next page's arrival (at once, or later from a read on the side) comes back here.
        model_->fetchMore(QModelIndex());
        return;
    }
    Dataset* ds = dataset();
    if (ds && ds->fetchPending())
        return;
    // The view may have read the last pages itself while scrolling.
    toLast();
    seekingEnd_ = false;
}

bool DataGrid::handleKey(QKeyEvent* event) {
    Dataset* ds = dataset();
    // The view would copy only the current cell's text as shown.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return true;
    }
    seekingEnd_ = false;
    // A paged list goes to its last row in the column the user is in, as a short list does,
    // reading what it has to on the way.
    if (event->key() == Qt::Key_End && event->modifiers() == Qt::ControlModifier &&
        (model_->canFetchMore(QModelIndex()) || (ds && ds->isPaged()))) {
        seekingEnd_ = true;
        seekEnd();
        return true;
    }
    // Escape outside a cell editor takes back the whole row: what was typed into it, or the
    // row itself when it was just added. An open editor takes its own Escape first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!ds || !ds->isEditing())
            return false;
        ds->cancel();
        return true;
    }
    const Qt::KeyboardModifiers plain = event->modifiers() & ~Qt::KeypadModifier;
    const int current = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
    // Enter on a list that only shows does what its "..." button does for the current row
    // (open the entry, find what a period holds), so the keyboard reaches it too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain == Qt::NoModifier &&
        isReadOnly() && current >= 0) {
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (model_->column(c).kind == ColumnKind::Ellipsis) {
                Q_EMIT ellipsisClicked(current);
                return true;
            }
        }
        return false;
    }
    // "+" and "-" open and close the current row's detail area, as its toggle does.
    if ((event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus) && plain == Qt::NoModifier && detailWidget_ &&
        current >= 0) {
        setRowExpanded(current, event->key() == Qt::Key_Plus);
        return true;
    }
    if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        if (!keyboardInsert_ || isReadOnly())
            return false;
        try {
            if (insertHandler_)
                insertHandler_();
            else if (ds)
                ds->append();
        } catch (const std::exception& e) {
            ErrorBox(QString::fromStdString(e.what()));
        }
        return true;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        if (!keyboardDelete_ || isReadOnly())
            return false;
        try {
            if (deleteHandler_)
                deleteHandler_();
            else if (ds && !ds->isEmpty() && ConfirmDialog(QStringLiteral("删除这条记录吗?")))
                ds->deleteRecord();
        } catch (const std::exception& e) {
            ErrorBox(QString::fromStdString(e.what()));
        }
        return true;
    }
    return false;
}

}  // namespace vestamor
