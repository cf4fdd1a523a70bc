#pragma once

#include <QString>

namespace vestamor {

// Hands a web address to the system's browser. Only http and https addresses are opened;
// anything else (files, other schemes, malformed text) is refused quietly. True when handed on.
bool ShellOpen(const QString& target);
bool IsWebAddress(const QString& target);

}  // namespace vestamor
