/*
 * An editable grid of one year's monthly budgets in one direction. Each category has a row of
 * twelve month columns, a year sum and a carry-over box, and a sums row comes last. Column numbers
 * FirstMonth..LastMonth equal month numbers: months[column - 1] and month = column both depend on
 * this. Every edit runs a store call through save, which turns a DbError into the refused signal.
 * rows_ changes and dataChanged and budgetsChanged are sent only after the write succeeds, so the
 * grid never shows an amount that was not saved. BudgetTableView adds spreadsheet keys: Delete or
 * Backspace asks for the selection to be cleared, and Enter moves down.
 */
#include "plans/budget_table.h"

#include "data/database.h"
#include "plans/budget_store.h"
#include "settings/sys_cfg_store.h"
#include "widgets/grid_column.h"

#include <QFont>
#include <QKeyEvent>
#include <QSet>

namespace vestamor {

namespace {

QString MonthTitle(int month) { return QStringLiteral("%1月").arg(month); }

}  // namespace

BudgetTableModel::BudgetTableModel(Database& db, QObject* parent) : QAbstractTableModel(parent), db_(db) {}

// Rows come from the settings pick list first, in its order, then from categories that have
// budgets but are not on the list. Repeated names become one row through rowFor. Budgets of the
// other direction, or with a month outside 1..12, are skipped.
void BudgetTableModel::load(int busiDir, int year) {
    beginResetModel();
    busiDir_ = busiDir;
    year_ = year;
    rows_.clear();
    QHash<QString, int> rowOf;
    // Gives back the row for a name, adding it at the end on first use. The reference is used at
    // once, before rows_ can grow again.
    auto rowFor = [this, &rowOf](const QString& itemName) -> Row& {
        auto found = rowOf.constFind(itemName);
        if (found != rowOf.cend())
            return rows_[*found];
        rowOf.insert(itemName, static_cast<int>(rows_.size()));
        rows_.append(Row{itemName, {}, false, QString()});
        return rows_.last();
    };
    if (const auto items = SysCfgPickItems(db_, busiDir)) {
        for (const PickItem& item : items->items)
            rowFor(item.value);
    }
    // A category taken off the list keeps its budgets; it shows after the list so that they can
    // still be seen and cleared. BudgetAmounts comes sorted by name.
    for (const BudgetAmount& b : BudgetAmounts(db_, year)) {
        if (b.busiDir == busiDir && b.month >= 1 && b.month <= 12)
            rowFor(b.itemName).months[b.month - 1] = b.amount;
    }
    // Carry-over is shown only for categories that already have a row. A start stored for a
    // category that is neither listed nor budgeted this year is not shown.
    for (const BudgetCarry& c : BudgetCarries(db_)) {
        if (c.busiDir != busiDir || !rowOf.contains(c.itemName))
            continue;
        Row& row = rows_[rowOf.value(c.itemName)];
        // Carry-over that only starts in a later year is not on in this one.
        row.carry = c.fromYear <= year;
        row.carryTip = QStringLiteral("自 %1 年 %2 月起结转").arg(c.fromYear).arg(c.fromMonth);
    }
    endResetModel();
}

// Gives nothing both for a position out of range and for a month without a budget.
std::optional<Money> BudgetTableModel::amount(int row, int month) const {
    if (row < 0 || row >= itemCount() || month < 1 || month > 12)
        return std::nullopt;
    return rows_[row].months[month - 1];
}

// Not bounds-checked: `row` must be a category row. Months without a budget count as zero.
Money BudgetTableModel::yearSum(int row) const {
    Money sum;
    for (const auto& m : rows_[row].months)
        sum += m.value_or(Money());
    return sum;
}

Money BudgetTableModel::monthSum(int month) const {
    Money sum;
    for (const Row& r : rows_)
        sum += r.months[month - 1].value_or(Money());
    return sum;
}

int BudgetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemCount() + 1;
}

int BudgetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BudgetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::ToolTipRole && section == Carry)
        return QStringLiteral("勾上后, 每月没用完的预算加到下个月, 超支的从下个月扣除");
    if (role != Qt::DisplayRole)
        return {};
    if (section == Item)
        return QStringLiteral("科目");
    // The section number is the month number, so the headers read "1月".."12月".
    if (section >= FirstMonth && section <= LastMonth)
        return MonthTitle(section);
    if (section == YearSum)
        return QStringLiteral("全年合计");
    if (section == Carry)
        return QStringLiteral("结转");
    return {};
}

