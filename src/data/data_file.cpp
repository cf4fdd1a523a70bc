#include "data/data_file.h"

#include "common/engine_errors.h"
#include "common/log_categories.h"
#include "data/database.h"
#include "data/ledger_files.h"
#include "data/ledger_key.h"
#include "data/ledger_upgrade.h"
#include "data/recycle_bin.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vestamor {

namespace {


QString describe(const QString& path, const QString& reason) {
    return QStringLiteral("数据文件 %1 %2").arg(QDir::toNativeSeparators(path), reason);
}

bool isBlank(Database& conn) {
    Statement count(conn, QStringLiteral("select count(*) from sqlite_master"));
    return count.step() && count.int64(0) == 0;
}

// The engine writes its journal beside the ledger, so a ledger in a folder this process may not
// write can be read but never changed, although the file itself may be writable.
bool folderWritable(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
#ifdef Q_OS_UNIX
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

// The engine's own English words go to the log (the callers write it), not to the user: the
// Chinese sentence says all a household can act on.
QString openFailure(const QString& path, const Database& conn, const QString& engineText) {
    const int code = conn.openErrorCode() != 0 ? conn.openErrorCode() : EngineCodeFromText(engineText);
    const QString sentence = EngineErrorSentence(code);
    const QString why = sentence.isEmpty() ? DescribeEngineError(code, engineText) : sentence;
    // A file held by another program is not a wrong key: say so, or the user may think the
    // ledger is damaged.
    if (conn.openFailedOnLock())
        return describe(path, QStringLiteral("无法打开 (正被其他程序使用, 请稍后再试)"));
    if (conn.openFailedOnHotJournal())
        return describe(path, QStringLiteral("旁边有未完成写入的日志文件 %1 (程序上次可能异常中止), 以只读方式打开时无法恢复")
                                  .arg(QDir::toNativeSeparators(JournalPath(path))));
    return describe(path, QStringLiteral("无法打开 (密码不符或不是数据文件): %1").arg(why));
}

}  // namespace

QByteArray DatabaseKey() {
    // A ledger opened with its passphrase: every connection of the run uses that key.
    if (QByteArray passphrase = LedgerKeyInUse(); !passphrase.isEmpty())
        return passphrase;
    return DefaultLedgerKey();
}

QString DataFileFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString DataFilePath() { return DataFileFolder() + QLatin1String(kDataFileName); }

bool CreateDataFile(const QString& path, QString* failure) {
    Database db;
    QString why;
    if (!db.open(path, DatabaseKey(), true, &why)) {
        if (failure)
            *failure = describe(path, QStringLiteral("无法创建: %1").arg(DescribeEngineError(db.openErrorCode(), why)));
        return false;
    }
    return true;
}

bool OpenExistingDataFile(const QString& path, Database& conn, QString* failure) {
    conn.close();
    if (!QFileInfo::exists(path)) {
        if (failure)
            *failure = describe(path, QStringLiteral("不存在"));
        return false;
    }
    // A journal that is not this ledger's own must not be played back into it.
    QString why;
    const QString aside = SetAsideForeignJournal(path, &why);
    if (!aside.isEmpty())
        qCInfo(lcData) << "另一文件的日志已移到一旁:" << aside;
    else if (!why.isEmpty())
        qCInfo(lcData) << "无法移开另一文件的日志:" << why;
    const bool writable = folderWritable(path);
    if (writable && QFileInfo(JournalPath(path)).size() > 0)
        qCInfo(lcData) << "账本旁有未完成写入的日志, 打开时回滚:" << JournalPath(path);
    const bool opened = writable ? conn.open(path, DatabaseKey(), false, &why)
                                 : conn.openReadOnly(path, DatabaseKey(), &why);
    if (!opened) {
        if (failure)
            *failure = openFailure(path, conn, why);
        qCInfo(lcData) << "无法打开账本:" << path << why;
        return false;
    }
    if (conn.isReadOnly())
        qCInfo(lcData) << "账本只读打开:" << path;
    return true;
}

bool OpenDataFileForReading(const QString& path, Database& conn, QString* failure) {
    conn.close();
    if (!QFileInfo::exists(path)) {
        if (failure)
            *failure = describe(path, QStringLiteral("不存在"));
        return false;
    }
    QString why;
    if (!conn.openReadOnly(path, DatabaseKey(), &why)) {
        if (failure)
            *failure = openFailure(path, conn, why);
        qCInfo(lcData) << "无法打开账本:" << path << why;
        return false;
    }
    return true;
}

namespace {

enum class NewLedger { Made, MadeByAnother, Failed };

// The whole new ledger is built under a name of its own beside the real one and moved into place
// only when it is complete, and only if no other copy of the program put a ledger there in the
// meantime. So a ledger is never seen half made (a stop during the set-up leaves only the
// unfinished build), and two first starts at once do not both seed it.
NewLedger makeNewLedger(const QString& path, Database& conn, QString* failure) {
    const QString building = path + QStringLiteral(".new-%1-%2")
                                        .arg(QCoreApplication::applicationPid())
                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    auto removeBuilding = [&building] {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
    };
    QString why;
    if (!conn.open(building, DatabaseKey(), true, &why)) {
        removeBuilding();
        if (failure)
            *failure = describe(path, QStringLiteral("无法创建: %1").arg(DescribeEngineError(conn.openErrorCode(), why)));
        return NewLedger::Failed;
    }
    try {
        CreateTables(conn);
    } catch (const std::exception& e) {
        conn.close();
        removeBuilding();
        if (failure)
            *failure = describe(path, QStringLiteral("无法建立数据表: %1").arg(DescribeEngineError(QString::fromUtf8(e.what()))));
        return NewLedger::Failed;
    }
    conn.close();
    QFile built(building);
    if (built.rename(path))
        return NewLedger::Made;
    const QString renameError = built.errorString();
    removeBuilding();
    if (QFileInfo::exists(path))
        return NewLedger::MadeByAnother;
    if (failure)
        *failure = describe(path, QStringLiteral("无法创建: %1").arg(renameError));
    return NewLedger::Failed;
}

// A file of an older shape gets what it lacks here, once. On a lifetime ledger that takes a
// while, so the work has a connection of its own, which the caller may run on a thread of its own
// while its window shows the progress. A failure leaves the file as it was (the next open tries
// again) and the ledger usable: the statistics then read the entries, and a missing index costs
// only speed.
void upgradeOlderShape(const QString& path, Database& conn, const UpgradeRunner& runUpgrade, EntryIndexes entryIndexes) {
    ShapeGaps gaps;
    try {
        gaps = FindShapeGaps(conn);
    } catch (const DbError& e) {
        qCInfo(lcData) << "无法读出账本的表:" << path << e.text();
        return;
    }
    const bool later = entryIndexes == EntryIndexes::Later;
    if (!(later ? gaps.beforeReading() : gaps.any()))
        return;
    const QByteArray key = DatabaseKey();
    UpgradeProgress progress;
    QString failure;
    auto work = [&] {
        Database own;
        QString why;
        if (!own.openForOneThread(path, key, &why)) {
            failure = why;
            return;
        }
        try {
            own.exec(QStringLiteral("PRAGMA cache_size=-4096"));
            UpgradeLedger(own, gaps, later, &progress);
        } catch (const DbError& e) {
            failure = e.text();
        }
    };
    if (runUpgrade)
        runUpgrade(work, progress);
    else
        work();
#ifdef __GLIBC__
    // The sums were held on the work's own thread, whose memory the allocator keeps for that
    // thread alone; the program's other threads (the indexes made after the login among them)
    // would take theirs anew on top of it.
    malloc_trim(0);
#endif
    if (!failure.isEmpty())
        qCInfo(lcData) << "无法整理旧版账本, 统计将直接读取记录:" << path << failure;
}

}  // namespace

bool OpenDataFileIn(const QString& folder, Database& conn, bool& firstRun, QString* failure) {
    return OpenDataFileAt(QDir(folder).filePath(QLatin1String(kDataFileName)), conn, firstRun, failure);
}

bool OpenDataFileAt(const QString& path, Database& conn, bool& firstRun, QString* failure,
                    const UpgradeRunner& runUpgrade, EntryIndexes entryIndexes) {
    firstRun = false;
    conn.close();

    const QStringList leftovers = RemoveLeftoverBuilds(path);
    if (!leftovers.isEmpty())
        qCInfo(lcData) << "已删除未建完的新账本:" << leftovers;
    bool made = false;
    if (!QFileInfo::exists(path)) {
        // A ledger that was there and is missing now (a restore cut short, a file moved by hand)
        // must not be replaced by an empty one: the user would see every entry gone.
        const QStringList traces = TracesOfMissingLedger(path, QDate::currentDate());
        if (!traces.isEmpty()) {
            QStringList shown;
            for (const QString& trace : traces)
                shown << QStringLiteral("  ") + QDir::toNativeSeparators(trace);
            if (failure)
                *failure = QStringLiteral("没有找到账本 %1, 但它旁边有这个账本的文件:\n%2\n"
                                          "为免另建一个空账本而让人以为记录都不见了, 程序没有新建账本。"
                                          "要用其中一个恢复账本, 请运行:\n  vestamor --restore \"%3\"\n"
                                          "若确实要从空账本开始, 请先把这些文件移到别处。")
                               .arg(QDir::toNativeSeparators(path), shown.join(QLatin1Char('\n')),
                                    QDir::toNativeSeparators(traces.first()));
            qCInfo(lcData) << "账本不见了, 旁边有它的文件, 未新建:" << path << traces;
            return false;
        }
        // The journal of a ledger that is gone would be played back into the new one.
        if (RemoveOrphanJournal(path))
            qCInfo(lcData) << "已删除没有账本的日志:" << JournalPath(path);
        switch (makeNewLedger(path, conn, failure)) {
        case NewLedger::Failed:
            return false;
        case NewLedger::Made:
            made = true;
            qCInfo(lcData) << "已建立新账本:" << path;
            break;
        case NewLedger::MadeByAnother:
            break;
        }
    }
    if (!OpenExistingDataFile(path, conn, failure))
        return false;
    if (!made) {
        // A file without a single table (an empty file put there by hand) is set up as a new one
        // would be; a file with any table in it is taken as it is. Only a blank file needs the
        // write, and there the check is repeated inside it, so two copies opening such a file do
        // not both seed it; a ledger that is only read never needs a write here.
        try {
            if (isBlank(conn)) {
                if (conn.isReadOnly()) {
                    conn.close();
                    if (failure)
                        *failure = describe(path, QStringLiteral("是空文件, 但只读, 无法建立数据表"));
                    return false;
                }
                Transaction tx(conn);
                if (isBlank(conn)) {
                    CreateTables(conn);
                    made = true;
                }
                tx.commit();
            }
        } catch (const std::exception& e) {
            conn.close();
            if (failure)
                *failure = describe(path, QStringLiteral("无法建立数据表: %1").arg(DescribeEngineError(QString::fromUtf8(e.what()))));
            return false;
        }
    }
    firstRun = made;
    if (!conn.isReadOnly())
        upgradeOlderShape(path, conn, runUpgrade, entryIndexes);
    return true;
}

bool OpenDataFile(Database& conn, bool& firstRun, QString* failure) {
    return OpenDataFileIn(DataFileFolder(), conn, firstRun, failure);
}

}  // namespace vestamor
