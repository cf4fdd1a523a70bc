#include "data_test_util.h"
#include "ledger_files_support.h"
#include "temp_ledger.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>


#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(Backup, CopyOpensWithTheKeyAndHoldsOnlyWhatWasCommitted) {
    TempLedger ledger;
    const QString copy = ledger.folder() + QStringLiteral("/copy.db");
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaName='家用' where FinaID=1"));
    // Another connection is in the middle of a write: the copy is the ledger as committed.
    Database writer;
    ASSERT_TRUE(writer.open(ledger.path(), DatabaseKey(), false));
    writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
    writer.exec(QStringLiteral("update dFinaInfo set FinaName='未提交' where FinaID=1"));

    QString failure;
    ASSERT_TRUE(BackupDatabase(ledger.conn, copy, &failure)) << failure.toStdString();
    writer.exec(QStringLiteral("ROLLBACK"));
    Database read;
    ASSERT_TRUE(OpenDataFileForReading(copy, read, &failure)) << failure.toStdString();
    EXPECT_EQ(Column(read, "select FinaName from dFinaInfo"), QStringList{"家用"});
    EXPECT_EQ(ScalarInt(read, "select count(*) from dSysCfg"), 36);
    EXPECT_EQ(Column(read, "PRAGMA integrity_check"), QStringList{"ok"});
    {
        EnvGuard other("VESTAMOR_DB_KEY", QByteArray("another key"));
        Database wrongKey;
        EXPECT_FALSE(OpenDataFileForReading(copy, wrongKey));
    }

    // An existing file is never written over.
    const QByteArray bytes = FileBytes(copy);
    EXPECT_FALSE(BackupDatabase(ledger.conn, copy, &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("已存在"))) << failure.toStdString();
    EXPECT_EQ(FileBytes(copy), bytes);
    EXPECT_EQ(FilesIn(ledger.folder()), (QStringList{QStringLiteral("copy.db"), QStringLiteral("vestamor.db")}));
}

// The program saves again and again while a copy of a ledger of some size is written: no save
// waits for more than a small part of the copy (a copy that took the ledger for the rest of its
// work in one step held a save up for nearly all of it), the copy is still made once the saves
// stop, and it holds the ledger of one moment (both halves of every save, or neither).
TEST(Backup, SavesWhileTheCopyIsWrittenNeverWaitForIt) {
    TempLedger ledger;
    ledger.conn.exec(QStringLiteral("create table tBulk (Data blob)"));
    ledger.conn.exec(QStringLiteral("create table tPair (ID integer primary key, Value integer)"));
    ledger.conn.exec(QStringLiteral("insert into tPair values (1, 0), (2, 0)"));
    ledger.conn.exec(QStringLiteral("BEGIN"));
    for (int i = 0; i < 48; ++i)
        ledger.conn.exec(QStringLiteral("insert into tBulk values (randomblob(1048576))"));
    ledger.conn.exec(QStringLiteral("COMMIT"));

    const QString copy = ledger.folder() + QStringLiteral("/copy.db");
    std::atomic<bool> copying{true};
    bool made = false;
    QString failure;
    QElapsedTimer copyClock;
    qint64 copyMsecs = 0;
    const std::unique_ptr<QThread> copier(QThread::create([&] {
        made = BackupDataFile(ledger.path(), copy, &failure);
        copyMsecs = copyClock.elapsed();
        copying = false;
    }));
    copyClock.start();
    copier->start();
    int saves = 0;
    qint64 longestSave = 0;
    QString refused;
    QElapsedTimer clock;
    clock.start();
    while (copying && clock.elapsed() < 2500 && refused.isEmpty()) {
        QElapsedTimer saveClock;
        saveClock.start();
        try {
            Transaction tx(ledger.conn);
            for (const int id : {1, 2}) {
                Statement save(ledger.conn, QStringLiteral("update tPair set Value=:Value where ID=:ID"));
                save.bind(":Value", saves + 1).bind(":ID", id);
                save.run();
            }
            tx.commit();
            ++saves;
        } catch (const DbError& e) {
            refused = e.text();
        }
        longestSave = std::max(longestSave, saveClock.elapsed());
        QThread::msleep(20);
    }
    ASSERT_TRUE(copier->wait(120000));
    EXPECT_TRUE(refused.isEmpty()) << "save " << saves + 1 << " gave up: " << refused.toStdString();
    EXPECT_GT(saves, 10);
    EXPECT_LT(longestSave * 3, copyMsecs) << "a save waited " << longestSave << " ms of a copy of " << copyMsecs << " ms";
    ASSERT_TRUE(made) << failure.toStdString();
    Database read;
    ASSERT_TRUE(OpenDataFileForReading(copy, read, &failure)) << failure.toStdString();
    const QStringList pair = Column(read, "select Value from tPair order by ID");
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0], pair[1]);
    EXPECT_EQ(ScalarInt(read, "select count(*) from tBulk"), 48);
}

