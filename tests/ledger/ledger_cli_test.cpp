/*
 * Tests the ledger's command-line modes (check, repair, backup, restore and recover) by calling
 * RunLedgerCommand on a ledger file and reading its exit code and the text it writes. Entries are
 * posted through the shared ledger test base and chosen columns are then broken with direct SQL.
 * The fixture's connection is closed before each command so that the command opens the file
 * itself. Across these tests, 0 means clean or done, 1 means breaches were found or left, 2 means
 * the command could not work on the file, 3 means the ledger is in use, and no value means no mode
 * flag was given. Some tests leave a journal beside the file, or fork and kill a restore part-way,
 * to show what stays on disk.
 */
#include "ledger_fixture.h"

#include "ledger_files_support.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "ledger/ledger_cli.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vestamor::testing {
namespace {

class LedgerCliTest : public LedgerTest {
protected:
    // Both overloads put a program name before the arguments and run against the fixture's ledger.
    // They write everything to one stream and turn an absent code into -1.
    int Run(const char* flag, QString* output = nullptr) { return Run(QStringList{QString::fromLatin1(flag)}, output); }
    int Run(const QStringList& arguments, QString* output = nullptr) {
        QString text;
        QTextStream out(&text);
        const auto code = RunLedgerCommand(QStringList{QStringLiteral("vestamor")} + arguments, ledger.path(), out);
        if (output)
            *output = text;
        return code.value_or(-1);
    }
    // Makes exactly four breaches. The first is a running balance off by one. The second is a day
    // number of 2 on a day where account 2 has only one entry. The third is account 1's third
    // entry numbered 2. The fourth adds 50000 to account 2's total, which the report shows as 13
    // instead of 8, so 50000 stored units equal 5.
    void Damage() {
        const QDate day(2024, 3, 1);
        Post(day, 1, Yuan("100"), 2);
        wrongBal = Post(day, 1, Yuan("30"), 1);
        gap = Post(day.addDays(1), 2, Yuan("8"), 2);
        repeated = Post(day.addDays(2), 1, Yuan("1"), 1);
        ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=FinaBal+1 where ID=%1").arg(wrongBal));
        ledger.conn.exec(QStringLiteral("update tFinaDetail set DayRecNo=2 where ID=%1").arg(gap));
        ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaRecNo=2 where ID=%1").arg(repeated));
        ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaBal=FinaBal+50000 where FinaID=2"));
        // Closing the connection leaves the file free; the in-use test shows that a held ledger is
        // refused.
        ledger.conn.close();
    }
    // IDs of the damaged entries, kept so the assertions can find them in the report.
    int wrongBal = 0, gap = 0, repeated = 0;
};

TEST_F(LedgerCliTest, CheckFindsEachBreachAndRepairMendsThemAfterBackup) {
    Damage();
    QString out;
    // Four breaches give five report lines: one for each breach and a closing count.
    EXPECT_EQ(Run("--check", &out), 1);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ID=%1").arg(wrongBal)) && lines[0].contains(QStringLiteral("余额")));
    EXPECT_TRUE(out.contains(QStringLiteral("ID=%1 (日期 2024-03-02, 账户 2): 日内序号 DayRecNo 为 2, 应为 1").arg(gap)));
    EXPECT_TRUE(out.contains(QStringLiteral("ID=%1 (日期 2024-03-03, 账户 1): 账户内序号 FinaRecNo 为 2, 应为 3").arg(repeated)));
    EXPECT_TRUE(out.contains(QStringLiteral("账户 2: 余额为 13, 各记录合计为 8")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("发现 4 处错误")));

    // A full repair exits 0 and names each change as old value→new value.
    EXPECT_EQ(Run("--repair", &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("FinaRecNo 2→3"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("账户 2: 余额 13→8")));
    // The repair leaves exactly one backup, named after the ledger with .bak- and then eight
    // digits, a dash and six digits.
    const QStringList backups = QDir(ledger.folder()).entryList({QStringLiteral("vestamor.db.bak-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vestamor\\.db\\.bak-\\d{8}-\\d{6}$")).match(backups[0]).hasMatch());
    EXPECT_EQ(QFileInfo(ledger.folder() + QLatin1Char('/') + backups[0]).size(), QFileInfo(ledger.path()).size());

    // After the repair the check passes, and its report is a single line.
    EXPECT_EQ(Run("--check", &out), 0);
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    // The backup still holds the damaged ledger.
    QString backupOut;
    QTextStream stream(&backupOut);
    // The backup still fails the check, so it was written before the repair changed anything.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, ledger.folder() + QLatin1Char('/') + backups[0], stream), 1);
}

// The findings and changes of a command are its report; a command that fails or refuses says
// why on the error stream and nothing on the report.
TEST_F(LedgerCliTest, ReportsGoToOutAndFailuresToErr) {
    // Captures the code and the two streams separately, so each case can require one of them to
    // stay empty.
    struct Said {
        int code = -1;
        QString out;
        QString err;
    };
    auto run = [](const QStringList& arguments, const QString& path) {
        Said said;
        QTextStream out(&said.out);
        QTextStream err(&said.err);
        said.code = RunLedgerCommand(QStringList{QStringLiteral("vestamor")} + arguments, path, out, err).value_or(-1);
        return said;
    };
    Damage();
    QTemporaryDir other;
    // A copy of the damaged ledger, for a restore that must refuse it.
    const QString damagedCopy = other.path() + QStringLiteral("/damaged.db");
    ASSERT_TRUE(QFile::copy(ledger.path(), damagedCopy));
    QTemporaryDir crashed;
    // A ledger left with an unfinished journal beside it, for the cases where commands must refuse
    // to open it.
    MakeCrashedLedger(crashed.path());
    const QString hot = crashed.path() + QStringLiteral("/vestamor.db");
    const QString missing = other.path() + QStringLiteral("/missing.db");

    struct Case {
        const char* name;
        QStringList arguments;
        QString path;
        int code;
        const char* inOut;  // empty: nothing on out
        const char* inErr;  // empty: nothing on err
    };
    // The cases run in order and share state. The refusals run first on the damaged ledger, then
    // the repair mends it, then a backup writes b.db, and the last case restores that b.db. The
    // backup beside the hot journal targets the same b.db, so if it created that file the later
    // backup would find it already there.
    const Case cases[] = {
        {"check finds breaches", {QStringLiteral("--check")}, ledger.path(), 1, "发现 4 处错误", ""},
        {"check of a missing file", {QStringLiteral("--check")}, missing, 2, "", "不存在"},
        {"check beside a hot journal", {QStringLiteral("--check")}, hot, 2, "", "未完成写入的日志文件"},
        {"repair of a missing file", {QStringLiteral("--repair")}, missing, 2, "", "不存在"},
        {"backup without a file", {QStringLiteral("--backup")}, ledger.path(), 2, "", "用法: vestamor --backup 文件"},
        {"backup beside a hot journal", {QStringLiteral("--backup"), other.path() + QStringLiteral("/b.db")}, hot, 2, "",
         "未完成写入的日志文件"},
        {"restore of a damaged copy", {QStringLiteral("--restore"), damagedCopy}, ledger.path(), 1, "",
         "未通过账本检查 (4 处错误)"},
        {"restore of a missing copy", {QStringLiteral("--restore"), missing}, ledger.path(), 2, "", "备份文件无法打开"},
        {"repair mends", {QStringLiteral("--repair")}, ledger.path(), 0, "已备份数据文件到", ""},
        {"backup writes", {QStringLiteral("--backup"), other.path() + QStringLiteral("/b.db")}, ledger.path(), 0,
         "已备份账本到", ""},
        {"restore puts the copy in place", {QStringLiteral("--restore"), other.path() + QStringLiteral("/b.db")},
         ledger.path(), 0, "已用", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Said said = run(c.arguments, c.path);
        EXPECT_EQ(said.code, c.code) << said.out.toStdString() << said.err.toStdString();
        // An empty C string marks a stream that must stay empty.
        if (*c.inOut == 0)
            EXPECT_TRUE(said.out.isEmpty()) << said.out.toStdString();
        else
            EXPECT_TRUE(said.out.contains(QString::fromUtf8(c.inOut))) << said.out.toStdString();
        if (*c.inErr == 0)
            EXPECT_TRUE(said.err.isEmpty()) << said.err.toStdString();
        else
            EXPECT_TRUE(said.err.contains(QString::fromUtf8(c.inErr))) << said.err.toStdString();
    }
    // The breaches that stop a restore are listed with its refusal, on the error stream.
    const Said refused = run({QStringLiteral("--restore"), damagedCopy}, ledger.path());
    // Three IDs, not four: account 2's total breach is reported by account and carries no entry
    // ID.
    EXPECT_EQ(refused.err.count(QStringLiteral("ID=")), 3) << refused.err.toStdString();
}

// A repair that cannot mend everything reports what is left: that is its result, not a failure.
TEST_F(LedgerCliTest, WhatARepairLeavesIsItsReport) {
    // An entry moved to account 99, which does not exist, cannot be repaired. The repair therefore
    // exits 1 and lists the entry in its report on out, with nothing on err.
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    const int lost = Post(QDate(2024, 3, 2), 2, Yuan("6"), 2);
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaID=99 where ID=%1").arg(lost));
    ledger.conn.close();
    QString outText, errText;
    QTextStream out(&outText);
    QTextStream err(&errText);
    // This call and some others pass only the flag, without a program name before it.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--repair")}, ledger.path(), out, err), 1);
    EXPECT_TRUE(outText.contains(QStringLiteral("账户 99 不存在, 记在它名下的 1 条记录 ID: %1").arg(lost)))
        << outText.toStdString();
    EXPECT_TRUE(errText.isEmpty()) << errText.toStdString();
}

// b gets a time of day and day number 7, and a gets day number 3, and the check finds three
// breaches. The repair numbers the day by the existing order, a as 1 and b as 2, and drops b's
// time of day. Both entries change, and both then match the plain date.
TEST_F(LedgerCliTest, RepairKeepsTodaysOrderAndCutsTimesOfDay) {
    const int a = Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    const int b = Post(QDate(2024, 3, 1), 2, Yuan("6"), 2);
    ledger.conn.exec(QStringLiteral("update tFinaDetail set BusiDate='2024-03-01 08:30:00', DayRecNo=7 where ID=%1").arg(b));
    ledger.conn.exec(QStringLiteral("update tFinaDetail set DayRecNo=3 where ID=%1").arg(a));
    EXPECT_EQ(CheckLedger(ledger.conn).breaches.size(), 3);
    const LedgerRepair repair = RepairLedger(ledger.conn);
    EXPECT_EQ(repair.entriesChanged, 2);
    EXPECT_EQ(Entry(a).dayRecNo, 1);
    EXPECT_EQ(Entry(b).dayRecNo, 2);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail where BusiDate='2024-03-01'")), 2);
    ExpectLedgerTrue();
}

TEST_F(LedgerCliTest, NoFlagMissingFileAndHealthyLedger) {
    QString text;
    QTextStream out(&text);
    // With no mode flag the command returns no value.
    EXPECT_FALSE(RunLedgerCommand({QStringLiteral("vestamor")}, ledger.path(), out).has_value());
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    EXPECT_EQ(Run("--check"), 0);

    // A missing file, even inside a missing folder, gives 2 for both check and repair, and the
    // file is not created.
    const QString missing = ledger.folder() + QStringLiteral("/sub/vestamor.db");
    for (const char* flag : {"--check", "--repair"}) {
        EXPECT_EQ(RunLedgerCommand({QString::fromLatin1(flag)}, missing, out), 2);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    QFile junk(ledger.folder() + QStringLiteral("/junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a ledger at all, just some bytes");
    junk.close();
    // A file of plain bytes cannot be opened as a ledger, which gives 2.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, junk.fileName(), out), 2);
}

// Three entries are moved to accounts 99 and 0, which do not exist, and every stored balance is
// zeroed. The repair fixes the balances but exits 1, grouping the stranded entries by account
// along with their IDs.
TEST_F(LedgerCliTest, RepairListsEntriesOfAccountsThatDoNotExistAndFails) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    const int lost99 = Post(QDate(2024, 3, 2), 2, Yuan("6"), 2);
    const int lost0 = Post(QDate(2024, 3, 3), 3, Yuan("7"), 1);
    const int lost99b = Post(QDate(2024, 3, 4), 2, Yuan("8"), 1);
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaID=99 where ID in (%1, %2)").arg(lost99).arg(lost99b));
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaID=0 where ID=%1").arg(lost0));
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=0"));  // something it can mend
    ledger.conn.close();

    QString out;
    EXPECT_EQ(Run("--repair", &out), 1) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("无需修改"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("仍有 3 处问题无法自动修复"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("账户 99 不存在, 记在它名下的 2 条记录 ID: %1, %2").arg(lost99).arg(lost99b)))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("账户 0 不存在, 记在它名下的 1 条记录 ID: %1").arg(lost0))) << out.toStdString();
    // What it could mend is mended; what it could not is still reported by the check.
    EXPECT_EQ(Run("--check", &out), 1);
    // The check now reports only the three stranded entries; no balance breach is left.
    EXPECT_EQ(out.count(QStringLiteral("账户不存在")), 3) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("FinaBal 为"))) << out.toStdString();
    // Once the account exists again, the repair has nothing left over.
    ASSERT_TRUE(ledger.conn.open(ledger.path(), DatabaseKey(), false));
    AddAccount(99);
    AddAccount(0);
    ledger.conn.close();
    // Once both accounts exist, nothing is left that cannot be repaired, so the repair and the
    // check both end at 0.
    EXPECT_EQ(Run("--repair", &out), 0) << out.toStdString();
    EXPECT_EQ(Run("--check", &out), 0) << out.toStdString();
}

