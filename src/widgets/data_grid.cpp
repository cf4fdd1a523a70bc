#include "widgets/data_grid.h"

#include "common/message_boxes.h"
#include "data/dataset.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <exception>

namespace vestamor {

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
            QStyledItemDelegate::paint(painter, cell, index);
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
        QStyledItemDelegate::paint(painter, opt, index);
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
        return shown->width() > 0;
    }

protected:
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
            painter.drawText(cell.adjusted(3, 0, -4, 0), col.effectiveAlignment(), text(c));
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
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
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
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { updateDetailGeometry(); });
    connect(view_->horizontalScrollBar(), &QAbstractSlider::valueChanged, footer_, qOverload<>(&QWidget::update));
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical == 0) {
            frozen_->setColumnWidth(0, size);
            updateFrozenGeometry();
        }
        footer_->update();
    });
    connect(view_->verticalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        frozen_->setRowHeight(logical, size);
        updateDetailGeometry();
    });
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateFrozenGeometry(); });
    connect(view_->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { updateFrozenGeometry(); });

    auto sumsChanged = [this] { footer_->invalidate(); };
    connect(model_, &QAbstractItemModel::dataChanged, this, sumsChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, sumsChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, sumsChanged);
    connect(model_, &QAbstractItemModel::headerDataChanged, this, sumsChanged);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // A refresh keeps the widths the user gave the columns; new columns start afresh.
        savedWidths_.clear();
        if (!columnsReplaced_)
            for (int c = 0; c < model_->columnCount(); ++c)
                savedWidths_.append(view_->columnWidth(c));
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        footer_->invalidate();
        collapseAfterReset();
        applyColumns();
    });

    for (QWidget* w : {static_cast<QWidget*>(view_), view_->viewport(), frozen_->viewport()})
        w->installEventFilter(this);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old && (old == this || isAncestorOf(old)) && now && now != this && !isAncestorOf(now))
            Q_EMIT exited();
    });
    updateEditTriggers();
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataset(Dataset* dataset) { model_->setDataset(dataset); }

Dataset* DataGrid::dataset() const { return model_->dataset(); }

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    columnsReplaced_ = true;
    model_->setColumns(columns);
    columnsReplaced_ = false;
}

void DataGrid::setColumn(int column, const GridColumn& description) {
    model_->updateColumn(column, description);
    if (column >= 0 && column < savedWidths_.size())
        savedWidths_[column] = 0;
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
    view_->setColumnHidden(c, !visible);
    footer_->update();
}

bool DataGrid::isColumnVisible(const QString& field) const {
    const int c = columnIndex(field);
    return c >= 0 && !view_->isColumnHidden(c);
}

void DataGrid::applyColumns() {
    QHeaderView* header = view_->horizontalHeader();
    const QList<GridColumn>& cols = columns();
    for (int c = 0; c < cols.size(); ++c) {
        const GridColumn& col = cols[c];
        view_->setColumnHidden(c, !col.visible);
        header->setSectionResizeMode(c, col.stretch       ? QHeaderView::Stretch
                                         : col.fixedWidth ? QHeaderView::Fixed
                                                          : QHeaderView::Interactive);
        if (!col.stretch)
            view_->setColumnWidth(c, c < savedWidths_.size() && savedWidths_[c] > 0 && !col.fixedWidth
                                         ? savedWidths_[c] : col.width);
        frozen_->setColumnHidden(c, c != 0);
    }
    if (!cols.isEmpty())
        frozen_->setColumnWidth(0, view_->columnWidth(0));
    updateFrozenGeometry();
    footer_->update();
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
    updateFrozenGeometry();
    updateDetailGeometry();
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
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

bool DataGrid::handleKey(QKeyEvent* event) {
    Dataset* ds = dataset();
    // Escape outside a cell editor takes back the whole row: what was typed into it, or the
    // row itself when it was just added. An open editor takes its own Escape first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (!ds || !ds->isEditing())
            return false;
        ds->cancel();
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
