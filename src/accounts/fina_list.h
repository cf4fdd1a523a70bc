#pragma once

namespace vestamor {

class Dataset;

// The account list's dataset: closed, over no rows, until OpenFinaList.
void PrepareFinaList(Dataset& qrFinaInfo);
// Loads the active accounts, by type and then name.
void OpenFinaList(Dataset& qrFinaInfo);
// A blank account row in insert state: number 0, no name, balance 0, type cash.
void AppendFina(Dataset& qrFinaInfo);
// Retires the current account: it is stored with IsDel set and leaves the list. Its entries and
// its number stay.
void DeleteFina(Dataset& qrFinaInfo);
// Before every store of an account row: a row without a number takes the next "FinaID".
void AssignFinaID(Dataset& qrFinaInfo);
// Before every store of an account row: refuses (DbError, nothing stored) a new or changed name
// longer than its column or "全部", which the search and breakdown read as "every account".
void CheckFinaName(const Dataset& qrFinaInfo);

}  // namespace vestamor