TEST_F(LedgerCliTest, RepairCopiesLedgerAndJournalBeforeOpeningAnything) {
    ledger.conn.close();
    QTemporaryDir crashed;
    const QString before = MakeCrashedLedger(crashed.path());
    const QString path = crashed.path() + QStringLiteral("/vestamor.db");
    const QByteArray ledgerBytes = FileBytes(path);
    const QByteArray journalBytes = FileBytes(path + QStringLiteral("-journal"));

    QString text;
    QTextStream out(&text);
    // Even a repair that exits 0 first copies both files byte for byte.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--repair")}, path, out), 0) << text.toStdString();
    const QStringList copies = QDir(crashed.path()).entryList({QStringLiteral("vestamor.db.bak-*")});
    // Two copies, the ledger and its -journal. Sorted by name, the ledger's copy comes first, so
    // the journal's copy has the same name with -journal added.
    ASSERT_EQ(copies.size(), 2) << copies.join(' ').toStdString();
    const QString copy = crashed.path() + QLatin1Char('/') + copies[0];
    EXPECT_EQ(FileBytes(copy), ledgerBytes);
    EXPECT_EQ(FileBytes(copy + QStringLiteral("-journal")), journalBytes);
    // Afterwards the content matches the fingerprint that MakeCrashedLedger returned.
    EXPECT_EQ(Fingerprint(path), before);
}

