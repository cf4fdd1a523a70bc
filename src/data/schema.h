#pragma once

#include <QList>
#include <QString>

namespace vestamor {

class Database;
class Dataset;

// The varchar(50) columns hold names: accounts, categories, beneficiaries, handlers, users.
inline constexpr int kNameColumnLength = 50;
// A text's length as a person counts it: characters, not UTF-16 units.
inline int TextLength(const QString& text) { return static_cast<int>(text.toUcs4().size()); }
// "全部" stands for "no condition" in the search filters and the breakdown's drill-down, so an
// account, category or beneficiary of that name would make them list everything.
inline bool IsAllItemsWord(const QString& text) { return text.trimmed() == QStringLiteral("全部"); }

// Settings-list kinds kept in dSysCfg.ItemName.
enum class SysCfgKind { Pay = 1, Income = 2, Benifit = 3, User = 4, DutyMan = 5 };
QString SysCfgKindName(SysCfgKind kind);

// Makes the four tables and writes the default rows, all in one transaction. Throws DbError
// when a default row cannot be written; then nothing of it stays in the file.
bool CreateTables(Database& conn);

// Runs one statement; any error gives false and is not reported.
bool TryExecSQL(Database& conn, const QString& statement);

// Writes the default lists, the "FinaID" counter and the first account through `query`.
void SeedTables(Dataset& query);

// Appends one dSysCfg row to the open `query` with the next position of its kind and posts it.
// `recNo` is the position counter, set back to 0 by the caller before each kind.
void AddCfgItem(Dataset& query, int& recNo, const QString& kind, const QString& value,
                const QString& value2 = QString());

// Indexes that make the ledger's look-ups seeks instead of scans. Safe on any file; run at
// every open so that older files get them too.
void EnsureIndexes(Database& conn);

}  // namespace vestamor
