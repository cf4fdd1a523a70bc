#pragma once

namespace vestamor {

class Database;

// The ledger's tables on a PostgreSQL server: the file's tables and columns in the server's
// dialect (see server_schema.cpp for the types), the same indexes, and the day totals kept by
// trigger functions exactly as the file's triggers keep them.

// Gives an empty ledger database on a server its tables, indexes, triggers and default rows, in
// one transaction. Throws DbError; then nothing of it stays.
void CreateServerSchema(Database& conn);
// Whether the database holds a ledger (its entry table).
bool HasServerSchema(Database& conn);
// Makes the day totals anew from the entries (their tables and trigger too, when any is missing),
// in the caller's transaction.
void RebuildServerDayTotals(Database& conn);

}  // namespace vestamor
