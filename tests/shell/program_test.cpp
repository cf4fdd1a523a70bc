/*
 * Runs the built program as a process of its own, from a copy in a temporary folder, against
 * ledgers that tests set up beside it: ones left half-written by a crash, ones restored over, and
 * ones held by a running window. CopiedProgram owns that folder, the copied executable and one
 * long-lived window process. run() drives one-shot tool calls such as --check, --repair, --restore
 * and --backup, and returns the exit code. startWindow() and killWindow() bracket a user's start
 * of the program. Fingerprints and byte copies taken before a run are compared with those taken
 * after it, so a tool that should leave files alone is caught if it changes them.
 */
#include "ledger_files_support.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// The program copied into a folder of its own, as a user would carry it with its ledger.
struct CopiedProgram {
    // The ledger paths below sit in the same temporary folder as this copy, which is how the check
    // test finds a ledger only beside the program and never in the working directory.
    CopiedProgram() {
        program = dir.path() + QStringLiteral("/vestamor");
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESTAMOR_EXE), program));
    }
    // What the program did comes on standard output (`output`), why it failed on standard error
    // (`errors`).
    int run(const QStringList& arguments, const QString& workingDirectory, QString* output = nullptr,
            QString* errors = nullptr) {
        QProcess process;
        process.setWorkingDirectory(workingDirectory);
        // Waits up to 60 s and reads both channels only after the process has ended, so whatever
        // it printed is whole when returned.
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitCode();
    }
    QString ledger() const { return dir.path() + QStringLiteral("/vestamor.db"); }
    QString journal() const { return ledger() + QStringLiteral("-journal"); }

    // Starts the program as a user does and waits until it stands at its first window (the guide
    // or the login) with the ledger open: its copy of the day is then written.
    void startWindow() {
        // The window's standard error goes straight to the test's own, so its messages show in the
        // test log while its standard output stays unread.
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(program, {});
        ASSERT_TRUE(window.waitForStarted(60000));
        // Ready means a daily copy has appeared under backups, or the process has ended; the
        // assert that follows tells a program that came up from one that died first, within a
        // bound of 120 s.
        const bool ready = QTest::qWaitFor(
            [this] {
                return !QDir(dir.path() + QStringLiteral("/backups")).entryList({QStringLiteral("vestamor-*.db")}).isEmpty() ||
                       window.state() == QProcess::NotRunning;
            },
            120000);
        ASSERT_TRUE(ready && window.state() == QProcess::Running) << "the program did not come up";
    }
    void killWindow() {
        window.kill();
        window.waitForFinished(60000);
    }
    // Members are destroyed in reverse order, so the window process goes before the folder is
    // removed; killing it here means a failed test never leaves a program running on that folder.
    ~CopiedProgram() {
        if (window.state() != QProcess::NotRunning)
            killWindow();
    }

    QTemporaryDir dir;
    QString program;
    QProcess window;
};

}  // namespace

// Exit codes expected in turn: 2 with no ledger, and nothing created in either folder; 0 on a
// consistent ledger; 1 after a balance is broken, with a report on output; 0 after --repair and
// the check that follows, with exactly one .bak- copy beside the ledger.
TEST(Program, CheckFindsTheLedgerBesideTheProgramWhateverTheWorkingDirectory) {
    CopiedProgram copy;
    QTemporaryDir elsewhere;
    QString output;
    // No ledger yet: nothing is created.
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 2);
    EXPECT_FALSE(QFile::exists(copy.dir.path() + QStringLiteral("/vestamor.db")));
    EXPECT_FALSE(QFile::exists(elsewhere.path() + QStringLiteral("/vestamor.db")));
    {
        // Each connection lives in its own block, so it is closed before the program opens the
        // file.
        Database conn;
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileIn(copy.dir.path(), conn, firstRun));
        conn.exec(QStringLiteral(
            "insert into tFinaDetail(BusiDate, OccurAmt, FinaID, BusiDir, FinaBal, DayRecNo, FinaRecNo)"
            " values ('2026-03-05', 125000, 1, 1, -125000, 1, 1)"));
        conn.exec(QStringLiteral("update dFinaInfo set FinaBal=-125000 where FinaID=1"));
    }
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 0) << output.toStdString();
    {
        Database conn;
        ASSERT_TRUE(OpenExistingDataFile(copy.dir.path() + QStringLiteral("/vestamor.db"), conn));
        // Every entry's balance is set to 0 while the account still says -125000, which is the
        // mismatch the next check must find.
        conn.exec(QStringLiteral("update tFinaDetail set FinaBal=0"));
    }
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 1);
    EXPECT_FALSE(output.isEmpty());
    EXPECT_EQ(copy.run({QStringLiteral("--repair")}, elsewhere.path(), &output), 0) << output.toStdString();
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 0) << output.toStdString();
    const QStringList backups = QDir(copy.dir.path()).entryList({QStringLiteral("vestamor.db.bak-*")});
    EXPECT_EQ(backups.size(), 1);
}

