#pragma once

#include "data/ledger_upgrade.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace vestamor {

class Database;

inline constexpr char kDataFileName[] = "vestamor.db";

// The key that protects the ledger file: the key of the ledger's passphrase when one is in use
// (ledger_key.h), else the setting VESTAMOR_DB_KEY when set, else the built-in 23-byte value.
QByteArray DatabaseKey();

// The folder of the executable, with its trailing separator, and the ledger file in it (where
// the ledger is looked for first; FindDataFile in data_location.h makes the whole choice).
QString DataFileFolder();
QString DataFilePath();

// Finds the ledger beside the program, or creates it with its tables and default rows, and opens
// `conn` on it. A new ledger is built completely under a temporary name and then moved into
// place, so no half-made ledger is ever found; a file without any table (an empty file) is set
// up like a new one. `firstRun` tells that this call did the set-up. False when `conn` could not be opened; then
// `failure` (when given) names the file and the reason, and `conn` stays closed.
// Before that it clears what earlier runs may have left: unfinished builds of a new ledger
// (RemoveLeftoverBuilds), a journal with no ledger beside it (RemoveOrphanJournal) and a journal
// that is not the ledger's own (SetAsideForeignJournal). The ledger's own journal, left by a
// crash of this program, is rolled back by the engine as the file opens, as it must be.
// A ledger this process may not write (read-only file or folder) is opened read-only:
// `conn.isReadOnly()` then tells the caller that nothing can be saved.
bool OpenDataFile(Database& conn, bool& firstRun, QString* failure = nullptr);
// The same for the ledger at `path` (found by FindDataFile in normal use). Its journal, daily
// copies and leftovers all live in the folder of that file.
// A file of an older shape is brought up to date as it opens (its day totals, recycle bin and
// indexes made, ledger_upgrade.h), in one transaction on a connection of its own: by
// `runUpgrade` when given (the window runs it beside its progress dialog), else right here.
// With EntryIndexes::Later the indexes over the entries, which only make reads faster and take
// seconds each on a lifetime ledger, are left out, for the caller to make after the login
// (EntryIndexBuilder); everything the ledger's figures need is made before the open returns.
enum class EntryIndexes { AtOpen, Later };
bool OpenDataFileAt(const QString& path, Database& conn, bool& firstRun, QString* failure = nullptr,
                    const UpgradeRunner& runUpgrade = {}, EntryIndexes entryIndexes = EntryIndexes::AtOpen);
// The same for "vestamor.db" in a given folder (tests pass their own).
bool OpenDataFileIn(const QString& folder, Database& conn, bool& firstRun, QString* failure = nullptr);

// Opens an existing ledger file without ever creating one (for the command-line tools), with the
// journal rules of OpenDataFileIn; read-only when it cannot be written.
bool OpenExistingDataFile(const QString& path, Database& conn, QString* failure = nullptr);

// Opens an existing ledger file only to read it: nothing is written, moved or rolled back. When an
// interrupted write's journal lies beside it the open fails (conn.openFailedOnHotJournal()).
bool OpenDataFileForReading(const QString& path, Database& conn, QString* failure = nullptr);

// Creates an empty, key-protected ledger file at `path`. False when it cannot be made there.
bool CreateDataFile(const QString& path, QString* failure = nullptr);

}  // namespace vestamor
