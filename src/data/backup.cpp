#include "data/backup.h"

#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_files.h"
#include "data/private_files.h"
#include "data/schema.h"
#include "common/engine_errors.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QPointer>

#include <sqlcipher/sqlite3.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace vestamor {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The daily copies carry the name of their ledger ("vestamor" for vestamor.db), so two ledgers
// kept in one folder (--data) never take each other's copies or prune each other's.
QString dailyStem(const QString& ledgerPath) {
    const QString stem = QFileInfo(ledgerPath).completeBaseName();
    return stem.isEmpty() ? QStringLiteral("vestamor") : stem;
}

QRegularExpression dailyName(const QString& ledgerPath) {
    return QRegularExpression(QStringLiteral("^%1-\\d{8}\\.db$").arg(QRegularExpression::escape(dailyStem(ledgerPath))));
}

}  // namespace

bool BackupDatabase(Database& source, const QString& target, QString* failure) {
    auto fail = [failure](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (!source.isOpen())
        return fail(QStringLiteral("账本未打开"));
    if (QFileInfo::exists(target))
        return fail(QStringLiteral("文件 %1 已存在, 未覆盖").arg(native(target)));
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetFolder).isDir())
        return fail(QStringLiteral("文件夹 %1 不存在").arg(native(targetFolder)));
    // A copy to the same name cut short by a run that was killed is no use to anyone.
    RemoveLeftoverBuilds(target);
    // Named like an unfinished ledger build, so that a copy cut short is cleaned up as one.
    const QString building = target + QStringLiteral(".new-%1-%2")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    auto removeBuilding = [&building] {
        QFile::remove(building);
        QFile::remove(JournalPath(building));
    };
    {
        Database copy;
        QString why;
        if (!copy.open(building, DatabaseKey(), true, &why)) {
            removeBuilding();
            return fail(QStringLiteral("无法创建 %1: %2").arg(native(target), DescribeEngineError(copy.openErrorCode(), why)));
        }
        sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (!backup) {
            why = DescribeEngineError(sqlite3_extended_errcode(copy.handle()), QString::fromUtf8(sqlite3_errmsg(copy.handle())));
            copy.close();
            removeBuilding();
            return fail(QStringLiteral("无法复制账本: %1").arg(why));
        }
        // A few hundred pages at a time, so that a save by the program waits at most for one
        // step of the copy. A save by another connection between two steps makes the engine start
        // the copy again, so the copy is still one moment of the ledger; after such a save the
        // copy lets the ledger be a moment before it starts again, as a household typing entries
        // soon saves the next. It never takes the ledger for the rest of the copy in one step: on
        // a large ledger that held every save up for seconds, longer than a save waits for a lock.
        constexpr int kPagesPerStep = 256;
        constexpr int kQuietAfterSaveMs = 2000;
        constexpr int kRestartsAllowed = 1000;
        int stepped = SQLITE_OK;
        int restarts = 0;
        int lastRemaining = -1;
        int waits = 0;
        while (stepped == SQLITE_OK) {
            stepped = sqlite3_backup_step(backup, kPagesPerStep);
            // A save that is committing holds the ledger a moment: wait for it as a save would.
            if ((stepped & 0xFF) == SQLITE_BUSY || (stepped & 0xFF) == SQLITE_LOCKED) {
                if (++waits >= 200)
                    break;
                sqlite3_sleep(50);
                stepped = SQLITE_OK;
                continue;
            }
            waits = 0;
            const int remaining = sqlite3_backup_remaining(backup);
            if (stepped == SQLITE_OK && lastRemaining >= 0 && remaining > lastRemaining) {
                if (++restarts > kRestartsAllowed) {
                    stepped = SQLITE_BUSY;
                    break;
                }
                sqlite3_sleep(kQuietAfterSaveMs);
            }
            lastRemaining = remaining;
        }
        const int finished = sqlite3_backup_finish(backup);
        if (stepped != SQLITE_DONE || finished != SQLITE_OK) {
            const int code = stepped != SQLITE_DONE ? stepped : finished;
            why = DescribeEngineError(code, QString::fromUtf8(sqlite3_errstr(code)));
            copy.close();
            removeBuilding();
            return fail(QStringLiteral("无法复制账本: %1").arg(why));
        }
    }
    QFile built(building);
    if (!built.rename(target)) {
        const QString why = built.errorString();
        removeBuilding();
        return fail(QStringLiteral("无法写入 %1: %2").arg(native(target), why));
    }
    return true;
}

bool BackupDataFile(const QString& ledgerPath, const QString& target, QString* failure) {
    Database source;
    if (!OpenDataFileForReading(ledgerPath, source, failure))
        return false;
    return BackupDatabase(source, target, failure);
}

QString BackupFolder(const QString& ledgerPath) {
    return QFileInfo(ledgerPath).absolutePath() + QStringLiteral("/backups");
}

QString DailyBackupPath(const QString& ledgerPath, const QDate& day) {
    return BackupFolder(ledgerPath) + QLatin1Char('/') + dailyStem(ledgerPath) + QLatin1Char('-') +
           day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db");
}

