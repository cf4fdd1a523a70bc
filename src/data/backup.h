#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace vestamor {

class Database;

// Copies of the ledger, and knowing whether a program is working on it.

// Writes a consistent copy of the ledger open on `source` to `target` through the engine's online
// backup, protected by the same key. The copy is written under a name of its own beside `target`
// and renamed only when complete, so `target` is never a half copy; an existing `target` is
// refused and left as it is. False with `failure` set when no copy was made.
bool BackupDatabase(Database& source, const QString& target, QString* failure = nullptr);

// The same from the ledger file at `ledgerPath`, on a connection of its own that only reads.
bool BackupDataFile(const QString& ledgerPath, const QString& target, QString* failure = nullptr);

// A ledger just put back from a backup carries a mark until the program first starts on it, so
// that what would post by itself (recurring entries) is shown to the household instead: the
// entries of the days since the backup may be anywhere. MarkRestoredLedger writes the mark into
// the file at `path` (a restore's own copy, before it takes the ledger's name); TakeRestoredMark
// says whether `conn` carries it and removes it, in one transaction.
bool MarkRestoredLedger(const QString& path, QString* failure = nullptr);
bool TakeRestoredMark(Database& conn);

// Daily copies: "backups/vestamor-YYYYMMDD.db" in the ledger's folder, the newest 14 kept (a
// ledger of another name, e.g. family.db, has "backups/family-YYYYMMDD.db").
inline constexpr int kDailyBackupsKept = 14;
QString BackupFolder(const QString& ledgerPath);
QString DailyBackupPath(const QString& ledgerPath, const QDate& day);

struct DailyBackup {
    QString path;       // today's copy
    bool made = false;  // made by this call (false when it was already there or failed)
    QStringList removed;  // older copies deleted to keep the newest ones
    QString failure;
};

// Makes the copy of `today` unless it exists, then deletes the oldest copies named
// "<ledger name>-YYYYMMDD.db" beyond `keep`; nothing else in the folder is touched.
DailyBackup MakeDailyBackup(const QString& ledgerPath, const QDate& today, int keep = kDailyBackupsKept);

// Runs MakeDailyBackup on a thread of its own, so that copying a large ledger never holds up the
// window. The destructor waits for it to finish.
class DailyBackupRunner {
public:
    DailyBackupRunner();
    ~DailyBackupRunner();
    DailyBackupRunner(const DailyBackupRunner&) = delete;
    DailyBackupRunner& operator=(const DailyBackupRunner&) = delete;

    // `done`, when given, is called with what the run did on the thread of `context`, unless
    // `context` is gone by then.
    void start(const QString& ledgerPath, const QDate& today, QObject* context = nullptr,
               std::function<void(const DailyBackup&)> done = {});
    // Waits for the copy; true when it finished within `msecs`.
    bool wait(int msecs = -1);
    // What the run did; valid once wait() returned true.
    const DailyBackup& result() const { return result_; }

private:
    std::unique_ptr<QThread> thread_;
    DailyBackup result_;
};

// The mark of a running program on its ledger: for its whole life the program holds a shared
// advisory lock (flock) on the ledger's folder, and the commands that replace or copy the ledger
// take it exclusively, so they can tell a running program even while it holds no lock of the
// engine between two operations. The lock goes with the process, also when it is killed.
class LedgerUseLock {
public:
    LedgerUseLock() = default;
    ~LedgerUseLock();
    LedgerUseLock(const LedgerUseLock&) = delete;
    LedgerUseLock& operator=(const LedgerUseLock&) = delete;

    // Taken by the program as it starts; waits up to `waitMsecs` while a restore holds the folder.
    // False when the lock could not be had (the program then goes on without it).
    bool holdShared(const QString& ledgerPath, int waitMsecs = 10000);
    // Taken by --backup and --restore: false at once when a running program holds the folder.
    bool tryExclusive(const QString& ledgerPath);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Whether any process holds the ledger through the engine right now: a write under way, or a
// connection that keeps it from being locked exclusively. A journal left by a crash does not
// count. Waits up to `waitMsecs` for a lock to go.
bool LedgerHeldByEngine(const QString& ledgerPath, int waitMsecs = 1000);

}  // namespace vestamor
