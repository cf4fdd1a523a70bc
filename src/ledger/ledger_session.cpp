/*
 * Forwards each operation to the ledger's free functions on the one connection. Every entry it
 * posts or amends gets the signed-in user as its log man, and each function that takes a batch
 * number gets the run's. The undo log is built on the same connection, and its constructor makes
 * it the connection's change journal, so the operations record into it. Undo and redo refuse with
 * DbError before reaching the log.
 */
#include "ledger/ledger_session.h"

#include "data/database.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_intf.h"
#include "ledger/fina_recycle.h"
#include "ledger/undo_log.h"

namespace vestamor {

LedgerSession::LedgerSession(Database& db, int operBatchNo, QString user)
    : db_(db), operBatchNo_(operBatchNo), user_(std::move(user)), undoLog_(std::make_unique<UndoLog>(db)) {}

LedgerSession::~LedgerSession() = default;

std::optional<LedgerEntry> LedgerSession::entry(int id) const { return uFinaIntf::ReadFinaRecord(db_, id); }

LedgerEntry LedgerSession::post(LedgerEntry entry) {
    entry.logMan = user_;
    return PostEntry(db_, std::move(entry), operBatchNo_);
}

QVector<LedgerEntry> LedgerSession::post(QVector<LedgerEntry> entries) {
    for (LedgerEntry& e : entries)
        e.logMan = user_;
    return PostEntries(db_, entries, operBatchNo_);
}

QVector<LedgerEntry> LedgerSession::post(QVector<LedgerEntry> entries, const RowsAlongside& alongside) {
    for (LedgerEntry& e : entries)
        e.logMan = user_;
    return PostEntriesWith(db_, entries, operBatchNo_, alongside);
}

void LedgerSession::amend(const LedgerEntry& entry) {
    // The caller's value is const, so a copy carries the stamped log man.
    LedgerEntry amended = entry;
    amended.logMan = user_;
    AmendEntry(db_, amended, operBatchNo_);
}

// Here the user becomes the bin row's DelMan; no batch number is passed.
LedgerEntry LedgerSession::remove(int id) { return DeleteEntry(db_, id, user_); }

MoveResult LedgerSession::exchange(int id, int otherId) { return ExchangeWithinDay(db_, id, otherId); }

int LedgerSession::restore(int recycleId, int finaId) {
    return RestoreFromRecycleBin(db_, recycleId, finaId, operBatchNo_);
}

void LedgerSession::purge(int recycleId) { PurgeFromRecycleBin(db_, recycleId); }

QString LedgerSession::undo() {
    // UndoLog::undo returns an empty string when there is nothing to take back, so this check is
    // what turns that case into an error.
    if (!undoLog_->canUndo())
        throw DbError(QStringLiteral("没有可以撤销的操作"));
    return undoLog_->undo();
}

QString LedgerSession::redo() {
    if (!undoLog_->canRedo())
        throw DbError(QStringLiteral("没有可以重做的操作"));
    return undoLog_->redo();
}

}  // namespace vestamor