TEST_F(LedgerCliTest, CheckWithAHotJournalChangesNothingUnlessAskedToRecover) {
    ledger.conn.close();
    QTemporaryDir crashed;
    const QString before = MakeCrashedLedger(crashed.path());
    const QString path = crashed.path() + QStringLiteral("/vestamor.db");
    const QByteArray ledgerBytes = FileBytes(path);
    const QByteArray journalBytes = FileBytes(path + QStringLiteral("-journal"));
    QString text;
    QTextStream out(&text);
    // A plain check refuses with 2, points to --recover, and leaves both files byte for byte as
    // they were.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, path, out), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("未完成写入的日志文件"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--recover"))) << text.toStdString();
    EXPECT_EQ(FileBytes(path), ledgerBytes);
    EXPECT_EQ(FileBytes(path + QStringLiteral("-journal")), journalBytes);

    text.clear();
    // With --recover the check exits 0, the journal is gone, and the content matches the
    // fingerprint returned for the crashed ledger.
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check"), QStringLiteral("--recover")}, path, out), 0) << text.toStdString();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    EXPECT_EQ(Fingerprint(path), before);
}

TEST_F(LedgerCliTest, BackupWritesACopyOnDemandAndNeverOverAFile) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    const QString target = ledger.folder() + QStringLiteral("/kept/copy.db");
    ASSERT_TRUE(QDir().mkpath(ledger.folder() + QStringLiteral("/kept")));
    QString out;
    // The three-argument overload has one stream, so refusals appear in out here.
    EXPECT_EQ(Run({QStringLiteral("--backup"), target}, &out), 0) << out.toStdString();
    EXPECT_EQ(Fingerprint(target), Fingerprint(ledger.path()));
    const QByteArray bytes = FileBytes(target);
    // A second backup to the same target refuses with 2 and leaves the first copy's bytes
    // untouched.
    EXPECT_EQ(Run({QStringLiteral("--backup"), target}, &out), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("已存在"))) << out.toStdString();
    EXPECT_EQ(FileBytes(target), bytes);
    // Without a target the backup prints usage and gives 2.
    EXPECT_EQ(Run({QStringLiteral("--backup")}, &out), 2);
    EXPECT_TRUE(out.contains(QStringLiteral("用法"))) << out.toStdString();
}

