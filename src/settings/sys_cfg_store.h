#pragma once

#include "common/pick_items.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"

#include <QString>

#include <array>
#include <optional>

namespace vestamor {

// The five user-editable lists of dSysCfg. Pay and Income equal the BusiDir codes, so a
// direction selects its category list.
using TSysCfgKind = SysCfgKind;

// The kind names stored in ItemName, indexed by the kind value (0 is no kind).
inline constexpr std::array<const char*, 6> kSysCfgKindNames = {"", "Pay", "Income", "Benifit", "User", "DutyMan"};

inline bool IsSysCfgKind(int kind) { return kind >= 1 && kind <= 5; }
// The kind name for a kind value; empty for a value outside 1..5.
QString SysCfgKindNameOf(int kind);

// Entries keep category, beneficiary and handler names in 50-character columns, so a longer
// item could never be used there.
inline constexpr int kSysCfgItemMaxLength = kNameColumnLength;

// What the password column shows for a user who has a password. The stored hash never leaves
// the list.
inline const QString kPasswordMask = QStringLiteral("******");

// A save refused before anything was written because of one item, which the editor then shows.
class SysCfgItemRefused : public DbError {
public:
    SysCfgItemRefused(const QString& message, const QString& item) : DbError(message), item_(item) {}
    const QString& item() const { return item_; }

private:
    QString item_;
};

// The item is longer than the entries can hold.
class SysCfgItemTooLong : public SysCfgItemRefused {
public:
    explicit SysCfgItemTooLong(const QString& item);
};

// The item is "全部", which the search filters and the breakdown read as "no condition".
class SysCfgItemReserved : public SysCfgItemRefused {
public:
    explicit SysCfgItemReserved(const QString& item);
};

// The settings list being edited: the batch-mode dataset `qrSysCfg` over dSysCfg and the kind
// it was last opened with. Changes (edits, added, deleted and swapped rows) stay in the dataset
// until SaveSysCfg writes them, each row through WriteSysCfgRow (settings/sys_cfg_row.h), or
// CancelSysCfg drops them.
//
// Besides the table's columns the dataset carries two of its own that are never written:
// `PassText`, what the password column shows and takes (the mask for a stored password, the
// typed text once the user types), and `PassTyped`, set to 1 when the user typed into
// `PassText`. Both travel with a row when rows are swapped, so the save hashes exactly the
// passwords that were typed.
class SysCfgList {
public:
    explicit SysCfgList(Database& conn);
    SysCfgList(const SysCfgList&) = delete;
    SysCfgList& operator=(const SysCfgList&) = delete;

    Dataset qrSysCfg;
    // 0 until the first OpenSysCfg.
    int kind = 0;

    // For the code that fills the password column while saving.
    bool settingPassword = false;
};

// Remembers the kind, reads its rows in RecNo order; pending changes of the list shown are
// dropped without a question.
void OpenSysCfg(SysCfgList& list, TSysCfgKind kind);
// A blank row; its kind name and position are given by the save.
void AppendSysCfg(SysCfgList& list);
// Deletes the current row at once; pending until the save.
void DeleteSysCfg(SysCfgList& list);
// Removes rows with an empty item, names and numbers the others 1, 2, 3... in the order shown,
// hashes typed passwords (kind User), and writes everything in one transaction. Throws
// SysCfgItemTooLong or SysCfgItemReserved (nothing changed) or DbError (the file as it was, the
// changes still pending).
void SaveSysCfg(SysCfgList& list);
// Drops every pending change: the list shows again what was last read or saved.
void CancelSysCfg(SysCfgList& list);

// The settings list of `kind` as choices of a drop-down list, in RecNo order, each item its own
// value; nothing for a kind outside 1..5.
std::optional<PickItems> SysCfgPickItems(Database& conn, int kind);
inline std::optional<PickItems> SysCfgPickItems(Database& conn, TSysCfgKind kind) {
    return SysCfgPickItems(conn, static_cast<int>(kind));
}

}  // namespace vestamor
