#pragma once

#include "common/money.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/fina_edit.h"

#include <QDate>
#include <QString>

namespace vestamor::testing {

// Accounts with long names and entries from 0.01 up to 99 999 999 999.99, posted through the
// ledger's own save with the given batch number so that balances, sums and the recent list are
// true: every grid of the program then holds values as wide as they come. Dates are counted
// back from `today`.
inline void AddLargeValues(Database& conn, int operBatchNo, const QString& user, const QDate& today) {
    conn.exec(QStringLiteral("update dFinaInfo set FinaName='家庭共同账户（日常开支与储蓄）' where FinaID=1"));
    conn.exec(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
                             " (2, '工商银行储蓄卡尾号6688', 0, 1, '工资卡，房贷自动扣款', 0),"
                             " (3, '住房公积金', 0, 2, '', 0)"));
    conn.exec(QStringLiteral("update dIDInfo set IDValue=3 where IDType='FinaID'"));
    struct Entry {
        int daysAgo;
        int finaId;
        int busiDir;
        const char* amount;
        const char* itemName;
        const char* benifit;
        const char* memo;
    };
    const Entry entries[] = {
        {0, 1, 2, "99999999999.99", "工资", "家庭共同", "年终奖金与各项补贴合计"},
        {0, 2, 1, "99999999999.99", "房屋贷款", "家庭共同", "提前还清全部房屋贷款本金及利息"},
        {1, 1, 1, "88163694.15", "食品用餐", "孩子", "一年的伙食费"},
        {2, 2, 1, "59107291.78", "生活用品", "家庭共同", ""},
        {3, 3, 2, "1619.55", "补助", "小甲", "住房补贴"},
        {4, 1, 1, "0.01", "其他支出", "小乙", "零头"},
        {5, 3, 1, "99999999999.99", "其他支出", "家庭共同", ""},
        {400, 2, 2, "12345678901.23", "奖金", "小甲", "去年的奖金"},
    };
    for (const Entry& e : entries) {
        Dataset edit(&conn);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDate"), today.addDays(-e.daysAgo));
        edit.setValue(QStringLiteral("FinaID"), e.finaId);
        edit.setValue(QStringLiteral("BusiDir"), e.busiDir);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(*Money::parse(QString::fromLatin1(e.amount))));
        edit.setValue(QStringLiteral("ItemName"), QString::fromUtf8(e.itemName));
        edit.setValue(QStringLiteral("Benifit"), QString::fromUtf8(e.benifit));
        edit.setValue(QStringLiteral("MyMemo"), QString::fromUtf8(e.memo));
        edit.setValue(QStringLiteral("DutyMan"), user);
        SaveFinaEdit(edit, operBatchNo, user);
    }
}

}  // namespace vestamor::testing
