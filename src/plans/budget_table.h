#pragma once

#include "common/money.h"

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QTableView>
#include <QVector>

#include <array>
#include <functional>
#include <optional>

namespace vestamor {

class Database;

// The budgets of one direction and year as a sheet: a row per category (the settings list's
// order, then any other category that has a budget that year), a column per month, the year's
// sum and the carry-over tick, and a sums row under them. A typed amount is judged as an entry's
// amount is and saved at once through the budget store; a refused one leaves the cell as it was.
class BudgetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Item = 0, FirstMonth = 1, LastMonth = 12, YearSum = 13, Carry = 14, ColumnCount = 15 };

    BudgetTableModel(Database& db, QObject* parent = nullptr);

    // Reads the categories and budgets of `busiDir` in `year` afresh.
    void load(int busiDir, int year);
    void reload() { load(busiDir_, year_); }

    int busiDir() const { return busiDir_; }
    int year() const { return year_; }
    // The category rows; the sums row comes after them.
    int itemCount() const { return static_cast<int>(rows_.size()); }
    QString itemName(int row) const { return row >= 0 && row < itemCount() ? rows_[row].itemName : QString(); }
    std::optional<Money> amount(int row, int month) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Takes away the budgets of the month cells among `cells`, all in one transaction. False
    // when the store refused (told through `refused`).
    bool clearCells(const QModelIndexList& cells);
    // The same amount for every month of the row's year.
    bool fillYear(int row, Money amount);

signals:
    // Something was saved; whatever shows budgets reads again.
    void budgetsChanged();
    // An amount or a save was refused; the text says why, in full.
    void refused(const QString& text);

private:
    struct Row {
        QString itemName;
        std::array<std::optional<Money>, 12> months;
        bool carry = false;
        QString carryTip;
    };
    Money yearSum(int row) const;
    Money monthSum(int month) const;
    bool save(const QString& what, const std::function<void()>& write);

    Database& db_;
    int busiDir_ = 1;
    int year_ = 0;
    QVector<Row> rows_;
};

// The sheet's view: typing a number opens the cell with it, Enter saves and moves down, Tab
// saves and moves right, Delete takes away the selected months' budgets. A refused amount keeps
// the cell current so that it can be typed again.
class BudgetTableView : public QTableView {
    Q_OBJECT
public:
    explicit BudgetTableView(QWidget* parent = nullptr);
    // The model said no to the text just typed; the cell stays where it is.
    void stayOnCell() { stay_ = true; }

signals:
    void clearRequested(const QModelIndexList& cells);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void moveDown();
    bool stay_ = false;
};

}  // namespace vestamor
