#pragma once

#include "bills/bill_row.h"
#include "bills/bill_verdict.h"
#include "ledger/ledger_entry.h"

#include <QHash>
#include <QString>
#include <QVector>

namespace vestamor {

class Database;

// What the preview shows for a row of the bill, and what happens to it unless the user says
// otherwise.
enum class ImportState {
    New,              // 新: posted when ticked (ticked at first)
    Imported,         // 已导入: an earlier import posted the same source row
    LikelyDuplicate,  // 疑似重复: an entry typed by hand looks like it (same account and amount
                      // within two days); unticked, the user decides
    Skipped,          // 跳过: the bill says it is not income or expense (own money moved,
                      // closed, wholly refunded)
    Refused,          // the row cannot become an entry (its amount), with the reason
};
QString ImportStateText(ImportState state);

// One row of the preview: the bill's own figures and the entry proposed for it.
struct ImportRow {
    int billRow = -1;          // index into BillFile::rows
    bool refundPart = false;   // the refunded part of a purchase, taken from its status
    ImportState state = ImportState::New;
    QString reason;
    bool ticked = false;
    QString sourceKey;         // what links the entry to this bill row ("" for none)
    // The proposal: day, direction, amount, account (0: none yet), category, beneficiary, memo.
    LedgerEntry entry;
    bool accountKnown = false; // the account came from a remembered method, the file or the user
};

struct ImportOptions {
    int accountId = 0;         // every row to this account (0: by payment method, else below)
    int fallbackAccountId = 0; // rows whose payment method names no known account
};

// Everything the user decides on before posting.
struct ImportProposal {
    BillFile bill;
    QVector<ImportRow> rows;
    // A word before posting: the bill belongs to someone whose bills this ledger never took in.
    QString ownerWarning;
};
// The app a bill comes from as the import tables name it ("支付宝", "微信"; empty for others).
QString BillApp(BillSource source);

// The preview of `bill` against the ledger: states, accounts from the remembered payment
// methods (or the file's own account names), categories from the rules and then from the
// counterparty's last choice. Reads only; run it on a connection of its own for a large bill.
ImportProposal ProposeImport(Database& db, const BillFile& bill, const BillPlan& plan, const ImportOptions& options);

// Puts `finaId` into every row that has no known account yet (the user's choice of "the
// account for everything else"); rows become 疑似重复 or 新 again by the new account.
void SetFallbackAccount(Database& db, ImportProposal& proposal, int finaId);

// The sums of what will be posted.
struct ImportTotals {
    int count = 0;
    Money income;
    Money expense;
};
ImportTotals TickedTotals(const ImportProposal& proposal);

}  // namespace vestamor
