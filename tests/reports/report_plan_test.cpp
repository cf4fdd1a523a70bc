// The statistics, the breakdowns and the drill-downs on a file that was never ANALYZEd (a user's
// file never is): each must find its rows through an index by the period, never by scanning a
// table or walking all of an account's entries; and what they show must not depend on whether
// the file has its day totals (a file opened read-only before they were built has none).

#include "report_ledger.h"

#include "data/dataset.h"
#include "data/schema.h"
#include "reports/fina_find.h"
#include "reports/fina_stat.h"

#include <QStringList>

#include <functional>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

struct Opening {
    const char* name;
    std::function<void(Dataset&)> open;
    // A statistics or breakdown reads only what an index holds; a drill-down lists whole rows.
    bool covering;
};

FindFilter DrillDown(int dirIndex, const char* account, const char* item, const char* benifit) {
    FindFilter f;
    f.dirIndex = dirIndex;
    f.finaValue = QString::fromLatin1(account);
    f.from = QStringLiteral("2024-01-01");
    f.to = QStringLiteral("2024-12-31");
    f.itemName = QString::fromUtf8(item);
    f.benifit = QString::fromUtf8(benifit);
    return f;
}

std::vector<Opening> Openings() {
    const StatPeriod year = StatRowPeriod(StatKind::Year, QStringLiteral("2024"));
    const StatPeriod day = StatRowPeriod(StatKind::Day, QStringLiteral("2024-03-31"));
    std::vector<Opening> openings;
    for (int dir : {0, 1, 2}) {
        openings.push_back({"day statistics", [dir](Dataset& d) { OpenDayStat(d, dir, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")); }, true});
        openings.push_back({"month statistics", [dir](Dataset& d) { OpenMonthStat(d, dir, QStringLiteral("2023-01-01"), QStringLiteral("2024-12-31")); }, true});
        openings.push_back({"year statistics", [dir](Dataset& d) { OpenYearStat(d, dir, QStringLiteral("2000-01-01"), QStringLiteral("2024-12-31")); }, true});
    }
    for (StatType type : {StatType::Fina, StatType::Benifit, StatType::Item}) {
        openings.push_back({"breakdown of a year", [=](Dataset& d) { OpenStatDetail(d, type, year.begin, year.end); }, true});
        openings.push_back({"breakdown of a day", [=](Dataset& d) { OpenStatDetail(d, type, day.begin, day.end); }, true});
    }
    openings.push_back({"drill-down to the period", [](Dataset& d) { OpenFinaFind(d, DrillDown(FindOut, "0", "全部", "全部")); }, false});
    openings.push_back({"drill-down to an account", [](Dataset& d) { OpenFinaFind(d, DrillDown(FindAll, "2", "全部", "全部")); }, false});
    openings.push_back({"drill-down to an account's income", [](Dataset& d) { OpenFinaFind(d, DrillDown(FindIn, "1", "全部", "全部")); }, false});
    openings.push_back({"drill-down to a beneficiary", [](Dataset& d) { OpenFinaFind(d, DrillDown(FindAll, "0", "全部", "小甲")); }, false});
    openings.push_back({"drill-down to a category", [](Dataset& d) { OpenFinaFind(d, DrillDown(FindOut, "0", "食品用餐", "全部")); }, false});
    return openings;
}

class ReportPlans : public ::testing::Test {
protected:
    ReportPlans() { BuildReportLedger(ledger.conn); }

    // Every row of every field, as text.
    static QStringList Shown(Dataset& d) {
        QStringList rows;
        for (int r = 0; r < d.recordCount(); ++r) {
            QStringList values;
            for (int f = 0; f < d.fields().size(); ++f) {
                const QVariant v = d.valueAt(r, f);
                values << (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>() ? v.value<Money>().toPlainText()
                                                                                        : v.toString());
            }
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    QStringList PlanOf(const QString& sql) {
        Statement plan(ledger.conn, QStringLiteral("explain query plan ") + sql);
        QStringList steps;
        while (plan.step())
            steps << plan.text(3);
        return steps;
    }

    TempLedger ledger;
};

TEST_F(ReportPlans, EveryReportSeeksThePeriodThroughAnIndexWithoutStatistics) {
    ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    ASSERT_TRUE(HasDayTotals(ledger.conn));
    for (const Opening& o : Openings()) {
        Dataset d(&ledger.conn);
        if (o.covering)
            PrepareFinaStat(d);
        o.open(d);
        const QStringList steps = PlanOf(d.sql());
        const std::string shown = std::string(o.name) + ": " + steps.join(QStringLiteral("; ")).toStdString();
        int reads = 0;
        for (const QString& step : steps) {
            if (!step.contains(QStringLiteral("tFinaDetail")) && !step.contains(QStringLiteral("tFinaDay")))
                continue;
            ++reads;
            EXPECT_TRUE(step.startsWith(QStringLiteral("SEARCH"))) << shown;
            // By the period: a seek on the account alone walks all of its entries.
            EXPECT_TRUE(step.contains(QStringLiteral("BusiDate>? AND BusiDate<?"))) << shown;
            if (o.covering) {
                EXPECT_TRUE(step.contains(QStringLiteral("COVERING INDEX"))) << shown;
            }
        }
        EXPECT_EQ(reads, 1) << shown;
    }
}

// What the statistics and breakdowns show from the totals is what they show from the entries:
// a file without totals (one only read, before they were built) shows the same figures.
TEST_F(ReportPlans, FiguresAreTheSameWithAndWithoutDayTotals) {
    std::vector<QStringList> withTotals;
    for (const Opening& o : Openings()) {
        Dataset d(&ledger.conn);
        if (o.covering)
            PrepareFinaStat(d);
        o.open(d);
        withTotals.push_back(Shown(d));
        if (o.covering) {
            EXPECT_FALSE(withTotals.back().isEmpty()) << o.name;
        }
    }
    for (const char* trigger : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        ledger.conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
    for (const DayTotalsTable& t : DayTotalsTables())
        ledger.conn.exec(QStringLiteral("drop table ") + t.name);
    ASSERT_FALSE(HasDayTotals(ledger.conn));
    const std::vector<Opening> openings = Openings();
    for (size_t i = 0; i < openings.size(); ++i) {
        Dataset d(&ledger.conn);
        if (openings[i].covering)
            PrepareFinaStat(d);
        openings[i].open(d);
        EXPECT_EQ(Shown(d), withTotals[i]) << openings[i].name;
    }
}

}  // namespace
