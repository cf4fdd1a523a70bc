/*
 * Fills the date, year and month selectors of the statistics and search panels from one given day.
 * ShowStartupStat then marks the statistics panel ready and draws the day view.
 */
#include "reports/report_startup.h"

#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "widgets/date_field.h"

#include <QComboBox>
#include <QDateEdit>

#include <algorithm>

namespace vestamor {

namespace {

constexpr int kFirstYear = 2000;

// findText gives -1 for text not in the list, and setCurrentIndex(-1) leaves the combo with
// nothing chosen.
void SelectText(QComboBox* list, const QString& text) { list->setCurrentIndex(list->findText(text)); }

}  // namespace

// For 2018 this gives 2020; for 2027 it gives 2027.
int LastSelectableYear(const QDate& today) { return std::max(2020, today.year()); }

void SetReportSelectors(TFinaStatPanel& stat, TFinaFindPanel& find, const QDate& today) {
    stat.dayFromEdit->setDate(today.addDays(-7));
    stat.dayToEdit->setDate(today);
    find.dayFromEdit->setDate(today.addDays(-7));
    find.dayToEdit->setDate(today);

    const int lastYear = LastSelectableYear(today);
    for (QComboBox* years : {stat.monthFromYearList, stat.monthToYearList, stat.yearFromList, stat.yearToList}) {
        // Clearing first keeps a second call from adding the years twice.
        years->clear();
        for (int year = kFirstYear; year <= lastYear; ++year)
            years->addItem(QString::number(year));
    }
    for (QComboBox* months : {stat.monthFromList, stat.monthToList}) {
        months->clear();
        for (int month = 1; month <= 12; ++month)
            months->addItem(QString::number(month));
    }
    // The current year is in the lists only from 2000 on. An earlier date leaves the year
    // selectors blank.
    const QString year = QString::number(today.year());
    for (QComboBox* years : {stat.monthFromYearList, stat.monthToYearList, stat.yearFromList, stat.yearToList})
        SelectText(years, year);
    SelectText(stat.monthFromList, QStringLiteral("1"));
    SelectText(stat.monthToList, QString::number(today.month()));
}

void ShowStartupStat(TFinaStatPanel& stat) {
    stat.setReady(true);
    stat.RefreshStat(StatKind::Day);
}

}  // namespace vestamor
