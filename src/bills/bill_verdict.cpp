#include "bills/bill_verdict.h"

#include "bills/bill_cells.h"

#include <QHash>
#include <QRegularExpression>

namespace vestamor {

namespace {

BillVerdict Skip(const QString& reason) {
    BillVerdict verdict;
    verdict.kind = BillVerdict::Kind::Skip;
    verdict.reason = reason;
    return verdict;
}

BillVerdict Post(bool income, Money amount) {
    BillVerdict verdict;
    verdict.income = income;
    verdict.amount = amount;
    return verdict;
}

BillVerdict Refund(Money amount, int purchaseIndex) {
    BillVerdict verdict = Post(true, amount);
    verdict.refund = true;
    verdict.purchaseIndex = purchaseIndex;
    return verdict;
}

const QString& OwnMoneyReason() {
    static const QString reason = QStringLiteral("不计收支（自己的钱之间转移）");
    return reason;
}

bool IsCardRepayment(const BillRow& row) {
    return row.tradeType == QStringLiteral("信用卡还款") || row.goods.contains(QStringLiteral("信用卡还款"));
}

// Alipay states a refund as a row of its own, 不计收支, named after the purchase.
bool IsAlipayRefund(const BillRow& row) {
    return row.tradeType == QStringLiteral("退款") || row.goods.startsWith(QStringLiteral("退款-"));
}

// The purchase an Alipay refund gives money back for: the row whose order number its own starts
// with (the original's, "_", a suffix), else the purchase of the same goods from the same
// counterparty, the latest one not after the refund.
int AlipayPurchaseOf(const QVector<BillRow>& rows, int refundIndex, const QHash<QString, int>& byOrder) {
    const BillRow& refund = rows[refundIndex];
    for (qsizetype cut = refund.orderNo.indexOf(QLatin1Char('_')); cut > 0;
         cut = refund.orderNo.indexOf(QLatin1Char('_'), cut + 1)) {
        const int found = byOrder.value(refund.orderNo.left(cut), -1);
        if (found >= 0)
            return found;
    }
    const QString goods = refund.goods.mid(3);
    int best = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const BillRow& row = rows[i];
        if (i == refundIndex || IsAlipayRefund(row) || row.direction != BillDirection::Expense || row.goods != goods ||
            row.counterparty != refund.counterparty)
            continue;
        const bool before = !row.time.isValid() || !refund.time.isValid() || row.time <= refund.time;
        const bool bestBefore = best >= 0 && (!rows[best].time.isValid() || rows[best].time <= refund.time);
        if (best < 0 || (before && (!bestBefore || row.time > rows[best].time)))
            best = i;
    }
    return best;
}

// The refunded part in a WeChat status "已退款(￥12.50)", "已退款¥12.50"; nothing in others.
std::optional<Money> WeChatRefunded(const QString& status) {
    static const QRegularExpression refunded(QStringLiteral("^已退款\\s*[(（]?\\s*([-+]?\\s*[¥￥]?\\s*[0-9][0-9,.]*)\\s*[)）]?$"));
    const QRegularExpressionMatch m = refunded.match(status);
    if (!m.hasMatch())
        return std::nullopt;
    const BillAmount amount = ReadBillAmount(m.captured(1));
    if (!amount.problem.isEmpty())
        return std::nullopt;
    return amount.amount;
}

// What a row says by itself, before refunds are paired with purchases.
BillVerdict RowVerdict(const BillFile& bill, const BillRow& row) {
    if (!row.amountProblem.isEmpty())
        return Skip(row.amountProblem);
    if (!row.time.isValid())
        return Skip(QStringLiteral("交易时间无法识别"));
    if (bill.source == BillSource::OwnExport || bill.source == BillSource::Generic) {
        if (row.amount.isZero())
            return Skip(QStringLiteral("金额为0"));
        return Post(row.direction == BillDirection::Income, row.amount);
    }
    if (IsCardRepayment(row))
        return Skip(QStringLiteral("信用卡还款"));
    if (row.status == QStringLiteral("交易关闭"))
        return Skip(QStringLiteral("交易关闭"));
    if (row.status == QStringLiteral("已全额退款"))
        return Skip(QStringLiteral("全额退款"));
    if (row.direction == BillDirection::Neutral)
        return Skip(OwnMoneyReason());
    if (row.amount.isZero())
        return Skip(QStringLiteral("金额为0"));
    BillVerdict verdict = Post(row.direction == BillDirection::Income, row.amount);
    // WeChat gives back a red packet or a transfer nobody took as income of its own type.
    if (bill.source == BillSource::WeChat && verdict.income && row.tradeType.endsWith(QStringLiteral("-退款")))
        verdict.refund = true;
    return verdict;
}

}  // namespace