// A crashed ledger with its journal makes --check refuse with exit 2, explain on standard error
// and print nothing on output; both files stay byte for byte as they were and no new file appears.
// With --recover as well, the rolled-back ledger matches the fingerprint taken before the crash.
TEST(Program, CheckLeavesAHotJournalAndItsLedgerAsTheyAre) {
    CopiedProgram copy;
    const QString before = MakeCrashedLedger(copy.dir.path());
    const QByteArray ledgerBytes = FileBytes(copy.ledger());
    const QByteArray journalBytes = FileBytes(copy.journal());
    QString output, errors;
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, copy.dir.path(), &output, &errors), 2);
    EXPECT_TRUE(errors.contains(QStringLiteral("未完成写入的日志文件"))) << errors.toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    EXPECT_EQ(FileBytes(copy.ledger()), ledgerBytes);
    EXPECT_EQ(FileBytes(copy.journal()), journalBytes);
    EXPECT_EQ(FilesIn(copy.dir.path()), (QStringList{QStringLiteral("vestamor"), QStringLiteral("vestamor.db"),
                                                     QStringLiteral("vestamor.db-journal")}));
    // Asked to, it recovers the ledger first, as a start of the program would.
    EXPECT_EQ(copy.run({QStringLiteral("--check"), QStringLiteral("--recover")}, copy.dir.path(), &output), 0)
        << output.toStdString();
    EXPECT_EQ(Fingerprint(copy.ledger()), before);
}

// A crash left a journal; the user then restores last week's copy.
TEST(Program, RestoringACopyOverACrashedLedgerKeepsTheCopyWhole) {
    QTemporaryDir lastWeek;
    const QString copyPrint = MakeLedgerWithEntries(lastWeek.path(), 2);
    const QString copyFile = lastWeek.path() + QStringLiteral("/vestamor.db");
    QString output;
    {
        // Through --restore: the ledger and its journal go aside together.
        CopiedProgram copy;
        const QString crashed = MakeCrashedLedger(copy.dir.path());
        EXPECT_EQ(copy.run({QStringLiteral("--restore"), copyFile}, copy.dir.path(), &output), 0) << output.toStdString();
        EXPECT_FALSE(QFile::exists(copy.journal()));
        EXPECT_EQ(copy.run({QStringLiteral("--check")}, copy.dir.path(), &output), 0) << output.toStdString();
        EXPECT_EQ(Fingerprint(copy.ledger()), copyPrint);
        const QStringList aside = QDir(copy.dir.path()).entryList({QStringLiteral("vestamor.db.before-restore-*")});
        // Two files are set aside, the ledger and its journal; opening aside[0] and comparing
        // fingerprints shows the pair still gives back the crashed ledger's content.
        ASSERT_EQ(aside.size(), 2);
        // The pair set aside still opens as the ledger was before the crash.
        const QString oldLedger = copy.dir.path() + QLatin1Char('/') + aside[0];
        Database conn;
        ASSERT_TRUE(OpenExistingDataFile(oldLedger, conn));
        conn.close();
        EXPECT_EQ(Fingerprint(oldLedger), crashed);
    }
    {
        // By hand: the copy is put in the ledger's place and the program started.
        CopiedProgram copy;
        // The journal left by the crash now sits beside a foreign ledger; the start moves it aside
        // under a .foreign- name instead of playing it into the copy, so the copy's fingerprint
        // stays as it was.
        MakeCrashedLedger(copy.dir.path());
        ASSERT_TRUE(QFile::remove(copy.ledger()));
        ASSERT_TRUE(QFile::copy(copyFile, copy.ledger()));
        copy.startWindow();
        copy.killWindow();
        EXPECT_FALSE(QFile::exists(copy.journal()));
        EXPECT_EQ(QDir(copy.dir.path()).entryList({QStringLiteral("vestamor.db-journal.foreign-*")}).size(), 1);
        EXPECT_EQ(copy.run({QStringLiteral("--check")}, copy.dir.path(), &output), 0) << output.toStdString();
        EXPECT_EQ(Fingerprint(copy.ledger()), copyPrint);
    }
}