QVariant BudgetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() > itemCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const bool sumsRow = row == itemCount();
    const bool amountColumn = column >= FirstMonth && column <= YearSum;

    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (column == Item)
            return sumsRow ? QStringLiteral("合计") : rows_[row].itemName;
        if (column >= FirstMonth && column <= LastMonth) {
            // The edit text is plain, unlike the display text. An empty month is edited as a zero
            // Money, and setData treats that zero as an amount, not as clearing the month.
            const Money m = sumsRow ? monthSum(column) : rows_[row].months[column - 1].value_or(Money());
            return role == Qt::EditRole ? m.toPlainText() : m.toGridText();
        }
        if (column == YearSum) {
            // The year total of the sums row adds up every row's year sum, which is the same as
            // adding its month sums.
            if (sumsRow) {
                Money all;
                for (int r = 0; r < itemCount(); ++r)
                    all += yearSum(r);
                return all.toGridText();
            }
            return yearSum(row).toGridText();
        }
        return {};
    }
    if (role == Qt::CheckStateRole && column == Carry && !sumsRow)
        return rows_[row].carry ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ToolTipRole && column == Carry && !sumsRow)
        return rows_[row].carry ? rows_[row].carryTip : QStringLiteral("不结转");
    if (role == Qt::TextAlignmentRole)
        return amountColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && amountColumn)
        return busiDir_ == 2 ? kIncomeColor : kExpenseColor;
    if (role == Qt::FontRole && (sumsRow || column == YearSum)) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

// The sums row and the year-sum column can only be selected. Only category rows have editable
// months and a carry box.
Qt::ItemFlags BudgetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.row() >= itemCount())
        return f;
    if (index.column() >= FirstMonth && index.column() <= LastMonth)
        f |= Qt::ItemIsEditable;
    if (index.column() == Carry)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Only a DbError is caught, and it turns into refused with `what` in front. Any other exception
// passes through. Returns whether the write went through.
bool BudgetTableModel::save(const QString& what, const std::function<void()>& write) {
    try {
        write();
    } catch (const DbError& e) {
        emit refused(QStringLiteral("%1没有保存: %2").arg(what, e.text()));
        return false;
    }
    return true;
}

bool BudgetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= itemCount())
        return false;
    const int row = index.row();
    const QString item = rows_[row].itemName;

    // Switching carry-over on always starts it in January of the shown year, replacing any earlier
    // start. Switching it off deletes the start.
    if (index.column() == Carry && role == Qt::CheckStateRole) {
        const bool on = value.toInt() == Qt::Checked;
        std::optional<BudgetCarry> carry;
        if (on)
            carry = BudgetCarry{item, busiDir_, year_, 1};
        if (!save(QStringLiteral("“%1”的结转").arg(item), [&] { SetBudgetCarry(db_, item, busiDir_, carry); }))
            return false;
        rows_[row].carry = on;
        rows_[row].carryTip = QStringLiteral("自 %1 年 1 月起结转").arg(year_);
        emit dataChanged(index, index);
        emit budgetsChanged();
        return true;
    }

    if (role != Qt::EditRole || index.column() < FirstMonth || index.column() > LastMonth)
        return false;
    const int month = index.column();
    const QString what = QStringLiteral("“%1” %2 年 %3 月的预算").arg(item).arg(year_).arg(month);
    const QString text = value.toString().trimmed();
    std::optional<Money> stored;
    // Clearing a month that has no budget returns true without touching the file.
    if (text.isEmpty()) {
        // An emptied cell means no budget for the month, as Delete does.
        if (!rows_[row].months[month - 1])
            return true;
        if (!save(what, [&] { ClearBudget(db_, item, busiDir_, year_, month); }))
            return false;
    } else {
        // Text that is not a valid amount is refused before any write. Both the stored month and
        // the grid stay as they were.
        const TypedAmount typed = JudgeTypedAmount(text);
        if (typed.verdict != AmountVerdict::Ok) {
            emit refused(QStringLiteral("%1没有改: %2").arg(what, AmountVerdictText(typed.verdict)));
            return false;
        }
        // Typing the amount that is already stored writes nothing.
        if (rows_[row].months[month - 1] == typed.value)
            return true;
        if (!save(what, [&] { SetBudget(db_, item, busiDir_, year_, month, typed.value); }))
            return false;
        stored = typed.value;
    }
    rows_[row].months[month - 1] = stored;
    emit dataChanged(index, index);
    // The row's year sum and the sums row's month and year columns all depend on this cell, so
    // they are refreshed too.
    emit dataChanged(this->index(row, YearSum), this->index(row, YearSum));
    emit dataChanged(this->index(itemCount(), FirstMonth), this->index(itemCount(), YearSum));
    emit budgetsChanged();
    return true;
}

