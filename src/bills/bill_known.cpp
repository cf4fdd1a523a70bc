// The bills the program knows by their header: Alipay's, WeChat Pay's and its own export.
#include "bills/bill_cells.h"
#include "bills/bill_read.h"

#include <QHash>
#include <QRegularExpression>

namespace vestamor {

namespace {

// The header is looked for this far down: the apps' preambles run to about 25 lines, and a bank
// or a spreadsheet may add a few more.
constexpr int kHeaderSearchLines = 60;

// A column name as the apps spell it, whatever parentheses and spaces a version or a spreadsheet
// used: "金额（元）" and "金额 (元)" are both "金额(元)".
QString HeaderKey(const QString& cell) {
    QString key = BareCellText(cell);
    key.remove(QChar(0xFEFF));
    key.replace(QChar(0xFF08), QLatin1Char('('));
    key.replace(QChar(0xFF09), QLatin1Char(')'));
    key.remove(QLatin1Char(' '));
    key.remove(QChar(0x3000));
    return key;
}

enum class Field {
    Time,
    PaidTime,
    CreatedTime,
    TradeType,
    Counterparty,
    CounterpartyAccount,
    Goods,
    Direction,
    Amount,
    Method,
    Status,
    OrderNo,
    MerchantOrderNo,
    Note,
    FundStatus,
    // The program's own export.
    Date,
    Account,
    Expense,
    Income,
    Category,
    Beneficiary,
    Handler,
};

const QHash<QString, Field>& FieldNames() {
    static const QHash<QString, Field> names{
        {QStringLiteral("交易时间"), Field::Time},
        {QStringLiteral("付款时间"), Field::PaidTime},
        {QStringLiteral("交易创建时间"), Field::CreatedTime},
        {QStringLiteral("交易分类"), Field::TradeType},
        {QStringLiteral("交易类型"), Field::TradeType},
        {QStringLiteral("类型"), Field::TradeType},
        {QStringLiteral("交易对方"), Field::Counterparty},
        {QStringLiteral("对方账号"), Field::CounterpartyAccount},
        {QStringLiteral("商品说明"), Field::Goods},
        {QStringLiteral("商品"), Field::Goods},
        {QStringLiteral("商品名称"), Field::Goods},
        {QStringLiteral("收/支"), Field::Direction},
        {QStringLiteral("金额"), Field::Amount},
        {QStringLiteral("金额(元)"), Field::Amount},
        {QStringLiteral("收/付款方式"), Field::Method},
        {QStringLiteral("支付方式"), Field::Method},
        {QStringLiteral("交易状态"), Field::Status},
        {QStringLiteral("当前状态"), Field::Status},
        {QStringLiteral("交易订单号"), Field::OrderNo},
        {QStringLiteral("交易单号"), Field::OrderNo},
        {QStringLiteral("交易号"), Field::OrderNo},
        {QStringLiteral("商家订单号"), Field::MerchantOrderNo},
        {QStringLiteral("商户单号"), Field::MerchantOrderNo},
        {QStringLiteral("商户订单号"), Field::MerchantOrderNo},
        {QStringLiteral("备注"), Field::Note},
        {QStringLiteral("资金状态"), Field::FundStatus},
        {QStringLiteral("日期"), Field::Date},
        {QStringLiteral("账户"), Field::Account},
        {QStringLiteral("支出"), Field::Expense},
        {QStringLiteral("收入"), Field::Income},
        {QStringLiteral("科目"), Field::Category},
        {QStringLiteral("受益人"), Field::Beneficiary},
        {QStringLiteral("经手人"), Field::Handler},
    };
    return names;
}

// Where each known column stands in one header line (the first of a name wins).
class Columns {
public:
    explicit Columns(const QStringList& header) {
        const auto& names = FieldNames();
        for (int c = 0; c < header.size(); ++c) {
            const auto found = names.constFind(HeaderKey(header[c]));
            if (found != names.cend() && !index_.contains(*found))
                index_.insert(*found, c);
        }
        raw_ = header;
    }
    bool has(Field field) const { return index_.contains(field); }
    int at(Field field) const { return index_.value(field, -1); }
    bool hasText(const char16_t* name) const {
        for (const QString& cell : raw_)
            if (HeaderKey(cell) == QStringView(name))
                return true;
        return false;
    }

private:
    QHash<Field, int> index_;
    QStringList raw_;
};

enum class Layout { None, OwnExport, WeChat, Alipay };

Layout LayoutOf(const Columns& columns) {
    // WeChat's header also has what Alipay's is known by, so it is asked first.
    if (columns.has(Field::Date) && columns.has(Field::Account) &&
        (columns.has(Field::Expense) || columns.has(Field::Income)))
        return Layout::OwnExport;
    if (columns.has(Field::Time) && columns.hasText(u"交易类型") && columns.has(Field::Direction) &&
        columns.hasText(u"金额(元)"))
        return Layout::WeChat;
    if ((columns.has(Field::Time) || columns.has(Field::CreatedTime) || columns.has(Field::PaidTime)) &&
        columns.has(Field::Counterparty) && columns.has(Field::Direction) && columns.has(Field::Amount))
        return Layout::Alipay;
    return Layout::None;
}

// 姓名：张三 (Alipay) or 微信昵称：[小明] (WeChat) in the lines above the header.
QString OwnerIn(const BillTable& table, int headerRow) {
    static const QRegularExpression owner(
        QStringLiteral("(?:姓名|微信昵称)\\s*[:：]\\s*(?:\\[([^\\]]*)\\]|([^\\s,，\\[]+))"));
    for (int i = 0; i < headerRow; ++i)
        for (const QString& cell : table.lines[i]) {
            const QRegularExpressionMatch m = owner.match(cell);
            if (m.hasMatch()) {
                const QString name = (m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2)).trimmed();
                if (!name.isEmpty())
                    return name;
            }
        }
    return QString();
}

// A cell of a row as text: "/" (WeChat's "nothing") read as empty.
QString Text(const QStringList& cells, int column) {
    if (column < 0 || column >= cells.size())
        return QString();
    const QString text = BareCellText(cells[column]);
    return text == QLatin1String("/") ? QString() : text;
}

bool HasDigit(const QString& text) {
    for (const QChar ch : text)
        if (ch.isDigit())
            return true;
    return false;
}

BillDirection DirectionOf(const QString& stated, const QString& fundStatus) {
    if (stated == QStringLiteral("支出"))
        return BillDirection::Expense;
    if (stated == QStringLiteral("收入"))
        return BillDirection::Income;
    // Alipay's web layout left 收/支 empty and said where the money went in 资金状态.
    if (stated.isEmpty() || stated == QLatin1String("/")) {
        if (fundStatus == QStringLiteral("已支出"))
            return BillDirection::Expense;
        if (fundStatus == QStringLiteral("已收入"))
            return BillDirection::Income;
    }
    // 不计收支, 其他, "/", 资金转移, and whatever a later version calls moving one's own money.
    return BillDirection::Neutral;
}

// A payment app's row; `false` for the lines around the table (totals, dashes, notes).
bool ReadAppRow(const QStringList& cells, const Columns& c, BillRow& row) {
    const int timeColumns[] = {c.at(Field::Time), c.at(Field::PaidTime), c.at(Field::CreatedTime)};
    QString timeText;
    for (const int column : timeColumns) {
        const QString text = Text(cells, column);
        if (text.isEmpty())
            continue;
        if (timeText.isEmpty())
            timeText = text;
        row.time = ReadBillTime(text);
        if (row.time.isValid())
            break;
    }
    const QString amountText = Text(cells, c.at(Field::Amount));
    if (!row.time.isValid() && (!HasDigit(timeText) || amountText.isEmpty()))
        return false;
    const BillAmount amount = ReadBillAmount(amountText);
    row.amount = amount.amount;
    row.amountProblem = amount.problem;
    row.direction = DirectionOf(BareCellText(cells.value(c.at(Field::Direction))), Text(cells, c.at(Field::FundStatus)));
    row.tradeType = Text(cells, c.at(Field::TradeType));
    row.counterparty = Text(cells, c.at(Field::Counterparty));
    row.counterpartyAccount = Text(cells, c.at(Field::CounterpartyAccount));
    row.goods = Text(cells, c.at(Field::Goods));
    row.method = Text(cells, c.at(Field::Method));
    row.status = Text(cells, c.at(Field::Status));
    row.orderNo = Text(cells, c.at(Field::OrderNo));
    row.merchantOrderNo = Text(cells, c.at(Field::MerchantOrderNo));
    row.note = Text(cells, c.at(Field::Note));
    return true;
}

// A row of the program's own export of its search list; `false` for its 合计 line.
bool ReadOwnRow(const QStringList& cells, const Columns& c, BillRow& row) {
    const QString dateText = Text(cells, c.at(Field::Date));
    const QString expenseText = Text(cells, c.at(Field::Expense));
    const QString incomeText = Text(cells, c.at(Field::Income));
    const QDateTime time = ReadBillTime(dateText);
    // The day alone: 记录时间 is when the entry was typed, not when the money moved.
    row.time = time.isValid() ? QDateTime(time.date(), QTime(0, 0)) : QDateTime();
    if (!row.time.isValid() && (!HasDigit(dateText) || (expenseText.isEmpty() && incomeText.isEmpty())))
        return false;
    // The export leaves a zero amount blank, so exactly one of the two holds the entry's amount.
    if (!expenseText.isEmpty() && !incomeText.isEmpty()) {
        row.amountProblem = QStringLiteral("支出和收入两列都有金额");
    } else if (expenseText.isEmpty() && incomeText.isEmpty()) {
        row.amountProblem = QStringLiteral("金额为空");
    } else {
        row.direction = expenseText.isEmpty() ? BillDirection::Income : BillDirection::Expense;
        const BillAmount amount = ReadBillAmount(expenseText.isEmpty() ? incomeText : expenseText);
        row.amount = amount.amount;
        row.amountProblem = amount.problem;
    }
    row.account = Text(cells, c.at(Field::Account));
    row.category = Text(cells, c.at(Field::Category));
    row.beneficiary = Text(cells, c.at(Field::Beneficiary));
    row.handler = Text(cells, c.at(Field::Handler));
    // The memo is the user's own text, kept as typed: only the apostrophe the export puts before
    // a text a spreadsheet would run as a formula comes off.
    const int memoColumn = c.at(Field::Note);
    row.memo = memoColumn >= 0 && memoColumn < cells.size() ? cells[memoColumn] : QString();
    if (row.memo.size() >= 2 && row.memo.front() == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(row.memo[1]))
        row.memo.remove(0, 1);
    return true;
}

QString LayoutName(Layout layout, const Columns& columns) {
    switch (layout) {
    case Layout::OwnExport:
        return QStringLiteral("本程序导出的收支查询列表");
    case Layout::WeChat:
        return QStringLiteral("微信支付账单");
    case Layout::Alipay:
        if (columns.has(Field::FundStatus))
            return QStringLiteral("支付宝 交易明细（网页版旧格式）");
        // The mobile layout of 2021–2022 starts with 收/支 and ends with 交易时间.
        if (columns.has(Field::Time) && columns.at(Field::Direction) < columns.at(Field::Time))
            return QStringLiteral("支付宝 交易明细（2021–2022 年手机版）");
        return QStringLiteral("支付宝 交易明细（2023 年起）");
    case Layout::None:
        break;
    }
    return QString();
}

}  // namespace

