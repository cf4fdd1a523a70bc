#pragma once

#include <QString>

#include <functional>

namespace vestamor {

class Dataset;

// The operations behind the entry editor. They work on the editor's record set `qrFinaEdit`,
// which holds no entry, one new entry not yet stored, or one stored entry. Every save, amendment
// and delete is one transaction: when a statement fails the file keeps what it had, the DbError
// reaches the caller, and the record set keeps what the user typed (state and values).

// The editor's state label ("新增" / "修改"); the main window hands in a function that sets the
// text of its label. Without one the texts go nowhere.
void SetFinaEditOperLabel(std::function<void(const QString&)> setText);

// Called each time these operations set `BusiDir` of a new entry (a blank entry, the entry
// after a save, the entry after a delete), so that the entry editor can put the first category
// of that direction into `ItemName`. Without it `ItemName` stays empty.
void SetFinaEditDirHook(std::function<void(Dataset&)> hook);

// Gives `qrFinaEdit` its statement and update table; the operations below do it themselves.
void PrepareFinaEdit(Dataset& qrFinaEdit);

// Drops whatever the record set held (unsaved changes are not stored) and prepares a blank new
// entry: numbers 0, texts empty, `BusiDate` and `LogTime` now, `BusiDir` 1.
void NewFinaEdit(Dataset& qrFinaEdit);
// Drops whatever the record set held and loads the stored entry `id` for amendment.
void LoadFinaEdit(Dataset& qrFinaEdit, int id);
// Stores the new or amended entry with the run's batch number and user. False (and nothing
// written) when the record set is neither inserting nor editing.
bool SaveFinaEdit(Dataset& qrFinaEdit, int operBatchNo, const QString& loginUser);
// Posts the new entry of the record set and stands on the next new entry; returns the new ID.
int InsertFinaDetail(Dataset& qrFinaEdit, int operBatchNo);
// Stores the amended entry of the record set and reloads it.
void AmendFinaDetail(Dataset& qrFinaEdit, int operBatchNo);
// The amendment that keeps account and day but changes the signed amount.
void AdjustFinaDetailAmt(Dataset& qrFinaEdit, int operBatchNo);
// Deletes the stored entry of the record set (a new entry is only discarded) and stands on a
// fresh new entry of the same direction.
void DeleteFinaEdit(Dataset& qrFinaEdit);
// Discards unsaved changes: a new entry disappears, a loaded one shows its stored values.
void CancelFinaEdit(Dataset& qrFinaEdit);

}  // namespace vestamor
