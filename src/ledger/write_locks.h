#pragma once

#include <QDate>

#include <initializer_list>
#include <vector>

namespace vestamor {

class Database;

// What a write on a server takes before it reads the places it will change, in the transaction
// it runs in: the rows of the accounts it touches, in ascending order, then one lock per day it
// touches, in ascending order. Two writers of the same account, or of the same day (whose day
// numbers span its accounts), then go one after the other, and each reads the numbers and
// balances the other left, exactly as one at a time would; writers of other accounts on other
// days do not wait for each other. Every writer takes its locks in the same order, so no two wait
// for each other in a circle. The file lets one writer in at a time already (BEGIN IMMEDIATE):
// there this does nothing and costs nothing.
void LockLedgerPlaces(Database& db, std::vector<int> accounts, std::vector<QDate> days);

// The same for the places of a stored entry `id` and, besides them, `account` and `day` (0 and an
// invalid day: none), for an operation on that entry.
void LockEntryPlaces(Database& db, int id, int account = 0, const QDate& day = QDate());
void LockEntryPlaces(Database& db, std::initializer_list<int> ids);

}  // namespace vestamor
