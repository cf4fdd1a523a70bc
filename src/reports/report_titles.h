#pragma once

#include "reports/fina_find.h"
#include "reports/fina_stat.h"
#include "widgets/report_title.h"

namespace vestamor {

class Dataset;

// What the report lists are called when exported or printed.

// "收支查询" over the filter's days, with every filter: direction, account, category,
// beneficiary and the memo text looked for. The account's name is read from the entries found.
ReportTitle FindReportTitle(const FindFilter& filter, const Dataset& found);
// "收支统计(日统计)" from the first to the last day, month ("2026-01") or year chosen.
ReportTitle StatReportTitle(StatKind kind, const QString& from, const QString& to);
// "账户收支", "受益人收支" or "科目收支" of one statistics row's period ("2026-12-10", "2026-3").
ReportTitle BreakdownReportTitle(StatType type, StatKind kind, const QString& periodLabel);

}  // namespace vestamor
