/*
 * Checks the entry rules without any window. AmountRefusal and AccountRefusal each return a
 * refusal text or nothing, and EntrySummaryText turns an EntrySummary into the status line.
 * Expected texts are compared literally, so spaces and punctuation count.
 */
#include "ledger/entry_rules.h"

#include <gtest/gtest.h>

namespace vestamor {
namespace {

TEST(EntryRules, AmountIsJudgedAsTypedBeforeAnythingIsSaved) {
    // Each typed text is paired with whether it is refused. 0.001 passes while 0.00099 and 0.0001
    // do not, and 1e3 is refused although it names a number.
    const struct {
        const char* typed;
        bool refused;
    } cases[] = {
        {"12.5", false}, {"1,000", false}, {"0.001", false}, {"", true},           {"0", true},
        {"-3", true},    {"0.00099", true}, {"0.0001", true},  {"1e3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AmountRefusal(QString::fromLatin1(c.typed)).has_value(), c.refused) << c.typed;
    // The refusal is the verdict text itself: -3 yields exactly what AmountVerdictText gives for
    // Negative.
    EXPECT_EQ(AmountRefusal(QStringLiteral("-3")), AmountVerdictText(AmountVerdict::Negative));
}

TEST(EntryRules, AnEntryNeedsAnAccount) {
    // Zero and a negative ID both mean no account was chosen, and they get the same text.
    EXPECT_EQ(AccountRefusal(0), QStringLiteral("请选择账户!"));
    EXPECT_EQ(AccountRefusal(-1), QStringLiteral("请选择账户!"));
    EXPECT_FALSE(AccountRefusal(1).has_value());
}

TEST(EntryRules, SummaryNamesStageDirectionAmountAndFields) {
    EntrySummary entry;
    entry.stage = EntryStage::New;
    entry.busiDir = 1;
    entry.amount = *Money::parse(QStringLiteral("12.5"));
    entry.account = QStringLiteral("现金");
    entry.category = QStringLiteral("食品用餐");
    entry.beneficiary = QStringLiteral("全家");
    entry.day = QDate(2026, 3, 5);
    entry.handler = QStringLiteral("小甲");
    // Stage New with direction 1 reads 新增支出. 12.5 shows with two decimals, the day shows as month
    // and day without the year, and a space ends the text.
    EXPECT_EQ(EntrySummaryText(entry),
              QStringLiteral("新增支出:12.50元 账户: 现金 科目: 食品用餐 受益人: 全家 3月5日 经手人: 小甲 "));

    entry.stage = EntryStage::Amending;
    entry.busiDir = 2;
    entry.day = QDate();
    // With an invalid day, the day part and its space are left out.
    EXPECT_EQ(EntrySummaryText(entry),
              QStringLiteral("修改收入:12.50元 账户: 现金 科目: 食品用餐 受益人: 全家 经手人: 小甲 "));

    // An entry shown as stored, of no known direction, still sums up its amount.
    entry.stage = EntryStage::Shown;
    entry.busiDir = 0;
    EXPECT_TRUE(EntrySummaryText(entry).startsWith(QStringLiteral("12.50元 ")));
}

}  // namespace
}  // namespace vestamor
