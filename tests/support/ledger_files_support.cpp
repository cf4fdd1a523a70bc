/*
 * Builds ledger files for tests and inspects them. `AddEntries` writes known incomes, and
 * `Fingerprint` sums a ledger into one comparable line. `MakeLedgerWithEntries` and
 * `MakeCrashedLedger` both build on these, and the crashed one returns the fingerprint that
 * journal playback should restore. The rest reads files and folders and runs a program as an
 * unprivileged user.
 */
#include "ledger_files_support.h"

#include "temp_ledger.h"

#include "data/data_file.h"
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vestamor::testing {

namespace {

// Entry k stores k * 10000 and a running balance. For 3 entries the amounts are 10000, 20000 and
// 30000, the balances are 10000, 30000 and 60000, and account 1 ends at 60000. The day of month is
// k padded to two digits.
void AddEntries(Database& conn, int entries) {
    // Incomes of 1..n yuan to account 1 on consecutive days, with their numbers and balances.
    long long balance = 0;
    for (int k = 1; k <= entries; ++k) {
        balance += k * 10000LL;
        Statement insert(conn, QStringLiteral(
            "insert into tFinaDetail(BusiDate, OccurAmt, FinaID, ItemName, BusiDir, FinaBal, DayRecNo, FinaRecNo)"
            " values (:Day, :Amt, 1, '工资', 2, :Bal, 1, :No)"));
        insert.bind(":Day", QStringLiteral("2026-03-%1").arg(k, 2, 10, QLatin1Char('0')))
            .bind(":Amt", k * 10000LL)
            .bind(":Bal", balance)
            .bind(":No", k);
        insert.run();
    }
    Statement account(conn, QStringLiteral("update dFinaInfo set FinaBal=:Bal where FinaID=1"));
    account.bind(":Bal", balance);
    account.run();
}

}  // namespace

// Open or read failures come back as marked text instead of throwing, so a comparison of
// fingerprints fails and shows why. A query that yields no row gives an empty string.
QString Fingerprint(const QString& ledgerPath) {
    Database conn;
    QString failure;
    if (!OpenDataFileForReading(ledgerPath, conn, &failure))
        return QStringLiteral("<cannot open: %1>").arg(failure);
    try {
        Statement stmt(conn, QStringLiteral(
            "select (select count(*) || '/' || ifnull(sum(OccurAmt), 0) from tFinaDetail) || ' ' ||"
            " (select count(*) || '/' || ifnull(sum(length(ItemValue)), 0) from dSysCfg) || ' ' ||"
            " (select group_concat(FinaBal) from dFinaInfo)"));
        return stmt.step() ? stmt.text(0) : QString();
    } catch (const DbError& e) {
        return QStringLiteral("<cannot read: %1>").arg(e.text());
    }
}

// The inner scope closes the connection before `Fingerprint` opens the same file again.
QString MakeLedgerWithEntries(const QString& folder, int entries) {
    {
        Database conn;
        bool firstRun = false;
        QString failure;
        EXPECT_TRUE(OpenDataFileIn(folder, conn, firstRun, &failure)) << failure.toStdString();
        Transaction tx(conn);
        AddEntries(conn, entries);
        tx.commit();
    }
    return Fingerprint(folder + QStringLiteral("/vestamor.db"));
}

// The ledger is built in a scratch folder, and only copies taken mid-write reach `folder`. The
// 1500 padding rows of 300 characters make the file span many pages.
QString MakeCrashedLedger(const QString& folder, int entries) {
    QTemporaryDir work;
    const QString path = work.path() + QStringLiteral("/vestamor.db");
    Database conn;
    bool firstRun = false;
    QString failure;
    EXPECT_TRUE(OpenDataFileIn(work.path(), conn, firstRun, &failure)) << failure.toStdString();
    {
        Transaction tx(conn);
        AddEntries(conn, entries);
        Statement pad(conn, QStringLiteral("insert into dSysCfg(ItemName, ItemValue, RecNo) values('Pad', :Text, :No)"));
        for (int k = 1; k <= 1500; ++k) {
            pad.bind(":Text", QString(300, QChar(u'a' + k % 26))).bind(":No", k);
            pad.run();
        }
        tx.commit();
    }
    // Closing first lets `Fingerprint` read the committed state, which is what playing back the
    // journal must restore.
    conn.close();
    const QString before = Fingerprint(path);
    EXPECT_TRUE(conn.open(path, DatabaseKey(), false, &failure)) << failure.toStdString();
    // A cache of a few pages makes the engine write changed pages into the ledger long before
    // the commit, as a large write on a busy machine does.
    conn.exec(QStringLiteral("PRAGMA cache_size=5"));
    // The write lock is taken and the pages are changed, but nothing is committed.
    conn.exec(QStringLiteral("BEGIN IMMEDIATE"));
    conn.exec(QStringLiteral("update dSysCfg set ItemValue=ItemValue || 'changed' where ItemName='Pad'"));
    conn.exec(QStringLiteral("update tFinaDetail set OccurAmt=OccurAmt+1"));
    // The files as they stand now are what the crash leaves.
    EXPECT_TRUE(QFile::copy(path, folder + QStringLiteral("/vestamor.db")));
    EXPECT_TRUE(QFile::copy(path + QStringLiteral("-journal"), folder + QStringLiteral("/vestamor.db-journal")));
    // This rolls back the scratch copy only; the scratch folder is removed when `work` goes out of
    // scope.
    conn.exec(QStringLiteral("ROLLBACK"));
    return before;
}

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as the bytes "<missing>", so comparisons against real
    // content fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

int RunUnprivileged(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                    QString* output) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // As root, `setpriv` switches to uid and gid 65534 and drops supplementary groups before
    // starting the program.
    if (::geteuid() == 0) {
        QStringList wrapped{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                            QStringLiteral("--clear-groups"), program};
        wrapped += arguments;
        process.start(QStringLiteral("setpriv"), wrapped);
    } else {
        process.start(program, arguments);
    }
    // The wait is limited to two minutes. The output is read before any kill, so a hung run still
    // reports what it printed.
    const bool finished = process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // A crash counts as -1, the same as a timeout.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void OpenToUnprivileged(const QString& path) {
    QString at = QFileInfo(path).absoluteFilePath();
    // The walk adds read and enter rights for group and others to the path and each parent,
    // stopping at /tmp or at the root. For /tmp/a/b this touches /tmp/a/b and /tmp/a.
    while (at.size() > 1 && at != QStringLiteral("/tmp")) {
        QFile::setPermissions(at, QFile::permissions(at) | QFileDevice::ExeOther | QFileDevice::ReadOther |
                                      QFileDevice::ExeGroup | QFileDevice::ReadGroup);
        at = QFileInfo(at).absolutePath();
    }
}

}  // namespace vestamor::testing
