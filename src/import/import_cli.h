#pragma once

#include <QString>

class QTextStream;

namespace vestamor {

// "vestamor --import FILE [--account NAME] [--yes]": reads a bill and lists every row with what
// would become of it (to post, already imported, likely duplicate, skipped, refused, no account
// known); with --yes it posts the rows marked to post in one step, as the window's import does.
// Rows whose payment method names no remembered account go to --account, or are left out.
struct ImportCommand {
    QString file;
    QString account;  // an account's name; empty: by payment method
    bool post = false;
};

// Exit 0 when done (or, without --yes, when there is something to post), 1 when there is
// nothing to import or the file is not a bill the program understands, 2 when the file or the
// ledger cannot be read or --account names no account, 3 while a running program holds the
// ledger. What it did goes to `out`, why it failed to `err`.
int RunImportCommand(const QString& ledgerPath, const ImportCommand& command, QTextStream& out, QTextStream& err);

}  // namespace vestamor
