#pragma once

#include <QString>

#include <optional>

class QTextStream;
class QWidget;

namespace vestamor {

class Database;

// The ledger's passphrase where the program meets it: asked in a dialog before the login, taken
// from VESTAMOR_DB_KEY or asked on the terminal (without echo) for the ledger commands, and set
// or removed from the window.

// For a ledger command on `path`: when the ledger needs a passphrase, takes it from
// VESTAMOR_DB_KEY, or asks on the terminal when there is one. False (with the reason on `err`)
// when it cannot be had or is wrong; true otherwise (also when the ledger cannot be opened at
// all: the command says why).
bool UnlockLedgerForCommand(const QString& path, QTextStream& err);

// The dialog that asks for the passphrase before the login; nothing when the user gives up.
std::optional<QString> AskLedgerPassphrase(const QString& prompt, QWidget* parent = nullptr);

// "设置账本密码…": sets, changes or removes the passphrase of the open ledger. True when the
// key changed (the program then has to open the ledger anew, as its other connections hold the
// old key).
bool ChangeLedgerPassphraseAsked(Database& conn, QWidget* parent);

}  // namespace vestamor
