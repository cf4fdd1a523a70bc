#pragma once

#include <QString>

namespace vestamor {

// The version this build announces to the maker's site, compares with update replies, prints for
// --version and shows in the about text. Set once, in the project's CMakeLists.txt.
inline const QString kCurrentVersion = QStringLiteral(VESTAMOR_VERSION);
// Where users send their impressions and suggestions.
inline const QString kMakerEmail = QStringLiteral("feedback@vestamor.example");

}  // namespace vestamor
