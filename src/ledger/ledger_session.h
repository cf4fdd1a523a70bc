#pragma once

#include "ledger/ledger_entry.h"

#include <QString>
#include <QVector>

#include <optional>

namespace vestamor {

class Database;
class UndoLog;

// One signed-in run on a ledger file: the connection, the user, the run's batch number and the
// undo log its changes go to. Made once the user has signed in and handed to whatever posts
// entries without the editor (a bill import, a recurring entry); every operation is one
// transaction and one undo step, through the same rules as the editor's.
class LedgerSession {
public:
    LedgerSession(Database& db, int operBatchNo, QString user, UndoLog* undoLog = nullptr);

    Database& connection() const { return db_; }
    int operBatchNo() const { return operBatchNo_; }
    const QString& user() const { return user_; }
    UndoLog* undoLog() const { return undoLog_; }

    // Entry `id` as stored now; nothing when there is no such entry.
    std::optional<LedgerEntry> entry(int id) const;
    // Posts an entry, or many in one transaction and one undo step; the signed-in user is their
    // log man. Returned as stored.
    LedgerEntry post(LedgerEntry entry);
    QVector<LedgerEntry> post(QVector<LedgerEntry> entries);
    // Stores new values of the stored entry `entry.id`.
    void amend(const LedgerEntry& entry);
    // Deletes entry `id` into the recycle bin under the signed-in user; returns it as it was.
    LedgerEntry remove(int id);
    // Takes back or makes again the newest change of the run; the description of the change.
    // DbError when there is no undo log or the change no longer fits the file.
    QString undo();
    QString redo();

private:
    Database& db_;
    int operBatchNo_;
    QString user_;
    UndoLog* undoLog_;
};

}  // namespace vestamor
