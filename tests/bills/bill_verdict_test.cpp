/*
 * Checks PlanBill, which turns a BillFile of one source's rows into a BillPlan. The plan holds one
 * verdict per row at the same index, posting or skipping it with a reason, an amount and income
 * and refund flags, plus extras, which are further verdicts tied to a row by fromRow. Row,
 * AlipayRefund and Bill build inputs with a fixed time and counterparty, so each test varies only
 * the fields that decide its case. Most tests cover refunds: here Alipay lists them as rows of
 * their own to be paired with a purchase, while WeChat writes them into the purchase's status.
 */
#include "bill_files.h"

#include "bills/bill_verdict.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

using Kind = BillVerdict::Kind;

// Amount text that Money::parse refuses becomes a zero Money.
BillRow Row(BillDirection direction, const char* amount, const char* status = "", const char* orderNo = "",
            const char* goods = "", const char* tradeType = "") {
    BillRow row;
    row.time = QDateTime(QDate(2023, 3, 1), QTime(12, 0));
    row.direction = direction;
    row.amount = Money::parse(QString::fromUtf8(amount)).value_or(Money());
    row.status = QString::fromUtf8(status);
    row.orderNo = QString::fromUtf8(orderNo);
    row.goods = QString::fromUtf8(goods);
    row.tradeType = QString::fromUtf8(tradeType);
    row.counterparty = QStringLiteral("某店");
    return row;
}

// An Alipay refund as these tests model it has a neutral direction, a refund-success status, trade
// type 退款, and an order number made of the purchase's number plus a suffix.
BillRow AlipayRefund(const char* amount, const char* orderNo, const char* goods) {
    return Row(BillDirection::Neutral, amount, "退款成功", orderNo, goods, "退款");
}

BillFile Bill(BillSource source, QVector<BillRow> rows) {
    BillFile bill;
    bill.source = source;
    bill.rows = std::move(rows);
    return bill;
}

TEST(AlipayRefundPlanTest, RefundsAddingUpToThePurchaseSkipItAll) {
    // Two partial refunds that together give back everything, one listed before the purchase.
    const BillFile bill = Bill(BillSource::Alipay, {
        AlipayRefund("30", "P1_b", "退款-套装"),
        Row(BillDirection::Expense, "100", "交易成功", "P1", "套装"),
        AlipayRefund("70", "P1_a", "退款-套装"),
    });
    // 30 + 70 matches the 100 paid across the whole list, whichever row comes first.
    const BillPlan plan = PlanBill(bill);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.verdicts[i].kind, Kind::Skip);
        EXPECT_EQ(plan.verdicts[i].reason, QStringLiteral("全额退款"));
    }
    EXPECT_TRUE(plan.extras.isEmpty());
}

// Both purchases share goods and amount, so only the order number can tie P2_a and P2_b to row 1.
// Their 50.5 in total is less than 100, so the purchase posts whole and each refund posts as
// refund income.
TEST(AlipayRefundPlanTest, PartialRefundsArePostedAgainstTheirPurchase) {
    const BillFile bill = Bill(BillSource::Alipay, {
        Row(BillDirection::Expense, "100", "交易成功", "P1", "套装"),
        Row(BillDirection::Expense, "100", "交易成功", "P2", "套装"),
        AlipayRefund("30", "P2_a", "退款-套装"),
        AlipayRefund("20.5", "P2_b", "退款-套装"),
    });
    const BillPlan plan = PlanBill(bill);
    EXPECT_EQ(plan.verdicts[0].kind, Kind::Post);
    EXPECT_EQ(plan.verdicts[1].kind, Kind::Post);
    EXPECT_EQ(plan.verdicts[1].amount, Money::fromYuan(100));
    for (const int i : {2, 3}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plan.verdicts[i].kind, Kind::Post);
        EXPECT_TRUE(plan.verdicts[i].income);
        EXPECT_TRUE(plan.verdicts[i].refund);
        EXPECT_EQ(plan.verdicts[i].purchaseIndex, 1) << "paired by the order number, not by the goods";
    }
    // Money counts ten-thousandths, so 20.5 yuan is 205000 units.
    EXPECT_EQ(plan.verdicts[3].amount, Money::fromUnits(205000));
}

