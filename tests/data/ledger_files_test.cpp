/*
 * Tests what OpenDataFileIn does to a ledger folder before it opens vestamor.db. It removes
 * leftover build files of ended or old builds, plays back the ledger's own journal after a crash,
 * and removes a journal whose ledger is gone. It sets aside a journal that does not belong to the
 * file, and it opens a ledger it cannot write as read-only without changing it. The read-only
 * cases run a copy of this test program as an unprivileged user through RunUnprivileged; the child
 * test learns its folder from environment variables.
 */
#include "data_test_util.h"
#include "ledger_files_support.h"
#include "temp_ledger.h"

#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

QString LedgerIn(const QTemporaryDir& dir) { return dir.path() + QStringLiteral("/vestamor.db"); }

// Writes placeholder bytes and can backdate the modification time; an ASSERT failing in this void
// helper ends only the helper, not the calling test.
void Touch(const QString& path, const QDateTime& modified = QDateTime()) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a ledger");
    file.flush();
    if (modified.isValid()) {
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// A process number that surely runs no more: that of a child that has ended.
qint64 EndedPid() {
    QProcess child;
    // Runs a command that exits at once and waits up to 30 seconds; once it has ended, its process
    // number belongs to no running child.
    child.start(QStringLiteral("true"));
    EXPECT_TRUE(child.waitForFinished(30000));
    // Falls back to 999999 when the ended child reports no process number.
    return child.processId() ? child.processId() : 999999;
}

TEST(LeftoverBuilds, ThoseOfEndedOrOldBuildsGoTheRestStay) {
    QTemporaryDir dir;
    const qint64 dead = EndedPid();
    const qint64 me = QCoreApplication::applicationPid();
    // Build files are named vestamor.db.new-<pid>-<hex>: one whose process has ended goes along
    // with its journal; one of this running process dated 120 seconds back goes as old; the fresh
    // one stays.
    const QString ended = QStringLiteral("vestamor.db.new-%1-0badc0de").arg(dead);
    const QString old = QStringLiteral("vestamor.db.new-%1-0000abcd").arg(me);
    const QString live = QStringLiteral("vestamor.db.new-%1-1234abcd").arg(me);
    Touch(dir.filePath(ended));
    Touch(dir.filePath(ended + QStringLiteral("-journal")));
    Touch(dir.filePath(old), QDateTime::currentDateTime().addSecs(-120));
    Touch(dir.filePath(live));
    // Not of the build pattern: someone's own files.
    for (const char* other : {"vestamor.db.new-notes.txt", "vestamor.db.bak-20260101-101010", "other.db.new-1-ab"})
        Touch(dir.filePath(QString::fromLatin1(other)));

    Database conn;
    bool firstRun = false;
    QString failure;
    // Opening the folder is what clears the leftovers; firstRun is true because no vestamor.db
    // existed.
    ASSERT_TRUE(OpenDataFileIn(dir.path(), conn, firstRun, &failure)) << failure.toStdString();
    EXPECT_TRUE(firstRun);
    EXPECT_EQ(FilesIn(dir.path()),
              (QStringList{QStringLiteral("other.db.new-1-ab"), QStringLiteral("vestamor.db"),
                           QStringLiteral("vestamor.db.bak-20260101-101010"), live,
                           QStringLiteral("vestamor.db.new-notes.txt")}));
}

TEST(StaleJournal, OwnJournalOfACrashIsPlayedBackOnTheNextStart) {
    QTemporaryDir dir;
    // Leaves a ledger with its own journal and returns the fingerprint the ledger must have once
    // that journal is played back.
    const QString before = MakeCrashedLedger(dir.path());
    EXPECT_EQ(ForeignJournalReason(LedgerIn(dir)), QString());
    Database conn;
    bool firstRun = true;
    QString failure;
    ASSERT_TRUE(OpenDataFileIn(dir.path(), conn, firstRun, &failure)) << failure.toStdString();
    EXPECT_FALSE(firstRun);
    conn.close();
    EXPECT_EQ(Fingerprint(LedgerIn(dir)), before);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("vestamor.db")});
}

TEST(StaleJournal, OrphanJournalIsRemovedBeforeANewLedgerIsMade) {
    QTemporaryDir dir;
    MakeCrashedLedger(dir.path());
    // Removes the ledger so that only its journal is left behind.
    ASSERT_TRUE(QFile::remove(LedgerIn(dir)));
    Database conn;
    bool firstRun = false;
    QString failure;
    ASSERT_TRUE(OpenDataFileIn(dir.path(), conn, firstRun, &failure)) << failure.toStdString();
    EXPECT_TRUE(firstRun);
    // A new ledger is made with its 36 seeded rows and no details, passes the integrity check, and
    // the orphan journal is gone.
    EXPECT_EQ(ScalarInt(conn, "select count(*) from dSysCfg"), 36);
    EXPECT_EQ(ScalarInt(conn, "select count(*) from tFinaDetail"), 0);
    EXPECT_EQ(Column(conn, "PRAGMA integrity_check"), QStringList{"ok"});
    EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("vestamor.db")});
}

