/*
 * Chooses the ledger file of this run and gets its folder ready. CurrentDataLocationFacts gathers
 * the run's inputs from the environment and the disk. ChooseDataLocation turns those facts into a
 * path and touches the disk only through the isFolder callback, so tests can give it facts of
 * their own. FindDataFile joins the two and logs the choice, and PrepareDataFolder then creates a
 * folder only for the user-data place.
 */
#include "data/data_location.h"

#include "common/log_categories.h"
#include "data/data_file.h"
#include "data/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace vestamor {

namespace {

QString ledgerIn(const QString& folder) { return QDir(folder).filePath(QLatin1String(kDataFileName)); }

// A relative name is resolved against the working folder and cleaned. When isFolder is set and
// reports a folder, the ledger name is appended: working folder /home/a with name books/ gives
// /home/a/books/vestamor.db. With isFolder null, the name is always taken as a file.
QString named(const DataLocationFacts& facts, const QString& name) {
    const QString path = QDir::cleanPath(QDir(facts.workingFolder).absoluteFilePath(name));
    if (facts.isFolder && facts.isFolder(path))
        return ledgerIn(path);
    return path;
}

bool isFolderOnDisk(const QString& path) { return QFileInfo(path).isDir(); }

bool writable(const QString& folder) {
#ifdef Q_OS_UNIX
    // On Unix the kernel's access() check answers for this process; elsewhere Qt's file
    // permissions decide.
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
#else
    return QFileInfo(folder).isWritable();
#endif
}

bool sameFolder(const QString& a, const QString& b) {
    // A path that does not exist has an empty canonical path, so it never matches, not even
    // another missing path. Symbolic links are resolved before the comparison.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

}  // namespace

DataLocation ChooseDataLocation(const DataLocationFacts& facts) {
    if (!facts.commandLine.isEmpty())
        return {named(facts, facts.commandLine), DataPlace::CommandLine};
    if (!facts.setting.isEmpty())
        return {named(facts, facts.setting), DataPlace::Setting};
    // A ledger already beside the program wins even in an installed folder. Without one, that
    // folder is used only when it is writable and is not the install folder.
    if (facts.ledgerBesideProgram || (facts.programFolderWritable && !facts.programInstalled))
        return {ledgerIn(facts.programFolder), DataPlace::BesideProgram};
    return {ledgerIn(facts.userDataFolder), DataPlace::UserData};
}

DataLocationFacts CurrentDataLocationFacts(const QString& commandLine) {
    DataLocationFacts facts;
    facts.commandLine = commandLine;
    facts.setting = qEnvironmentVariable("VESTAMOR_DATA");
    facts.workingFolder = QDir::currentPath();
    facts.programFolder = QCoreApplication::applicationDirPath();
    facts.ledgerBesideProgram = QFileInfo::exists(ledgerIn(facts.programFolder));
    facts.programFolderWritable = writable(facts.programFolder);
#ifdef VESTAMOR_INSTALL_BINDIR
    // Without VESTAMOR_INSTALL_BINDIR at build time, programInstalled stays false.
    facts.programInstalled = sameFolder(facts.programFolder, QStringLiteral(VESTAMOR_INSTALL_BINDIR));
#endif
    facts.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    facts.isFolder = isFolderOnDisk;
    return facts;
}

DataLocation FindDataFile(const QString& commandLine) {
    const DataLocation location = ChooseDataLocation(CurrentDataLocationFacts(commandLine));
    qCInfo(lcData) << "账本文件:" << location.path << DescribeDataPlace(location.place);
    return location;
}

bool PrepareDataFolder(const DataLocation& location, QString* failure) {
    // Places named by the user, or beside the program, are neither created nor checked here.
    if (location.place != DataPlace::UserData)
        return true;
    const QString folder = QFileInfo(location.path).absolutePath();
    if (MakePrivateFolder(folder))
        return true;
    if (failure)
        *failure = QStringLiteral("无法建立数据文件夹 %1").arg(QDir::toNativeSeparators(folder));
    return false;
}

QString DescribeDataPlace(DataPlace place) {
    switch (place) {
    case DataPlace::CommandLine:
        return QStringLiteral("命令行 --data 指定");
    case DataPlace::Setting:
        return QStringLiteral("VESTAMOR_DATA 指定");
    case DataPlace::BesideProgram:
        return QStringLiteral("程序所在文件夹");
    case DataPlace::UserData:
        return QStringLiteral("用户数据文件夹");
    }
    // Reached only for a value outside the enum.
    return QString();
}

}  // namespace vestamor