TEST(AlipayRefundPlanTest, WithoutAMatchingOrderNumberTheGoodsAndCounterpartyPair) {
    // All three purchases share goods and amount, and the refund's order number matches none of
    // them. Row 0 is another shop's and row 2 comes after the refund, which leaves row 1, whose 50
    // the refund gives back in full.
    BillRow other = Row(BillDirection::Expense, "50", "交易成功", "Q1", "台灯");
    other.counterparty = QStringLiteral("别的店");
    BillRow later = Row(BillDirection::Expense, "50", "交易成功", "Q3", "台灯");
    later.time = QDateTime(QDate(2023, 3, 9), QTime(12, 0));
    BillRow refund = AlipayRefund("50", "Z9_1", "退款-台灯");
    refund.time = QDateTime(QDate(2023, 3, 5), QTime(12, 0));
    const BillFile bill = Bill(BillSource::Alipay, {
        other,
        Row(BillDirection::Expense, "50", "交易成功", "Q2", "台灯"),
        later,
        refund,
    });
    const BillPlan plan = PlanBill(bill);
    // The same counterparty's purchase before the refund, not another shop's nor a later one.
    EXPECT_EQ(plan.verdicts[0].kind, Kind::Post);
    EXPECT_EQ(plan.verdicts[1].kind, Kind::Skip);
    EXPECT_EQ(plan.verdicts[2].kind, Kind::Post);
    EXPECT_EQ(plan.verdicts[3].kind, Kind::Skip);
}

TEST(AlipayRefundPlanTest, RefundsOfAClosedOrUnreadablePurchaseAreNotIncome) {
    BillRow unreadable = Row(BillDirection::Expense, "0", "交易成功", "P2", "杯子");
    unreadable.amountProblem = QStringLiteral("金额“abc”不是数字");
    const BillFile bill = Bill(BillSource::Alipay, {
        Row(BillDirection::Expense, "100", "交易关闭", "P1", "套装"),
        AlipayRefund("100", "P1_a", "退款-套装"),
        unreadable,
        AlipayRefund("10", "P2_a", "退款-杯子"),
    });
    const BillPlan plan = PlanBill(bill);
    EXPECT_EQ(plan.verdicts[0].reason, QStringLiteral("交易关闭"));
    EXPECT_EQ(plan.verdicts[1].kind, Kind::Skip);
    EXPECT_TRUE(plan.verdicts[1].reason.contains(QStringLiteral("关闭")));
    // The purchase with an unreadable amount takes its amountProblem text as the reason.
    EXPECT_EQ(plan.verdicts[2].reason, unreadable.amountProblem);
    EXPECT_EQ(plan.verdicts[3].kind, Kind::Skip);
}

