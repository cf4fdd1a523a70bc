#include "temp_ledger.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_key.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

// The process-wide key goes back to the default whatever a test leaves behind.
class LedgerPassphrase : public ::testing::Test {
protected:
    ~LedgerPassphrase() override { UseLedgerKey(QByteArray()); }

    // Opens the ledger anew as the program does, with whatever key is in use.
    bool Reopen(Database& conn) {
        bool firstRun = false;
        return OpenDataFileAt(ledger.path(), conn, firstRun);
    }
    long long Users(Database& conn) {
        return ScalarInt(conn, QStringLiteral("select count(*) from dSysCfg where ItemName='User'"));
    }

    TempLedger ledger;
};

TEST_F(LedgerPassphrase, SetWrongAndRemoved) {
    const QByteArray saltBefore = *LedgerSalt(ledger.path());
    SetLedgerPassphrase(ledger.conn, QStringLiteral("我家的账本 2026"));
    EXPECT_TRUE(LedgerHasPassphrase());
    // The salt the key is derived from survives the re-keying.
    EXPECT_EQ(*LedgerSalt(ledger.path()), saltBefore);
    ledger.conn.close();

    // Without the passphrase the file does not open, and the failure says it is the key.
    UseLedgerKey(QByteArray());
    Database plain;
    EXPECT_FALSE(Reopen(plain));
    EXPECT_TRUE(OpenFailedOnKey(plain));
    // A wrong passphrase likewise.
    UseLedgerKey(PassphraseKey(QStringLiteral("我家的账本 2025"), saltBefore));
    Database wrong;
    EXPECT_FALSE(Reopen(wrong));
    EXPECT_TRUE(OpenFailedOnKey(wrong));
    // The right one opens the ledger with everything in it.
    UseLedgerKey(PassphraseKey(QStringLiteral("我家的账本 2026"), *LedgerSalt(ledger.path())));
    Database right;
    ASSERT_TRUE(Reopen(right));
    EXPECT_EQ(Users(right), 1);

    // A backup carries the same key: it opens with the passphrase and not without it.
    const QString copy = ledger.folder() + QStringLiteral("/copy.db");
    ASSERT_TRUE(BackupDatabase(right, copy));
    Database backup;
    EXPECT_TRUE(backup.openReadOnly(copy, DatabaseKey()));
    backup.close();
    Database backupPlain;
    EXPECT_FALSE(backupPlain.openReadOnly(copy, DefaultLedgerKey()));
    // Opened on its own, as a restore does, by the passphrase alone.
    Database backupAlone;
    EXPECT_TRUE(backupAlone.openReadOnly(copy, PassphraseKey(QStringLiteral("我家的账本 2026"), *LedgerSalt(copy))));

    // Removing the passphrase returns the file to the default key.
    SetLedgerPassphrase(right, QString());
    EXPECT_FALSE(LedgerHasPassphrase());
    right.close();
    Database again;
    ASSERT_TRUE(Reopen(again));
    EXPECT_EQ(Users(again), 1);
}

TEST_F(LedgerPassphrase, TheKeyDependsOnPassphraseAndFile) {
    const QByteArray salt = *LedgerSalt(ledger.path());
    const QByteArray key = PassphraseKey(QStringLiteral("abc"), salt);
    EXPECT_TRUE(key.startsWith("x'") && key.endsWith("'") && key.size() == 3 + 64 + 32) << key.constData();
    EXPECT_EQ(PassphraseKey(QStringLiteral("abc"), salt), key);
    EXPECT_NE(PassphraseKey(QStringLiteral("abd"), salt), key);
    QByteArray otherSalt = salt;
    otherSalt[0] = static_cast<char>(otherSalt[0] ^ 1);
    EXPECT_NE(PassphraseKey(QStringLiteral("abc"), otherSalt), key);
    EXPECT_FALSE(LedgerSalt(ledger.folder() + QStringLiteral("/none.db")).has_value());
}

}  // namespace
}  // namespace vestamor::testing
