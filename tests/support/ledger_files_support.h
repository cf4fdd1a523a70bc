#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vestamor::testing {

// What a ledger holds, in one line: entries, their amounts, and the padding rows a test wrote.
// Two ledgers with the same fingerprint hold the same data.
QString Fingerprint(const QString& ledgerPath);

// Leaves in `folder` the ledger "vestamor.db" and its hot journal exactly as a crash in the middle
// of a large write leaves them: the write has reached the ledger in part (the engine's cache ran
// over), and only the journal can undo it. `entries` ledger entries (and padding rows that make
// the file large enough for the write to spill) were committed before. Returns the fingerprint
// the ledger has once the journal is played back.
QString MakeCrashedLedger(const QString& folder, int entries = 3);

// A healthy ledger with `entries` entries in `folder`; returns its fingerprint.
QString MakeLedgerWithEntries(const QString& folder, int entries);

QByteArray FileBytes(const QString& path);

// The files of a folder (names, hidden ones included), sorted.
QStringList FilesIn(const QString& folder);

// Runs `program` with `arguments` as an ordinary user: as "nobody" when the tests run as root
// (whose writes no file mode stops), else as the user itself. Returns the exit code, -1 when the
// program did not finish; `output` receives standard output and error.
int RunUnprivileged(const QString& program, const QStringList& arguments, const QProcessEnvironment& env,
                    QString* output = nullptr);
// Makes `path` and the folders above it up to `/tmp` enterable by that user.
void OpenToUnprivileged(const QString& path);

}  // namespace vestamor::testing