TEST(StaleJournal, JournalOfALedgerReplacedByHandIsSetAsideNotPlayedBack) {
    QTemporaryDir dir;
    QTemporaryDir earlier;
    MakeCrashedLedger(dir.path());
    const QString copy = MakeLedgerWithEntries(earlier.path(), 2);
    const QByteArray journal = FileBytes(LedgerIn(dir) + QStringLiteral("-journal"));
    // The user puts an earlier copy in place of the crashed ledger.
    ASSERT_TRUE(QFile::remove(LedgerIn(dir)));
    ASSERT_TRUE(QFile::copy(LedgerIn(earlier), LedgerIn(dir)));
    // Once an earlier copy replaces the crashed file, the journal counts as foreign.
    EXPECT_NE(ForeignJournalReason(LedgerIn(dir)), QString());

    Database conn;
    bool firstRun = true;
    QString failure;
    ASSERT_TRUE(OpenDataFileIn(dir.path(), conn, firstRun, &failure)) << failure.toStdString();
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(Column(conn, "PRAGMA integrity_check"), QStringList{"ok"});
    conn.close();
    EXPECT_EQ(Fingerprint(LedgerIn(dir)), copy);
    // The foreign journal is renamed to vestamor.db-journal.foreign-*, kept byte for byte, and the
    // copy is opened unchanged.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("vestamor.db-journal.foreign-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(FileBytes(dir.filePath(aside[0])), journal) << "the journal is kept as it was";
    EXPECT_FALSE(QFile::exists(LedgerIn(dir) + QStringLiteral("-journal")));
}

TEST(StaleJournal, JournalsTheEngineIgnoresAreLeftToIt) {
    QTemporaryDir dir;
    MakeLedgerWithEntries(dir.path(), 1);
    const QString journal = LedgerIn(dir) + QStringLiteral("-journal");
    // An empty file, 4096 zero bytes and plain text are none of them called foreign, and nothing
    // is set aside.
    for (const QByteArray& bytes : {QByteArray(), QByteArray(4096, '\0'), QByteArray("not a journal at all")}) {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_EQ(ForeignJournalReason(LedgerIn(dir)), QString());
        EXPECT_EQ(SetAsideForeignJournal(LedgerIn(dir)), QString());
    }
}

// Run only inside a copy of this program started by ReadOnlyLedger below, as an ordinary user.
TEST(ReadOnlyChild, OpensTheLedgerAsItFindsIt) {
    const QString folder = qEnvironmentVariable("VESTAMOR_TEST_READONLY_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a child of ReadOnlyLedger";
    const bool blank = qEnvironmentVariable("VESTAMOR_TEST_READONLY_BLANK") == QStringLiteral("1");
    Database conn;
    bool firstRun = true;
    QString failure;
    const bool opened = OpenDataFileIn(folder, conn, firstRun, &failure);
    // firstRun is false even for the empty file, since a file was there.
    EXPECT_FALSE(firstRun);
    if (blank) {
        EXPECT_FALSE(opened);
        // A read-only empty file cannot become a ledger, so opening fails with a message
        // containing 只读.
        EXPECT_TRUE(failure.contains(QStringLiteral("只读"))) << failure.toStdString();
        return;
    }
    ASSERT_TRUE(opened) << failure.toStdString();
    EXPECT_TRUE(conn.isReadOnly());
    EXPECT_EQ(ScalarInt(conn, "select count(*) from tFinaDetail"), 2);
    // Writes through the read-only connection throw.
    EXPECT_THROW(conn.exec(QStringLiteral("update dFinaInfo set FinaName='x'")), DbError);
}

TEST(ReadOnlyLedger, OpensForReadingWithoutChangingAnything) {
    struct Case {
        const char* name;
        QFileDevice::Permissions file;
        QFileDevice::Permissions folder;
        bool blank;
    };
    const auto all = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto writeAll = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const auto enterAll = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // A read-only file in a writable folder, a writable file in a folder with no write permission,
    // and a read-only empty file.
    const Case cases[] = {
        {"read-only file", all, all | writeAll | enterAll, false},
        {"read-only folder", all | writeAll, all | enterAll, false},
        {"read-only blank file", all, all | writeAll | enterAll, true},
    };
    QTemporaryDir programDir;
    // The copied program's folder is opened to the unprivileged user so that the child can run it.
    OpenToUnprivileged(programDir.path());
    const QString program = programDir.path() + QStringLiteral("/data_tests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        OpenToUnprivileged(dir.path());
        if (c.blank) {
            Touch(LedgerIn(dir));
            // Cuts the placeholder bytes to leave a zero-length ledger file.
            QFile::resize(LedgerIn(dir), 0);
        } else {
            MakeLedgerWithEntries(dir.path(), 2);
        }
        const QByteArray bytes = FileBytes(LedgerIn(dir));
        ASSERT_TRUE(QFile::setPermissions(LedgerIn(dir), c.file));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), c.folder));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESTAMOR_TEST_READONLY_FOLDER"), dir.path());
        env.insert(QStringLiteral("VESTAMOR_TEST_READONLY_BLANK"), c.blank ? QStringLiteral("1") : QStringLiteral("0"));
        QString output;
        // Runs only the ReadOnlyChild test; checking the output for one passed test shows that the
        // child ran rather than skipped.
        EXPECT_EQ(RunUnprivileged(program, {QStringLiteral("--gtest_filter=ReadOnlyChild.*")}, env, &output), 0)
            << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        // The file's bytes are unchanged and no journal or other file was created beside it.
        EXPECT_EQ(FileBytes(LedgerIn(dir)), bytes);
        EXPECT_EQ(FilesIn(dir.path()), QStringList{QStringLiteral("vestamor.db")});
        // Restores write permission on the folder so that QTemporaryDir can remove it.
        QFile::setPermissions(dir.path(), all | writeAll | enterAll);
    }
}

}  // namespace
