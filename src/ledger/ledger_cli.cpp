#include "ledger/ledger_cli.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_files.h"
#include "ledger/ledger_check.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace vestamor {

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// What a command says: its report on `out`, and why it failed or refused on `err`.
struct Streams {
    QTextStream& out;
    QTextStream& err;
};

QString Stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// `base` itself, or with "-2", "-3"... when that name is taken (by a file or by its journal).
QString FreeName(const QString& base) {
    QString candidate = base;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo::exists(JournalPath(candidate)); ++n)
        candidate = base + QStringLiteral("-%1").arg(n);
    return candidate;
}

std::function<void(int)>& RestoreStepHook() {
    static std::function<void(int)> hook;
    return hook;
}

void RestoreStep(int step) {
    if (RestoreStepHook())
        RestoreStepHook()(step);
}

// A second name for `file`: a hard link, or a copy where the file system has no links.
bool KeepUnderSecondName(const QString& file, const QString& name) {
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0)
        return true;
    return QFile::copy(file, name);
}

void PrintBreaches(const LedgerCheck& check, QTextStream& out) {
    for (const LedgerBreach& breach : check.breaches)
        out << breach.text << '\n';
}

// What the companions' checks find, every line printed; the number of lines.
qsizetype CheckCompanions(Database& conn, const QVector<CompanionTables>& companions, QTextStream& out) {
    qsizetype problems = 0;
    for (const CompanionTables& companion : companions) {
        if (!companion.check)
            continue;
        for (const QString& line : companion.check(conn)) {
            out << line << '\n';
            ++problems;
        }
    }
    return problems;
}

int Check(Database& conn, const QVector<CompanionTables>& companions, QTextStream& out) {
    const LedgerCheck check = CheckLedger(conn);
    PrintBreaches(check, out);
    out << check.summary() << '\n';
    const qsizetype others = CheckCompanions(conn, companions, out);
    if (others > 0)
        out << QStringLiteral("定期收支和预算中有 %1 处问题。").arg(others) << '\n';
    return check.ok() && others == 0 ? 0 : 1;
}

void TellHotJournal(const QString& path, QTextStream& out) {
    out << QStringLiteral("账本 %1 旁有未完成写入的日志文件 %2 (程序上次可能异常中止)。")
               .arg(native(path), native(JournalPath(path)))
        << '\n';
    const QString foreign = ForeignJournalReason(path);
    if (!foreign.isEmpty())
        out << QStringLiteral("此日志看来不属于这个账本 (%1), 恢复时会把它移到一旁, 不写入账本。").arg(foreign) << '\n';
    out << QStringLiteral("检查只读不写, 账本和日志都未改动。正常启动程序一次, 或运行 vestamor --check --recover, "
                          "会先恢复账本再检查。")
        << '\n';
}

int CheckCommand(const QString& path, bool recover, const QVector<CompanionTables>& companions, Streams io) {
    Database conn;
    QString failure;
    // Without --recover nothing may change: read-only, and a hot journal stays where it is.
    const bool opened = recover ? OpenExistingDataFile(path, conn, &failure) : OpenDataFileForReading(path, conn, &failure);
    if (!opened) {
        if (conn.openFailedOnHotJournal())
            TellHotJournal(path, io.err);
        else
            io.err << QStringLiteral("无法打开数据文件: %1").arg(failure) << '\n';
        return 2;
    }
    return Check(conn, companions, io.out);
}

// What the repair could not mend, with the entries of each missing account together so that the
// user sees at once which account numbers to create or which entries to move.
void TellUnmended(const LedgerCheck& after, QTextStream& out) {
    out << QStringLiteral("仍有 %1 处问题无法自动修复, 请手工处理:").arg(after.breaches.size()) << '\n';
    PrintBreaches(after, out);
    QMap<int, QStringList> unknown;
    for (const LedgerBreach& breach : after.breaches) {
        if (breach.kind == LedgerBreach::Kind::UnknownAccount)
            unknown[breach.finaId] << QString::number(breach.entryId);
    }
    for (auto it = unknown.cbegin(); it != unknown.cend(); ++it) {
        out << QStringLiteral("账户 %1 不存在, 记在它名下的 %2 条记录 ID: %3")
                   .arg(it.key())
                   .arg(it.value().size())
                   .arg(it.value().join(QStringLiteral(", ")))
            << '\n';
    }
}

