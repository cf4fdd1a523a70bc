#pragma once

#include <QString>

namespace vestamor {

// A ledger holds a family's money: only its owner may read it. Every file the program creates for
// it (the ledger, its journal, backups, the copies a restore or repair keeps) is made readable and
// writable by the owner alone, and every folder it creates for them is the owner's alone, whatever
// the umask.

// Creates `folder` and any missing folders above it, each new one open to its owner only; folders
// that are there already are left as they are. False when one could not be made.
bool MakePrivateFolder(const QString& folder);

// Creates the empty file `path` open to its owner only, where there is no file of that name yet.
// False when it could not be created (a file that is there already counts as done).
bool CreatePrivateFile(const QString& path);

}  // namespace vestamor
