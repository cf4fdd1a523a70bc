/*
 * Turns a parsed bill into an import proposal: one ImportRow per bill row, plus one for each
 * refund extra in the plan. Each row carries a ledger entry with date, direction, amount, memo,
 * account, category and beneficiary, plus a state and a tick. ProposeImport fills entries from the
 * bill and from remembered choices. It first marks rows that cannot be posted or are skipped, then
 * checks the rest against the ledger (previously linked, likely duplicate), and ticks only New
 * rows. SetFallbackAccount later gives an account to rows that had none and re-runs the duplicate
 * check. TickedTotals sums the ticked rows.
 */
#include "import/import_plan.h"

#include "accounts/fina_list.h"
#include "data/database.h"
#include "import/import_tables.h"

#include <QCryptographicHash>
#include <QSet>

namespace vestamor {

namespace {

// BusiDir codes, also used as rule directions (0 meaning both).
constexpr int kExpense = 1;
constexpr int kIncome = 2;
// A hand-typed entry counts as the same payment when its day lies this close to the bill's.
constexpr int kDuplicateDays = 2;

// Only app bills get a prefix. Own exports and generic bills return empty and fall back to the
// content key in SourceKeyOf.
QString SourcePrefix(BillSource source) {
    switch (source) {
    case BillSource::Alipay:
        return QStringLiteral("支付宝:");
    case BillSource::WeChat:
        return QStringLiteral("微信:");
    case BillSource::OwnExport:
    case BillSource::Generic:
        break;
    }
    return QString();
}

// The app's order number names a payment for good; a row without one (a bank statement, the
// program's own export) is named by what it says, and the n-th of identical rows by n.
QString SourceKeyOf(const BillFile& bill, const BillRow& row, bool refundPart, QHash<QString, int>& seen) {
    const QString prefix = SourcePrefix(bill.source);
    // E.g. Alipay order X gives "支付宝:X", and its refund part "支付宝:X#退款", so a purchase and its
    // refund extra never share a key.
    if (!prefix.isEmpty() && !row.orderNo.isEmpty())
        return prefix + row.orderNo + (refundPart ? QStringLiteral("#退款") : QString());
    // Fields are joined with U+001F, so neighbouring fields cannot run together into the same
    // text, and the result is hashed to a hex SHA-1 digest.
    const QString text = QStringList{row.time.toString(Qt::ISODate),
                                     QString::number(static_cast<int>(row.direction)),
                                     row.amount.toPlainText(), row.counterparty, row.goods, row.note, row.account,
                                     row.memo, refundPart ? QStringLiteral("退款") : QString()}
                             .join(QChar(0x1f));
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex();
    // `seen` counts digests within one proposal. Two identical rows get #1 and #2, so both can be
    // imported, and reading the same file again yields the same keys.
    const int n = ++seen[QString::fromLatin1(digest)];
    return QStringLiteral("行:%1#%2").arg(QString::fromLatin1(digest)).arg(n);
}

// An own export keeps its memo as is. Otherwise the memo joins 退款, counterparty, goods, memo and
// order number. On refunds goods lose a leading "退款-" (3 characters), and goods equal to the
// counterparty are dropped. E.g. counterparty 店, goods 退款-咖啡, order N gives "退款 店 咖啡 单号 N".
QString MemoOf(const BillFile& bill, const BillRow& row, bool refund) {
    if (bill.source == BillSource::OwnExport)
        return row.memo;
    QStringList parts;
    if (refund)
        parts << QStringLiteral("退款");
    if (!row.counterparty.isEmpty())
        parts << row.counterparty;
    QString goods = row.goods;
    if (refund && goods.startsWith(QStringLiteral("退款-")))
        goods = goods.mid(3);
    if (!goods.isEmpty() && goods != row.counterparty)
        parts << goods;
    if (!row.memo.isEmpty())
        parts << row.memo;
    if (!row.orderNo.isEmpty())
        parts << QStringLiteral("单号 %1").arg(row.orderNo);
    return parts.join(QLatin1Char(' '));
}

// The account a payment method stands for: the whole name as remembered, else its first part
// ("花呗&红包" is paid from 花呗).
int AccountOfMethod(const QHash<QString, int>& methods, const QString& method) {
    // No method gives 0, no account. A method without '&' has itself as first part, so after the
    // whole-name miss it returns 0 instead of looking it up again.
    if (method.isEmpty())
        return 0;
    if (const auto it = methods.constFind(method); it != methods.cend())
        return it.value();
    const QString first = method.section(QLatin1Char('&'), 0, 0).trimmed();
    return first != method ? methods.value(first) : 0;
}

// Prepares the query once and rebinds it for each check. When import tables exist, ledger entries
// already linked to a bill row are excluded. matched_ lets each ledger entry be claimed by at most
// one bill row, so two equal payments against one typed entry flag only the first.
class DuplicateFinder {
public:
    explicit DuplicateFinder(Database& db)
        : find_(db, QStringLiteral("select ID, BusiDate from tFinaDetail d where FinaID=:FinaID and BusiDir=:BusiDir"
                                   " and OccurAmt=:OccurAmt and BusiDate between :FromDate and :ToDate%1"
                                   " order by BusiDate, DayRecNo")
                        .arg(HasImportTables(db) ? QStringLiteral(" and not exists (select 1 from tBillLink l"
                                                                  " where l.FinaDetailID=d.ID)")
                                                 : QString())) {}