BillPlan PlanBill(const BillFile& bill) {
    const QVector<BillRow>& rows = bill.rows;
    BillPlan plan;
    plan.verdicts.reserve(rows.size());
    for (const BillRow& row : rows)
        plan.verdicts << RowVerdict(bill, row);

    if (bill.source == BillSource::WeChat) {
        for (int i = 0; i < rows.size(); ++i) {
            BillVerdict& verdict = plan.verdicts[i];
            if (verdict.kind != BillVerdict::Kind::Post || verdict.income)
                continue;
            const std::optional<Money> refunded = WeChatRefunded(rows[i].status);
            if (!refunded || refunded->isZero())
                continue;
            if (*refunded >= rows[i].amount) {
                verdict = Skip(QStringLiteral("全额退款"));
                continue;
            }
            plan.extras << BillPlan::Extra{i, Refund(*refunded, i)};
        }
    }

    if (bill.source == BillSource::Alipay) {
        QHash<QString, int> byOrder;
        for (int i = 0; i < rows.size(); ++i)
            if (!rows[i].orderNo.isEmpty() && !IsAlipayRefund(rows[i]) && !byOrder.contains(rows[i].orderNo))
                byOrder.insert(rows[i].orderNo, i);
        // The refunds of each purchase, in file order.
        QHash<int, QVector<int>> refundsOf;
        for (int i = 0; i < rows.size(); ++i) {
            if (!IsAlipayRefund(rows[i]) || !rows[i].amountProblem.isEmpty() || !rows[i].time.isValid() ||
                rows[i].status == QStringLiteral("交易关闭"))
                continue;
            const int purchase = AlipayPurchaseOf(rows, i, byOrder);
            if (purchase < 0) {
                // The purchase lies before the bill's period: the refund is money come back.
                plan.verdicts[i] = Refund(rows[i].amount, -1);
                continue;
            }
            refundsOf[purchase] << i;
        }
        for (auto it = refundsOf.cbegin(); it != refundsOf.cend(); ++it) {
            const int purchase = it.key();
            BillVerdict& purchaseVerdict = plan.verdicts[purchase];
            if (purchaseVerdict.kind == BillVerdict::Kind::Skip) {
                // A purchase that was closed or could not be read takes its refunds with it.
                const QString reason = purchaseVerdict.reason == QStringLiteral("交易关闭")
                                           ? QStringLiteral("原交易已关闭")
                                           : QStringLiteral("原交易未入账：%1").arg(purchaseVerdict.reason);
                for (const int refund : it.value())
                    plan.verdicts[refund] = Skip(reason);
                continue;
            }
            Money refunded;
            for (const int refund : it.value())
                refunded += rows[refund].amount;
            if (refunded >= rows[purchase].amount) {
                purchaseVerdict = Skip(QStringLiteral("全额退款"));
                for (const int refund : it.value())
                    plan.verdicts[refund] = Skip(QStringLiteral("全额退款"));
                continue;
            }
            for (const int refund : it.value())
                plan.verdicts[refund] = Refund(rows[refund].amount, purchase);
        }
    }
    return plan;
}

}  // namespace vestamor
