/*
 * Runs a bill import from the command line. It reads the bill, checks that the ledger exists and
 * is not in use, opens it, and builds the same proposal the window uses with PlanBill and
 * ProposeImport. It then prints one tab-separated line per row and a summary, and it posts through
 * PostImport only when command.post is set. Each failure before posting returns an exit code
 * without changing the ledger. Rows are listed before those with no account are unticked, so the
 * listing shows them as 待定 while the totals leave them out.
 */
#include "import/import_cli.h"

#include "accounts/fina_list.h"
#include "bills/bill_read.h"
#include "bills/bill_verdict.h"
#include "data/backup.h"
#include "data/counters.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "import/import_plan.h"
#include "import/import_post.h"
#include "ledger/ledger_session.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace vestamor {

namespace {

// Exit codes, as the header describes.
constexpr int kDone = 0;
constexpr int kNothing = 1;
constexpr int kUnreadable = 2;
constexpr int kInUse = 3;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

// Returns an empty name when no account has this FinaID, e.g. 0 for a row with no account.
QString AccountName(Database& db, int finaId) {
    Statement stmt(db, QStringLiteral("select FinaName from dFinaInfo where FinaID=:FinaID"));
    stmt.bind(":FinaID", finaId);
    return stmt.step() ? stmt.text(0) : QString();
}

// Entries made from the command line carry the ledger's first user, as no one signs in there.
QString FirstUser(Database& db) {
    Statement stmt(db, QStringLiteral("select ItemValue from dSysCfg where ItemName='User' order by RecNo, ID limit 1"));
    return stmt.step() ? stmt.text(0) : QString();
}

// Builds one row's line. A ticked row with no account shows 待定, whatever its state, with a reason
// naming the payment method. `names` caches account names across rows, so each FinaID is queried
// once. A skipped neutral row reads 不计收支. Any other row reads 收入 for busiDir 2 and 支出 otherwise.
QString RowLine(Database& db, const ImportProposal& proposal, const ImportRow& r, QHash<int, QString>& names) {
    const BillRow& row = proposal.bill.rows.value(r.billRow);
    QString state = ImportStateText(r.state);
    QString why = r.reason;
    if (r.ticked && r.entry.finaId <= 0) {
        state = QStringLiteral("待定");
        why = QStringLiteral("不知道“%1”是哪个账户, 请用 --account 指定").arg(row.method);
    }
    if (!names.contains(r.entry.finaId))
        names.insert(r.entry.finaId, AccountName(db, r.entry.finaId));
    QStringList parts{QStringLiteral("第%1行").arg(row.line), state, r.entry.busiDate.toString(Qt::ISODate),
                      row.direction == BillDirection::Neutral && r.state == ImportState::Skipped
                          ? QStringLiteral("不计收支")
                          : (r.entry.busiDir == 2 ? QStringLiteral("收入") : QStringLiteral("支出")),
                      r.entry.occurAmt.toFixed2(),
                      names.value(r.entry.finaId), r.entry.itemName, r.entry.myMemo};
    if (!why.isEmpty())
        parts << QStringLiteral("(%1)").arg(why);
    return parts.join(QLatin1Char('\t'));
}

}  // namespace

