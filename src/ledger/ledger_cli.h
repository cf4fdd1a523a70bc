#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace vestamor {

// The command-line tools, run before any window: "--check" reports every wrong number or
// balance of the ledger beside the program (exit 0 when the ledger is true, 1 when it is not, 2
// when the file cannot be opened); "--repair" first copies the file to
// "vestamor.db.bak-YYYYMMDD-HHMMSS" beside it, then recomputes the numbers and balances and
// reports what it changed (exit 0; 2 when the file cannot be opened or copied). Neither ever
// creates a data file. Nothing (no exit code) when the arguments ask for neither.
std::optional<int> RunLedgerCommand(const QStringList& arguments);
// The same on a given data file, writing to `out`.
std::optional<int> RunLedgerCommand(const QStringList& arguments, const QString& dataFilePath, QTextStream& out);

}  // namespace vestamor