TEST_F(LedgerCliTest, RestorePutsACheckedCopyInPlaceAndKeepsTheOldLedgerAside) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    QTemporaryDir other;
    const QString copy = MakeLedgerWithEntries(other.path(), 4);
    const QByteArray currentBytes = FileBytes(ledger.path());
    // A journal lies beside the ledger (left by a crash): it goes aside with it.
    const QByteArray journal("\xd9\xd5\x05\xf9 not played back");
    {
        QFile file(ledger.path() + QStringLiteral("-journal"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }

    QString out;
    // The restore puts the copy's content under the ledger's name and moves the old ledger and its
    // journal aside under before-restore- names.
    EXPECT_EQ(Run({QStringLiteral("--restore"), other.path() + QStringLiteral("/vestamor.db")}, &out), 0) << out.toStdString();
    EXPECT_EQ(Fingerprint(ledger.path()), copy);
    EXPECT_FALSE(QFile::exists(ledger.path() + QStringLiteral("-journal")));
    const QStringList aside = QDir(ledger.folder()).entryList({QStringLiteral("vestamor.db.before-restore-*")});
    // Two files are set aside, the ledger and its -journal; sorted by name, the ledger comes
    // first.
    ASSERT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
    const QString oldLedger = ledger.folder() + QLatin1Char('/') + aside[0];
    EXPECT_EQ(FileBytes(oldLedger), currentBytes);
    EXPECT_EQ(FileBytes(oldLedger + QStringLiteral("-journal")), journal);
    EXPECT_TRUE(out.contains(aside[0])) << out.toStdString();
    EXPECT_EQ(Run("--check", &out), 0) << out.toStdString();
    // The restored ledger says so once, to the first start on it; the backup itself carries no mark.
    Database restored;
    ASSERT_TRUE(OpenExistingDataFile(ledger.path(), restored));
    // The restored mark is reported once and then cleared. The source backup never had it.
    EXPECT_TRUE(TakeRestoredMark(restored));
    EXPECT_FALSE(TakeRestoredMark(restored));
    Database backup;
    ASSERT_TRUE(OpenExistingDataFile(other.path() + QStringLiteral("/vestamor.db"), backup));
    EXPECT_FALSE(TakeRestoredMark(backup));
}

TEST_F(LedgerCliTest, RestoreRefusesADamagedCopyAndChangesNothing) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    QTemporaryDir other;
    // A ledger that fails the check.
    MakeLedgerWithEntries(other.path(), 3);
    {
        Database conn;
        ASSERT_TRUE(conn.open(other.path() + QStringLiteral("/vestamor.db"), DatabaseKey(), false));
        conn.exec(QStringLiteral("update tFinaDetail set FinaBal=FinaBal+1"));
    }
    QFile text(other.path() + QStringLiteral("/notes.db"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray("not a ledger\n").repeated(300));
    text.close();
    {
        // A ledger is made with VESTAMOR_DB_KEY set to another value, so this test's key cannot
        // open it. The old value, or its absence, is then put back so that everything after uses
        // the usual key.
        const QByteArray keep = qgetenv("VESTAMOR_DB_KEY");
        qputenv("VESTAMOR_DB_KEY", "someone else's key");
        ASSERT_TRUE(QDir().mkpath(other.path() + QStringLiteral("/otherkey")));
        MakeLedgerWithEntries(other.path() + QStringLiteral("/otherkey"), 1);
        if (keep.isEmpty())
            qunsetenv("VESTAMOR_DB_KEY");
        else
            qputenv("VESTAMOR_DB_KEY", keep);
    }
    QTemporaryDir empty;
    {
        // A file of the engine with the key but without the ledger's tables.
        Database conn;
        // Passing true creates a file under the key that has none of the ledger's tables.
        ASSERT_TRUE(conn.open(empty.path() + QStringLiteral("/blank.db"), DatabaseKey(), true));
    }
    struct Case {
        const char* name;
        QString file;
        int code;
        const char* says;
    };
    // Only the copy that fails the check gives 1; every file that cannot be opened or used as a
    // ledger gives 2.
    const Case cases[] = {
        {"fails the check", other.path() + QStringLiteral("/vestamor.db"), 1, "未通过账本检查"},
        {"not a database", other.path() + QStringLiteral("/notes.db"), 2, "无法打开"},
        {"another key", other.path() + QStringLiteral("/otherkey/vestamor.db"), 2, "密码不符"},
        {"no tables", empty.path() + QStringLiteral("/blank.db"), 2, "不是完整的账本"},
        {"missing", other.path() + QStringLiteral("/none.db"), 2, "不存在"},
    };
    // Every refusal must leave both the ledger's bytes and the folder's file list as they were.
    const QByteArray bytes = FileBytes(ledger.path());
    const QStringList files = FilesIn(ledger.folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString out;
        EXPECT_EQ(Run({QStringLiteral("--restore"), c.file}, &out), c.code) << out.toStdString();
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.says))) << out.toStdString();
        EXPECT_EQ(FileBytes(ledger.path()), bytes);
        EXPECT_EQ(FilesIn(ledger.folder()), files);
    }
}

