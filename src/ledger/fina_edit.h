#pragma once

#include "ledger/ledger_entry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace vestamor {

class Database;
class Dataset;

// --- Entries as values --------------------------------------------------------------------
// Each is one transaction on `db` and one step of its undo log; a refused entry (DbError with
// the reason in Chinese) leaves the file as it was.

// Posts `entry` (its day, direction, amount, account, category, beneficiary, handler, memo and
// log man; a missing log time becomes now) at the end of its day, and returns it as stored:
// ID, day and account numbers, balance, batch.
LedgerEntry PostEntry(Database& db, LedgerEntry entry, int operBatchNo);
// Posts `entries` in their order in one transaction and one undo step: the file is exactly the
// one posting them one by one would give, but each account's later entries are renumbered and
// rebalanced once. Returns them as stored. Nothing is written when any of them is refused.
QVector<LedgerEntry> PostEntries(Database& db, const QVector<LedgerEntry>& entries, int operBatchNo);
// Rows of a table of the ledger's own (with an ID column) that a posting writes about the
// entries it posts: an import's links to the bill rows they came from.
struct RowsAlongside {
    QString table;
    QStringList columns;  // the columns besides ID that an undo takes out and a redo puts back
    // Writes the rows for the entries as stored; returns the new rows' IDs.
    std::function<QVector<int>(Database& db, const QVector<LedgerEntry>& posted)> write;
    // What the undo list calls the posting; empty: "导入".
    QString caption;
};
// PostEntries and `alongside` in one transaction and one undo step (an import): undo takes the
// entries and the rows out together, redo puts both back.
QVector<LedgerEntry> PostEntriesWith(Database& db, const QVector<LedgerEntry>& entries, int operBatchNo,
                                     const RowsAlongside& alongside);
// Stores the new values of the stored entry `entry.id` (its place follows a new day or account).
void AmendEntry(Database& db, const LedgerEntry& entry, int operBatchNo);
// Stores the new amount of the stored entry `entry.id`, which keeps its account, day and place:
// it and every later entry of its account move by the difference. Refused when `entry` names
// another account or day.
void AdjustEntryAmount(Database& db, const LedgerEntry& entry, int operBatchNo);
// Deletes entry `id` into the recycle bin under `delMan`; returns it as it was stored.
LedgerEntry DeleteEntry(Database& db, int id, const QString& delMan);

// --- What the entry editor holds, as values ------------------------------------------------
// The editor's rules for the entry it offers next, shared by its record set below and by its
// draft (ledger/entry_draft.h), so that both start and follow an entry alike.

// What the editor holds after an operation.
enum class EditorHolds {
    Nothing,      // no entry: the record set is closed or empty, the draft empty
    NewEntry,     // a new entry, not yet stored
    StoredEntry,  // a stored entry, open for amendment
};

// What an operation did, for the window to follow: the entry it stored, loaded or deleted (0
// when none), what the editor holds now, and the direction (`BusiDir`) of the entry it holds
// (0 when it holds none). A new entry's direction is the one its category list must offer.
struct EditOutcome {
    int id = 0;
    EditorHolds holds = EditorHolds::Nothing;
    int busiDir = 0;
};

// A blank new entry: day and log time `now`, direction 1 (expense), numbers 0, texts empty.
LedgerEntry BlankEntry(const QDateTime& now = QDateTime::currentDateTime());
// The new entry that follows posting `posted`: blank but for its direction, account, day and
// beneficiary, which a run of entries typed one after another usually shares.
LedgerEntry EntryAfterPosting(const LedgerEntry& posted);
// The new entry that follows deleting `deleted`: blank but for its direction.
LedgerEntry EntryAfterDeleting(const LedgerEntry& deleted);
// The editor's entry `typed` as a save by `loginUser` stores it (he is its log man). Refused
// (DbError) without a day: such an entry would stand outside every day's numbering.
LedgerEntry EntryToSave(LedgerEntry typed, const QString& loginUser);

// --- The entry editor's record set -------------------------------------------------------

// The operations of the entry editor on a record set (`qrFinaEdit`), which holds no entry, one
// new entry not yet stored, or one stored entry; the editor panel itself works on an
// `EntryDraft`, and both follow the rules above. Every save, amendment and delete is one
// transaction: when a statement fails the file keeps what it had, the DbError reaches the
// caller, and the record set keeps what the user typed (state and values).

// Gives `qrFinaEdit` its statement and update table; the operations below do it themselves.
void PrepareFinaEdit(Dataset& qrFinaEdit);

// Drops whatever the record set held (unsaved changes are not stored) and prepares a blank new
// entry: numbers 0, texts empty, `BusiDate` and `LogTime` now, `BusiDir` 1.
EditOutcome NewFinaEdit(Dataset& qrFinaEdit);
// Drops whatever the record set held and loads the stored entry `id` for amendment.
EditOutcome LoadFinaEdit(Dataset& qrFinaEdit, int id);
// Stores the new or amended entry with the run's batch number and user. Nothing (and nothing
// written) when the record set is neither inserting nor editing.
std::optional<EditOutcome> SaveFinaEdit(Dataset& qrFinaEdit, int operBatchNo, const QString& loginUser);
// Posts the new entry of the record set and stands on the next new entry, which keeps the
// direction, account, day and beneficiary; the outcome carries the posted entry's ID.
EditOutcome InsertFinaDetail(Dataset& qrFinaEdit, int operBatchNo);
// Stores the amended entry of the record set and reloads it.
EditOutcome AmendFinaDetail(Dataset& qrFinaEdit, int operBatchNo);
// The amendment that keeps account and day but changes the signed amount.
EditOutcome AdjustFinaDetailAmt(Dataset& qrFinaEdit, int operBatchNo);
// Deletes the stored entry of the record set (a new entry is only discarded) and stands on a
// fresh new entry of the same direction; the outcome carries the deleted entry's ID. Nothing when
// the record set held no entry. The deleted entry goes to the recycle bin with `delMan`.
std::optional<EditOutcome> DeleteFinaEdit(Dataset& qrFinaEdit, const QString& delMan = QString());
// Discards unsaved changes: a new entry disappears, a loaded one shows its stored values.
void CancelFinaEdit(Dataset& qrFinaEdit);

}  // namespace vestamor
