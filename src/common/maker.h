#pragma once

#include <QString>

namespace vestamor {

// The version this build announces to the maker's site and compares with update replies.
inline const QString kCurrentVersion = QStringLiteral("1.1");
// Where users send their impressions and suggestions.
inline const QString kMakerEmail = QStringLiteral("feedback@vestamor.example");

}  // namespace vestamor
