#pragma once

#include <QString>

namespace vestamor {

class Database;
class Dataset;

enum class MoveResult {
    Moved,
    // Nothing to exchange with: an empty or one-row list, "UP" on the first row, "DOWN" on the
    // last, or a direction that is neither.
    NoNeighbour,
    // The neighbouring row is dated another day.
    OtherDay,
};

// Exchanges the place within its day of the selected entry of the search list `qrFinaFind`
// (rows in ledger order, carrying at least ID) with the neighbouring listed entry: "UP" the row
// above, "DOWN" the row below, any letter case. The two entries' places are read from the file
// inside the move's transaction. Refusals write nothing and show nothing. After "DOWN" the list
// stands on the lower row; after a move the caller re-reads the list with ReopenKeepRecNo.
MoveResult MoveFinaDetail(Dataset& qrFinaFind, const QString& direction);

// Exchanges the places within their day of the stored entries `id` and `otherId` (any order of
// the two): one transaction and one undo step. OtherDay when they are dated different days;
// DbError when either is gone.
MoveResult ExchangeWithinDay(Database& db, int id, int otherId);

}  // namespace vestamor