int RepairCommand(const QString& path, const QVector<CompanionTables>& companions, Streams io) {
    QTextStream& out = io.out;
    if (!QFileInfo::exists(path)) {
        io.err << QStringLiteral("无法打开数据文件: %1 不存在").arg(native(path)) << '\n';
        return 2;
    }
    // The copy is taken byte for byte before anything opens the ledger, journal included: opening
    // may already change the file (a hot journal is played back), and the copy must show the
    // ledger exactly as it was found. The journal copy carries the copy's name, so the two still
    // open as the pair they were.
    const QString backup = FreeName(path + QStringLiteral(".bak-") + Stamp());
    const QString journal = JournalPath(path);
    const bool withJournal = QFileInfo::exists(journal);
    if (!QFile::copy(path, backup) || (withJournal && !QFile::copy(journal, JournalPath(backup)))) {
        QFile::remove(backup);
        io.err << QStringLiteral("无法备份数据文件到 %1, 未做任何修改。").arg(native(backup)) << '\n';
        return 2;
    }
    out << QStringLiteral("已备份数据文件到 %1").arg(native(backup)) << '\n';
    if (withJournal)
        out << QStringLiteral("已备份日志文件到 %1").arg(native(JournalPath(backup))) << '\n';

    Database conn;
    QString failure;
    if (!OpenExistingDataFile(path, conn, &failure)) {
        io.err << QStringLiteral("无法打开数据文件: %1").arg(failure) << '\n';
        return 2;
    }
    if (conn.isReadOnly()) {
        io.err << QStringLiteral("数据文件 %1 只读, 无法修复。").arg(native(path)) << '\n';
        return 2;
    }
    const LedgerRepair repair = RepairLedger(conn);
    for (const QString& line : repair.lines)
        out << line << '\n';
    out << repair.summary() << '\n';
    for (const CompanionTables& companion : companions) {
        if (companion.repair) {
            for (const QString& line : companion.repair(conn))
                out << line << '\n';
        }
    }
    const LedgerCheck after = CheckLedger(conn);
    if (!after.ok())
        TellUnmended(after, out);
    QString left;
    QTextStream leftOut(&left);
    const qsizetype others = CheckCompanions(conn, companions, leftOut);
    if (others > 0)
        out << QStringLiteral("定期收支和预算中仍有 %1 处问题需要手工处理:").arg(others) << '\n' << left;
    return after.ok() && others == 0 ? 0 : 1;
}

constexpr int kInUse = 3;

void TellInUse(const QString& path, QTextStream& out) {
    out << QStringLiteral("账本 %1 正被另一个运行中的程序使用, 请先关闭它再试。未做任何修改。").arg(native(path)) << '\n';
}

// The folder lock cannot be taken in a folder that is not there; that is no running program.
bool TellMissingFolder(const QString& path, QTextStream& out) {
    const QString folder = QFileInfo(path).absolutePath();
    if (QFileInfo(folder).isDir())
        return false;
    out << QStringLiteral("账本所在的文件夹 %1 不存在, 未做任何修改。").arg(native(folder)) << '\n';
    return true;
}

int BackupCommand(const QString& path, const QString& target, Streams io) {
    QTextStream& err = io.err;
    if (TellMissingFolder(path, err))
        return 2;
    LedgerUseLock lock;
    if (!lock.tryExclusive(path) || LedgerHeldByEngine(path)) {
        TellInUse(path, err);
        return kInUse;
    }
    Database source;
    QString failure;
    if (!OpenDataFileForReading(path, source, &failure)) {
        if (source.openFailedOnHotJournal())
            TellHotJournal(path, err);
        else
            err << QStringLiteral("无法打开数据文件: %1").arg(failure) << '\n';
        return 2;
    }
    if (!BackupDatabase(source, target, &failure)) {
        err << QStringLiteral("备份失败: %1").arg(failure) << '\n';
        return 2;
    }
    io.out << QStringLiteral("已备份账本到 %1").arg(native(target)) << '\n';
    return 0;
}

