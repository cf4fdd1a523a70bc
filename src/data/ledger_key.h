#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vestamor {

class Database;

// A family may protect its ledger with a passphrase of its own. The file's key is then derived
// from the passphrase with Argon2id (as the login passwords are hashed), salted with the 16
// bytes the encrypted file begins with (they are random per file and readable without the key),
// and handed to the engine as a raw key. Without a passphrase the ledger keeps the default key,
// so a ledger carried to another computer still opens there.

// The key of a ledger without a passphrase: the setting VESTAMOR_DB_KEY when set, else the
// built-in value.
QByteArray DefaultLedgerKey();
// The built-in value alone, whatever the setting says.
QByteArray BuiltInLedgerKey();

// The raw key for `passphrase` on a file whose first bytes are `salt` (16 bytes), in the form
// the engine takes ("x'…'").
QByteArray PassphraseKey(const QString& passphrase, const QByteArray& salt);
// The salt of the ledger file at `path`; nothing when it cannot be read or is too short.
std::optional<QByteArray> LedgerSalt(const QString& path);

// The key every connection of this process uses from now on (the program works on one ledger
// at a time, and its second connections — daily backup, background reads — must use the same
// key as the first). Empty: the default key again.
void UseLedgerKey(const QByteArray& key);
// Whether the ledger in use was opened with a passphrase.
bool LedgerHasPassphrase();
// The key set by UseLedgerKey; empty when none is.
QByteArray LedgerKeyInUse();

// After a failed open: the file is there but the key does not read it (or it is no ledger).
bool OpenFailedOnKey(const Database& conn);

// Whether the ledger at `path` opens with the key in use (read only, nothing written): true, or
// false when it needs another key (a passphrase); nothing when it fails for another reason
// (missing, locked, damaged) — the command that opens it then says why.
std::optional<bool> LedgerOpensWithKeyInUse(const QString& path);

// Re-keys the open ledger with `passphrase` (an empty one returns it to the default key) and
// makes that the key of the process. DbError when the engine refuses; the file then keeps its
// old key.
void SetLedgerPassphrase(Database& conn, const QString& passphrase);

}  // namespace vestamor
