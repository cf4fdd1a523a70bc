#pragma once

#include "import/import_plan.h"

#include <QVector>

namespace vestamor {

class LedgerSession;

// What an import posted.
struct ImportResult {
    QVector<LedgerEntry> posted;  // as stored, in the order posted (by the bill's time)
    ImportTotals totals;
};

// The ticked rows that cannot be posted as they stand, each with its reason ("第 12 行: 没有账户"):
// empty when the import may go ahead.
QStringList ImportProblems(const ImportProposal& proposal);

// Posts the ticked rows of `proposal` through the session in one transaction and one undo step,
// in the bill's time order (as if typed one by one), each linked to its bill row; remembers the
// account of each payment method and the category of each counterparty for the next import.
// DbError (nothing written) when a row is refused or ImportProblems is not empty.
ImportResult PostImport(LedgerSession& session, const ImportProposal& proposal);

}  // namespace vestamor