// Collects the distinct (row, month) pairs of category month cells that have a budget; the item,
// sum and carry cells of a selection are ignored. Nothing left to clear counts as done.
bool BudgetTableModel::clearCells(const QModelIndexList& cells) {
    QSet<QPair<int, int>> cleared;  // (row, month)
    for (const QModelIndex& cell : cells) {
        if (cell.row() < itemCount() && cell.column() >= FirstMonth && cell.column() <= LastMonth
            && rows_[cell.row()].months[cell.column() - 1])
            cleared.insert({cell.row(), cell.column()});
    }
    if (cleared.isEmpty())
        return true;
    bool saved = false;
    if (cleared.size() == 1) {
        const auto [row, month] = *cleared.cbegin();
        saved = save(QStringLiteral("“%1” %2 年 %3 月的预算").arg(rows_[row].itemName).arg(year_).arg(month),
                     [&] { ClearBudget(db_, rows_[row].itemName, busiDir_, year_, month); });
    } else {
        // Several cells go in one step: the year's budgets of the direction are written again
        // without them, so that a failure leaves every one of them in place.
        QSet<QPair<QString, int>> gone;
        for (const auto& [row, month] : cleared)
            gone.insert({rows_[row].itemName, month});
        saved = save(QStringLiteral("%1 年的预算").arg(year_), [&] {
            QVector<BudgetAmount> kept;
            // The year is read again inside the write and filtered to this direction. Budgets of
            // categories not in the grid are kept. Because busiDir_ is passed on, the other
            // direction's rows are not deleted.
            for (const BudgetAmount& b : BudgetAmounts(db_, year_)) {
                if (b.busiDir == busiDir_ && !gone.contains({b.itemName, b.month}))
                    kept.append(b);
            }
            ReplaceBudgetYear(db_, year_, busiDir_, kept);
        });
    }
    if (!saved)
        return false;
    for (const auto& [row, month] : cleared) {
        rows_[row].months[month - 1].reset();
        // The refresh spans from the cleared month to the year sum. That covers the row's later
        // months too.
        emit dataChanged(index(row, month), index(row, YearSum));
    }
    emit dataChanged(index(itemCount(), FirstMonth), index(itemCount(), YearSum));
    emit budgetsChanged();
    return true;
}

// SetBudgetYear refuses an amount of zero or less, so nothing changes then and false is returned.
bool BudgetTableModel::fillYear(int row, Money amount) {
    if (row < 0 || row >= itemCount())
        return false;
    const QString item = rows_[row].itemName;
    if (!save(QStringLiteral("“%1” %2 年的预算").arg(item).arg(year_),
              [&] { SetBudgetYear(db_, item, busiDir_, year_, amount); }))
        return false;
    rows_[row].months.fill(amount);
    emit dataChanged(index(row, FirstMonth), index(row, YearSum));
    emit dataChanged(index(itemCount(), FirstMonth), index(itemCount(), YearSum));
    emit budgetsChanged();
    return true;
}

BudgetTableView::BudgetTableView(QWidget* parent) : QTableView(parent) {
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                    | QAbstractItemView::EditKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setTabKeyNavigation(true);
}

// Only outside editing: inside an editor, Delete and Backspace still edit the text. The view only
// emits clearRequested; the clearing itself is left to whatever listens. With no selection, the
// current cell is cleared.
void BudgetTableView::keyPressEvent(QKeyEvent* event) {
    if (state() != EditingState) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace: {
            QModelIndexList cells = selectedIndexes();
            if (cells.isEmpty() && currentIndex().isValid())
                cells << currentIndex();
            emit clearRequested(cells);
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            moveDown();
            return;
        default:
            break;
        }
    }
    QTableView::keyPressEvent(event);
}

void BudgetTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // std::exchange reads stay_ and resets it at once, so it affects only this one close of an
    // editor.
    const bool stay = std::exchange(stay_, false);
    // Tab after a refused amount must not carry the user on to the next cell either.
    if (stay && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem))
        hint = QAbstractItemDelegate::NoHint;
    QTableView::closeEditor(editor, hint);
    // Enter in a cell saves it and goes on to the next category, as in a spreadsheet.
    if (hint == QAbstractItemDelegate::SubmitModelCache && !stay)
        moveDown();
}

// Stops at the last row. For example, with five categories (rows 0..5), row 4 moves onto the sums
// row and row 5 stays where it is.
void BudgetTableView::moveDown() {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() + 1 >= model()->rowCount())
        return;
    setCurrentIndex(model()->index(current.row() + 1, current.column()));
}

}  // namespace vestamor
