#pragma once

#include <QList>
#include <QString>

namespace vestamor {

class Database;

// A user who may sign in, as the settings list keeps him: the stored password hash never
// leaves this record for anything but the check below.
struct LoginUser {
    QString name;
    QString passwordHash;
};

// The "User" rows of the settings list in RecNo order. A ledger without any still lets the
// built-in default user in with the default password, so that nobody is locked out of it.
QList<LoginUser> ReadLoginUsers(Database& conn);

// True when `typed` is `user`'s password.
bool PasswordAccepted(const LoginUser& user, const QString& typed);

}  // namespace vestamor
