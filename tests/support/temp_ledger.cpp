#include "temp_ledger.h"

namespace vestamor::testing {

long long ScalarInt(Database& conn, const QString& sql) {
    Statement stmt(conn, sql);
    return stmt.step() ? stmt.int64(0) : 0;
}

}  // namespace vestamor::testing
