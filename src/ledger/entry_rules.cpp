/*
 * Turns the editor's checks on the typed amount and the chosen account into the refusal text a tip
 * shows, and builds the status pane's one-line summary of an entry.
 */
#include "ledger/entry_rules.h"

namespace vestamor {

std::optional<QString> AmountRefusal(const QString& typedAmount) {
    const TypedAmount amount = JudgeTypedAmount(typedAmount);
    // The refusal is the verdict's own text, so the tip and the check always agree.
    if (amount.verdict != AmountVerdict::Ok)
        return AmountVerdictText(amount.verdict);
    return std::nullopt;
}

std::optional<QString> AccountRefusal(int finaId) {
    // Any ID of zero or below counts as no account chosen.
    if (finaId <= 0)
        return QStringLiteral("请选择账户!");
    return std::nullopt;
}

QString EntrySummaryText(const EntrySummary& entry) {
    QString summary;
    // A Shown entry gets no prefix, and a direction other than 1 or 2 gets no direction word.
    if (entry.stage == EntryStage::New)
        summary += QStringLiteral("新增");
    else if (entry.stage == EntryStage::Amending)
        summary += QStringLiteral("修改");
    if (entry.busiDir == 1)
        summary += QStringLiteral("支出:");
    else if (entry.busiDir == 2)
        summary += QStringLiteral("收入:");
    summary += entry.amount.toFixed2() + QStringLiteral("元 ");
    summary += QStringLiteral("账户: %1 ").arg(entry.account);
    summary += QStringLiteral("科目: %1 ").arg(entry.category);
    summary += QStringLiteral("受益人: %1 ").arg(entry.beneficiary);
    // An invalid day is left out of the summary rather than shown as empty numbers.
    if (entry.day.isValid())
        summary += QStringLiteral("%1月%2日 ").arg(entry.day.month()).arg(entry.day.day());
    summary += QStringLiteral("经手人: %1 ").arg(entry.handler);
    return summary;
}

}  // namespace vestamor
