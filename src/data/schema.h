#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace vestamor {

class Database;
class Dataset;

// The varchar(50) columns hold names: accounts, categories, beneficiaries, handlers, users.
inline constexpr int kNameColumnLength = 50;
// The most characters a memo takes from the clipboard. The column itself has no limit, but a
// memo of a pasted page (a megabyte on one line) takes the entry field minutes to lay out and
// fills every list that shows it; two thousand characters hold any note about a payment.
inline constexpr int kMemoPasteLength = 2000;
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
// Whether the file has a table of that name (the tables of a feature made the first time it
// saves something).
bool HasTable(Database& conn, const QString& name);

// Writes the default lists, the "FinaID" counter and the first account through `query`.
void SeedTables(Dataset& query);

// Appends one dSysCfg row to the open `query` with the next position of its kind and posts it.
// `recNo` is the position counter, set back to 0 by the caller before each kind.
void AddCfgItem(Dataset& query, int& recNo, const QString& kind, const QString& value,
                const QString& value2 = QString());

// The day totals: tFinaDaySum holds one row per day and direction, tFinaDayFinaSum one per day,
// direction and account, each with the number of entries (RecNum) and the exact sum of their
// amounts (SumAmt, ten-thousandths), so that statistics over any period read a few rows per day
// instead of every entry. Triggers on tFinaDetail keep them in every write's own statement and
// transaction. True when the file has the tables and their triggers.
struct DayTotalsTable {
    QString name;
    QStringList key;  // the entry columns it sums by
};
const QVector<DayTotalsTable>& DayTotalsTables();
bool HasDayTotals(Database& conn);
// Makes the table, its index and its triggers where they are missing. Throws DbError.
void CreateDayTotals(Database& conn);
// The statement that fills a totals table with the sums of the entries per key.
QString DayTotalsFillSql(const DayTotalsTable& t);
// Replaces every row by a fresh sum of the entries, in the caller's transaction; `progress`, when
// given, hears how far it is in thousandths (day_totals_scan.cpp). Throws DbError.
void FillDayTotals(Database& conn, const std::function<void(int permille)>& progress = {});
// Makes the tables with their indexes and triggers and fills them, in the caller's transaction.
// Throws DbError.
void MakeDayTotals(Database& conn, const std::function<void(int permille)>& progress = {});
// A file written before the totals existed gets them here, built from its entries in one
// transaction. False when they could not be built (a read-only file, an engine error); the
// statistics then read the entries.
bool EnsureDayTotals(Database& conn);

// The indexes this version keeps beside the tables, by name and columns ("table(col, ...)"), the
// small lists' first and then the entries' in the order a file of an older shape gets them (the
// ones every write seeks by first).
struct LedgerIndex {
    QString name;
    QString columns;
    QString createSql() const;
    // An index over the entries: on a lifetime ledger it takes seconds to make.
    bool onEntries() const;
};
const QVector<LedgerIndex>& LedgerIndexes();

// Indexes that make the ledger's look-ups seeks instead of scans. Safe on any file; run at
// every open so that older files get them too (and then may take a while on a large ledger).
void EnsureIndexes(Database& conn);

}  // namespace vestamor
