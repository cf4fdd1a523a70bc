#pragma once

#include <QString>

namespace vestamor {

class Database;
class Dataset;

// The recycle bin of deleted entries (table tFinaRecycle, see data/recycle_bin.h).

// Gives `list` the bin's rows, the newest deletion first, with the account's name (FinaName,
// empty for an account that is gone), whether it is retired (IsDel) and the deletion time to the
// second as text (DelAt).
void PrepareRecycleList(Dataset& list);

// The account a restore of bin row `recycleId` would post to when given none: the entry's own,
// or 0 when that account is gone or retired and the user has to choose another.
int RestoreAccount(Database& db, int recycleId);

// Posts the binned entry again, through the ledger's post, on its own day (at the end of it),
// to account `finaId` (0: its own), with batch `operBatchNo`, and takes it out of the bin: one
// transaction. Returns the new entry's ID. DbError when the row is no longer in the bin or the
// post is refused; then nothing is written.
int RestoreFromRecycleBin(Database& db, int recycleId, int finaId, int operBatchNo);

// Removes bin row `recycleId` for good.
void PurgeFromRecycleBin(Database& db, int recycleId);

}  // namespace vestamor
