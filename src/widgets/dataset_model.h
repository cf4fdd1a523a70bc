#pragma once

#include "data/dataset.h"
#include "widgets/grid_column.h"

#include <QAbstractTableModel>
#include <QPointer>

class QItemSelectionModel;

namespace vestamor {


// A table model over a Dataset: one row per record, one column per GridColumn (every field as
// text when no columns are given). It follows the dataset's signals, writes edits through
// Dataset::setValue, and keeps an attached selection model's current row on the dataset's
// current record in both directions.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* dataset = nullptr, QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return columns_; }
    const GridColumn& column(int column) const { return columns_.at(column); }
    // Changes one column's description in place (title, field, lookup list, ...).
    void updateColumn(int column, const GridColumn& description);
    int columnOf(const QString& field) const;
    QString fieldOf(int column) const;

    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

    // Keeps `selection`'s current row equal to the dataset's recNo - 1 and the other way round.
    void attachSelectionModel(QItemSelectionModel* selection);

    // The stored value of a cell, as the dataset holds it.
    QVariant rawValue(int row, int column) const;
    // Exact sums over all rows: Money for money columns, qlonglong for integer columns.
    QVariant columnSum(int column) const;
    static QString formatFooter(const GridColumn& column, const QVariant& sum);
    // The text a cell shows in full, before any fitting to the column's width.
    QString displayText(int row, int column) const;
    // The text a column shows for a raw field value.
    static QString cellText(const GridColumn& column, const QVariant& value);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The rows whose values are held, [first, end): all of them, but for a paged list.
    void heldRows(int& first, int& end) const;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A paged dataset gives its rows a page at a time, as the view scrolls to them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

Q_SIGNALS:
    // The dataset moved to another record (row counted from 0, -1 without rows).
    void currentRowChanged(int row);
    // The totals of a paged dataset's whole result changed (the footer shows them).
    void totalsChanged();

private:
    void connectDataset();
    int datasetRows() const;
    // Tells the views of rows counted or no longer counted since the last time.
    void followCount();
    // Tells the views of the rows beyond those they know of, on the next turn of the loop.
    void tellTheRestLater();
    void followRecNo();
    void onCurrentChanged(const QModelIndex& current);
    int fieldIndexOf(int column) const;

    QPointer<Dataset> dataset_;
    QList<QMetaObject::Connection> datasetConnections_;
    QList<GridColumn> columns_;
    bool explicitColumns_ = false;
    bool readOnly_ = false;
    QPointer<QItemSelectionModel> selection_;
    bool syncing_ = false;
    // The rows the views were told of; the dataset's count moves first, the views follow.
    int shownRows_ = 0;
    // The rows a view is told of in one turn of the event loop, and whether more are to come.
    static constexpr int kRowsToldAtOnce = 200'000;
    bool moreToTell_ = false;
};

}  // namespace vestamor
