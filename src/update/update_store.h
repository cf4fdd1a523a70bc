#pragma once

#include <QString>

namespace vestamor {

class Database;

// The rows the update notice keeps in dSysCfg of the ledger `conn`. Each throws DbError when the
// connection is not open or the engine fails.
QString LoadUpdateParam(Database& conn);
void SaveUpdateParam(Database& conn, const QString& text);
bool UpdateShown(Database& conn, const QString& version, const QString& date);
void MarkUpdateShown(Database& conn, const QString& version, const QString& date);

}  // namespace vestamor
