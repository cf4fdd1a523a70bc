#pragma once

namespace vestamor {

class Database;

// The connection that operations making their own queries (the update notice) run on.
void SetDefaultConnection(Database* conn);
Database* DefaultConnection();

}  // namespace vestamor