int RunImportCommand(const QString& ledgerPath, const ImportCommand& command, QTextStream& out, QTextStream& err) {
    // The bill is read before the ledger is touched. An Unreadable failure exits 2; any other
    // failure (not a bill) exits 1.
    const auto read = ReadBill(command.file);
    if (const auto* failure = std::get_if<BillReadError>(&read)) {
        err << QStringLiteral("%1: %2").arg(Native(command.file), failure->message) << '\n';
        return failure->kind == BillReadError::Kind::Unreadable ? kUnreadable : kNothing;
    }
    const BillFile& bill = std::get<BillFile>(read);

    // Checks that both the ledger's folder and the file exist before trying to lock it.
    if (!QFileInfo(QFileInfo(ledgerPath).absolutePath()).isDir() || !QFileInfo::exists(ledgerPath)) {
        err << QStringLiteral("账本 %1 不存在, 未做任何修改。").arg(Native(ledgerPath)) << '\n';
        return kUnreadable;
    }
    // `lock` lives until the function returns, so it is held through posting.
    LedgerUseLock lock;
    if (!lock.tryExclusive(ledgerPath) || LedgerHeldByEngine(ledgerPath)) {
        err << QStringLiteral("账本 %1 正被另一个运行中的程序使用, 请先关闭它再试。未做任何修改。").arg(Native(ledgerPath))
            << '\n';
        return kInUse;
    }
    Database db;
    QString failure;
    if (!OpenExistingDataFile(ledgerPath, db, &failure)) {
        err << QStringLiteral("无法打开数据文件: %1").arg(failure) << '\n';
        return kUnreadable;
    }
    // Read-only only matters when posting; a preview runs on a read-only ledger too.
    if (command.post && db.isReadOnly()) {
        err << QStringLiteral("账本 %1 只读, 无法导入。").arg(Native(ledgerPath)) << '\n';
        return kUnreadable;
    }
    ImportOptions options;
    // A named account must be active. ProposeImport puts options.accountId ahead of every other
    // way of finding an account, so it applies to every row.
    if (!command.account.isEmpty()) {
        options.accountId = ActiveAccountNamed(db, command.account);
        if (options.accountId == 0) {
            err << QStringLiteral("账本中没有名为“%1”的账户。").arg(command.account) << '\n';
            return kUnreadable;
        }
    }
    ImportProposal proposal = ProposeImport(db, bill, PlanBill(bill), options);
    // Without a known account a row waits for the user: left out here, listed as 待定.
    QHash<int, QString> names;
    QStringList lines;
    for (const ImportRow& r : proposal.rows)
        lines << RowLine(db, proposal, r, names);
    // Unticking after the listing leaves the printed 待定 lines intact. The rows keep their state,
    // so byState still counts them under it.
    int waiting = 0;
    for (ImportRow& r : proposal.rows) {
        if (r.ticked && r.entry.finaId <= 0) {
            r.ticked = false;
            ++waiting;
        }
    }
    const ImportTotals totals = TickedTotals(proposal);
    QMap<ImportState, int> byState;
    for (const ImportRow& r : proposal.rows)
        ++byState[r.state];
    out << QStringLiteral("账单: %1 %2, 共 %3 行").arg(Native(command.file), bill.layoutName).arg(bill.rows.size()) << '\n';
    if (!proposal.ownerWarning.isEmpty())
        out << QStringLiteral("注意: %1").arg(proposal.ownerWarning) << '\n';
    for (const QString& line : lines)
        out << line << '\n';
    out << QStringLiteral("可导入 %1 行 (收入 %2 元, 支出 %3 元); 跳过 %4 行, 已导入 %5 行, 疑似重复 %6 行, 无法导入 %7 行。")
               .arg(totals.count)
               .arg(totals.income.toFixed2(), totals.expense.toFixed2())
               .arg(byState.value(ImportState::Skipped))
               .arg(byState.value(ImportState::Imported))
               .arg(byState.value(ImportState::LikelyDuplicate))
               .arg(byState.value(ImportState::Refused))
        << '\n';
    if (waiting > 0)
        out << QStringLiteral("有 %1 行不知道记入哪个账户, 没有算在内: 用 --account 账户名 指定, 或在程序窗口中导入一次,"
                              " 程序会记住每种付款方式对应的账户。")
                   .arg(waiting)
            << '\n';
    // Nothing ticked exits 1 even in a preview. A preview with rows to post exits 0.
    if (totals.count == 0) {
        out << QStringLiteral("没有可导入的记录, 账本没有改动。") << '\n';
        return kNothing;
    }
    if (!command.post) {
        out << QStringLiteral("只是预览, 账本没有改动。加 --yes 导入上面的 %1 行。").arg(totals.count) << '\n';
        return kDone;
    }
    // The entries are posted under a new operation batch number and the ledger's first user.
    Dataset batch(&db);
    LedgerSession session(db, GetOperBatchNo(batch), FirstUser(db));
    const ImportResult result = PostImport(session, proposal);
    // Reports what PostImport returned rather than the preview totals.
    out << QStringLiteral("已导入 %1 行: 收入 %2 元, 支出 %3 元。")
               .arg(result.posted.size())
               .arg(result.totals.income.toFixed2(), result.totals.expense.toFixed2())
        << '\n';
    return kDone;
}

}  // namespace vestamor
