#pragma once

namespace vestamor {

class Database;

// The recycle bin `tFinaRecycle` keeps deleted entries: every column of the entry as it was
// stored (its old ID included), then when (`DelTime`) and by whom (`DelMan`) it was deleted.
// `RecycleID` numbers the bin's own rows. The ledger's numbering, balances and checks never
// read it: a binned entry is out of the ledger until it is restored.
//
// Makes the table when the file has none. Safe on any file; run at every open so that older
// files get it too.
void EnsureRecycleBin(Database& conn);

}  // namespace vestamor
