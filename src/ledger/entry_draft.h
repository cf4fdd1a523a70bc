#pragma once

#include "common/money.h"
#include "ledger/entry_rules.h"
#include "ledger/fina_edit.h"
#include "ledger/ledger_entry.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vestamor {

class Database;

// The entry the editor holds while the user works on it: nothing, a new entry not yet stored,
// or a stored entry, shown as stored or being amended, with its stored values kept for a
// cancel. What the user types goes in through one setter per field, and the window follows the
// signals; starting, loading, saving, cancelling and deleting follow the editor's rules on entry
// values (fina_edit.h), which its record set follows too. When the ledger refuses a save or a
// delete, the DbError reaches the caller and the draft keeps what was typed.
class EntryDraft : public QObject {
    Q_OBJECT
public:
    // The fields the user gives an entry.
    enum class Field { Amount, Day, Direction, Account, Category, Beneficiary, Handler, Memo };
    Q_ENUM(Field)

    explicit EntryDraft(Database& db, QObject* parent = nullptr);

    // How a write to the ledger (a save, an adjustment, a delete) is run: by default at once; a
    // window hands in a runner that does it beside itself, so that it keeps painting while a
    // write that moves many later balances goes on. The runner returns when the write is done
    // and throws what it threw; the draft changes what it holds only afterwards, on its own
    // thread.
    using WriteRunner = std::function<void(const std::function<void()>& write)>;
    void setWriteRunner(WriteRunner runner) { runWrite_ = std::move(runner); }

    EditorHolds holds() const { return holds_; }
    bool hasEntry() const { return holds_ != EditorHolds::Nothing; }
    // A stored entry given a value since it was loaded, not yet stored.
    bool isAmending() const { return amending_; }
    // A new entry or an amended one: what a save would store.
    bool isEditing() const { return holds_ == EditorHolds::NewEntry || amending_; }
    // How far the editor is with the entry it holds (Shown when it holds none).
    EntryStage stage() const;
    // The entry as the editor shows it now.
    const LedgerEntry& entry() const { return entry_; }
    // The stored entry as it was loaded, for a stored entry; a new entry has none.
    const LedgerEntry& stored() const { return stored_; }

    // What the user gives the entry; a value that changes is reported by fieldChanged(). A stored
    // entry is being amended from the first of them on, as a record set enters editing, even
    // when the value stays; an empty draft takes nothing.
    void setAmount(Money amount);
    void setDay(const QDate& day);
    void setDirection(int busiDir);
    void setAccount(int finaId);
    void setCategory(const QString& itemName);
    void setBeneficiary(const QString& benifit);
    void setHandler(const QString& dutyMan);
    void setMemo(const QString& memo);

    // Drops whatever it held (unsaved changes are not stored) and holds a blank new entry.
    EditOutcome startNew();
    // Drops whatever it held and holds the stored entry `id`; nothing when it is gone.
    EditOutcome load(int id);
    // Stores the new or amended entry with the run's batch number and user: a new entry is
    // followed by the next one, a stored entry is read again. Nothing (and nothing written) for an
    // entry shown unchanged or no entry.
    std::optional<EditOutcome> save(int operBatchNo, const QString& loginUser);
    // Stores only the new amount of the stored entry, which keeps its account, day and place.
    EditOutcome adjustAmount(int operBatchNo);
    // Deletes the stored entry into the recycle bin under `delMan` and holds a fresh new entry of
    // its stored direction; a new entry is only discarded. Nothing when it held no entry.
    std::optional<EditOutcome> deleteEntry(const QString& delMan = QString());
    // Discards unsaved changes: a new entry goes, an amended one takes its stored values back
    // (each field that changes back is reported).
    void cancel();

signals:
    // The value of `field` changed.
    void fieldChanged(vestamor::EntryDraft::Field field);
    // It holds another entry, or none.
    void holdsChanged();

private:
    template <typename T>
    void setField(T LedgerEntry::*member, const T& value, Field field);
    void hold(EditorHolds holds, const LedgerEntry& entry);

    // Runs `write` through the window's runner, or at once.
    void write(const std::function<void()>& work);

    Database& db_;
    WriteRunner runWrite_;
    EditorHolds holds_ = EditorHolds::Nothing;
    bool amending_ = false;
    LedgerEntry entry_;
    LedgerEntry stored_;
};

}  // namespace vestamor
