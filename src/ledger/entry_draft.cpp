/*
 * Holds the entry an editor shows and carries its changes to the ledger. hold decides what is held
 * (nothing, a new entry or a stored one) and keeps a copy of the stored values. The setters change
 * the working copy and mark a stored entry as being amended. save, adjustAmount and deleteEntry
 * write through write, which a caller may wrap, and then hold what follows. cancel puts the stored
 * values back and reports each field that changed.
 */
#include "ledger/entry_draft.h"

#include "ledger/fina_intf.h"

namespace vestamor {

EntryDraft::EntryDraft(Database& db, QObject* parent) : QObject(parent), db_(db) {}

EntryStage EntryDraft::stage() const {
    // A new entry is always New. A stored entry reads Shown until a setter touches it, and holding
    // nothing also reads Shown.
    if (holds_ == EditorHolds::NewEntry)
        return EntryStage::New;
    return amending_ ? EntryStage::Amending : EntryStage::Shown;
}

void EntryDraft::hold(EditorHolds holds, const LedgerEntry& entry) {
    holds_ = holds;
    // stored_ is kept only for a stored entry; it is the copy that cancel and deleteEntry go back
    // to. Any hold ends amending.
    entry_ = holds == EditorHolds::Nothing ? LedgerEntry() : entry;
    stored_ = holds == EditorHolds::StoredEntry ? entry : LedgerEntry();
    amending_ = false;
    emit holdsChanged();
}

template <typename T>
void EntryDraft::setField(T LedgerEntry::*member, const T& value, Field field) {
    if (!hasEntry())
        return;
    // Amending is marked before the equality check, so any setter call on a stored entry counts,
    // even one that leaves the value as it was. The signal goes out only for a real change.
    if (holds_ == EditorHolds::StoredEntry)
        amending_ = true;
    if (entry_.*member == value)
        return;
    entry_.*member = value;
    emit fieldChanged(field);
}

void EntryDraft::setAmount(Money amount) { setField(&LedgerEntry::occurAmt, amount, Field::Amount); }

void EntryDraft::setDay(const QDate& day) { setField(&LedgerEntry::busiDate, day, Field::Day); }

void EntryDraft::setDirection(int busiDir) { setField(&LedgerEntry::busiDir, busiDir, Field::Direction); }

void EntryDraft::setAccount(int finaId) { setField(&LedgerEntry::finaId, finaId, Field::Account); }

void EntryDraft::setCategory(const QString& itemName) {
    setField(&LedgerEntry::itemName, itemName, Field::Category);
}

void EntryDraft::setBeneficiary(const QString& benifit) {
    setField(&LedgerEntry::benifit, benifit, Field::Beneficiary);
}

void EntryDraft::setHandler(const QString& dutyMan) { setField(&LedgerEntry::dutyMan, dutyMan, Field::Handler); }

void EntryDraft::setMemo(const QString& memo) { setField(&LedgerEntry::myMemo, memo, Field::Memo); }

EditOutcome EntryDraft::startNew() {
    hold(EditorHolds::NewEntry, BlankEntry());
    return {0, EditorHolds::NewEntry, entry_.busiDir};
}

EditOutcome EntryDraft::load(int id) {
    const auto stored = uFinaIntf::ReadFinaRecord(db_, id);
    // An id that reads back nothing leaves the editor holding nothing, with direction 0.
    if (!stored) {
        hold(EditorHolds::Nothing, LedgerEntry());
        return {id, EditorHolds::Nothing, 0};
    }
    hold(EditorHolds::StoredEntry, *stored);
    return {id, EditorHolds::StoredEntry, stored->busiDir};
}

std::optional<EditOutcome> EntryDraft::save(int operBatchNo, const QString& loginUser) {
    if (!isEditing())
        return std::nullopt;
    // Nothing the user typed is let go before the ledger has taken the entry.
    const LedgerEntry typed = EntryToSave(entry_, loginUser);
    if (holds_ == EditorHolds::NewEntry) {
        LedgerEntry posted;
        write([&] { posted = PostEntry(db_, typed, operBatchNo); });
        // After posting, the editor holds a fresh new entry made from the posted one.
        hold(EditorHolds::NewEntry, EntryAfterPosting(posted));
        return EditOutcome{posted.id, EditorHolds::NewEntry, posted.busiDir};
    }
    write([&] { AmendEntry(db_, typed, operBatchNo); });
    // An amended entry is read back from the ledger, so the editor shows what was stored.
    return load(typed.id);
}

EditOutcome EntryDraft::adjustAmount(int operBatchNo) {
    const LedgerEntry typed = entry_;
    // The entry is reloaded by its id afterwards, as save does for an amended entry.
    write([&] { AdjustEntryAmount(db_, typed, operBatchNo); });
    return load(typed.id);
}

void EntryDraft::write(const std::function<void()>& work) {
    // runWrite_, when set, wraps each write; without it the work runs directly.
    if (runWrite_)
        runWrite_(work);
    else
        work();
}

std::optional<EditOutcome> EntryDraft::deleteEntry(const QString& delMan) {
    if (!hasEntry())
        return std::nullopt;
    if (holds_ == EditorHolds::NewEntry) {
        // An unsaved new entry is simply dropped: nothing is written and the reported id is 0.
        hold(EditorHolds::Nothing, LedgerEntry());
        return EditOutcome{0, EditorHolds::Nothing, 0};
    }
    // The stored values decide, whatever the editor shows meanwhile.
    const int id = stored_.id;
    LedgerEntry deleted;
    write([&] { deleted = DeleteEntry(db_, id, delMan); });
    // After deleting, the editor holds a new entry built from the deleted one, with the deleted
    // entry's direction.
    hold(EditorHolds::NewEntry, EntryAfterDeleting(deleted));
    return EditOutcome{id, EditorHolds::NewEntry, deleted.busiDir};
}

void EntryDraft::cancel() {
    if (holds_ == EditorHolds::NewEntry) {
        hold(EditorHolds::Nothing, LedgerEntry());
        return;
    }
    // A stored entry that was never touched has nothing to undo.
    if (!amending_)
        return;
    const LedgerEntry typed = entry_;
    // entry_ is restored before any signal, so a listener reading the draft sees the stored value
    // in every field.
    entry_ = stored_;
    amending_ = false;
    // The values go back all at once; then each one that changed is reported.
    const struct {
        bool changed;
        Field field;
    } fields[] = {
        {typed.occurAmt != entry_.occurAmt, Field::Amount},  {typed.busiDate != entry_.busiDate, Field::Day},
        {typed.busiDir != entry_.busiDir, Field::Direction}, {typed.finaId != entry_.finaId, Field::Account},
        {typed.itemName != entry_.itemName, Field::Category}, {typed.benifit != entry_.benifit, Field::Beneficiary},
        {typed.dutyMan != entry_.dutyMan, Field::Handler},   {typed.myMemo != entry_.myMemo, Field::Memo},
    };
    for (const auto& f : fields)
        if (f.changed)
            emit fieldChanged(f.field);
}

}  // namespace vestamor
