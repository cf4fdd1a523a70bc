#pragma once

#include "ledger/ledger_change.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QObject>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>

namespace vestamor {

class Database;

// The changes this program made to the ledger on one connection in this run, newest last, for
// undo and redo. Each undo or redo is one transaction that leaves the ledger exactly as it was
// on the other side of the change; a change that no longer fits the ledger (another copy of the
// program changed its entries, days or accounts since) is refused with DbError and nothing is
// written.
class UndoLog : public QObject, public ChangeJournal {
    Q_OBJECT
public:
    explicit UndoLog(Database& db, QObject* parent = nullptr);
    ~UndoLog() override;

    // The log the operations on `db` record into; nullptr when there is none.
    static UndoLog* of(const Database& db);

    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }
    int undoCount() const { return static_cast<int>(undo_.size()); }
    int redoCount() const { return static_cast<int>(redo_.size()); }
    // What the next undo or redo would take back or make again ("修改 2026-12-13 支出 35.5 ...").
    QString undoText() const;
    QString redoText() const;

    // Takes back the newest change and returns its description. DbError when it is refused or
    // fails; then the ledger keeps what it had. A refused change is dropped from the log: it can
    // never fit again, and the older ones stay open to undo.
    QString undo();
    // Makes the newest undone change again.
    QString redo();
    void clear();

    bool isReplaying() const { return replaying_; }

    bool recordsChanges() const override { return !replaying_; }
    void recordListChange(ListKind kind, const QString& caption, const QVector<ListRows>& before,
                          const QVector<ListRows>& after) override;

signals:
    // A change was recorded, undone or redone.
    void changed();
    // A change was undone or redone: lists that show what it touched read the file again.
    void replayed();

private:
    friend class LedgerChangeRecorder;
    void record(std::unique_ptr<LedgerChange> change);
    QString apply(bool undo);
    QString describe(const LedgerChange& change) const;

    Database& db_;
    QVector<std::shared_ptr<LedgerChange>> undo_, redo_;
    LedgerChangeRecorder* recording_ = nullptr;
    bool replaying_ = false;
};

}  // namespace vestamor
