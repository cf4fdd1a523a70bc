#include "common/log_categories.h"

namespace vestamor {

// Only warnings pass by default; the program writes its notes as information.
Q_LOGGING_CATEGORY(lcData, "vestamor.data", QtWarningMsg)
Q_LOGGING_CATEGORY(lcLedger, "vestamor.ledger", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUpdate, "vestamor.update", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStall, "vestamor.stall", QtWarningMsg)

void QuietLogsByDefault() { QLoggingCategory::setFilterRules(QStringLiteral("vestamor.*=false")); }

}  // namespace vestamor
