#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestamor {

// Which kind of file a bill came from, found by its content.
enum class BillSource {
    Alipay,     // 支付宝 交易明细, any layout
    WeChat,     // 微信支付账单, CSV or xlsx
    OwnExport,  // this program's own CSV/xlsx export of the search list
    Generic,    // any other table, read with the user's column choice
};

// 收/支 of a bill row. Neutral is moving one's own money (不计收支, 其他, "/").
enum class BillDirection { Expense, Income, Neutral };

// One row of a bill as the file states it, cells trimmed (spaces, tabs), "/" read as empty.
struct BillRow {
    int line = 0;            // the row's line (CSV) or row number (xlsx) in the file, from 1
    QDateTime time;          // local time; midnight when the file gives a date only
    BillDirection direction = BillDirection::Expense;
    Money amount;            // as in the file, never negative
    QString amountProblem;   // why the amount cell could not be read ("" when it was)
    QString tradeType;       // 交易分类 (Alipay) / 交易类型 (WeChat)
    QString counterparty;    // 交易对方
    QString counterpartyAccount;
    QString goods;           // 商品说明 / 商品
    QString method;          // 收/付款方式 / 支付方式
    QString status;          // 交易状态 / 当前状态
    QString orderNo;         // 交易订单号 / 交易单号
    QString merchantOrderNo; // 商家订单号 / 商户单号
    QString note;            // 备注
    // Only the program's own export (and a generic file, where the user maps them) carries these.
    QString account;
    QString category;
    QString beneficiary;
    QString handler;
    QString memo;
};

// A bill read whole: what it is, its header and its rows in file order.
struct BillFile {
    BillSource source = BillSource::Generic;
    QString layoutName;      // shown to the user: "支付宝 交易明细（2023 年起）"
    QString owner;           // 姓名 / 微信昵称 from the preamble, when the file gives one
    int headerLine = 0;      // from 1
    QStringList header;
    QVector<BillRow> rows;
};

}  // namespace vestamor
