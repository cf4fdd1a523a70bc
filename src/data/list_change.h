#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;

// The lists kept in tables of their own (the accounts, the settings lists) record what a save of
// them changed, for undo, through the connection's change journal: the core that saves a list
// records its own change, whichever window or command asked for the save.

// The rows of a list kept in a table of its own, by ID. Only `columns` are kept; `ledgerColumns`
// among them (an account's balance) belong to the ledger's entries: an undo neither compares nor
// writes them, except when it puts a whole row back.
struct ListRows {
    QString table;
    QStringList columns;
    QStringList ledgerColumns;
    QMap<int, QVector<QVariant>> rows;
};
// The rows of `table` that `where` selects (a condition with no outside values, or empty).
ListRows ReadListRows(Database& db, const QString& table, const QStringList& columns,
                      const QStringList& ledgerColumns = {}, const QString& where = QString());

// Row `id` of a list table: its `columns`, nothing when there is no such row.
std::optional<QVector<QVariant>> ReadListRow(Database& db, const QString& table, const QStringList& columns, int id);
// Puts row `id` back as `then`, for an undo or redo: the row goes when `then` is nothing; a row
// that `exists` gets every column but `ledgerColumns`; a row that does not is inserted whole.
void WriteListRow(Database& db, const QString& table, const QStringList& columns, const QStringList& ledgerColumns,
                  int id, bool exists, const std::optional<QVector<QVariant>>& then);

enum class ListKind { Accounts, Settings };

// What records the changes made on a connection for undo (the ledger's undo log, while it lives).
class ChangeJournal {
public:
    virtual ~ChangeJournal() = default;
    // Whether a change made now is recorded: false while the journal itself puts a change back.
    virtual bool recordsChanges() const = 0;
    virtual void recordListChange(ListKind kind, const QString& caption, const QVector<ListRows>& before,
                                  const QVector<ListRows>& after) = 0;
};

// Whether a save made now on `db` is recorded, so that the rows before it are worth reading.
bool RecordsListChanges(const Database& db);
// Records what a save of a list changed, from the rows before it to the rows after it; `caption`
// names the list for the status pane ("账户", "支出科目"). Nothing when nothing changed or
// nothing records the changes of `db`.
void RecordListChange(Database& db, ListKind kind, const QString& caption, const QVector<ListRows>& before,
                      const QVector<ListRows>& after);

}  // namespace vestamor
