/*
 * Holds one process-wide Database pointer, set and read without ownership or locking.
 */
#include "data/default_connection.h"

namespace vestamor {

namespace {
Database* defaultConnection = nullptr;
}

void SetDefaultConnection(Database* conn) { defaultConnection = conn; }

Database* DefaultConnection() { return defaultConnection; }

}  // namespace vestamor
