// Opening a stored file of an older shape builds its day totals before the main window shows:
// a large ledger gets a busy dialog that stays painted meanwhile, a quick open none.

#include "temp_ledger.h"

#include "common/stall_watch.h"
#include "data/data_file.h"
#include "data/schema.h"
#include "shell/open_busy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace vestamor::testing {
namespace {

QStringList TableRowsOf(Database& conn, const QString& sql) {
    QStringList rows;
    Statement stmt(conn, sql);
    while (stmt.step()) {
        QStringList values;
        for (int c = 0; c < stmt.columnCount(); ++c)
            values << (stmt.isNull(c) ? QStringLiteral("<null>") : stmt.text(c));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

TEST(OpenBusyTest, QuickWorkShowsNothing) {
    OpenBusy busy(nullptr, 60'000);
    UpgradeProgress progress;
    bool sawDialog = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] { sawDialog = sawDialog || busy.dialog(); });
    look.start();
    int ran = 0;
    busy.run([&] { ++ran; QThread::msleep(50); }, progress);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(sawDialog);
    EXPECT_EQ(busy.dialog(), nullptr);
}

TEST(OpenBusyTest, WhatTheWorkThrowsIsThrownAgainOnTheWindowsThread) {
    OpenBusy busy(nullptr, 0);
    UpgradeProgress progress;
    EXPECT_THROW(busy.run([] { throw std::runtime_error("refused"); }, progress), std::runtime_error);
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

    // The dialog is looked at from the window's thread, as the user sees it, while the work runs.
    QPointer<QProgressDialog> shown;
    bool visibleWithText = false;
    QThread* workedOn = nullptr;
    {
        OpenBusy busy(nullptr, 0);
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (!busy.dialog())
                return;
            shown = busy.dialog();
            const auto* label = busy.dialog()->findChild<QLabel*>();
            visibleWithText = visibleWithText || (busy.dialog()->isVisible() && label && label->text() == OpenBusy::text() &&
                                                  !busy.dialog()->findChild<QPushButton*>());
        });
        look.start();
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr,
                                   [&](const std::function<void()>& work, const UpgradeProgress& progress) {
                                       busy.run(
                                           [&] {
                                               workedOn = QThread::currentThread();
                                               // Long enough for the dialog to be looked at.
                                               QThread::msleep(100);
                                               work();
                                           },
                                           progress);
                                   }));
    }
    EXPECT_TRUE(visibleWithText);
    EXPECT_TRUE(shown.isNull());
    EXPECT_NE(workedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(HasDayTotals(ledger.conn));
}

// A new ledger turned into one an older version wrote: `entries` entries, no day totals, and
// without the indexes over the entries when `withoutIndexes`.
void MakeOlderLedger(TempLedger& ledger, int entries, bool withoutIndexes) {
    for (const char* trigger : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        ledger.conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
    for (const DayTotalsTable& t : DayTotalsTables())
        ledger.conn.exec(QStringLiteral("drop table ") + t.name);
    if (withoutIndexes) {
        for (const LedgerIndex& index : LedgerIndexes())
            if (index.onEntries())
                ledger.conn.exec(QStringLiteral("drop index ") + index.name);
    }
    ledger.conn.exec(QStringLiteral(
                         "with recursive n(i) as (select 0 union all select i+1 from n where i<%1)"
                         " insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir, ItemName, Benifit, DayRecNo, FinaRecNo)"
                         " select date('2015-01-01', '+'||(i/30)||' days'), 100+(i*7919)%900000, 1+i%10, 1+i%2, '食品用餐',"
                         " '小甲', 1+i%30, 1+i/10 from n")
                         .arg(entries - 1));
}

// The window's thread goes on taking events while the upgrade runs beside it: no gap of its event
// loop comes near the bound, though the work takes many times that.
TEST(OpenBusyTest, WindowKeepsTakingEventsWhileAnOlderFileIsBroughtUpToDate) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    MakeOlderLedger(ledger, 100000, true);
    ledger.conn.close();

    // A first dialog loads the fonts, which is the window's own start and not the upgrade's.
    {
        QProgressDialog first(OpenBusy::text(), QString(), 0, 1000);
        first.show();
        QCoreApplication::processEvents();
    }
    StallWatch watch(200);
    int beats = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
    beat.start();
    QElapsedTimer took;
    took.start();
    {
        OpenBusy busy(nullptr, 0);
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr, busy.runner(), EntryIndexes::AtOpen));
    }
    const qint64 ms = took.elapsed();
    beat.stop();
    ASSERT_GT(ms, 600) << "the work was too quick to tell a stalled window from a painting one";
    EXPECT_LT(watch.longestMsecs(), 200);
    EXPECT_TRUE(watch.stalls().isEmpty());
    // Beats every 10 ms; a loop that waited for the work would have seen one or two.
    EXPECT_GT(beats, ms / 10 / 4);
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
}

// The program killed while it brings an older file up to date: the journal it leaves puts the
// file back as the older version wrote it, and the next open makes it all anew.
TEST(OpenBusyTest, ProgramKilledDuringTheUpgradeLeavesTheOlderFileAndTheNextOpenRedoesIt) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    MakeOlderLedger(ledger, 200000, true);
    const QStringList before = TableRows(ledger.conn);
    ledger.conn.close();
    const QString journal = ledger.path() + QStringLiteral("-journal");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), ledger.folder());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), ledger.folder() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), ledger.folder() + QStringLiteral("/data"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VESTAMOR_EXE), {QStringLiteral("--data"), ledger.path()});
    ASSERT_TRUE(program.waitForStarted(60000));
    // Killed once the upgrade has written pages of its own into the file itself (it grew), its
    // journal still beside it: the moment a stop would leave a half-made file without the journal.
    const qint64 sizeBefore = QFileInfo(ledger.path()).size();
    QElapsedTimer waited;
    waited.start();
    while (!(QFile::exists(journal) && QFileInfo(ledger.path()).size() > sizeBefore) &&
           program.state() == QProcess::Running && waited.elapsed() < 120000)
        QThread::usleep(200);
    program.kill();
    program.waitForFinished(60000);
    ASSERT_TRUE(QFile::exists(journal) && QFileInfo(ledger.path()).size() > sizeBefore)
        << "the program was not caught in the middle of its upgrade";

    // Opened without any upgrade: the engine rolls the journal back.
    ASSERT_TRUE(OpenExistingDataFile(ledger.path(), ledger.conn));
    EXPECT_FALSE(HasDayTotals(ledger.conn));
    EXPECT_EQ(TableRows(ledger.conn), before);
    ledger.conn.close();
    EXPECT_FALSE(QFile::exists(journal));

    bool firstRun = false;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
    for (const DayTotalsTable& t : DayTotalsTables()) {
        const QString key = t.key.join(QStringLiteral(", "));
        EXPECT_EQ(TableRowsOf(ledger.conn, QStringLiteral("select %1, RecNum, SumAmt from %2 order by %1").arg(key, t.name)),
                  TableRowsOf(ledger.conn, QStringLiteral("select %1, count(*), coalesce(sum(OccurAmt), 0) from tFinaDetail"
                                                          " group by %1 order by %1").arg(key)));
    }
}

}  // namespace
}  // namespace vestamor::testing
