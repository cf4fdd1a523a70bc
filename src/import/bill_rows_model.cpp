/*
 * Shows an ImportProposal's rows as a table without copying them: model row i is
 * proposal_.rows[i], and its bill cells come from proposal_.bill.rows at that row's billRow.
 * Because the proposal is held by reference, the owner must call reload whenever it replaces the
 * proposal or changes rows outside setData. setData writes straight into the proposal's entries
 * and emits rowEdited; refused rows can be neither ticked nor edited.
 */
#include "import/bill_rows_model.h"

#include "widgets/grid_column.h"

#include <QColor>

namespace vestamor {

namespace {

// Only refused rows are kept from posting, ticking and editing.
bool CanPost(const ImportRow& r) { return r.state != ImportState::Refused; }

}  // namespace

BillRowsModel::BillRowsModel(ImportProposal& proposal, QList<QPair<QString, int>> accounts, QObject* parent)
    : QAbstractTableModel(parent), proposal_(proposal), accounts_(std::move(accounts)) {}

// Nothing is stored here; the empty reset tells views to read everything from the proposal again.
void BillRowsModel::reload() {
    beginResetModel();
    endResetModel();
}

int BillRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(proposal_.rows.size());
}

int BillRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant BillRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    static const QStringList titles{QStringLiteral("导入"),     QStringLiteral("状态"),     QStringLiteral("说明"),
                                    QStringLiteral("交易时间"), QStringLiteral("收支"),     QStringLiteral("金额"),
                                    QStringLiteral("交易对方"), QStringLiteral("商品"),     QStringLiteral("付款方式"),
                                    QStringLiteral("交易状态"), QStringLiteral("账户"),     QStringLiteral("科目"),
                                    QStringLiteral("受益人"),   QStringLiteral("备注")};
    // Sections past the titles get an empty header.
    return titles.value(section);
}

QString BillRowsModel::text(int row, int column) const {
    const ImportRow& r = proposal_.rows[row];
    // value() gives an empty BillRow when billRow is out of range, so its cells show blank.
    const BillRow& b = proposal_.bill.rows.value(r.billRow);
    switch (column) {
    case State:
        return ImportStateText(r.state);
    case Reason:
        return r.reason;
    case Time:
        return b.time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case Direction:
        // A neutral bill row shows 不计收支 only when skipped; otherwise busiDir 2 reads as income and
        // any other value as expense.
        if (b.direction == BillDirection::Neutral && r.state == ImportState::Skipped)
            return QStringLiteral("不计收支");
        return r.entry.busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出");
    case Amount:
        return r.entry.occurAmt.toFixed2();
    case Counterparty:
        return b.counterparty;
    case Goods:
        return b.goods;
    case Method:
        return b.method;
    case Status:
        return b.status;
    case Account:
        // Id 0, or any id not in accounts_, shows an empty cell.
        return accountName(r.entry.finaId);
    case Category:
        return r.entry.itemName;
    case Beneficiary:
        return r.entry.benifit;
    case Memo:
        return r.entry.myMemo;
    default:
        return QString();
    }
}

QVariant BillRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= proposal_.rows.size())
        return {};
    const ImportRow& r = proposal_.rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return column == Tick ? QVariant() : QVariant(text(index.row(), column));
    case Qt::ToolTipRole:
        if (column == Reason || column == Goods || column == Counterparty || column == Memo)
            return text(index.row(), column);
        return {};
    case Qt::CheckStateRole:
        return column == Tick ? QVariant(r.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        return column == Amount ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::ForegroundRole:
        // The program's own colours for money in and out; grey for what will not be posted.
        if (column != Amount)
            return {};
        // Skipped and refused amounts are grey whatever their direction.
        if (r.state == ImportState::Skipped || r.state == ImportState::Refused)
            return QColor(Qt::darkGray);
        return r.entry.busiDir == 2 ? kIncomeColor : kExpenseColor;
    default:
        return {};
    }
}

Qt::ItemFlags BillRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A refused row's tick cell is disabled, its other cells stay enabled for selection and
    // tooltips, and only the four pick and memo columns of postable rows are editable.
    const bool canPost = CanPost(proposal_.rows[index.row()]);
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (index.column() == Tick)
        return canPost ? flags | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : flags;
    flags |= Qt::ItemIsEnabled;
    if (canPost && (index.column() == Account || index.column() == Category || index.column() == Beneficiary ||
                    index.column() == Memo))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool BillRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Checked against flags, so code cannot change a refused row or a read-only column either.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    ImportRow& r = proposal_.rows[index.row()];
    const QString typed = value.toString().trimmed();
    switch (index.column()) {
    case Tick:
        if (role != Qt::CheckStateRole)
            return false;
        r.ticked = value.toInt() == Qt::Checked;
        break;
    case Account: {
        // A name not in accounts_ gives 0, which marks the account as unknown below.
        const int finaId = accountNamed(typed);
        // The same payment method is the same account on every row that did not know it yet.
        const QString method = proposal_.bill.rows.value(r.billRow).method;
        for (int i = 0; i < proposal_.rows.size(); ++i) {
            ImportRow& other = proposal_.rows[i];
            // Say rows 3 and 8 share payment method M and neither account was known: choosing an
            // account on row 3 sets row 8 too. Row 8 then counts as known, so a later change on
            // row 3 no longer reaches it; an empty method spreads to no other row.
            const bool same = i == index.row() || (!other.accountKnown && !method.isEmpty() &&
                                                   proposal_.bill.rows.value(other.billRow).method == method);
            if (!same)
                continue;
            other.entry.finaId = finaId;
            other.accountKnown = finaId > 0;
        }
        // Any row may have changed, so the whole account column is refreshed.
        emit dataChanged(this->index(0, Account), this->index(rowCount() - 1, Account));
        emit rowEdited();
        return true;
    }
    case Category:
        r.entry.itemName = typed;
        break;
    case Beneficiary:
        r.entry.benifit = typed;
        break;
    case Memo:
        r.entry.myMemo = typed;
        break;
    default:
        return false;
    }
    emit dataChanged(index, index);
    emit rowEdited();
    return true;
}

QString BillRowsModel::accountName(int finaId) const {
    for (const auto& account : accounts_) {
        if (account.second == finaId)
            return account.first;
    }
    return QString();
}

// Names are matched exactly; with two accounts of one name the first wins.
int BillRowsModel::accountNamed(const QString& name) const {
    for (const auto& account : accounts_) {
        if (account.first == name)
            return account.second;
    }
    return 0;
}

}  // namespace vestamor
