#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

class QTextStream;

namespace vestamor {

class Database;

// The command-line tools, run before any window, on the ledger beside the program. Neither ever
// creates a ledger.
//  --check: reports every wrong number, balance or day total, reading only: nothing is written, and a journal
//    left by an interrupted write is reported (exit 2) instead of being played back. Exit 0 when
//    the ledger is true, 1 when it is not, 2 when it cannot be opened.
//  --check --recover: first opens the ledger as the program does (its own hot journal is played
//    back, another file's journal moved aside), then checks.
//  --repair: copies the ledger (and its journal, if any) byte for byte to
//    "vestamor.db.bak-YYYYMMDD-HHMMSS" beside it before opening anything, then recomputes the
//    numbers and balances, rebuilds the day totals, and reports what it changed. Exit 0 when the ledger is then true, 1 when
//    breaches remain that it cannot mend (listed, e.g. entries of accounts that do not exist),
//    2 when the file cannot be opened or copied.
//  --backup FILE: writes a consistent copy of the ledger to FILE (never over an existing file).
//  --restore FILE: checks that FILE opens with the key and passes the ledger check, keeps the
//    ledger and its journal under "vestamor.db.before-restore-YYYYMMDD-HHMMSS[-journal]" and
//    puts a copy of FILE in its place with one rename, so that a restore killed at any moment
//    leaves the old or the restored ledger under the ledger's name, never none.
//    Both exit 0 when done, 1 when FILE fails the check, 2 when a file cannot be read or written,
//    3 while a running program (or any other connection) holds the ledger; they change nothing
//    unless they succeed.
// Nothing (no exit code) when the arguments ask for none of them.
// For tests that stop a restore part-way: called with 0 once the old ledger has its second name,
// and with 1 right before the restored copy takes the ledger's name.
void SetRestoreStepHook(std::function<void(int step)> hook);

// What a command did (the check's findings, the repair's changes, the file written) goes to
// standard output; why it failed or refused goes to standard error.
std::optional<int> RunLedgerCommand(const QStringList& arguments);
// The same on a given data file, the report on `out` and the failures on `err`.
std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& dataFilePath, QTextStream& out,
                                    QTextStream& err);
// Tables that other parts of the program keep beside the entries (recurring entries, budgets):
// what --check finds wrong in them and what --repair mends there, one line each. The ledger's
// commands run them after their own; a problem found fails the check as a breach of the ledger
// does.
struct CompanionTables {
    std::function<QStringList(Database&)> check;
    std::function<QStringList(Database&)> repair;
};
std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& dataFilePath, QTextStream& out,
                                    QTextStream& err, const QVector<CompanionTables>& companions);
// The same with both on `out`, in the order they were said.
std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& dataFilePath, QTextStream& out);

}  // namespace vestamor
