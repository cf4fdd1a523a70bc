#pragma once

#include "plans/budget_actual.h"
#include "widgets/row_source.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace vestamor {

// A budget against what was spent, as a list: a row per category of the report and a sums row.
// Income categories read as a target: what came in and what is still missing.
class BudgetReportModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Item, Budget, Carried, Spent, Left, Share, ColumnCount };
    enum Role {
        // True for a row whose expense went past its budget.
        OverRole = Qt::UserRole + 1,
        // What was spent of the budget, in thousandths (above 1000 when over); null without one.
        PermilleRole,
        // The cell's amount as Money; null for the category and share columns.
        AmountRole,
    };

    explicit BudgetReportModel(QObject* parent = nullptr);

    void setReport(const BudgetReport& report, int busiDir);
    const BudgetReport& report() const { return report_; }
    int busiDir() const { return busiDir_; }
    // The category rows; the sums row comes after them.
    int lineCount() const { return static_cast<int>(report_.lines.size()); }
    // The carried amounts of every line together (the report has no sum of its own for them).
    Money carriedSum() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString ColumnTitle(int column, int busiDir);

private:
    BudgetReport report_;
    int busiDir_ = 1;
};

// Paints the share column as a bar of what was spent of the budget, red once it went over.
class BudgetBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Thousandths of `budget` that `spent` is, for the bar; nothing when there is no budget.
std::optional<qint64> SpentPermille(Money spent, Money budget);

// The report's lines and sums row as an export writes them (the bar as its percentage).
RowSource BudgetReportRows(const BudgetReport& report, int busiDir);

}  // namespace vestamor
