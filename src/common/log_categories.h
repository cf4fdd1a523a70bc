#pragma once

#include <QLoggingCategory>

namespace vestamor {

// What the program does unseen, for finding out why something went as it did. Every category
// is silent unless asked for, e.g. QT_LOGGING_RULES="vestamor.*=true"; the messages use
// qCInfo. Keys and passwords are never written to any of them.
Q_DECLARE_LOGGING_CATEGORY(lcData)    // "vestamor.data": which ledger file, what was cleared or recovered at open
Q_DECLARE_LOGGING_CATEGORY(lcLedger)  // "vestamor.ledger": the command-line tools
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)  // "vestamor.update": the update query and why it failed
Q_DECLARE_LOGGING_CATEGORY(lcStall)   // "vestamor.stall": each time the window could not paint or take a key for over 50 ms

// Silences the categories above by default; QT_LOGGING_RULES and QT_LOGGING_CONF still win.
void QuietLogsByDefault();

}  // namespace vestamor
