/*
 * Shows a BudgetReport as a table: one row per line, plus a sums row after them that is built when
 * asked for. A delegate draws the share column as a bar, and an export row source writes the same
 * rows. The model keeps a copy of the report and its direction; setReport replaces both and resets
 * every view. data turns each cell into a BudgetLine before reading it, so the sums row follows
 * the same rules as the other rows. SpentPermille feeds the share text, the bar's PermilleRole and
 * the export, so screen and file agree.
 */
#include "plans/budget_report_view.h"

#include "widgets/grid_column.h"

#include <QApplication>
#include <QFont>
#include <QPainter>

namespace vestamor {

namespace {

// Used for two things: the bar of a row that went over, and the text of that row's Left cell.
const QColor kOverColor(220, 40, 40);
const QColor kWithinColor(70, 150, 90);
const QColor kOverRowBackground(255, 228, 228);

// Tenths of a percent, cut rather than rounded: 99.96% spent is not yet 100%.
QString PercentText(qint64 permille) {
    // The sign is written on its own because integer division and remainder of a negative number
    // both keep the sign: -5 would print "0.-5%". With the absolute value it prints "-0.5%". For
    // 1234 the text is "123.4%".
    const qint64 size = permille < 0 ? -permille : permille;
    return QStringLiteral("%1%2.%3%").arg(permille < 0 ? QStringLiteral("-") : QString()).arg(size / 10).arg(size % 10);
}

}  // namespace

// Integer division cuts toward zero, so a share is never rounded up to a whole percent. Spent
// 199.92 against a budget of 200.00 is 999, printed "99.9%". A budget of zero or less gives
// nothing; the share column then reads "无预算", or stays empty when nothing was spent either.
std::optional<qint64> SpentPermille(Money spent, Money budget) {
    if (budget.units() <= 0)
        return std::nullopt;
    // 128 bits: a year's sums times a thousand can leave 64.
    const __int128 share = static_cast<__int128>(spent.units()) * 1000 / budget.units();
    // Kept within plus or minus 1,000,000 (1000.0%) before narrowing, so a tiny budget against a
    // large sum still fits in qint64.
    return static_cast<qint64>(std::clamp<__int128>(share, -1'000'000, 1'000'000));
}

BudgetReportModel::BudgetReportModel(QObject* parent) : QAbstractTableModel(parent) {}

// The whole model is reset because the number of rows changes with the report.
void BudgetReportModel::setReport(const BudgetReport& report, int busiDir) {
    beginResetModel();
    report_ = report;
    busiDir_ = busiDir;
    endResetModel();
}

// Needed because the sums row shows carried amounts but BudgetReport keeps no total for them.
Money BudgetReportModel::carriedSum() const {
    Money sum;
    for (const BudgetLine& line : report_.lines)
        sum += line.carried;
    return sum;
}

// One more row than the report has lines: the sums row. An empty report still shows that row,
// holding zeros.
int BudgetReportModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : lineCount() + 1; }

int BudgetReportModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// A busiDir of 2 gets the income titles; any other value gets the expense titles. A column outside
// the enum gets an empty title.
QString BudgetReportModel::ColumnTitle(int column, int busiDir) {
    const bool income = busiDir == 2;
    switch (column) {
    case Item:
        return QStringLiteral("科目");
    case Budget:
        return QStringLiteral("预算");
    case Carried:
        return QStringLiteral("结转");
    case Spent:
        return income ? QStringLiteral("已收") : QStringLiteral("已用");
    case Left:
        return income ? QStringLiteral("尚差") : QStringLiteral("剩余");
    case Share:
        return income ? QStringLiteral("完成比例") : QStringLiteral("使用比例");
    default:
        return QString();
    }
}

QVariant BudgetReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ColumnTitle(section, busiDir_);
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole && section == Spent)
        return QStringLiteral("双击看这些收支");
    return {};
}

