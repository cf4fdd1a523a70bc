#include "data/data_file.h"

#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vestamor {

namespace {

// Mostly outside printable ASCII, with neither '"' nor ';' so that it could stand in any
// connection text unescaped.
constexpr unsigned char kBuiltInKey[23] = {0xC6, 0xDF, 0xB2, 0xCA, 0x8E, 0x51, 0xF3, 0xA7,
                                           0xD9, 0x2B, 0xBC, 0xE5, 0x96, 0x4D, 0xAE, 0xF1,
                                           0x83, 0x7A, 0xCB, 0xD4, 0x9F, 0xE2, 0x68};

QString describe(const QString& path, const QString& reason) {
    return QStringLiteral("数据文件 %1 %2").arg(QDir::toNativeSeparators(path), reason);
}

bool isBlank(Database& conn) {
    Statement count(conn, QStringLiteral("select count(*) from sqlite_master"));
    return count.step() && count.int64(0) == 0;
}

}  // namespace

QByteArray DatabaseKey() {
    const QByteArray configured = qgetenv("VESTAMOR_DB_KEY");
    if (!configured.isEmpty())
        return configured;
    return QByteArray(reinterpret_cast<const char*>(kBuiltInKey), sizeof kBuiltInKey);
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
            *failure = describe(path, QStringLiteral("无法创建: %1").arg(why));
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
    QString why;
    if (!conn.open(path, DatabaseKey(), false, &why)) {
        if (failure)
            *failure = describe(path, QStringLiteral("无法打开 (密码不符或不是数据文件): %1").arg(why));
        return false;
    }
    return true;
}

bool OpenDataFileIn(const QString& folder, Database& conn, bool& firstRun, QString* failure) {
    firstRun = false;
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    path += QLatin1String(kDataFileName);

    bool created = false;
    if (!QFileInfo::exists(path)) {
        if (!CreateDataFile(path, failure))
            return false;
        created = true;
    }
    if (!OpenExistingDataFile(path, conn, failure))
        return false;
    // The set-up is one transaction, so a first start that stopped before it was committed (or
    // an empty file) leaves a file without a single table. Such a file is set up now as a new
    // one would be; a file with any table in it is taken as it is.
    const bool blank = created || isBlank(conn);
    if (blank) {
        try {
            CreateTables(conn);
        } catch (const std::exception& e) {
            // A file without its default rows would never get them (an existing file is opened
            // as it is), so a failed first set-up leaves no file behind and the next start
            // tries again.
            conn.close();
            if (created)
                QFile::remove(path);
            if (failure)
                *failure = describe(path, QStringLiteral("无法建立数据表: %1").arg(QString::fromUtf8(e.what())));
            return false;
        }
        firstRun = true;
    }
    EnsureIndexes(conn);
    return true;
}

bool OpenDataFile(Database& conn, bool& firstRun, QString* failure) {
    return OpenDataFileIn(DataFileFolder(), conn, firstRun, failure);
}

}  // namespace vestamor
