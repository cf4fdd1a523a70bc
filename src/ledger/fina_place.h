#pragma once

#include "common/money.h"
#include "ledger/entry_row.h"

#include <QDate>
#include <QVariant>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// Placing an entry back where it stood, the reverse of taking it out. Both run inside the
// caller's transaction and go through the same numbering and balance statements as posting and
// deleting, so that every entry an operation changes passes one place.

// Takes the stored entry `row` out of the ledger: the later entries of its day and account close
// the gap, the account's balance loses its amount.
void TakeOutEntry(Database& db, const EntryRow& row);
// Takes the stored entries `rows` (as they stand now) out at once: the file is the one taking
// them out one by one gives, but each day's and account's later entries move up once.
void TakeOutEntries(Database& db, const QVector<EntryRow>& rows);
// Puts `row` back under its own ID at the place in its day that its DayRecNo names (the day's
// last free place when the day has fewer entries now); its FinaRecNo and FinaBal, and those of
// the account's later entries, follow from the entries before it as they stand now, exactly as
// a post numbers them. Returns the row as placed.
EntryRow PutBackEntry(Database& db, const EntryRow& row);
// `row` moved to the place the `stored` row of the same entry holds now: its day and account
// numbers, and the balance the entries before that place give with `row`'s amount.
EntryRow AtStoredPlace(const EntryRow& stored, const EntryRow& row);
// The entry keeps its place and gets the values of `row`; the later balances of its account
// follow the difference of the amounts.
void RewriteEntryInPlace(Database& db, const EntryRow& stored, const EntryRow& row);

}  // namespace vestamor
