#pragma once

#include <QString>

namespace vestamor {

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

}  // namespace vestamor
