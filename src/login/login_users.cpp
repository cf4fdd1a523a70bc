/*
 * Reads the sign-in users from the settings table's "User" rows, name from ItemValue and hash from
 * ItemValue2, and falls back to one default user with the default password's hash when there are
 * none; the password check compares a typed password with a stored hash.
 */
#include "login/login_users.h"

#include "common/passwords.h"
#include "data/database.h"

namespace vestamor {

QList<LoginUser> ReadLoginUsers(Database& conn) {
    QList<LoginUser> users;
    Statement query(
        conn, QStringLiteral("select ItemValue, ItemValue2 from dSysCfg where ItemName=:ItemName order by RecNo"));
    query.bind(":ItemName", QStringLiteral("User"));
    while (query.step())
        users.append({query.text(0), query.text(1)});
    if (users.isEmpty())
        users.append({QStringLiteral("管理员"), HashPassword(DefaultPassword())});
    return users;
}

bool PasswordAccepted(const LoginUser& user, const QString& typed) { return PasswordMatches(user.passwordHash, typed); }

}  // namespace vestamor
