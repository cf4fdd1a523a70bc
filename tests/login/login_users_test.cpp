/*
 * Checks that login users read from a ledger's 'User' rows of dSysCfg come back in RecNo order,
 * each let in only by its own password. It also checks that a ledger without such rows offers one
 * default user with the default password. Each test first deletes every 'User' row of its fresh
 * TempLedger, so only the rows it adds count.
 */
#include "temp_ledger.h"

#include "common/passwords.h"
#include "login/login_users.h"

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::TempLedger;

namespace {

// Stores the password only as HashPassword's result, in ItemValue2; RecNo gives the user's place
// in the list.
void AddUser(Database& conn, const QString& name, const QString& password, int recNo) {
    Statement insert(conn, QStringLiteral("insert into dSysCfg(ItemName, ItemValue, ItemValue2, RecNo)"
                                          " values('User', :Name, :Hash, :RecNo)"));
    insert.bind(":Name", name).bind(":Hash", HashPassword(password)).bind(":RecNo", recNo);
    insert.run();
}

QStringList Names(const QList<LoginUser>& users) {
    QStringList names;
    for (const LoginUser& user : users)
        names << user.name;
    return names;
}

TEST(LoginUsers, UsersComeInListOrderAndOnlyTheirOwnPasswordLetsThemIn) {
    TempLedger ledger;
    ledger.conn.exec(QStringLiteral("delete from dSysCfg where ItemName='User'"));
    // RecNo 2 is added before RecNo 1, so the expected 甲, 乙 shows the order comes from RecNo and
    // not from insertion.
    AddUser(ledger.conn, QStringLiteral("乙"), QStringLiteral("b"), 2);
    AddUser(ledger.conn, QStringLiteral("甲"), QStringLiteral("a"), 1);
    const QList<LoginUser> users = ReadLoginUsers(ledger.conn);
    ASSERT_EQ(Names(users), (QStringList{QStringLiteral("甲"), QStringLiteral("乙")}));
    EXPECT_TRUE(PasswordAccepted(users[0], QStringLiteral("a")));
    EXPECT_FALSE(PasswordAccepted(users[0], QStringLiteral("b")));
    // "A" fails where "a" passes, so the check tells case apart.
    EXPECT_FALSE(PasswordAccepted(users[0], QStringLiteral("A")));
    // An empty password lets nobody in.
    EXPECT_FALSE(PasswordAccepted(users[1], QString()));
}

TEST(LoginUsers, ALedgerWithoutUsersLetsTheDefaultUserIn) {
    TempLedger ledger;
    ledger.conn.exec(QStringLiteral("delete from dSysCfg where ItemName='User'"));
    const QList<LoginUser> users = ReadLoginUsers(ledger.conn);
    ASSERT_EQ(Names(users), QStringList{QStringLiteral("管理员")});
    EXPECT_TRUE(PasswordAccepted(users[0], DefaultPassword()));
    // A trailing space fails: the default password is matched exactly, not trimmed.
    EXPECT_FALSE(PasswordAccepted(users[0], DefaultPassword() + QStringLiteral(" ")));
}

}  // namespace