DailyBackup MakeDailyBackup(const QString& ledgerPath, const QDate& today, int keep) {
    DailyBackup result;
    result.path = DailyBackupPath(ledgerPath, today);
    const QString folder = BackupFolder(ledgerPath);
    if (!MakePrivateFolder(folder)) {
        result.failure = QStringLiteral("无法建立备份文件夹 %1").arg(native(folder));
        return result;
    }
    QDir dir(folder);
    // Copies cut short by an earlier run that died.
    QStringList cutShort;
    for (const QString& name : dir.entryList({dailyStem(ledgerPath) + QStringLiteral("-*.db.new-*")}, QDir::Files))
        cutShort << name.left(name.indexOf(QStringLiteral(".new-")));
    cutShort.removeDuplicates();
    for (const QString& name : cutShort)
        RemoveLeftoverBuilds(dir.filePath(name));
    if (!QFileInfo::exists(result.path))
        result.made = BackupDataFile(ledgerPath, result.path, &result.failure);
    // The names carry the day, so their order is the order of the days.
    QStringList copies;
    const QRegularExpression daily = dailyName(ledgerPath);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        if (daily.match(name).hasMatch())
            copies << name;
    }
    while (copies.size() > keep) {
        const QString oldest = copies.takeFirst();
        if (dir.remove(oldest))
            result.removed << oldest;
    }
    return result;
}

DailyBackupRunner::DailyBackupRunner() = default;

DailyBackupRunner::~DailyBackupRunner() { wait(); }

void DailyBackupRunner::start(const QString& ledgerPath, const QDate& today, QObject* context,
                              std::function<void(const DailyBackup&)> done) {
    wait();
    QPointer<QObject> receiver(context);
    thread_.reset(QThread::create([this, ledgerPath, today, receiver, done] {
        result_ = MakeDailyBackup(ledgerPath, today);
        if (done && receiver) {
            const DailyBackup result = result_;
            QMetaObject::invokeMethod(receiver.data(), [done, result] { done(result); }, Qt::QueuedConnection);
        }
    }));
    thread_->start(QThread::LowPriority);
}

bool DailyBackupRunner::wait(int msecs) {
    if (!thread_)
        return true;
    return thread_->wait(msecs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(msecs));
}

LedgerUseLock::~LedgerUseLock() { release(); }

#ifdef Q_OS_UNIX

namespace {

int openFolder(const QString& ledgerPath) {
    const QByteArray folder = QFile::encodeName(QFileInfo(ledgerPath).absolutePath());
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

bool LedgerUseLock::holdShared(const QString& ledgerPath, int waitMsecs) {
    release();
    const int fd = openFolder(ledgerPath);
    if (fd < 0)
        return false;
    QDeadlineTimer deadline(waitMsecs);
    for (;;) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        if (errno != EWOULDBLOCK || deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    ::close(fd);
    return false;
}

bool LedgerUseLock::tryExclusive(const QString& ledgerPath) {
    release();
    const int fd = openFolder(ledgerPath);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return true;
    }
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    // A folder that cannot be locked at all (a file system without flock) tells nothing; the
    // engine's own locks are asked next.
    return !taken;
}

void LedgerUseLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

#else

bool LedgerUseLock::holdShared(const QString&, int) { return false; }
bool LedgerUseLock::tryExclusive(const QString&) { return true; }
void LedgerUseLock::release() {}

#endif

bool LedgerHeldByEngine(const QString& ledgerPath, int waitMsecs) {
    if (!QFileInfo::exists(ledgerPath))
        return false;
    QFile journal(JournalPath(ledgerPath));
    const bool journalInUse = journal.open(QIODevice::ReadOnly) && journal.read(1) != QByteArray(1, '\0') &&
                              journal.size() > 0;
    journal.close();
    Database probe;
    if (journalInUse) {
        // A journal that the engine does not call hot belongs to a write under way; a hot one
        // was left by a crash and holds nobody.
        if (probe.openReadOnly(ledgerPath, DatabaseKey()))
            return true;
        return probe.openFailedOnLock();
    }
    if (!probe.open(ledgerPath, DatabaseKey(), false))
        return probe.openFailedOnLock();
    if (probe.isReadOnly())
        return false;
    sqlite3_busy_timeout(probe.handle(), waitMsecs);
    const int rc = sqlite3_exec(probe.handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(probe.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

namespace {

const char kRestoredMarkTable[] = "dRestoredMark";

}  // namespace

bool MarkRestoredLedger(const QString& path, QString* failure) {
    Database conn;
    if (!OpenExistingDataFile(path, conn, failure))
        return false;
    try {
        Transaction tx(conn);
        conn.exec(QStringLiteral("create table if not exists %1(ID INTEGER PRIMARY KEY, RestoredAt TEXT)")
                      .arg(QLatin1String(kRestoredMarkTable)));
        Statement mark(conn, QStringLiteral("insert into %1(RestoredAt) values(:RestoredAt)").arg(QLatin1String(kRestoredMarkTable)));
        mark.bind(":RestoredAt", QDateTime::currentDateTime());
        mark.run();
        tx.commit();
    } catch (const DbError& e) {
        if (failure)
            *failure = e.text();
        return false;
    }
    return true;
}

bool TakeRestoredMark(Database& conn) {
    if (conn.isReadOnly() || !HasTable(conn, QLatin1String(kRestoredMarkTable)))
        return false;
    Transaction tx(conn);
    conn.exec(QStringLiteral("drop table %1").arg(QLatin1String(kRestoredMarkTable)));
    tx.commit();
    return true;
}

}  // namespace vestamor
