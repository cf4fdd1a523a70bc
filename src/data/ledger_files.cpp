/*
 * Inspects the files beside a ledger. A rollback journal is judged foreign when its header does
 * not fit the ledger's size or page size, or when the first 16 bytes of its saved page 1 differ
 * from the ledger's; such a journal is renamed aside under a timestamped, unused name. Other
 * functions remove a journal whose ledger is gone, name restore staging copies, list restore
 * leftovers and today's backup for a missing ledger, and delete build and staging leftovers whose
 * process is gone, builds also by age.
 */
#include "data/ledger_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#endif

namespace vestamor {

namespace {

// The engine's rollback journal format: each segment starts with a header at a sector boundary
// (magic, record count, checksum seed, file size in pages when the write began, sector size,
// page size), followed by records of page number, page image and checksum.
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr int kSaltSize = 16;

struct JournalHeader {
    quint32 records = 0;
    quint32 originalPages = 0;
    quint32 sectorSize = 0;
    quint32 pageSize = 0;
};

bool isPowerOfTwoIn(quint32 value, quint32 low, quint32 high) {
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

// Reads the 28-byte segment header, big-endian: record count at byte 8, original page count at 16,
// sector size at 20, page size at 24; bytes 12 to 15 are not used here. A short read or wrong
// magic gives nullopt.
std::optional<JournalHeader> readHeader(QFile& journal, qint64 offset) {
    if (!journal.seek(offset))
        return std::nullopt;
    const QByteArray bytes = journal.read(28);
    if (bytes.size() < 28 || memcmp(bytes.constData(), kJournalMagic, sizeof kJournalMagic) != 0)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    JournalHeader header;
    header.records = qFromBigEndian<quint32>(data + 8);
    header.originalPages = qFromBigEndian<quint32>(data + 16);
    header.sectorSize = qFromBigEndian<quint32>(data + 20);
    header.pageSize = qFromBigEndian<quint32>(data + 24);
    return header;
}

// The first 16 bytes of the image of page 1 in the journal, when the journal holds it among the
// records the engine would play back.
std::optional<QByteArray> journalPageOneSalt(QFile& journal, quint32 sectorSize, quint32 pageSize) {
    const qint64 size = journal.size();
    // A record is a 4-byte page number, the page image and a 4-byte checksum, e.g. 1032 bytes for
    // 1024-byte pages.
    const qint64 recordSize = 4 + static_cast<qint64>(pageSize) + 4;
    qint64 offset = 0;
    while (offset < size) {
        const auto header = readHeader(journal, offset);
        if (!header)
            break;
        qint64 records = header->records;
        // The header fills a whole sector, so records start one sector in.
        offset += sectorSize;
        // A count of 0xFFFFFFFF is taken as every whole record that fits before the end, e.g.
        // (10000 - 512) / 1032 = 9.
        if (header->records == 0xFFFFFFFFu)
            records = (size - offset) / recordSize;
        for (qint64 k = 0; k < records && offset + recordSize <= size; ++k, offset += recordSize) {
            if (!journal.seek(offset))
                return std::nullopt;
            const QByteArray pageNumber = journal.read(4);
            // The read continues right after the page number, so these are the first bytes of the
            // page image.
            if (pageNumber.size() == 4 && qFromBigEndian<quint32>(pageNumber.constData()) == 1)
                return journal.read(kSaltSize);
        }
        // The next segment begins at the next sector boundary.
        offset = (offset + sectorSize - 1) / sectorSize * sectorSize;
    }
    return std::nullopt;
}

QString stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

#ifdef Q_OS_UNIX
// Signal 0 only probes; EPERM means the process exists under another user. Ids outside 1 to
// 0x7FFFFFFF count as not running, which keeps the cast to pid_t from wrapping.
bool processRuns(qint64 pid) {
    if (pid <= 0 || pid > 0x7FFFFFFF)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
#else
// Because this returns true, build leftovers go only by age and staging copies are not removed.
bool processRuns(qint64) { return true; }  // no way to ask: the age decides
#endif

}  // namespace

QString JournalPath(const QString& ledgerPath) { return ledgerPath + QStringLiteral("-journal"); }

// An empty result means either nothing could be checked (a file missing, the journal unreadable,
// an implausible header) or the journal fits; a non-empty one says why it does not belong.
QString ForeignJournalReason(const QString& ledgerPath) {
    QFile journal(JournalPath(ledgerPath));
    QFile ledger(ledgerPath);
    if (!journal.exists() || !ledger.exists() || !journal.open(QIODevice::ReadOnly))
        return QString();
    const auto header = readHeader(journal, 0);
    if (!header || !isPowerOfTwoIn(header->pageSize, 512, 65536) || !isPowerOfTwoIn(header->sectorSize, 32, 65536))
        return QString();
    const qint64 ledgerSize = ledger.size();
    // The product is taken in 64 bits since pages times page size can pass 32 bits; e.g. 10 pages
    // of 4096 need 40960 bytes, so a 32768-byte ledger is reported.
    if (ledgerSize < static_cast<qint64>(header->originalPages) * header->pageSize) {
        return QStringLiteral("日志记录的文件原有 %1 字节, 账本只有 %2 字节")
            .arg(static_cast<qint64>(header->originalPages) * header->pageSize)
            .arg(ledgerSize);
    }
    if (ledgerSize % header->pageSize != 0)
        return QStringLiteral("日志的页大小 %1 与账本不符").arg(header->pageSize);
    const auto journalSalt = journalPageOneSalt(journal, header->sectorSize, header->pageSize);
    // The salt is compared only when the journal holds page 1 and the ledger yields 16 bytes;
    // otherwise the size checks alone decide.
    if (journalSalt && journalSalt->size() == kSaltSize && ledger.open(QIODevice::ReadOnly)) {
        const QByteArray ledgerSalt = ledger.read(kSaltSize);
        if (ledgerSalt.size() == kSaltSize && ledgerSalt != *journalSalt)
            return QStringLiteral("日志中第一页的密钥盐与账本不符");
    }
    return QString();
}

// Returns the journal's new path, or empty both when it belongs and when the rename fails; only a
// failed rename fills failure, when given.
QString SetAsideForeignJournal(const QString& ledgerPath, QString* failure) {
    const QString reason = ForeignJournalReason(ledgerPath);
    if (reason.isEmpty())
        return QString();
    QFile journal(JournalPath(ledgerPath));
    const QString aside = journal.fileName() + QStringLiteral(".foreign-") + stamp();
    QString target = aside;
    // Adds -2, -3 and so on until the name is unused, so an earlier set-aside journal is not
    // overwritten.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + QStringLiteral("-%1").arg(n);
    if (!journal.rename(target)) {
        if (failure)
            *failure = QStringLiteral("无法移开不属于账本的日志文件 %1 (%2): %3")
                           .arg(QDir::toNativeSeparators(journal.fileName()), reason, journal.errorString());
        return QString();
    }
    return target;
}

// Acts only while the ledger is missing; true only if a journal existed and was removed.
bool RemoveOrphanJournal(const QString& ledgerPath) {
    if (QFileInfo::exists(ledgerPath))
        return false;
    const QString journal = JournalPath(ledgerPath);
    return QFileInfo::exists(journal) && QFile::remove(journal);
}

// Process id plus eight zero-padded hex digits, the shape the staging pattern in
// RemoveLeftoverBuilds matches, so a leftover is tied to its process.
QString RestoreStagingPath(const QString& ledgerPath) {
    return ledgerPath + QStringLiteral(".restore-%1-%2")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QStringList TracesOfMissingLedger(const QString& ledgerPath, const QDate& today) {
    const QFileInfo ledger(ledgerPath);
    QDir folder = ledger.absoluteDir();
    QStringList traces;
    const QStringList patterns{ledger.fileName() + QStringLiteral(".before-restore-*"),
                               ledger.fileName() + QStringLiteral(".restore-*")};
    // Newest first by modification time; the copies' own journals are left out.
    for (const QFileInfo& file : folder.entryInfoList(patterns, QDir::Files | QDir::Hidden, QDir::Time)) {
        if (!file.fileName().endsWith(QStringLiteral("-journal")))
            traces << file.absoluteFilePath();
    }
    // A ledger name with nothing before its suffix, such as .db, falls back to the stem vestamor
    // for backups/<stem>-<yyyyMMdd>.db.
    const QString stem = ledger.completeBaseName().isEmpty() ? QStringLiteral("vestamor") : ledger.completeBaseName();
    const QString daily = folder.filePath(QStringLiteral("backups/%1-%2.db").arg(stem, today.toString(QStringLiteral("yyyyMMdd"))));
    if (QFileInfo(daily).isFile())
        traces << daily;
    return traces;
}

QStringList RemoveLeftoverBuilds(const QString& ledgerPath, const QDateTime& now) {
    const QFileInfo ledger(ledgerPath);
    // Matches <ledger>.new-<pid>-<hex> and its journal; other names the glob lets through are
    // skipped.
    const QRegularExpression pattern(QStringLiteral("^%1\\.new-(\\d+)-[0-9a-f]+(-journal)?$")
                                         .arg(QRegularExpression::escape(ledger.fileName())));
    QStringList removed;
    QDir folder = ledger.absoluteDir();
    const QStringList names = folder.entryList({ledger.fileName() + QStringLiteral(".new-*")}, QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QFileInfo file(folder.filePath(name));
        // A live process may be building its ledger right now; a minute is far longer than that
        // takes, and covers a number since given to another process.
        const bool old = file.lastModified().secsTo(now) > 60;
        // A build file is removed when over a minute old or when its process is gone.
        if ((old || !processRuns(match.captured(1).toLongLong())) && folder.remove(name))
            removed << name;
    }
    // A restore's copy that never took the ledger's name is only worth keeping while the
    // ledger itself is missing: then it may be the last whole ledger there is.
    if (QFileInfo::exists(ledgerPath)) {
        const QRegularExpression staged(QStringLiteral("^%1\\.restore-(\\d+)-[0-9a-f]+(-journal)?$")
                                            .arg(QRegularExpression::escape(ledger.fileName())));
        for (const QString& name : folder.entryList({ledger.fileName() + QStringLiteral(".restore-*")}, QDir::Files | QDir::Hidden)) {
            const QRegularExpressionMatch match = staged.match(name);
            // Staging copies are removed only when their process is gone, whatever their age; bare
            // names, not paths, are returned.
            if (match.hasMatch() && !processRuns(match.captured(1).toLongLong()) && folder.remove(name))
                removed << name;
        }
    }
    return removed;
}

}  // namespace vestamor
