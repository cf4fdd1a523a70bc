#pragma once

#include "data/list_change.h"
#include "ledger/entry_row.h"
#include "ledger/recycle_store.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

namespace vestamor {

class Database;

// What every ledger operation records of its change, for the undo log to take back or make
// again. The operations include only this; the log itself is undo_log.h.

// What a recorded change did to the ledger.
enum class LedgerChangeKind {
    Post,     // 新增
    Amend,    // 修改
    Delete,   // 删除 (the entry went to the recycle bin)
    Move,     // 移动 (two entries of a day exchanged places)
    Restore,  // 恢复 (an entry came back from the recycle bin)
    Purge,    // 彻底删除 (a row left the recycle bin)
    Accounts, // the account list
    Settings, // a settings list
    Import,   // 导入 (entries posted from a bill, with their links to it)
};

// One row of such a list before and after a change.
struct ListRowChange {
    QString table;
    QStringList columns;
    QStringList ledgerColumns;
    int id = 0;
    std::optional<QVector<QVariant>> before, after;
};

// One change to the ledger as the operation that made it left it: every entry and bin row it
// touched before and after (nothing where the row did not exist), and a fingerprint of the days
// and accounts it touched as they were after it. Undo takes the rows from "after" back to
// "before"; redo the other way.
struct LedgerChange {
    LedgerChangeKind kind = LedgerChangeKind::Post;
    QVector<int> entryIds;
    QVector<std::optional<EntryRow>> entriesBefore, entriesAfter;
    QVector<int> binIds;
    QVector<std::optional<BinRow>> binBefore, binAfter;
    QVector<ListRowChange> listRows;
    QString caption;
    // The days and accounts as they stood on the side the change can next be applied from.
    QByteArray fingerprint;
};

class UndoLog;

// Set up by each ledger operation inside its transaction: it reads the rows the operation is
// about to change, and after them what the operation made of them. When it is done and the
// operation's transaction commits, the change goes to the undo log of the connection; a failing
// operation records nothing. Without an undo log on the connection (or while the log itself
// is undoing) it reads and records nothing, so the operations cost what they did.
// An operation made of other operations (a restore posts an entry) records one change: the
// recorders of the inner operations add their rows to the outer one.
// The change is recorded when the operation's own transaction ends; should a caller's
// transaction around it roll back later, the undo of that change finds the ledger not as the
// change left it and is refused.
class LedgerChangeRecorder {
public:
    LedgerChangeRecorder(Database& db, LedgerChangeKind kind);
    ~LedgerChangeRecorder();
    LedgerChangeRecorder(const LedgerChangeRecorder&) = delete;
    LedgerChangeRecorder& operator=(const LedgerChangeRecorder&) = delete;

    // An entry or bin row the operation is about to change (or to create: it is read as absent).
    void watchEntry(int id);
    void watchBinRow(int recycleId);
    // A row the operation has just created.
    void watchNewEntry(int id);
    void watchNewBinRow(int recycleId);
    // Rows of a table of the ledger's own (with an ID column) that the operation has just
    // created about its entries; undo takes them out with the entries, redo puts them back.
    void watchNewRows(const QString& table, const QStringList& columns, const QVector<int>& ids);
    // What the undo list calls the change ("导入", "定期收支"), where its kind alone does not say.
    void setCaption(const QString& caption);
    // The operation has made its changes; reads what they left. Call right before the commit.
    void finish();

private:
    LedgerChangeRecorder* outer_ = nullptr;
    UndoLog* log_ = nullptr;
    std::unique_ptr<LedgerChange> change_;
    bool finished_ = false;
    int exceptionsAtStart_ = 0;
};

}  // namespace vestamor
