#pragma once

#include "import/import_plan.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPair>

namespace vestamor {

// The preview's rows read straight from the proposal, so that a year's bill shows at once: the
// view asks only for the cells it paints. Ticks and the account, category, beneficiary and memo
// cells write back into the proposal.
class BillRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Tick,
        State,
        Reason,
        Time,
        Direction,
        Amount,
        Counterparty,
        Goods,
        Method,
        Status,
        Account,
        Category,
        Beneficiary,
        Memo,
        ColumnCount
    };

    // `accounts`: the active accounts as (name, FinaID), for the account cells.
    BillRowsModel(ImportProposal& proposal, QList<QPair<QString, int>> accounts, QObject* parent = nullptr);

    // The proposal was replaced or changed as a whole.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QString accountName(int finaId) const;
    int accountNamed(const QString& name) const;

signals:
    // The user changed a row (a tick or a cell).
    void rowEdited();

private:
    QString text(int row, int column) const;

    ImportProposal& proposal_;
    QList<QPair<QString, int>> accounts_;
};

}  // namespace vestamor
