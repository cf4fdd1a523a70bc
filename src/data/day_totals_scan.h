#pragma once

#include <functional>

namespace vestamor {

class Database;

// Fills the empty day totals tables (schema.h) from one pass over the entries, summed in memory:
// a grouping statement per table would sort every entry once per table, which on a lifetime
// ledger takes seconds each. The rows written are exactly those the grouping statements give,
// for the keys and amounts the program and older versions store (text days, whole numbers);
// on anything else (a real number or a blob in a key or an amount, a sum past the engine's
// integers) it writes nothing and returns false, and the caller runs the statements instead.
// `progress`, when given, hears how far the pass is, in thousandths. Throws DbError.
bool FillDayTotalsInOneScan(Database& conn, const std::function<void(int permille)>& progress = {});

}  // namespace vestamor