int RestoreCommand(const QString& path, const QString& source, Streams io) {
    QTextStream& err = io.err;
    if (TellMissingFolder(path, err))
        return 2;
    // Held to the end, so that no copy of the program starts on the ledger while it is swapped.
    LedgerUseLock lock;
    if (!lock.tryExclusive(path)) {
        TellInUse(path, err);
        return kInUse;
    }
    Database copy;
    QString failure;
    if (!OpenDataFileForReading(source, copy, &failure)) {
        err << QStringLiteral("备份文件无法打开, 未做任何修改: %1").arg(failure) << '\n';
        return 2;
    }
    try {
        const LedgerCheck check = CheckLedger(copy);
        if (!check.ok()) {
            PrintBreaches(check, err);
            err << QStringLiteral("备份文件 %1 未通过账本检查 (%2 处错误), 未做任何修改。")
                       .arg(native(source))
                       .arg(check.breaches.size())
                << '\n';
            return 1;
        }
    } catch (const DbError& e) {
        err << QStringLiteral("备份文件 %1 不是完整的账本, 未做任何修改: %2").arg(native(source), e.text()) << '\n';
        return 2;
    }
    if (LedgerHeldByEngine(path)) {
        TellInUse(path, err);
        return kInUse;
    }
    // The copy goes in under a name of its own first, so the ledger is touched only once its
    // replacement is complete.
    const QString staged = RestoreStagingPath(path);
    if (!BackupDatabase(copy, staged, &failure)) {
        err << QStringLiteral("无法复制备份文件, 未做任何修改: %1").arg(failure) << '\n';
        return 2;
    }
    copy.close();
    if (!MarkRestoredLedger(staged, &failure)) {
        QFile::remove(staged);
        err << QStringLiteral("无法复制备份文件, 未做任何修改: %1").arg(failure) << '\n';
        return 2;
    }
    // The ledger and its journal keep a second name first (a hard link, or a copy where the file
    // system has none); only then does the restored file take the ledger's name in one rename.
    // Killed at any instant, the ledger's name holds the old ledger or the restored one, and the
    // old one is also under its aside name from the moment the swap begins.
    const QString aside = FreeName(path + QStringLiteral(".before-restore-") + Stamp());
    const QString journal = JournalPath(path);
    const bool hadLedger = QFileInfo::exists(path);
    const bool hadJournal = QFileInfo::exists(journal);
    auto undoAside = [&] {
        QFile::remove(aside);
        QFile::remove(JournalPath(aside));
        QFile::remove(staged);
    };
    if ((hadLedger && !KeepUnderSecondName(path, aside)) || (hadJournal && !KeepUnderSecondName(journal, JournalPath(aside)))) {
        undoAside();
        err << QStringLiteral("无法在 %1 保留现有账本, 未做任何修改。").arg(native(aside)) << '\n';
        return 2;
    }
    // The old journal must never meet the restored file: it would be played back into it. The
    // old ledger stays whole under its own name beside the journal's copy meanwhile.
    RestoreStep(0);
    if (hadJournal && !QFile::remove(journal)) {
        undoAside();
        err << QStringLiteral("无法移开账本的日志文件 %1, 未做任何修改。").arg(native(journal)) << '\n';
        return 2;
    }
    RestoreStep(1);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData()) != 0) {
        if (hadJournal)
            QFile::copy(JournalPath(aside), journal);
        undoAside();
        err << QStringLiteral("无法放入恢复的账本, 原账本未改动。") << '\n';
        return 2;
    }
    QTextStream& out = io.out;
    out << QStringLiteral("已用 %1 恢复账本 %2。").arg(native(source), native(path)) << '\n';
    if (hadLedger)
        out << QStringLiteral("原账本已移到 %1").arg(native(aside)) << '\n';
    if (hadJournal)
        out << QStringLiteral("原日志文件已移到 %1").arg(native(JournalPath(aside))) << '\n';
    return 0;
}

// The file named after `flag`, taken from the working directory when relative.
QString FileArgument(const QStringList& arguments, const QString& flag) {
    const qsizetype at = arguments.indexOf(flag);
    if (at < 0 || at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QStringLiteral("--")))
        return QString();
    return QFileInfo(arguments.at(at + 1)).absoluteFilePath();
}

}  // namespace

void SetRestoreStepHook(std::function<void(int step)> hook) { RestoreStepHook() = std::move(hook); }

std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& path, QTextStream& out) {
    return RunLedgerCommand(arguments, path, out, out);
}

std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& path, QTextStream& out,
                                    QTextStream& err) {
    return RunLedgerCommand(arguments, path, out, err, {});
}

std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& path, QTextStream& out,
                                    QTextStream& err, const QVector<CompanionTables>& companions) {
    const QString check = QStringLiteral("--check");
    const QString repair = QStringLiteral("--repair");
    const QString backup = QStringLiteral("--backup");
    const QString restore = QStringLiteral("--restore");
    const bool asked = arguments.contains(check) || arguments.contains(repair) || arguments.contains(backup) ||
                       arguments.contains(restore);
    if (!asked)
        return std::nullopt;
    int code = 2;
    try {
        if (arguments.contains(backup) || arguments.contains(restore)) {
            const QString& flag = arguments.contains(backup) ? backup : restore;
            const QString file = FileArgument(arguments, flag);
            if (file.isEmpty())
                err << QStringLiteral("用法: vestamor %1 文件").arg(flag) << '\n';
            else
                code = flag == backup ? BackupCommand(path, file, {out, err}) : RestoreCommand(path, file, {out, err});
        } else if (arguments.contains(repair)) {
            code = RepairCommand(path, companions, {out, err});
        } else {
            code = CheckCommand(path, arguments.contains(QStringLiteral("--recover")), companions, {out, err});
        }
    } catch (const DbError& e) {
        err << QStringLiteral("读写数据文件出错: %1").arg(e.text()) << '\n';
        code = 2;
    }
    out.flush();
    err.flush();
    return code;
}

std::optional<int> RunLedgerCommand(const QStringList& arguments) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunLedgerCommand(arguments, DataFilePath(), out, err);
}

}  // namespace vestamor
