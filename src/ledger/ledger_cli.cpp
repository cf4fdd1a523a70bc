#include "ledger/ledger_cli.h"

#include "data/data_file.h"
#include "data/database.h"
#include "ledger/ledger_check.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace vestamor {

namespace {

int Check(Database& conn, QTextStream& out) {
    const LedgerCheck check = CheckLedger(conn);
    for (const LedgerBreach& breach : check.breaches)
        out << breach.text << '\n';
    out << check.summary() << '\n';
    return check.ok() ? 0 : 1;
}

QString BackupPath(const QString& path) {
    const QString base = path + QStringLiteral(".bak-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

int Repair(Database& conn, const QString& path, QTextStream& out) {
    // The copy is taken while no write is open on the connection, so it is the ledger as it
    // stands; the repair only starts once the copy is safely on disk.
    const QString backup = BackupPath(path);
    if (!QFile::copy(path, backup)) {
        out << QStringLiteral("无法备份数据文件到 %1, 未做任何修改。").arg(backup) << '\n';
        return 2;
    }
    out << QStringLiteral("已备份数据文件到 %1").arg(backup) << '\n';
    const LedgerRepair repair = RepairLedger(conn);
    for (const QString& line : repair.lines)
        out << line << '\n';
    out << repair.summary() << '\n';
    return 0;
}

}  // namespace

std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& path, QTextStream& out) {
    const bool check = arguments.contains(QStringLiteral("--check"));
    const bool repair = arguments.contains(QStringLiteral("--repair"));
    if (!check && !repair)
        return std::nullopt;
    Database conn;
    QString failure;
    if (!OpenExistingDataFile(path, conn, &failure)) {
        out << QStringLiteral("无法打开数据文件: %1").arg(failure) << '\n';
        out.flush();
        return 2;
    }
    int code = 0;
    try {
        code = repair ? Repair(conn, path, out) : Check(conn, out);
    } catch (const DbError& e) {
        out << QStringLiteral("读写数据文件出错: %1").arg(e.text()) << '\n';
        code = 2;
    }
    out.flush();
    return code;
}

std::optional<int> RunLedgerCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    return RunLedgerCommand(arguments, DataFilePath(), out);
}

}  // namespace vestamor
