#pragma once

#include "ledger/entry_row.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// Every statement that writes the recycle bin (table tFinaRecycle, see data/recycle_bin.h): a
// delete puts an entry in, a restore or purge takes a row out, an undo puts a row back exactly
// as it was. All run inside the caller's transaction.

// One row of the recycle bin as stored: RecycleID, the entry's columns, DelTime, DelMan.
struct BinRow {
    QVector<QVariant> values;
    int recycleId() const { return values.isEmpty() ? 0 : static_cast<int>(values.first().toLongLong()); }
    bool operator==(const BinRow&) const = default;
};

// Copies the stored entry `id`, every column as it is, into the bin with the time now and
// `delMan`, and returns the bin row's RecycleID.
int PutInRecycleBin(Database& db, int id, const QString& delMan);
// Bin row `recycleId` as stored; nothing when it is not in the bin.
std::optional<BinRow> ReadBinRow(Database& db, int recycleId);
// The bin row's entry columns as an entry row.
EntryRow EntryOfBinRow(const BinRow& row);
// Writes `row` back under its own RecycleID.
void InsertBinRow(Database& db, const BinRow& row);
// Takes bin row `recycleId` out.
void RemoveBinRow(Database& db, int recycleId);

}  // namespace vestamor
