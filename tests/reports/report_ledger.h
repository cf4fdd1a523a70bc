#pragma once

#include "temp_ledger.h"

#include "common/money.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/fina_edit.h"

#include <QDate>
#include <QString>

namespace vestamor::testing {

struct LedgerEntry {
    const char* day;
    int finaId;
    int busiDir;
    const char* amount;
    const char* itemName;
    const char* benifit;
    const char* memo;
};

// A small ledger posted through the ledger's own save, so numbers and balances are true: three
// accounts (the third retired after its entries), both directions, month ends, a leap day, the
// months around 9 and 10, a quote in a memo and in a category, wildcards' own characters in
// memos, and a beneficiary literally named "全部".
//  ID  day         acct dir amount  category  beneficiary memo
//   1  2024-01-15  1    out  100    食品用餐  家庭共同    早餐
//   2  2024-01-31  2    in   5000   工资      小甲        一月工资
//   3  2024-02-29  1    out  30.5   行车交通  小乙        地铁 50%折扣
//   4  2024-02-29  3    in   200    人情礼金  亲戚        红包
//   5  2024-03-31  2    out  80     食品用餐  孩子        O'Brien's cafe
//   6  2024-03-31  1    in   1000   奖金      小甲        季度奖
//   7  2024-03-31  1    out  40     生活用品  家庭共同    牙膏_毛巾
//   8  2024-12-01  2    out  60     手机电话  小甲        话费
//   9  2023-12-31  1    out  20     食品用餐  家庭共同    年末
//  10  2024-03-01  3    out  15     O'Toys    孩子        玩具
//  11  2024-09-09  1    out  10     食品用餐  家庭共同
//  12  2024-10-10  1    out  11     食品用餐  家庭共同
//  13  2024-12-01  1    in   7      意外收入  全部        捡到
inline const LedgerEntry kReportEntries[] = {
    {"2024-01-15", 1, 1, "100", "食品用餐", "家庭共同", "早餐"},
    {"2024-01-31", 2, 2, "5000", "工资", "小甲", "一月工资"},
    {"2024-02-29", 1, 1, "30.5", "行车交通", "小乙", "地铁 50%折扣"},
    {"2024-02-29", 3, 2, "200", "人情礼金", "亲戚", "红包"},
    {"2024-03-31", 2, 1, "80", "食品用餐", "孩子", "O'Brien's cafe"},
    {"2024-03-31", 1, 2, "1000", "奖金", "小甲", "季度奖"},
    {"2024-03-31", 1, 1, "40", "生活用品", "家庭共同", "牙膏_毛巾"},
    {"2024-12-01", 2, 1, "60", "手机电话", "小甲", "话费"},
    {"2023-12-31", 1, 1, "20", "食品用餐", "家庭共同", "年末"},
    {"2024-03-01", 3, 1, "15", "O'Toys", "孩子", "玩具"},
    {"2024-09-09", 1, 1, "10", "食品用餐", "家庭共同", ""},
    {"2024-10-10", 1, 1, "11", "食品用餐", "家庭共同", ""},
    {"2024-12-01", 1, 2, "7", "意外收入", "全部", "捡到"},
};

inline Money Yuan(const char* text) { return *Money::parse(QString::fromUtf8(text)); }

inline int PostEntry(Database& conn, const LedgerEntry& e) {
    Dataset edit(&conn);
    NewFinaEdit(edit);
    edit.setValue(QStringLiteral("BusiDate"), QDate::fromString(QString::fromLatin1(e.day), Qt::ISODate));
    edit.setValue(QStringLiteral("FinaID"), e.finaId);
    edit.setValue(QStringLiteral("BusiDir"), e.busiDir);
    edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan(e.amount)));
    edit.setValue(QStringLiteral("ItemName"), QString::fromUtf8(e.itemName));
    edit.setValue(QStringLiteral("Benifit"), QString::fromUtf8(e.benifit));
    edit.setValue(QStringLiteral("MyMemo"), QString::fromUtf8(e.memo));
    SaveFinaEdit(edit, 1, QStringLiteral("管理员"));
    return static_cast<int>(ScalarInt(conn, QStringLiteral("select max(ID) from tFinaDetail")));
}

inline void BuildReportLedger(Database& conn) {
    conn.exec(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel)"
                             " values (2, '工行卡', 0, 1, '', 0)"));
    conn.exec(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel)"
                             " values (3, '旧存折', 0, 1, '', 0)"));
    conn.exec(QStringLiteral("update dIDInfo set IDValue=3 where IDType='FinaID'"));
    for (const LedgerEntry& e : kReportEntries)
        PostEntry(conn, e);
    conn.exec(QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=3"));
    conn.exec(QStringLiteral("insert into dSysCfg (ItemName, ItemValue, ItemValue2, ItemDesc, RecNo)"
                             " values ('Pay', 'O''Toys', '', '', 99)"));
}

}  // namespace vestamor::testing