// A crash left a journal; the user removes the ledger to start afresh.
TEST(Program, StartingAfreshBesideAnOrphanedJournalMakesAWholeLedger) {
    // Only the orphaned journal is left; the start must build a new ledger and take the journal
    // away, and the settings count is checked against the fixed number the test expects.
    CopiedProgram copy;
    MakeCrashedLedger(copy.dir.path());
    ASSERT_TRUE(QFile::remove(copy.ledger()));
    copy.startWindow();
    copy.killWindow();
    EXPECT_FALSE(QFile::exists(copy.journal()));
    QString output;
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, copy.dir.path(), &output), 0) << output.toStdString();
    Database conn;
    ASSERT_TRUE(OpenDataFileForReading(copy.ledger(), conn));
    Statement count(conn, QStringLiteral("select count(*) from dSysCfg"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 36);
}

// While a window holds the ledger, both --restore and --backup exit 3 and write nothing, neither
// the backup file nor a change to the ledger's bytes. Once the window is killed, both succeed, and
// the restore leaves the ledger's fingerprint equal to its source.
TEST(Program, BackupAndRestoreWaitForTheRunningProgramToClose) {
    CopiedProgram copy;
    QTemporaryDir other;
    MakeLedgerWithEntries(other.path(), 2);
    const QString good = other.path() + QStringLiteral("/vestamor.db");
    copy.startWindow();
    const QByteArray bytes = FileBytes(copy.ledger());
    QString output, errors;
    EXPECT_EQ(copy.run({QStringLiteral("--restore"), good}, copy.dir.path(), &output, &errors), 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("正被另一个运行中的程序使用"))) << errors.toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    EXPECT_EQ(copy.run({QStringLiteral("--backup"), other.path() + QStringLiteral("/b.db")}, copy.dir.path(), &output), 3);
    EXPECT_FALSE(QFile::exists(other.path() + QStringLiteral("/b.db")));
    EXPECT_EQ(FileBytes(copy.ledger()), bytes);
    copy.killWindow();
    EXPECT_EQ(copy.run({QStringLiteral("--backup"), other.path() + QStringLiteral("/b.db")}, copy.dir.path(), &output), 0)
        << output.toStdString();
    EXPECT_EQ(copy.run({QStringLiteral("--restore"), good}, copy.dir.path(), &output), 0) << output.toStdString();
    EXPECT_EQ(Fingerprint(copy.ledger()), Fingerprint(good));
}

// A second start on a held ledger ends with 0 and a message on standard error, and the first
// window keeps running; --check still works beside it.
TEST(Program, ASecondStartOnTheSameLedgerHandsItToTheWindowThatHasIt) {
    CopiedProgram copy;
    copy.startWindow();
    QProcess second;
    second.setWorkingDirectory(copy.dir.path());
    second.start(copy.program, {});
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second start did not end";
    EXPECT_EQ(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("已在另一个窗口中打开"))) << said.toStdString();
    EXPECT_EQ(copy.window.state(), QProcess::Running);
    // The ledger tools still read beside the window.
    QString output;
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, copy.dir.path(), &output), 0) << output.toStdString();
    // A window that died holds nothing: the next start comes up.
    copy.killWindow();
    QProcess next;
    next.setWorkingDirectory(copy.dir.path());
    next.start(copy.program, {});
    ASSERT_TRUE(next.waitForStarted(60000));
    // The start is still running after 5 s, so it came up instead of deferring to a window that no
    // longer exists; on failure its standard error is shown.
    EXPECT_FALSE(next.waitForFinished(5000)) << QString::fromUtf8(next.readAllStandardError()).toStdString();
    next.kill();
    next.waitForFinished(60000);
}
