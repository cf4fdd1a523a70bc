/*
 * Finds the ledger's files whose permission bits grant anything to group or others, and takes
 * those bits away. LedgerFiles gathers the names: glob matches beside the ledger, then the backup
 * folder itself and each file directly inside it. LedgerFilesOpenToOthers keeps those with group
 * or other bits set, and MakeLedgerFilesPrivate changes each of them, stopping at the first one
 * that fails.
 */
#include "data/ledger_privacy.h"

#include "data/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vestamor {

namespace {

constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t kPrivateFolder = S_IRWXU;

// Uses lstat, so a symlink's own mode is checked, not its target's; a path that cannot be examined
// counts as closed. Example: mode 0644 has bits in 077 and gives true; 0600 gives false.
bool OpenToOthers(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

// The ledger's own files and the copies kept beside it and in its backup folder.
QStringList LedgerFiles(const QString& ledgerPath) {
    QStringList files;
    const QFileInfo ledger(ledgerPath);
    QDir beside = ledger.absoluteDir();
    // Only regular files match, hidden ones included; the journal is matched by its exact name.
    for (const QString& name : beside.entryList({ledger.fileName(), ledger.fileName() + QStringLiteral("-journal"),
                                                 ledger.fileName() + QStringLiteral(".bak-*"),
                                                 ledger.fileName() + QStringLiteral(".before-restore-*"),
                                                 ledger.fileName() + QStringLiteral(".restore-*")},
                                                QDir::Files | QDir::Hidden))
        files << beside.filePath(name);
    const QString backups = BackupFolder(ledgerPath);
    if (QFileInfo(backups).isDir()) {
        // The folder is listed itself so that its own mode is checked; subfolders inside it are
        // not walked.
        files << backups;
        QDir folder(backups);
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
            files << folder.filePath(name);
    }
    return files;
}

}  // namespace

QStringList LedgerFilesOpenToOthers(const QString& ledgerPath) {
    QStringList open;
    for (const QString& file : LedgerFiles(ledgerPath))
        if (OpenToOthers(file))
            open << file;
    return open;
}

bool MakeLedgerFilesPrivate(const QString& ledgerPath, QString* failure) {
    // Files changed before a failure stay changed; the result reports only the first path that
    // could not be changed.
    for (const QString& file : LedgerFilesOpenToOthers(ledgerPath)) {
        // A folder gets 0700 rather than 0600, so its owner can still enter it.
        const bool folder = QFileInfo(file).isDir();
        if (::chmod(QFile::encodeName(file).constData(), folder ? kPrivateFolder : kPrivateFile) != 0) {
            if (failure)
                *failure = QDir::toNativeSeparators(file);
            return false;
        }
    }
    return true;
}

}  // namespace vestamor