std::variant<BillFile, BillReadError> ReadKnownBill(const BillTable& table) {
    const int searched = std::min<int>(kHeaderSearchLines, static_cast<int>(table.lines.size()));
    for (int h = 0; h < searched; ++h) {
        const Columns columns(table.lines[h]);
        const Layout layout = LayoutOf(columns);
        if (layout == Layout::None)
            continue;
        BillFile bill;
        bill.source = layout == Layout::OwnExport ? BillSource::OwnExport
                      : layout == Layout::WeChat  ? BillSource::WeChat
                                                  : BillSource::Alipay;
        bill.layoutName = LayoutName(layout, columns);
        bill.owner = OwnerIn(table, h);
        bill.headerLine = table.lineNumbers.value(h, h + 1);
        for (const QString& cell : table.lines[h])
            bill.header << BareCellText(cell);
        for (int i = h + 1; i < table.lines.size(); ++i) {
            BillRow row;
            row.line = table.lineNumbers.value(i, i + 1);
            const bool read = layout == Layout::OwnExport ? ReadOwnRow(table.lines[i], columns, row)
                                                          : ReadAppRow(table.lines[i], columns, row);
            if (read)
                bill.rows << row;
        }
        if (bill.rows.isEmpty())
            return BillReadError{BillReadError::Kind::Empty, QStringLiteral("账单中没有交易记录。")};
        return bill;
    }
    return BillReadError{BillReadError::Kind::NotUnderstood,
                         QStringLiteral("未找到账单的表头：支付宝账单应有“交易时间、交易对方、金额、收/支”等列，"
                                        "微信账单应有“交易时间、交易类型、金额(元)”等列。")};
}

}  // namespace vestamor
