#pragma once

#include <QDate>

namespace vestamor {

class TFinaFindPanel;
class TFinaStatPanel;

// The last year the year selectors offer: 2020, or the current year when that is later.
int LastSelectableYear(const QDate& today);

// Start-up values of the report selectors: the day statistics and the search cover today - 7 ..
// today; the year selectors offer 2000 .. LastSelectableYear and stand on the current year; the
// month range starts at January and ends at the current month. Run before the panels are ready,
// so the selectors' change events count nothing yet.
void SetReportSelectors(TFinaStatPanel& stat, TFinaFindPanel& find, const QDate& today);

// The last start-up step of the reports: the statistics react from now on, and the first view
// is the day statistics of the selectors' range.
void ShowStartupStat(TFinaStatPanel& stat);

}  // namespace vestamor
