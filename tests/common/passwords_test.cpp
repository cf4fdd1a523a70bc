/*
 * Tests how passwords are stored and checked. HashPassword turns text into a salted hash that
 * IsPasswordHash recognises, and PasswordMatches accepts only the exact typed text. An empty
 * password is stored as empty text, and stored text that is not a well-formed hash matches
 * nothing. EnvGuard sets an environment variable for the length of one scope, so DefaultPassword
 * can be tested both with and without its setting.
 */
#include "common/passwords.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// Sets an environment variable for one test and puts the old value back.
class EnvGuard {
public:
    // had_ and old_ are read in the initialiser list, before qputenv runs in the body, so the
    // destructor knows what to put back.
    EnvGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~EnvGuard() {
        // A variable that was absent before is removed again rather than set to empty, so later
        // tests still see it as unset.
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(Passwords, HashVerifiesOnlyTheExactPassword) {
    struct Case {
        const char* stored;
        const char* typed;
        bool matches;
    };
    // Covers leading and trailing spaces, a longer text, an empty text, a change of letter case,
    // inner spaces, and multibyte text with one character cut off.
    const Case cases[] = {
        {"123", "123", true},     {"123", "123 ", false}, {"123", " 123", false},
        {"123", "1234", false},   {"123", "", false},     {"Abc", "abc", false},
        {"Abc", "Abc", true},     {"a b", "a b", true},   {"密码", "密码", true},
        {"密码", "密", false},
    };
    for (const Case& c : cases) {
        const QString hash = HashPassword(QString::fromUtf8(c.stored));
        EXPECT_TRUE(IsPasswordHash(hash)) << c.stored;
        // The hash must never equal the plain text it came from.
        EXPECT_NE(hash, QString::fromUtf8(c.stored)) << "kept as text";
        EXPECT_EQ(PasswordMatches(hash, QString::fromUtf8(c.typed)), c.matches)
            << "stored '" << c.stored << "' typed '" << c.typed << "'";
    }
}

TEST(Passwords, EachHashIsSalted) {
    const QString a = HashPassword(QStringLiteral("123"));
    const QString b = HashPassword(QStringLiteral("123"));
    // The same password hashed twice gives two different strings, yet each one still verifies, so
    // every hash carries its own salt.
    EXPECT_NE(a, b);
    EXPECT_TRUE(PasswordMatches(a, QStringLiteral("123")));
    EXPECT_TRUE(PasswordMatches(b, QStringLiteral("123")));
}

TEST(Passwords, EmptyMeansNoPassword) {
    EXPECT_TRUE(HashPassword(QString()).isEmpty());
    EXPECT_TRUE(HashPassword(QStringLiteral("")).isEmpty());
    // An empty stored value means the user has no password: only empty typed text matches, and a
    // single space does not.
    EXPECT_TRUE(PasswordMatches(QString(), QString()));
    EXPECT_TRUE(PasswordMatches(QString(), QStringLiteral("")));
    EXPECT_FALSE(PasswordMatches(QString(), QStringLiteral(" ")));
    EXPECT_FALSE(PasswordMatches(QString(), QStringLiteral("123")));
}

TEST(Passwords, StoredTextThatIsNoHashLetsNobodyIn) {
    // Stored text that looks like a plain password, or that has the hash prefix but garbage after
    // it, lets nobody in, even when the typed text is identical.
    EXPECT_FALSE(PasswordMatches(QStringLiteral("123"), QStringLiteral("123")));
    EXPECT_FALSE(PasswordMatches(QStringLiteral("$argon2id$garbage"), QStringLiteral("123")));
}

TEST(Passwords, DefaultPasswordIsASetting) {
    {
        EnvGuard unset("VESTAMOR_DEFAULT_PASSWORD", QByteArray());
        // An empty value counts as no setting, so the fallback "123" is used.
        EXPECT_EQ(DefaultPassword(), QStringLiteral("123"));
    }
    EnvGuard set("VESTAMOR_DEFAULT_PASSWORD", QByteArray("4567"));
    EXPECT_EQ(DefaultPassword(), QStringLiteral("4567"));
}

}  // namespace
