#pragma once

#include <QString>

namespace vestamor {

class Database;
class Dataset;

// The next value of the counter `idType` in dIDInfo, already stored when it returns. The read
// and the write are one transaction, so two copies of the program never get the same number.
int GetNextID(Database& connection, const QString& idType);

// The run's operation batch: GetNextID("OperBatchNo") on the connection of `dataset`.
int GetOperBatchNo(Dataset& dataset);

}  // namespace vestamor
