#pragma once

#include <QString>
#include <QStringList>

namespace vestamor {

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Action {
        Window,         // the program's window, as from the desktop menu
        Help,           // --help: the usage, exit 0
        Version,        // --version: the version, exit 0
        LedgerCommand,  // --check, --repair, --backup, --restore: no window
        ImportCommand,  // --import FILE [--account NAME] [--yes]: no window
        Refused,        // an unknown option or a line that makes no sense: usage, exit 2
    };
    Action action = Action::Window;
    // The ledger named by --data FILE, or by a file given alone ("vestamor FILE", as a file
    // manager starts the program), as typed (relative names are the working directory's).
    QString dataFile;
    // The ledger command in the form RunLedgerCommand reads, its file made absolute.
    QStringList ledgerArguments;
    // --import: the bill (absolute), the account for every row (or empty), and whether to post.
    QString importFile;
    QString importAccount;
    bool importPost = false;
    // Why the line was refused.
    QString refusal;
};

// Reads `arguments` (the program's name first). Nothing is opened, created or shown: the caller
// decides from the result, before any window or ledger exists. Qt's own options (-platform,
// -style, ...) pass through for the window.
CommandLine ParseCommandLine(const QStringList& arguments);

// The usage text of --help, in Chinese.
QString UsageText();
// The text of --version.
QString VersionText();
// How the names the program shows relate to its version, for --version and the about box.
QString ProgramNamesText();

}  // namespace vestamor
