/*
 * Presents a Dataset to item views as a flat table, with rows taken from the dataset's record
 * count and columns from GridColumn descriptions that are either set explicitly or built as one
 * text column per field. The row count the views see (shownRows_) trails the dataset's and catches
 * up in shares of kRowsToldAtOnce, one share per event-loop turn, through followCount and
 * tellTheRestLater. Dataset signals are connected per dataset and cut again in setDataset. Most of
 * those that can move rows or the current record end in followRecNo, which, together with
 * onCurrentChanged, keeps an attached selection model's current row and the dataset's recNo in
 * step, with syncing_ stopping each side from echoing the other.
 */
#include "widgets/dataset_model.h"

#include "common/message_boxes.h"
#include "data/dataset.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QTimer>

#include <exception>

namespace vestamor {

// Goes through setDataset, so a dataset given here is connected and gets its columns exactly as a
// later one would.
DatasetModel::DatasetModel(Dataset* dataset, QObject* parent) : QAbstractTableModel(parent) {
    setDataset(dataset);
}

// The whole swap happens inside one reset, and the old connections are cut first so no signal of
// the previous dataset reaches the model once dataset_ has changed. Here every current record is
// told at once, unlike on rowsReset. Explicit columns from setColumns survive the change;
// generated columns are rebuilt from the new dataset's fields and stay empty for a null dataset.
void DatasetModel::setDataset(Dataset* dataset) {
    beginResetModel();
    for (const auto& c : datasetConnections_)
        disconnect(c);
    datasetConnections_.clear();
    dataset_ = dataset;
    shownRows_ = datasetRows();
    if (!explicitColumns_)
        columns_.clear();
    connectDataset();
    if (!explicitColumns_ && dataset_) {
        for (const Field& f : dataset_->fields())
            columns_.append(GridColumn::text(f.name, f.name));
    }
    endResetModel();
    followRecNo();
}

// Every connection is kept in datasetConnections_, so setDataset can cut exactly these and no
// other connection of the model. A null dataset gets none.
void DatasetModel::connectDataset() {
    if (!dataset_)
        return;
    // A reset tells the views at most kRowsToldAtOnce rows inside the reset itself and leaves the
    // rest to tellTheRestLater: 450000 records show 200000 now, 400000 on the next loop turn and
    // 450000 on the one after.
    datasetConnections_ << connect(dataset_, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        shownRows_ = std::min(datasetRows(), kRowsToldAtOnce);
        if (!explicitColumns_) {
            columns_.clear();
            for (const Field& f : dataset_->fields())
                columns_.append(GridColumn::text(f.name, f.name));
        }
        endResetModel();
        tellTheRestLater();
        followRecNo();
    });
    // Appended rows and a changed count both go through followCount, which inserts or removes only
    // the difference against shownRows_.
    datasetConnections_ << connect(dataset_, &Dataset::rowsAppended, this, [this] {
        followCount();
        followRecNo();
    });
    datasetConnections_ << connect(dataset_, &Dataset::countChanged, this, [this] {
        followCount();
        followRecNo();
    });
    // last is clipped to the rows the views know of, because indexes beyond shownRows_ do not
    // exist for them. For example, rows 199990..200050 read while 200000 are shown signal
    // dataChanged for 199990..199999 only.
    datasetConnections_ << connect(dataset_, &Dataset::rowsRead, this, [this](int first, int last) {
        last = std::min(last, rowCount() - 1);
        if (first <= last && columnCount() > 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
        followRecNo();
    });
    datasetConnections_ << connect(dataset_, &Dataset::totalsChanged, this, &DatasetModel::totalsChanged);
    // A changed row outside the told rows, or in a model without columns, signals nothing.
    datasetConnections_ << connect(dataset_, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // recNo counts from 1 and the signal's row from 0, so recNo 0 gives -1.
    datasetConnections_ << connect(dataset_, &Dataset::afterScroll, this, [this] {
        followRecNo();
        Q_EMIT currentRowChanged(dataset_->recNo() - 1);
    });
    // Every told row's vertical header is re-requested when the dataset's state changes.
    datasetConnections_ << connect(dataset_, &Dataset::stateChanged, this, [this] {
        if (rowCount() > 0)
            Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    });
    datasetConnections_ << connect(dataset_, &QObject::destroyed, this, [this] {
        // A record set goes with its owner, whose own part is gone by then: the views are told a
        // moment later, so that what they signal on a reset reaches no half-destroyed panel.
        // Meanwhile the model has no rows.
        shownRows_ = 0;
        QTimer::singleShot(0, this, [this] {
            beginResetModel();
            endResetModel();
        });
    });
}

// Rows are counted only for an open dataset; a null or closed one counts as 0.
int DatasetModel::datasetRows() const { return dataset_ && dataset_->isOpen() ? dataset_->recordCount() : 0; }

// Growth is told at most one share per call, while a shrink is told in one step: with 200000 shown
// and 150000 records left, rows 150000..199999 are removed at once.
void DatasetModel::followCount() {
    const int rows = datasetRows();
    if (rows > shownRows_) {
        // A view lays out every row it is told of (a grid with a fixed column has two views):
        // told a million rows in one go, the window would be held up for a good part of a
        // frame more. They are told a share at a time, one share per turn of the event loop.
        const int told = std::min(rows, shownRows_ + kRowsToldAtOnce);
        beginInsertRows(QModelIndex(), shownRows_, told - 1);
        shownRows_ = told;
        endInsertRows();
        tellTheRestLater();
    } else if (rows < shownRows_) {
        beginRemoveRows(QModelIndex(), rows, shownRows_ - 1);
        shownRows_ = rows;
        endRemoveRows();
    }
}

// moreToTell_ keeps at most one timer pending however many signals arrive in one turn. The timer
// clears the flag before followCount, so a share that still leaves rows untold can schedule the
// next one.
void DatasetModel::tellTheRestLater() {
    if (moreToTell_ || datasetRows() <= shownRows_)
        return;
    moreToTell_ = true;
    QTimer::singleShot(0, this, [this] {
        moreToTell_ = false;
        followCount();
        followRecNo();
    });
}

// For a paged dataset both ends are clipped to rowCount, so a held page beyond the told rows gives
// an empty range. For example, firstHeld 500, heldCount 100 and 550 told rows give [500, 550).
void DatasetModel::heldRows(int& first, int& end) const {
    first = 0;
    end = rowCount();
    if (dataset_ && dataset_->isPaged()) {
        first = std::min(dataset_->firstHeld(), end);
        end = std::min(first + dataset_->heldCount(), end);
    }
}

// From now on columns_ is kept across setDataset and rowsReset instead of being rebuilt from the
// dataset's fields.
void DatasetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    columns_ = columns;
    explicitColumns_ = true;
    endResetModel();
    followRecNo();
}

// Changes one column without a reset: only its header and its cells in the told rows are
// re-requested. A column out of range is ignored.
void DatasetModel::updateColumn(int column, const GridColumn& description) {
    if (column < 0 || column >= columns_.size())
        return;
    columns_[column] = description;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

// The first column whose field matches case-insensitively wins. An empty name never matches, not
// even a column with an empty field, and no match gives -1.
int DatasetModel::columnOf(const QString& field) const {
    for (int c = 0; c < columns_.size(); ++c)
        if (!field.isEmpty() && columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString DatasetModel::fieldOf(int column) const {
    return column >= 0 && column < columns_.size() ? columns_[column].field : QString();
}

// Gives -1 for no dataset, a column out of range or a column bound to no field; otherwise whatever
// the dataset's fieldIndex returns for the field name.
int DatasetModel::fieldIndexOf(int column) const {
    if (!dataset_ || column < 0 || column >= columns_.size() || columns_[column].field.isEmpty())
        return -1;
    return dataset_->fieldIndex(columns_[column].field);
}

// Replacing a selection model first cuts every connection from the old one to this model. A newly
// attached one is put on the dataset's current record at once.
void DatasetModel::attachSelectionModel(QItemSelectionModel* selection) {
    if (selection_)
        disconnect(selection_, nullptr, this, nullptr);
    selection_ = selection;
    if (selection_) {
        connect(selection_, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex& current, const QModelIndex&) { onCurrentChanged(current); });
        followRecNo();
    }
}

// Moves the selection's current index to the row of recNo, keeping the column the user was in, or
// column 0 when there is no current index. A record beyond the told rows is left alone until a
// later followRecNo reaches it; for example, recNo 250001 with 200000 shown waits for
// tellTheRestLater. syncing_ keeps onCurrentChanged from writing this move back to the dataset.
void DatasetModel::followRecNo() {
    if (!selection_ || !dataset_ || syncing_)
        return;
    const int row = dataset_->recNo() - 1;
    const QModelIndex current = selection_->currentIndex();
    if (row < 0 || row >= rowCount() || columnCount() == 0) {
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    const int column = current.isValid() ? current.column() : 0;
    syncing_ = true;
    selection_->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

// A current index chosen in the view becomes recNo row + 1. Moves made by followRecNo, and a row
// that is already current, are skipped.
void DatasetModel::onCurrentChanged(const QModelIndex& current) {
    if (syncing_ || !dataset_ || !current.isValid() || current.row() == dataset_->recNo() - 1)
        return;
    try {
        dataset_->setRecNo(current.row() + 1);
    } catch (const std::exception& e) {
        // The record that could not be stored stays current; the view goes back to it once the
        // selection model has finished this change.
        ErrorBox(QString::fromStdString(e.what()));
        QTimer::singleShot(0, this, [this] { followRecNo(); });
    }
}

// A column without a field index (no dataset, no field) gives an invalid QVariant, so dataset_ is
// used only when it is set.
QVariant DatasetModel::rawValue(int row, int column) const {
    const int f = fieldIndexOf(column);
    return f < 0 ? QVariant() : dataset_->valueAt(row, f);
}

// Only Money and Integer columns have sums. Any other kind, or a column out of range, gives an
// invalid QVariant, which formatFooter shows as empty.
QVariant DatasetModel::columnSum(int column) const {
    if (column < 0 || column >= columns_.size())
        return QVariant();
    const ColumnKind kind = columns_[column].kind;
    // A paged list holds only the rows looked at: its sums are those of the whole result, as the
    // dataset was given them, and nothing until they come.
    if (dataset_ && dataset_->isPaged()) {
        const QVariant total = dataset_->total(columns_[column].field);
        if (!total.isValid())
            return QVariant();
        if (kind == ColumnKind::Money)
            return Dataset::coerce(FieldKind::Money, total);
        return total.toLongLong();
    }
    // Unpaged sums run over the told rows (rowCount). Money skips nulls, while the integer sum
    // adds them as 0 through toLongLong.
    if (kind == ColumnKind::Money) {
        Money sum;
        for (int r = 0; r < rowCount(); ++r) {
            const QVariant v = rawValue(r, column);
            if (!v.isNull())
                sum += Dataset::coerce(FieldKind::Money, v).value<Money>();
        }
        return QVariant::fromValue(sum);
    }
    if (kind == ColumnKind::Integer) {
        qlonglong sum = 0;
        for (int r = 0; r < rowCount(); ++r)
            sum += rawValue(r, column).toLongLong();
        return sum;
    }
    return QVariant();
}

// A Sum footer shows a Money value as grid text and any other valid value as an integer. An
// invalid sum, such as a paged total not given yet, shows nothing.
QString DatasetModel::formatFooter(const GridColumn& column, const QVariant& sum) {
    switch (column.footer) {
    case FooterKind::Text:
        return column.footerText;
    case FooterKind::Sum:
        if (sum.metaType() == QMetaType::fromType<Money>())
            return sum.value<Money>().toGridText();
        return sum.isValid() ? QString::number(sum.toLongLong()) : QString();
    case FooterKind::None:
        break;
    }
    return QString();
}

// Views see shownRows_, not the dataset's count, so the two can differ between loop turns.
int DatasetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !dataset_)
        return 0;
    return shownRows_;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// column must be in range because columns_ is indexed unchecked. Ellipsis columns never read the
// dataset.
QString DatasetModel::displayText(int row, int column) const {
    const GridColumn& col = columns_[column];
    return cellText(col, col.kind == ColumnKind::Ellipsis ? QVariant() : rawValue(row, column));
}

// The column kind picks the form first. For kinds without a case, the value's own type decides, so
// a money or date value in a text column still shows as it would in a typed column. Dates show as
// yyyy-MM-dd, and date-times add hh:mm:ss.
QString DatasetModel::cellText(const GridColumn& col, const QVariant& v) {
    if (col.kind == ColumnKind::Ellipsis)
        return QStringLiteral("...");
    if (!v.isValid() || v.isNull())
        return QString();
    switch (col.kind) {
    case ColumnKind::Money:
        return Dataset::coerce(FieldKind::Money, v).value<Money>().toGridText();
    case ColumnKind::Integer:
        return QString::number(v.toLongLong());
    case ColumnKind::Date:
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        return v.toString();
    case ColumnKind::Lookup:
        return col.lookupName(v);
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toGridText();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return v.toString();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    const GridColumn& col = columns_[index.column()];
    // A row of a paged list not read yet shows blank while its page is asked for (whatever the
    // view asks of it first: the grid's painter reads the font before the text).
    if (dataset_->isPaged() && !dataset_->isHeld(index.row())) {
        dataset_->wantRow(index.row());
        // Only alignment is answered for an unread row; every other role stays empty until the
        // page arrives and rowsRead re-requests the cells.
        return role == Qt::TextAlignmentRole ? QVariant::fromValue(col.effectiveAlignment()) : QVariant();
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    // Money goes to the editor as edit text, with a null money value as "0", and a Money value in
    // a text column becomes edit text too. Everything else goes out as stored.
    case Qt::EditRole: {
        const QVariant v = rawValue(index.row(), index.column());
        if (col.kind == ColumnKind::Money)
            return v.isNull() ? QStringLiteral("0") : Dataset::coerce(FieldKind::Money, v).value<Money>().toEditText();
        if (col.kind == ColumnKind::Text && v.metaType() == QMetaType::fromType<Money>())
            return v.value<Money>().toEditText();
        return v;
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(col.effectiveAlignment());
    case Qt::ForegroundRole:
        if (col.kind == ColumnKind::Ellipsis)
            return kEllipsisForeground;
        return col.textColor.isValid() ? QVariant(col.textColor) : QVariant();
    case Qt::BackgroundRole:
        return col.kind == ColumnKind::Ellipsis ? QVariant(kEllipsisBackground) : QVariant();
    // Ellipsis cells use the default font underlined; other columns leave the font unset.
    case Qt::FontRole:
        if (col.kind == ColumnKind::Ellipsis) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// Vertical headers number rows from 1, and horizontal ones give the column title, or an empty
// string out of range. Roles other than display give nothing.
QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < columns_.size() ? columns_[section].title : QString();
}

// A cell is editable only when the model, the column and the field all allow it. readOnly_, a
// read-only or ellipsis column, a column with no field, or a read-only, calculated or
// auto-increment field each leave it only selectable and enabled.
Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const GridColumn& col = columns_[index.column()];
    const int f = fieldIndexOf(index.column());
    if (readOnly_ || col.readOnly || col.kind == ColumnKind::Ellipsis || f < 0)
        return flags;
    const Field& field = dataset_->fields().at(f);
    if (field.readOnly || field.role == FieldRole::Calculated || field.kind == FieldKind::AutoInc)
        return flags;
    return flags | Qt::ItemIsEditable;
}

// Writes pass only for EditRole on cells flags marks editable, so flags also gates setData. Money
// typed as text is parsed: blank stores a default Money, and text Money::parse refuses returns
// false without touching the dataset. A throw from setValueAt is shown in a box and also gives
// false.
bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const GridColumn& col = columns_[index.column()];
    QVariant stored = value;
    if (col.kind == ColumnKind::Money && value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty()) {
            stored = QVariant::fromValue(Money());
        } else {
            const std::optional<Money> parsed = Money::parse(text);
            if (!parsed)
                return false;
            stored = QVariant::fromValue(*parsed);
        }
    }
    try {
        dataset_->setValueAt(index.row(), fieldIndexOf(index.column()), stored);
    } catch (const std::exception& e) {
        ErrorBox(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// Only the top level fetches more, and only while the dataset says it can.
bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataset_ && dataset_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !dataset_)
        return;
    try {
        // A failing request is shown in a box, and the exception goes no further than this call.
        dataset_->requestMore();
    } catch (const std::exception& e) {
        ErrorBox(QString::fromStdString(e.what()));
    }
}

}  // namespace vestamor