// Backup and restore both return 3 and change nothing while something else uses the ledger,
// whether through a program's shared use lock or through an open exclusive transaction.
TEST_F(LedgerCliTest, BackupAndRestoreRefuseWhileTheLedgerIsInUse) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    QTemporaryDir other;
    const QString good = other.path() + QStringLiteral("/vestamor.db");
    MakeLedgerWithEntries(other.path(), 2);
    const QByteArray bytes = FileBytes(ledger.path());
    const QStringList files = FilesIn(ledger.folder());
    auto expectRefused = [&](const char* who) {
        SCOPED_TRACE(who);
        QString out;
        EXPECT_EQ(Run({QStringLiteral("--restore"), good}, &out), 3) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("正被另一个运行中的程序使用"))) << out.toStdString();
        EXPECT_EQ(Run({QStringLiteral("--backup"), other.path() + QStringLiteral("/b.db")}, &out), 3) << out.toStdString();
        EXPECT_FALSE(QFile::exists(other.path() + QStringLiteral("/b.db")));
        EXPECT_EQ(FileBytes(ledger.path()), bytes);
        EXPECT_EQ(FilesIn(ledger.folder()), files);
    };
    {
        // A running program, between two operations: it holds no lock of the engine.
        LedgerUseLock running;
        // holdShared takes the use lock on the ledger's path without opening the database.
        ASSERT_TRUE(running.holdShared(ledger.path()));
        expectRefused("running program");
    }
    {
        // Another connection in the middle of something.
        Database holder;
        ASSERT_TRUE(holder.open(ledger.path(), DatabaseKey(), false));
        // BEGIN EXCLUSIVE holds the engine's lock until the ROLLBACK below.
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        expectRefused("engine lock");
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    QString out;
    // Once both holders are released, the same restore succeeds.
    EXPECT_EQ(Run({QStringLiteral("--restore"), good}, &out), 0) << out.toStdString();
}

