#pragma once

#include "common/money.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vestamor {

// What the entry editor decides about an entry before the ledger sees it, kept apart from the
// window so that it can be read and tested on its own.

// Why a save is refused because of the amount as the user typed it, as the tip says it; nothing
// when the amount may be saved. Judged on the digits as typed: rounding first would let
// 0.00099 through as 0.001.
std::optional<QString> AmountRefusal(const QString& typedAmount);
// Why a save is refused for the account `finaId`: an entry booked to no account would vanish
// from every list that names its account.
std::optional<QString> AccountRefusal(int finaId);

// How far the editor is with the entry it shows.
enum class EntryStage { Shown, New, Amending };

// The entry as the status pane sums it up: the names are those the editor's lists show.
struct EntrySummary {
    EntryStage stage = EntryStage::Shown;
    int busiDir = 0;
    Money amount;
    QString account;
    QString category;
    QString beneficiary;
    QDate day;
    QString handler;
};

// "新增支出:12.50元 账户: 现金 科目: 食品用餐 受益人: 全家 3月5日 经手人: 小甲 ".
QString EntrySummaryText(const EntrySummary& entry);

}  // namespace vestamor
