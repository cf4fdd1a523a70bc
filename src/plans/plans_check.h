#pragma once

#include <QStringList>

namespace vestamor {

class Database;

// The recurring entries' and budgets' tables against the ledger they sit beside, for the ledger's
// --check and --repair. Each problem is one line for the household.

// What no longer fits: a template whose account is gone, a template or budget whose category the
// lists no longer have, a link from an occurrence to an entry that is gone. Reads only, and
// nothing when the file has none of these tables.
QStringList CheckPlanTables(Database& db);
// Mends what can be mended without the household: a link to an entry that is gone goes, so that
// its occurrence is due again (as after an undo). One transaction; one line per link removed.
// The rest is left for the household to choose an account or a category.
QStringList RepairPlanTables(Database& db);

}  // namespace vestamor
