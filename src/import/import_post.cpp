/*
 * Checks and posts an import proposal. ImportProblems lists the ticked rows that cannot go in, and
 * PostImport refuses the whole import if there are any. Otherwise PostImport sorts the ticked rows
 * by bill time and hands their entries to the session's post, with a callback that runs on the
 * connection the session passes it. That callback writes one bill link per posted entry and
 * remembers payment-method accounts, counterparty categories and the bill's owner.
 */
#include "import/import_post.h"

#include "data/database.h"
#include "import/import_tables.h"
#include "ledger/ledger_session.h"

#include <algorithm>

namespace vestamor {

QStringList ImportProblems(const ImportProposal& proposal) {
    QStringList problems;
    for (const ImportRow& r : proposal.rows) {
        if (!r.ticked)
            continue;
        // QVector::value gives a default-constructed row for an index out of range instead of
        // failing, so such a row reports the default's line.
        const int line = proposal.bill.rows.value(r.billRow).line;
        // Only ticked rows count. A refused row reports its own reason; any other row needs an
        // account id above zero.
        if (r.state == ImportState::Refused)
            problems << QStringLiteral("第 %1 行: %2").arg(line).arg(r.reason);
        else if (r.entry.finaId <= 0)
            problems << QStringLiteral("第 %1 行: 没有选择账户").arg(line);
    }
    return problems;
}

ImportResult PostImport(LedgerSession& session, const ImportProposal& proposal) {
    const QStringList problems = ImportProblems(proposal);
    // Nothing is posted when any ticked row has a problem. The message gives the count of problems
    // and at most the first ten of them.
    if (!problems.isEmpty())
        throw DbError(QStringLiteral("有 %1 行无法导入, 账本没有改动:\n%2")
                          .arg(problems.size())
                          .arg(problems.mid(0, 10).join(QLatin1Char('\n'))));
    QVector<const ImportRow*> ticked;
    for (const ImportRow& r : proposal.rows) {
        if (r.ticked)
            ticked << &r;
    }
    if (ticked.isEmpty())
        throw DbError(QStringLiteral("没有勾选要导入的行, 账本没有改动。"));
    // Posted as the household would have typed them: oldest first, the file's order within a
    // moment (bills list the newest first, and a refund comes after its purchase).
    const auto timeOf = [&proposal](const ImportRow* r) { return proposal.bill.rows.value(r->billRow).time; };
    // Rows sort by earlier time first. At the same time the purchase (refundPart false) goes
    // before its refund part, and since the sort is stable, rows that tie on both keep the
    // proposal's order.
    std::stable_sort(ticked.begin(), ticked.end(), [&](const ImportRow* a, const ImportRow* b) {
        const QDateTime ta = timeOf(a), tb = timeOf(b);
        if (ta != tb)
            return ta < tb;
        return a->refundPart < b->refundPart;
    });
    // entries and keys are filled in the same order, so keys[i] is the source key of entries[i].
    // WriteBillLinks pairs them by index with the posted ids, so posted must come back in this
    // order.
    QVector<LedgerEntry> entries;
    QStringList keys;
    entries.reserve(ticked.size());
    for (const ImportRow* r : ticked) {
        entries << r->entry;
        keys << r->sourceKey;
    }
    Database& db = session.connection();
    EnsureImportTables(db);
    RowsAlongside links;
    links.table = kBillLinkTable;
    links.columns = BillLinkColumns();
    links.write = [&](Database& conn, const QVector<LedgerEntry>& posted) {
        QVector<int> ids;
        ids.reserve(posted.size());
        for (const LedgerEntry& e : posted)
            ids << e.id;
        // What the household chose is what the next bill proposes.
        for (const ImportRow* r : ticked) {
            const BillRow& row = proposal.bill.rows.value(r->billRow);
            // Refund parts teach nothing. A method is remembered only when the row names one and
            // the bill is not an OwnExport.
            if (!r->refundPart && !row.method.isEmpty() && proposal.bill.source != BillSource::OwnExport)
                RememberMethodAccount(conn, row.method, r->entry.finaId);
            if (!r->refundPart)
                RememberCounterparty(conn, row.counterparty, r->entry.busiDir, {r->entry.itemName, r->entry.benifit});
        }
        RememberBillOwner(conn, BillApp(proposal.bill.source), proposal.bill.owner);
        return WriteBillLinks(conn, ids, keys);
    };
    ImportResult result;
    result.posted = session.post(entries, links);
    // The totals come from the proposal's ticked rows, not from the stored entries.
    result.totals = TickedTotals(proposal);
    return result;
}

}  // namespace vestamor
