/*
 * Keeps login passwords as Argon2id hash strings through libsodium, which is set up once on first
 * use. The default password comes from the environment, or a built-in text when that is unset. An
 * empty stored text stands for no password.
 */
#include "common/passwords.h"

#include <QByteArray>

#include <sodium.h>

#include <stdexcept>

namespace vestamor {

namespace {

void ensureSodium() {
    // A function-local static is set up once, even with many threads; if sodium_init fails, the
    // false value stays and every later call throws.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

QString DefaultPassword() {
    const QByteArray configured = qgetenv("VESTAMOR_DEFAULT_PASSWORD");
    return configured.isEmpty() ? QStringLiteral("123") : QString::fromLocal8Bit(configured);
}

QString HashPassword(const QString& password) {
    if (password.isEmpty())
        return QString();
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    // Interactive limits keep a login check quick.
    if (crypto_pwhash_str(hash, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool PasswordMatches(const QString& stored, const QString& typed) {
    if (stored.isEmpty())
        return typed.isEmpty();
    // A stored text that is not such a hash matches nothing, not even the same text typed back.
    if (!IsPasswordHash(stored))
        return false;
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

}  // namespace vestamor