TEST(DailyBackup, KeepsTheNewestFourteenAndTouchesNothingElse) {
    TempLedger ledger;
    const QString folder = BackupFolder(ledger.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDate today(2026, 12, 13);
    // Sixteen earlier copies, one a day.
    QStringList earlier;
    for (int k = 16; k >= 1; --k) {
        const QString path = DailyBackupPath(ledger.path(), today.addDays(-k));
        WriteText(path, "copy");
        earlier << QFileInfo(path).fileName();
    }
    const QStringList others = {"notes.txt", "vestamor-2026.db", "vestamor-20260101.db.txt", "other-20260101.db",
                                "vestamor-20260101.db-journal"};
    for (const QString& name : others)
        WriteText(folder + QLatin1Char('/') + name, "mine");

    const DailyBackup first = MakeDailyBackup(ledger.path(), today);
    EXPECT_TRUE(first.made) << first.failure.toStdString();
    EXPECT_EQ(first.path, folder + QStringLiteral("/vestamor-20261213.db"));
    EXPECT_EQ(first.removed, (QStringList{earlier[0], earlier[1], earlier[2]}));
    QStringList expected = earlier.mid(3) + others;
    expected << QStringLiteral("vestamor-20261213.db");
    expected.sort();
    EXPECT_EQ(FilesIn(folder), expected);
    Database copy;
    ASSERT_TRUE(OpenDataFileForReading(first.path, copy));
    EXPECT_EQ(ScalarInt(copy, "select count(*) from dSysCfg"), 36);
    copy.close();

    // The same day again: today's copy stays as it is, nothing else goes.
    const QByteArray bytes = FileBytes(first.path);
    const DailyBackup again = MakeDailyBackup(ledger.path(), today);
    EXPECT_FALSE(again.made);
    EXPECT_TRUE(again.removed.isEmpty());
    EXPECT_EQ(FileBytes(first.path), bytes);
    EXPECT_EQ(FilesIn(folder), expected);
}

// Two ledgers in one folder (one of them named with --data) each keep their own fourteen copies.
TEST(DailyBackup, ALedgerOfAnotherNameKeepsCopiesOfItsOwnName) {
    TempLedger ledger;
    const QString family = ledger.folder() + QStringLiteral("/family.db");
    ASSERT_TRUE(QFile::copy(ledger.path(), family));
    const QString folder = BackupFolder(family);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDate today(2026, 12, 13);
    QStringList ours;
    for (int k = 15; k >= 1; --k) {
        const QString theirs = DailyBackupPath(ledger.path(), today.addDays(-k));
        WriteText(theirs, "vestamor.db's");
        const QString path = DailyBackupPath(family, today.addDays(-k));
        WriteText(path, "family.db's");
        ours << QFileInfo(path).fileName();
    }
    const DailyBackup made = MakeDailyBackup(family, today);
    EXPECT_TRUE(made.made) << made.failure.toStdString();
    EXPECT_EQ(made.path, folder + QStringLiteral("/family-20261213.db"));
    EXPECT_EQ(made.removed, (QStringList{ours[0], ours[1]}));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("vestamor-*.db")}).size(), 15);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("family-*.db")}).size(), 14);
}

TEST(DailyBackup, RunsOnItsOwnThreadAndClearsCopiesCutShort) {
    TempLedger ledger;
    const QString folder = BackupFolder(ledger.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    // What a run killed in the middle of its copy leaves.
    const QString cutShort = folder + QStringLiteral("/vestamor-20261201.db.new-999999-0000beef");
    WriteText(cutShort, "half");
    {
        QFile file(cutShort);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-300), QFileDevice::FileModificationTime));
    }
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaName='家用' where FinaID=1"));

    DailyBackupRunner runner;
    runner.start(ledger.path(), QDate(2026, 12, 13));
    ASSERT_TRUE(runner.wait(60000));
    EXPECT_TRUE(runner.result().made) << runner.result().failure.toStdString();
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("vestamor-20261213.db")});
    Database copy;
    ASSERT_TRUE(OpenDataFileForReading(runner.result().path, copy));
    EXPECT_EQ(Column(copy, "select FinaName from dFinaInfo"), QStringList{"家用"});
}

