#pragma once

#include <QString>

namespace vestamor {

// The rows the update notice keeps in dSysCfg, on the default connection. Each throws DbError
// when the connection is missing or the engine fails.
QString LoadUpdateParam();
void SaveUpdateParam(const QString& text);
bool UpdateShown(const QString& version, const QString& date);
void MarkUpdateShown(const QString& version, const QString& date);

}  // namespace vestamor
