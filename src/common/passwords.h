#pragma once

#include <QString>

namespace vestamor {

// The password of the seeded administrator and of the built-in default user. The setting
// VESTAMOR_DEFAULT_PASSWORD replaces the built-in "123".
QString DefaultPassword();

// Login passwords are kept as Argon2id hashes (libsodium). An empty password is kept as an empty
// text, which means "no password".
QString HashPassword(const QString& password);
// True when `typed` is the password that `stored` keeps: exact, case and blanks included. An
// empty `stored` accepts only an empty `typed`.
bool PasswordMatches(const QString& stored, const QString& typed);
bool IsPasswordHash(const QString& stored);

}  // namespace vestamor