// A restore killed at each of its steps leaves a whole ledger under the ledger's name, the old
// one or the restored one, which the next start opens as it is.
TEST_F(LedgerCliTest, ARestoreKilledAtAnyStepLeavesAWholeLedgerUnderItsName) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    const QString old = Fingerprint(ledger.path());
    QTemporaryDir other;
    const QString restored = MakeLedgerWithEntries(other.path(), 3);
    const QString good = other.path() + QStringLiteral("/vestamor.db");
    for (int step : {0, 1}) {
        SCOPED_TRACE(step);
        // Each step runs in a forked child so that SIGKILL ends only the child. The hook kills it
        // when the restore reaches the chosen step.
        const pid_t child = ::fork();
        if (child == 0) {
            SetRestoreStepHook([step](int at) {
                if (at == step)
                    ::raise(SIGKILL);
            });
            QString text;
            QTextStream out(&text);
            RunLedgerCommand({QStringLiteral("vestamor"), QStringLiteral("--restore"), good}, ledger.path(), out);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child must die by a signal; reaching _exit(0) would mean the chosen step never came.
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(QFile::exists(ledger.path()));
        // Killed at step 0 or step 1, the ledger's name still holds the old content, and opening
        // it does not count as a first run.
        EXPECT_EQ(Fingerprint(ledger.path()), old);
        Database conn;
        bool firstRun = true;
        QString failure;
        ASSERT_TRUE(OpenDataFileAt(ledger.path(), conn, firstRun, &failure)) << failure.toStdString();
        EXPECT_FALSE(firstRun);
        conn.close();
        // The copy the killed restore staged goes at the next start; the old ledger's second
        // name stays for the user.
        EXPECT_TRUE(QDir(ledger.folder()).entryList({QStringLiteral("vestamor.db.restore-*")}).isEmpty());
        EXPECT_FALSE(QDir(ledger.folder()).entryList({QStringLiteral("vestamor.db.before-restore-*")}).isEmpty());
    }
    QString out;
    // A restore allowed to finish then puts the copy in place.
    EXPECT_EQ(Run({QStringLiteral("--restore"), good}, &out), 0) << out.toStdString();
    EXPECT_EQ(Fingerprint(ledger.path()), restored);
}

