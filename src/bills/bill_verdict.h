#pragma once

#include "bills/bill_row.h"

#include <QString>
#include <QVector>

namespace vestamor {

// What the bill itself says a row means for the ledger, before the ledger is looked at.
struct BillVerdict {
    enum class Kind {
        Post,  // an expense or an income
        Skip,  // moving one's own money, cancelled, wholly refunded, or a refund row paired away
    };
    Kind kind = Kind::Post;
    QString reason;              // why skipped, or "" ("不计收支", "交易关闭", "全额退款", ...)
    bool income = false;         // direction of the entry to post
    Money amount;                // the amount to post (a partial refund: the refunded part)
    bool refund = false;         // income that gives back part of a purchase (memo "退款")
    int purchaseIndex = -1;      // for a refund: the purchase row it belongs to
};

// One verdict per row, and extra rows where one row stands for two entries (a WeChat purchase
// "已退款(￥X)" gives the purchase and a refund of X). Extra rows follow the rows, with
// `fromRow` naming the row they came from.
struct BillPlan {
    QVector<BillVerdict> verdicts;    // verdicts[i] for rows[i]
    struct Extra {
        int fromRow = -1;
        BillVerdict verdict;
    };
    QVector<Extra> extras;
};

BillPlan PlanBill(const BillFile& bill);

}  // namespace vestamor