QVariant BudgetReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() > lineCount())
        return {};
    const bool sumsRow = index.row() == lineCount();
    // The sums row is built from the report's own totals, not by adding up rows, with the carried
    // total from carriedSum. The code below then handles it like a category row.
    const BudgetLine line = sumsRow ? BudgetLine{QStringLiteral("合计"), busiDir_, report_.budget, carriedSum(),
                                                  report_.spent, report_.left}
                                    : report_.lines[index.row()];
    // Only an expense can be over. For income, a negative left means the target was passed: it is
    // labelled "超出" but is not coloured red.
    const bool over = busiDir_ != 2 && line.left.isNegative();
    const int column = index.column();

    auto amountOf = [&line](int c) -> std::optional<Money> {
        switch (c) {
        case Budget:
            return line.budget;
        case Carried:
            return line.carried;
        case Spent:
            return line.spent;
        case Left:
            return line.left;
        default:
            return std::nullopt;
        }
    };

    switch (role) {
    case Qt::DisplayRole:
        if (column == Item)
            // Entries saved without a category still count; they need a name to be seen.
            return line.itemName.isEmpty() ? QStringLiteral("（无科目）") : line.itemName;
        // A negative left is shown as a positive amount with a word in front. For example, left =
        // -30.00 on an expense reads "超支 30.00".
        if (column == Left && line.left.isNegative())
            return QStringLiteral("%1 %2").arg(busiDir_ == 2 ? QStringLiteral("超出") : QStringLiteral("超支"),
                                               (-line.left).toFixed2());
        // Zero amounts are left blank so that only the figures that matter stand out.
        if (const auto m = amountOf(column))
            return m->isZero() ? QString() : m->toFixed2();
        if (column == Share) {
            if (const auto p = SpentPermille(line.spent, line.budget))
                return PercentText(*p);
            return line.spent > Money() ? QStringLiteral("无预算") : QString();
        }
        return {};
    case AmountRole:
        if (const auto m = amountOf(column))
            return QVariant::fromValue(*m);
        return {};
    case OverRole:
        return over;
    case PermilleRole:
        if (const auto p = SpentPermille(line.spent, line.budget))
            return *p;
        return {};
    case Qt::TextAlignmentRole:
        return column == Item ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (column == Left && over)
            return kOverColor;
        if (column >= Budget && column <= Left)
            return busiDir_ == 2 ? kIncomeColor : kExpenseColor;
        return {};
    case Qt::BackgroundRole:
        // Over rows get a tinted background. The sums row gets bold type instead, even when the
        // total is over.
        if (over && !sumsRow)
            return kOverRowBackground;
        return {};
    case Qt::FontRole:
        if (sumsRow || (over && column == Left)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ToolTipRole:
        if (column == Spent && !sumsRow)
            return QStringLiteral("双击看“%1”的收支").arg(line.itemName);
        return {};
    default:
        return {};
    }
}

// Draws the usual item background (selection, focus) with its text removed. It then draws the bar
// and puts the text, centred, over the bar, so the text is never covered.
void BudgetBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    const QVariant permille = index.data(BudgetReportModel::PermilleRole);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect track = option.rect.adjusted(3, 4, -3, -4);
    painter->save();
    if (permille.isValid()) {
        // Kept within 0..1000, so a bar that is over or negative never goes past its frame. Red
        // shows that it is over.
        const qint64 share = std::clamp<qint64>(permille.toLongLong(), 0, 1000);
        const bool over = index.data(BudgetReportModel::OverRole).toBool();
        painter->setPen(QColor(190, 190, 190));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(track.adjusted(0, 0, -1, -1));
        QRect filled = track.adjusted(1, 1, -1, -1);
        // For example, an inner width of 100 px and a share of 750 fill 75 px.
        filled.setWidth(static_cast<int>(filled.width() * share / 1000));
        painter->fillRect(filled, over ? kOverColor : kWithinColor);
    }
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(track, Qt::AlignCenter, text);
    painter->restore();
}

QSize BudgetBarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Wide enough for twice the text of a full bar, so the bar has room around "100.0%".
    size.setWidth(std::max(size.width(), option.fontMetrics.horizontalAdvance(QStringLiteral("100.0%")) * 2));
    return size;
}

// Item and Share are written as text; the four amount columns are written as Amount in the
// direction's colour. Column titles come from ColumnTitle, as on screen.
RowSource BudgetReportRows(const BudgetReport& report, int busiDir) {
    RowSource source;
    for (int c = 0; c < BudgetReportModel::ColumnCount; ++c) {
        ExportColumn column{BudgetReportModel::ColumnTitle(c, busiDir), ExportKind::Amount, {}};
        if (c == BudgetReportModel::Item || c == BudgetReportModel::Share)
            column.kind = ExportKind::Text;
        else
            column.color = busiDir == 2 ? kIncomeColor : kExpenseColor;
        source.columns << column;
    }
    auto rowOf = [](const BudgetLine& l) {
        // Unlike the screen, a line without a budget gets an empty share, not "无预算".
        const auto p = SpentPermille(l.spent, l.budget);
        return QVariantList{l.itemName,
                            QVariant::fromValue(l.budget),
                            QVariant::fromValue(l.carried),
                            QVariant::fromValue(l.spent),
                            QVariant::fromValue(l.left),
                            p ? PercentText(*p) : QString()};
    };
    source.rowCount = report.lines.size();
    // The counter is held in a shared_ptr so that copies of the next function move through the
    // lines together. The lines are copied so the source does not depend on `report` staying
    // alive.
    auto next = std::make_shared<qsizetype>(0);
    const QVector<BudgetLine> lines = report.lines;
    source.next = [lines, next, rowOf](QVariantList& row) {
        if (*next >= lines.size())
            return false;
        row = rowOf(lines[(*next)++]);
        return true;
    };
    Money carried;
    for (const BudgetLine& l : report.lines)
        carried += l.carried;
    source.footer = rowOf(BudgetLine{QStringLiteral("合计"), busiDir, report.budget, carried, report.spent, report.left});
    return source;
}

}  // namespace vestamor
