#pragma once

#include "common/pick_items.h"

#include <QList>
#include <QPair>
#include <QString>

namespace vestamor {

class Database;
class Dataset;

// The account list's dataset: closed, over no rows, until OpenFinaList. From here on its rows are
// stored by WriteFinaRow (accounts/fina_row.h), whoever posts them.
void PrepareFinaList(Dataset& qrFinaInfo);
// Loads the active accounts, by type and then name; stores as PrepareFinaList does.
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

// The accounts still in use (a flag the file never set counts as in use), by type then name:
// each as its name and FinaID.
QList<QPair<QString, int>> ActiveAccounts(Database& conn);
// The account of that name among those still in use; 0 when there is none.
int ActiveAccountNamed(Database& conn, const QString& name);

// The active accounts as choices of a drop-down list: text FinaName, value FinaID, by type then
// name; a filter list's "全部" stands for account "0".
PickItems ActiveAccountPickItems(Database& conn);

}  // namespace vestamor
