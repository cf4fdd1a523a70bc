// Opening a stored file of an older shape builds its day totals before the main window shows:
// a large ledger gets a busy dialog that stays painted meanwhile, a quick open none.

#include "temp_ledger.h"

#include "data/data_file.h"
#include "data/schema.h"
#include "shell/open_busy.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

TEST(OpenBusyTest, QuickWorkShowsNothing) {
    OpenBusy busy(nullptr, 60'000);
    for (int i = 0; i < 100; ++i)
        busy.tick();
    EXPECT_EQ(busy.dialog(), nullptr);
}

TEST(OpenBusyTest, OlderFileShowsABusyDialogWhileItsTotalsAreBuiltAndClosesIt) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    for (const char* trigger : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        ledger.conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
    for (const DayTotalsTable& t : DayTotalsTables())
        ledger.conn.exec(QStringLiteral("drop table ") + t.name);
    ledger.conn.exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<5999)"
        " insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir) select date('2023-01-01', '+'||(i%500)||' days'),"
        " 100+i, 1, 1+i%2 from n"));
    ledger.conn.close();

    QPointer<QProgressDialog> shown;
    bool visibleWithText = false;
    {
        OpenBusy busy(nullptr, 0);
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr, [&] {
            busy.tick();
            if (busy.dialog()) {
                shown = busy.dialog();
                const auto* label = busy.dialog()->findChild<QLabel*>();
                visibleWithText = visibleWithText || (busy.dialog()->isVisible() && label && label->text() == OpenBusy::text() &&
                                                      !busy.dialog()->findChild<QPushButton*>());
            }
        }));
    }
    EXPECT_TRUE(visibleWithText);
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(HasDayTotals(ledger.conn));
}

}  // namespace
}  // namespace vestamor::testing