TEST(WeChatRefundPlanTest, StatusesOfARefundedPurchase) {
    // The statuses use half- and full-width brackets, either yen sign, and thousands grouping. An
    // amount equal to the 1200 paid, or the full-refund status, skips the purchase, while a bare
    // 已退款 posts without an extra.
    const struct {
        const char* status;
        Kind kind;
        const char* refunded;  // the extra refund, or nullptr for none
    } cases[] = {
        {"已退款(￥20.00)", Kind::Post, "20"},
        {"已退款（￥20.00）", Kind::Post, "20"},
        {"已退款¥0.5", Kind::Post, "0.5"},
        {"已退款(¥1,000.00)", Kind::Post, "1000"},
        {"已退款(￥1200.00)", Kind::Skip, nullptr},  // all of it
        {"已全额退款", Kind::Skip, nullptr},
        {"已退款", Kind::Post, nullptr},
        {"支付成功", Kind::Post, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Row 0 puts the purchase at index 1, so fromRow and purchaseIndex of 1 show that the
        // extra points at the purchase and not at the first row.
        const BillFile bill = Bill(BillSource::WeChat, {
            Row(BillDirection::Income, "5", "已存入零钱"),
            Row(BillDirection::Expense, "1200", c.status),
        });
        const BillPlan plan = PlanBill(bill);
        EXPECT_EQ(plan.verdicts[0].kind, Kind::Post);
        EXPECT_EQ(plan.verdicts[1].kind, c.kind);
        if (c.kind == Kind::Post) {
            EXPECT_EQ(plan.verdicts[1].amount, Money::fromYuan(1200)) << "the purchase stays whole";
        } else {
            EXPECT_EQ(plan.verdicts[1].reason, QStringLiteral("全额退款"));
        }
        if (c.refunded) {
            ASSERT_EQ(plan.extras.size(), 1);
            EXPECT_EQ(plan.extras[0].fromRow, 1);
            EXPECT_EQ(plan.extras[0].verdict.purchaseIndex, 1);
            EXPECT_TRUE(plan.extras[0].verdict.refund);
            EXPECT_TRUE(plan.extras[0].verdict.income);
            // The extra carries the amount read from the status, for example 1000 from ¥1,000.00.
            EXPECT_EQ(plan.extras[0].verdict.amount, *Money::parse(QString::fromUtf8(c.refunded)));
        } else {
            EXPECT_TRUE(plan.extras.isEmpty());
        }
    }
}

TEST(BillPlanTest, WhatEverySourceSkips) {
    BillRow noTime = Row(BillDirection::Expense, "5");
    noTime.time = QDateTime();
    // Each row is planned alone, and its reason must contain the fragment. For the two Post cases
    // the empty fragment is contained in any reason.
    const struct {
        const char* what;
        BillSource source;
        BillRow row;
        Kind kind;
        const char* reason;
    } cases[] = {
        {"zero amount", BillSource::WeChat, Row(BillDirection::Expense, "0"), Kind::Skip, "金额为0"},
        {"no time", BillSource::Generic, noTime, Kind::Skip, "时间"},
        {"closed, any app", BillSource::WeChat, Row(BillDirection::Expense, "5", "交易关闭"), Kind::Skip, "交易关闭"},
        {"card repayment stated as an expense", BillSource::Alipay,
         Row(BillDirection::Expense, "500", "还款成功", "", "信用卡还款"), Kind::Skip, "信用卡还款"},
        {"card repayment by type", BillSource::WeChat, Row(BillDirection::Neutral, "500", "支付成功", "", "", "信用卡还款"),
         Kind::Skip, "信用卡还款"},
        {"neutral", BillSource::WeChat, Row(BillDirection::Neutral, "500", "", "", "", "零钱通转出"), Kind::Skip, "不计收支"},
        {"own export posts what it lists", BillSource::OwnExport, Row(BillDirection::Expense, "5", "交易关闭"), Kind::Post, ""},
        {"a transfer given back", BillSource::WeChat, Row(BillDirection::Income, "5", "已到账", "", "", "转账-退款"),
         Kind::Post, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const BillPlan plan = PlanBill(Bill(c.source, {c.row}));
        ASSERT_EQ(plan.verdicts.size(), 1);
        EXPECT_EQ(plan.verdicts[0].kind, c.kind);
        EXPECT_TRUE(plan.verdicts[0].reason.contains(QString::fromUtf8(c.reason))) << plan.verdicts[0].reason.toStdString();
    }
    // cases[7] is the transfer given back. It is planned again to check that it posts as refund
    // income.
    const BillPlan back = PlanBill(Bill(BillSource::WeChat, {cases[7].row}));
    EXPECT_TRUE(back.verdicts[0].refund);
    EXPECT_TRUE(back.verdicts[0].income);
}

}  // namespace
}  // namespace vestamor