    // The reason when a hand-typed entry not yet matched to another row looks like `entry`.
    QString check(const LedgerEntry& entry) {
        // No account, no check: the query needs a FinaID.
        if (entry.finaId <= 0)
            return QString();
        find_.bind(":FinaID", entry.finaId)
            .bind(":BusiDir", entry.busiDir)
            .bind(":OccurAmt", QVariant::fromValue(entry.occurAmt))
            .bind(":FromDate", entry.busiDate.addDays(-kDuplicateDays))
            .bind(":ToDate", entry.busiDate.addDays(kDuplicateDays));
        QString reason;
        while (find_.step()) {
            // Entries come in date order, so the earliest unclaimed one wins. The reason quotes
            // the first ten characters of its BusiDate.
            const int id = static_cast<int>(find_.int64(0));
            if (matched_.contains(id))
                continue;
            matched_.insert(id);
            reason = QStringLiteral("账本中已有 %1 金额相同的记录").arg(find_.text(1).left(10));
            break;
        }
        // Reset so the next call can bind the statement again.
        find_.reset();
        return reason;
    }

private:
    Statement find_;
    QSet<int> matched_;
};

// Joined with U+001F so a rule text matching across the end of one field and the start of the next
// does not read them as one word.
QString CategoryText(const BillRow& row) { return row.counterparty + QChar(0x1f) + row.goods + QChar(0x1f) + row.tradeType; }

}  // namespace

QString BillApp(BillSource source) {
    switch (source) {
    case BillSource::Alipay:
        return QStringLiteral("支付宝");
    case BillSource::WeChat:
        return QStringLiteral("微信");
    case BillSource::OwnExport:
    case BillSource::Generic:
        break;
    }
    return QString();
}

QString ImportStateText(ImportState state) {
    switch (state) {
    case ImportState::New:
        return QStringLiteral("新");
    case ImportState::Imported:
        return QStringLiteral("已导入");
    case ImportState::LikelyDuplicate:
        return QStringLiteral("疑似重复");
    case ImportState::Skipped:
        return QStringLiteral("跳过");
    case ImportState::Refused:
        return QStringLiteral("无法导入");
    }
    return QString();
}

ImportProposal ProposeImport(Database& db, const BillFile& bill, const BillPlan& plan, const ImportOptions& options) {
    ImportProposal proposal;
    proposal.bill = bill;
    const QHash<QString, int> methods = MethodAccounts(db);
    const QVector<CategoryRule> rules = CategoryRules(db);
    const QHash<QString, CounterpartyChoice> parties = CounterpartyChoices(db);
    QHash<QString, int> accountsByName;
    for (const auto& account : ActiveAccounts(db))
        accountsByName.insert(account.first, account.second);

    QHash<QString, int> seenKeys;
    auto propose = [&](int index, const BillVerdict& verdict, bool refundPart) {
        const BillRow& row = bill.rows[index];
        ImportRow r;
        r.billRow = index;
        r.refundPart = refundPart;
        r.sourceKey = SourceKeyOf(bill, row, refundPart, seenKeys);
        LedgerEntry& e = r.entry;
        e.busiDate = row.time.date();
        e.busiDir = verdict.income ? kIncome : kExpense;
        // Post verdicts carry the amount to post. Other rows keep the bill's amount so they still
        // show one.
        e.occurAmt = verdict.kind == BillVerdict::Kind::Post ? verdict.amount : row.amount;
        e.myMemo = MemoOf(bill, row, verdict.refund);
        e.dutyMan = row.handler;
        // Account precedence: the given account, then the row's account column by name (always for
        // own exports, where a missing name gives 0), then the payment method. A row with none
        // gets fallbackAccountId but keeps accountKnown false, so SetFallbackAccount can replace
        // it.
        if (options.accountId > 0) {
            e.finaId = options.accountId;
        } else if (bill.source == BillSource::OwnExport || !row.account.isEmpty()) {
            e.finaId = accountsByName.value(row.account);
        } else {
            e.finaId = AccountOfMethod(methods, row.method);
        }
        r.accountKnown = e.finaId > 0;
        if (!r.accountKnown)
            e.finaId = options.fallbackAccountId;
        // Category: the file's own, the first rule that matches, the counterparty's last choice.
        e.itemName = row.category;
        e.benifit = row.beneficiary;
        if (e.itemName.isEmpty()) {
            const QString text = CategoryText(row);
            for (const CategoryRule& rule : rules) {
                // Rule direction 0 matches both expense and income.
                if ((rule.busiDir == 0 || rule.busiDir == e.busiDir) && text.contains(rule.pattern)) {
                    e.itemName = rule.itemName;
                    if (e.benifit.isEmpty())
                        e.benifit = rule.benifit;
                    break;
                }
            }
        }
        if (e.itemName.isEmpty()) {
            const CounterpartyChoice choice = parties.value(CounterpartyKey(row.counterparty, e.busiDir));
            e.itemName = choice.itemName;
            if (e.benifit.isEmpty())
                e.benifit = choice.benifit;
        }
        // The first problem found sets the state: amount problem from reading, skip verdict,
        // amount judged unusable, then missing date. A row none of these catch keeps the state it
        // was built with.
        if (!row.amountProblem.isEmpty()) {
            r.state = ImportState::Refused;
            r.reason = row.amountProblem;
        } else if (verdict.kind == BillVerdict::Kind::Skip) {
            r.state = ImportState::Skipped;
            r.reason = verdict.reason;
        } else if (const TypedAmount judged = JudgeTypedAmount(e.occurAmt.toPlainText());
                   judged.verdict != AmountVerdict::Ok) {
            r.state = ImportState::Refused;
            r.reason = AmountVerdictText(judged.verdict);
        } else if (!e.busiDate.isValid()) {
            r.state = ImportState::Refused;
            r.reason = QStringLiteral("没有日期");
        }
        proposal.rows << r;
    };
    // Bill rows go first in order, so proposal.rows[i] is bill row i for every i below
    // bill.rows.size(). The refund loop relies on this to index purchases by bill row. Extras
    // follow after them.
    for (int i = 0; i < bill.rows.size(); ++i)
        propose(i, plan.verdicts.value(i), false);
    for (const BillPlan::Extra& extra : plan.extras) {
        if (extra.fromRow >= 0 && extra.fromRow < bill.rows.size())
            propose(extra.fromRow, extra.verdict, true);
    }
    // A refund goes to the category of the purchase it gives back part of.
    for (int i = 0; i < proposal.rows.size(); ++i) {
        ImportRow& r = proposal.rows[i];
        // An extra's purchase is the row it came from. A plain row uses its verdict's
        // purchaseIndex when that verdict is a refund. purchase != i stops a row from copying
        // itself. The refund's own category and beneficiary are replaced only when the purchase
        // has a category.
        const BillVerdict verdict = r.refundPart ? BillVerdict{} : plan.verdicts.value(r.billRow);
        int purchase = r.refundPart ? r.billRow : (verdict.refund ? verdict.purchaseIndex : -1);
        if (purchase >= 0 && purchase < bill.rows.size() && purchase != i) {
            const LedgerEntry& bought = proposal.rows[purchase].entry;
            if (!bought.itemName.isEmpty()) {
                r.entry.itemName = bought.itemName;
                r.entry.benifit = bought.benifit;
            }
        }
    }

    QStringList keys;
    for (const ImportRow& r : proposal.rows)
        keys << r.sourceKey;
    const QSet<QString> linked = LinkedSourceKeys(db, keys);
    DuplicateFinder duplicates(db);
    // Only New rows are checked. Refused and Skipped rows keep their state and reason.
    for (ImportRow& r : proposal.rows) {
        if (r.state != ImportState::New)
            continue;
        if (linked.contains(r.sourceKey)) {
            r.state = ImportState::Imported;
            r.reason = QStringLiteral("先前已导入");
        } else if (const QString why = duplicates.check(r.entry); !why.isEmpty()) {
            r.state = ImportState::LikelyDuplicate;
            r.reason = why;
        }
    }
    for (ImportRow& r : proposal.rows)
        r.ticked = r.state == ImportState::New;
    const QString app = BillApp(bill.source);
    const QStringList owners = app.isEmpty() ? QStringList() : BillOwners(db, app);
    // Warns only for app bills whose app has owners from earlier imports. E.g. earlier owners A
    // and B and this bill's owner C list A”、“B.
    if (!bill.owner.isEmpty() && !owners.isEmpty() && !owners.contains(bill.owner)) {
        proposal.ownerWarning = QStringLiteral("这份%1账单属于“%2”, 以前导入的%1账单属于“%3”。请确认没有选错文件。")
                                    .arg(app, bill.owner, owners.join(QStringLiteral("”、“")));
    }
    return proposal;
}

// Only rows without a known account change. Each gets the account, but only New and
// LikelyDuplicate rows are checked again, using a new finder. Their tick is reset from the new
// state, replacing any earlier tick.
void SetFallbackAccount(Database& db, ImportProposal& proposal, int finaId) {
    DuplicateFinder duplicates(db);
    for (ImportRow& r : proposal.rows) {
        if (r.accountKnown)
            continue;
        r.entry.finaId = finaId;
        if (r.state != ImportState::New && r.state != ImportState::LikelyDuplicate)
            continue;
        const QString why = duplicates.check(r.entry);
        r.state = why.isEmpty() ? ImportState::New : ImportState::LikelyDuplicate;
        r.reason = why;
        r.ticked = r.state == ImportState::New;
    }
}

// Counts and sums ticked rows only, by direction: busiDir 2 adds to income, anything else to
// expense.
ImportTotals TickedTotals(const ImportProposal& proposal) {
    ImportTotals totals;
    for (const ImportRow& r : proposal.rows) {
        if (!r.ticked)
            continue;
        ++totals.count;
        (r.entry.busiDir == kIncome ? totals.income : totals.expense) += r.entry.occurAmt;
    }
    return totals;
}

}  // namespace vestamor
