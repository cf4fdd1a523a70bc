#pragma once

#include "ledger/fina_edit.h"
#include "ledger/fina_move.h"
#include "ledger/ledger_entry.h"

#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace vestamor {

class Database;
class UndoLog;

// One signed-in run on a ledger file: the connection, the user, the run's batch number and the
// undo log every change of the run goes to (the session owns it; while it lives, the operations
// on the connection record into it). Made once the user has signed in, by the main window, which
// hands it to the panels and to whatever posts entries without the editor (a bill import, a
// recurring entry); every operation is one transaction and one undo step, through the same
// rules as the editor's.
class LedgerSession {
public:
    LedgerSession(Database& db, int operBatchNo, QString user);
    ~LedgerSession();
    LedgerSession(const LedgerSession&) = delete;
    LedgerSession& operator=(const LedgerSession&) = delete;

    Database& connection() const { return db_; }
    int operBatchNo() const { return operBatchNo_; }
    const QString& user() const { return user_; }
    UndoLog& undoLog() const { return *undoLog_; }

    // Entry `id` as stored now; nothing when there is no such entry.
    std::optional<LedgerEntry> entry(int id) const;
    // Posts an entry, or many in one transaction and one undo step; the signed-in user is their
    // log man. Returned as stored.
    LedgerEntry post(LedgerEntry entry);
    QVector<LedgerEntry> post(QVector<LedgerEntry> entries);
    // Posts entries with rows of another table about them (an import and its links to the
    // bill), in one transaction and one undo step.
    QVector<LedgerEntry> post(QVector<LedgerEntry> entries, const RowsAlongside& alongside);
    // Stores new values of the stored entry `entry.id`.
    void amend(const LedgerEntry& entry);
    // Deletes entry `id` into the recycle bin under the signed-in user; returns it as it was.
    LedgerEntry remove(int id);
    // Exchanges the places of two entries of the same day.
    MoveResult exchange(int id, int otherId);
    // Posts bin row `recycleId` again at the end of its day, to account `finaId` (0: its own),
    // and takes it out of the bin; returns the new entry's ID.
    int restore(int recycleId, int finaId = 0);
    // Removes bin row `recycleId` for good (an undo puts it back).
    void purge(int recycleId);
    // Takes back or makes again the newest change of the run; the description of the change.
    // DbError when there is nothing to take back or make again, or the change no longer fits.
    QString undo();
    QString redo();

private:
    Database& db_;
    int operBatchNo_;
    QString user_;
    std::unique_ptr<UndoLog> undoLog_;
};

}  // namespace vestamor
