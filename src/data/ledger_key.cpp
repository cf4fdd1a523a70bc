/*
 * Holds the key every connection of the process uses, behind a mutex, and derives, checks and
 * changes it. PassphraseKey runs Argon2id over the passphrase, salted with the file's first 16
 * bytes, and returns the raw key in the engine's hex-literal form. SetLedgerPassphrase reads that
 * salt, re-keys the open connection, and only then records the new key with UseLedgerKey so that
 * later connections use it. An empty stored key stands for DefaultLedgerKey, which
 * LedgerOpensWithKeyInUse also uses when it probes a file read only.
 */
#include "data/ledger_key.h"

#include "data/database.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <sodium.h>
#include <sqlcipher/sqlite3.h>

namespace vestamor {

namespace {

// Mostly outside printable ASCII, with neither '"' nor ';' so that it could stand in any
// connection text unescaped.
constexpr unsigned char kBuiltInKey[23] = {0xC6, 0xDF, 0xB2, 0xCA, 0x8E, 0x51, 0xF3, 0xA7,
                                           0xD9, 0x2B, 0xBC, 0xE5, 0x96, 0x4D, 0xAE, 0xF1,
                                           0x83, 0x7A, 0xCB, 0xD4, 0x9F, 0xE2, 0x68};

constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Read from the background threads' connections too.
QMutex& KeyMutex() {
    static QMutex mutex;
    return mutex;
}
QByteArray& KeyInUse() {
    static QByteArray key;
    return key;
}

}  // namespace

// Built with an explicit length, so the copy holds exactly the table's 23 bytes and does not stop
// at a zero byte.
QByteArray BuiltInLedgerKey() { return QByteArray(reinterpret_cast<const char*>(kBuiltInKey), sizeof kBuiltInKey); }

QByteArray DefaultLedgerKey() {
    // Any non-empty value of the environment setting wins; unset or empty falls back to the
    // built-in key.
    const QByteArray configured = qgetenv("VESTAMOR_DB_KEY");
    if (!configured.isEmpty())
        return configured;
    return BuiltInLedgerKey();
}

QByteArray PassphraseKey(const QString& passphrase, const QByteArray& salt) {
    const QByteArray utf8 = passphrase.toUtf8();
    // Argon2id wants a salt of its own size; the file's 16 bytes are exactly that.
    static_assert(crypto_pwhash_SALTBYTES == kSaltBytes);
    unsigned char key[kKeyBytes];
    // A salt of the wrong length, a failed libsodium start or a failed derivation (crypto_pwhash
    // fails when it cannot get its memory limit) each end in DbError before any key is returned.
    if (salt.size() != kSaltBytes || sodium_init() < 0 ||
        crypto_pwhash(key, sizeof key, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                      reinterpret_cast<const unsigned char*>(salt.constData()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                      crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw DbError(QStringLiteral("无法由账本密码算出密钥 (内存不足?)"));
    const QByteArray raw(reinterpret_cast<const char*>(key), sizeof key);
    // Wipes the stack buffer; only `raw` still holds the derived bytes.
    sodium_memzero(key, sizeof key);
    // The salt goes with the key: a copy the engine makes with this key (a backup) then starts
    // with the same 16 bytes, so the passphrase opens it too.
    return QByteArray("x'") + raw.toHex() + salt.toHex() + QByteArray("'");
}

std::optional<QByteArray> LedgerSalt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reads at most 16 bytes, so a file of, say, 10 bytes gives nothing rather than a short salt.
    const QByteArray salt = file.read(kSaltBytes);
    if (salt.size() != kSaltBytes)
        return std::nullopt;
    return salt;
}

void UseLedgerKey(const QByteArray& key) {
    QMutexLocker lock(&KeyMutex());
    KeyInUse() = key;
}

bool LedgerHasPassphrase() {
    QMutexLocker lock(&KeyMutex());
    return !KeyInUse().isEmpty();
}

QByteArray LedgerKeyInUse() {
    QMutexLocker lock(&KeyMutex());
    return KeyInUse();
}

std::optional<bool> LedgerOpensWithKeyInUse(const QString& path) {
    if (!QFile::exists(path))
        return std::nullopt;
    const QByteArray inUse = LedgerKeyInUse();
    Database probe;
    // With no passphrase recorded, the probe tries the default key.
    if (probe.openReadOnly(path, inUse.isEmpty() ? DefaultLedgerKey() : inUse))
        return true;
    // Only the not-a-database result counts as a wrong key; every other failure gives nothing.
    if (OpenFailedOnKey(probe))
        return false;
    return std::nullopt;
}

// Masks to the low 8 bits, where extended result codes keep their primary code, so extended
// variants of SQLITE_NOTADB match too.
bool OpenFailedOnKey(const Database& conn) { return (conn.openErrorCode() & 0xff) == SQLITE_NOTADB; }

void SetLedgerPassphrase(Database& conn, const QString& passphrase) {
    QByteArray key;
    if (!passphrase.isEmpty()) {
        // Only a passphrase needs the salt; an empty passphrase skips reading the file.
        const auto salt = LedgerSalt(conn.path());
        if (!salt)
            throw DbError(QStringLiteral("无法读取账本文件 %1").arg(conn.path()));
        key = PassphraseKey(passphrase, *salt);
    }
    const QByteArray target = key.isEmpty() ? DefaultLedgerKey() : key;
    const int rc = sqlite3_rekey(conn.handle(), target.constData(), static_cast<int>(target.size()));
    if (rc != SQLITE_OK) {
        throw DbError(QStringLiteral("无法更改账本密码: %1").arg(QString::fromUtf8(sqlite3_errmsg(conn.handle()))), rc);
    }
    // Runs only after the re-key succeeded, so a throw above leaves the process key matching the
    // file's old key.
    UseLedgerKey(key);
}

}  // namespace vestamor