TEST(LedgerInUse, ProgramLockAndEngineLocksAreSeen) {
    TempLedger ledger;
    ledger.conn.close();
    {
        LedgerUseLock probe;
        EXPECT_TRUE(probe.tryExclusive(ledger.path()));
    }
    EXPECT_FALSE(LedgerHeldByEngine(ledger.path()));
    {
        LedgerUseLock running;
        ASSERT_TRUE(running.holdShared(ledger.path()));
        LedgerUseLock second;  // a second copy of the program may run beside it
        EXPECT_TRUE(second.holdShared(ledger.path(), 0));
        LedgerUseLock probe;
        EXPECT_FALSE(probe.tryExclusive(ledger.path()));
    }
    LedgerUseLock probe;
    EXPECT_TRUE(probe.tryExclusive(ledger.path()));
    // While a command holds the folder, a starting program waits, then goes on without the lock.
    LedgerUseLock starting;
    EXPECT_FALSE(starting.holdShared(ledger.path(), 100));
    probe.release();

    Database reader;
    ASSERT_TRUE(reader.open(ledger.path(), DatabaseKey(), false));
    reader.exec(QStringLiteral("BEGIN"));
    ScalarInt(reader, "select count(*) from dSysCfg");  // holds a read lock until the end
    EXPECT_TRUE(LedgerHeldByEngine(ledger.path(), 100));
    reader.exec(QStringLiteral("COMMIT"));
    reader.exec(QStringLiteral("BEGIN IMMEDIATE"));
    reader.exec(QStringLiteral("update dFinaInfo set FinaName='x'"));
    EXPECT_TRUE(LedgerHeldByEngine(ledger.path(), 100));  // a write under way, its journal beside
    reader.exec(QStringLiteral("ROLLBACK"));
    EXPECT_FALSE(LedgerHeldByEngine(ledger.path(), 100));
}

}  // namespace

namespace {

// Runs `work` in a child process whose files may not grow past `maxFileBytes`, as on a disk
// that is full; the child's exit code is what `work` returns.
int InChildOnAFullDisk(qint64 maxFileBytes, const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DailyBackup, AFullDiskLeavesNoCopyNorLeftoversSaysSoAndTheNextRunMakesIt) {
    TempLedger ledger;
    ledger.conn.exec(QStringLiteral("create table Padding (Text text)"));
    for (int i = 0; i < 200; ++i)
        ledger.conn.exec(QStringLiteral("insert into Padding values (hex(randomblob(500)))"));
    ledger.conn.close();
    const QDate today(2026, 12, 13);
    const QString folder = BackupFolder(ledger.path());
    const int code = InChildOnAFullDisk(64 * 1024, [&] {
        const DailyBackup backup = MakeDailyBackup(ledger.path(), today);
        if (backup.made || backup.failure.isEmpty())
            return 1;
        // A file that may not grow fails as a write error, not as a full disk; either way the
        // user reads why in Chinese, with the engine's words only in brackets.
        std::fprintf(stderr, "%s\n", backup.failure.toUtf8().constData());
        return backup.failure.contains(QStringLiteral("无法复制账本: 读写数据文件时出错")) ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "1: reported as made, 2: the message does not name the cause";
    EXPECT_EQ(FilesIn(folder), QStringList{});
    const DailyBackup again = MakeDailyBackup(ledger.path(), today);
    EXPECT_TRUE(again.made) << again.failure.toStdString();
    EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("vestamor-20261213.db")});
}

TEST(Backup, ACopyCutShortByAKilledRunIsClearedByTheNextOneToTheSameName) {
    TempLedger ledger;
    QTemporaryDir target;
    const QString file = target.path() + QStringLiteral("/saved.db");
    // A process that is gone left its half copy and journal.
    const QString cutShort = file + QStringLiteral(".new-999999-0000beef");
    WriteText(cutShort, "half");
    WriteText(cutShort + QStringLiteral("-journal"), "journal");
    QString failure;
    ASSERT_TRUE(BackupDatabase(ledger.conn, file, &failure)) << failure.toStdString();
    EXPECT_EQ(FilesIn(target.path()), QStringList{QStringLiteral("saved.db")});
}

TEST(Backup, AMissingFolderIsNamedAsTheCause) {
    TempLedger ledger;
    QTemporaryDir target;
    QString failure;
    EXPECT_FALSE(BackupDatabase(ledger.conn, target.path() + QStringLiteral("/没有/saved.db"), &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("不存在"))) << failure.toStdString();
}

}  // namespace