TEST_F(LedgerCliTest, AMissingLedgerWithItsRestoreTracesBesideItIsNotReplacedByAnEmptyOne) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    const QString aside = ledger.path() + QStringLiteral(".before-restore-20261213-101010");
    // With the ledger moved to a before-restore- name and nothing left at its path, opening must
    // fail rather than create an empty ledger.
    ASSERT_TRUE(QFile::rename(ledger.path(), aside));
    Database conn;
    bool firstRun = false;
    QString failure;
    EXPECT_FALSE(OpenDataFileAt(ledger.path(), conn, firstRun, &failure));
    EXPECT_FALSE(QFile::exists(ledger.path()));
    // The failure message names --restore and the native path of the file that was set aside.
    EXPECT_TRUE(failure.contains(QStringLiteral("--restore"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(aside))) << failure.toStdString();
    // As the message says, the file found restores the ledger.
    QString out;
    EXPECT_EQ(Run({QStringLiteral("--restore"), aside}, &out), 0) << out.toStdString();
    Database reopened;
    ASSERT_TRUE(OpenExistingDataFile(ledger.path(), reopened));
    // Restoring from that file brings back the single posted entry.
    EXPECT_EQ(ScalarInt(reopened, QStringLiteral("select count(*) from tFinaDetail")), 1);
}

TEST_F(LedgerCliTest, BackupAndRestoreNameAMissingFolder) {
    ledger.conn.close();
    QTemporaryDir other;
    const QString ledgerInNoFolder = other.path() + QStringLiteral("/没有这个文件夹/vestamor.db");
    for (const char* flag : {"--backup", "--restore"}) {
        SCOPED_TRACE(flag);
        QString text;
        QTextStream out(&text);
        // The argument is the existing ledger in both cases, so the 2 and the missing-file message
        // can only come from the missing folder on the ledger path, not from the in-use check.
        const auto code = RunLedgerCommand({QStringLiteral("vestamor"), QString::fromLatin1(flag), ledger.path()},
                                           ledgerInNoFolder, out);
        EXPECT_EQ(code, 2);
        EXPECT_TRUE(text.contains(QStringLiteral("不存在"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("正被另一个运行中的程序使用"))) << text.toStdString();
    }
}

TEST_F(LedgerCliTest, ADayTotalStoredAsAFractionIsReportedAndRepaired) {
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    // Adding 0.4 makes a day total a non-integer. The check reports it, the repair mends it, and
    // the check then passes.
    ledger.conn.exec(QStringLiteral("update tFinaDaySum set SumAmt=SumAmt+0.4"));
    ledger.conn.close();
    QString out;
    EXPECT_EQ(Run("--check", &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("不是整数"))) << out.toStdString();
    EXPECT_EQ(Run("--repair", &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("账本无需修改"))) << out.toStdString();
    EXPECT_EQ(Run("--check", &out), 0) << out.toStdString();
}

}  // namespace
}  // namespace vestamor::testing
