/*
 * Each function fills a ReportTitle with a report name, a from/to range and, for find and
 * breakdown reports, lines naming the filters. KindName and DirectionName turn the statistics kind
 * and the direction index into the Chinese labels those lines show.
 */
#include "reports/report_titles.h"

#include "common/pick_items.h"
#include "data/columns.h"
#include "data/dataset.h"

namespace vestamor {

namespace {

// StatKind::Day, and any value outside the listed cases, reaches the day label after the switch.
QString KindName(StatKind kind) {
    switch (kind) {
    case StatKind::Month:
        return QStringLiteral("月统计");
    case StatKind::Year:
        return QStringLiteral("年度统计");
    case StatKind::Day:
        break;
    }
    return QStringLiteral("日统计");
}

// Any index other than FindOut or FindIn shows kAllItemText.
QString DirectionName(int dirIndex) {
    return dirIndex == FindOut ? QStringLiteral("支出") : dirIndex == FindIn ? QStringLiteral("收入") : kAllItemText;
}

}  // namespace

ReportTitle FindReportTitle(const FindFilter& filter, const Dataset& found) {
    ReportTitle title;
    title.report = QStringLiteral("收支查询");
    title.from = filter.from;
    title.to = filter.to;
    QString account = kAllItemText;
    // An empty value or "0" means no account filter, so the title keeps kAllItemText.
    if (!filter.finaValue.isEmpty() && filter.finaValue != QLatin1String("0")) {
        // Every entry found is of that account.
        const int nameField = found.isOpen() ? found.fieldIndex(col::FinaName) : -1;
        account = nameField >= 0 && found.recordCount() > 0 ? found.valueAt(0, nameField).toString()
                                                            : QStringLiteral("编号 %1").arg(filter.finaValue);
    }
    title.filters << QStringLiteral("收支: %1").arg(DirectionName(filter.dirIndex))
                  << QStringLiteral("账户: %1").arg(account) << QStringLiteral("科目: %1").arg(filter.itemName)
                  << QStringLiteral("受益人: %1").arg(filter.benifit);
    // The memo line is added only when a memo was searched for. The other four lines are always
    // listed, even when their values are empty.
    if (!filter.memo.isEmpty())
        title.filters << QStringLiteral("备注含: %1").arg(filter.memo);
    return title;
}

ReportTitle StatReportTitle(StatKind kind, const QString& from, const QString& to) {
    ReportTitle title;
    title.report = QStringLiteral("收支统计(%1)").arg(KindName(kind));
    title.from = from;
    title.to = to;
    return title;
}

ReportTitle BreakdownReportTitle(StatType type, StatKind kind, const QString& periodLabel) {
    ReportTitle title;
    title.report = type == StatType::Benifit ? QStringLiteral("受益人收支")
                   : type == StatType::Item  ? QStringLiteral("科目收支")
                                             : QStringLiteral("账户收支");
    // A breakdown covers a single period, so from and to are both its label.
    title.from = periodLabel;
    title.to = periodLabel;
    title.filters << QStringLiteral("收支统计: %1 %2").arg(KindName(kind), periodLabel);
    return title;
}

}  // namespace vestamor
