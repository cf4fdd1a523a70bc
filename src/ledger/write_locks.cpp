/*
 * Serialises ledger writes on a server by locking, inside the caller's transaction, the account
 * rows and a per-day advisory lock for every place a write will touch. The two entry-based forms
 * gather the stored entry's current account and day plus any new ones and pass them on to
 * LockLedgerPlaces, which removes duplicates and takes the locks in ascending order. On a file
 * database every function returns at once.
 */
#include "ledger/write_locks.h"

#include "data/database.h"
#include "ledger/fina_intf.h"

#include <algorithm>

namespace vestamor {

namespace {

// The day locks live in a key space of their own, apart from any other use of the server's
// advisory locks: the high half of the key names the space, the low half the day.
constexpr std::int64_t kDaySpace = std::int64_t{0x56455354} << 32;

// Sorting first puts equal values next to each other, so unique removes every duplicate: {3, 1, 3}
// becomes {1, 3}.
template <typename T>
void SortUnique(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

void LockLedgerPlaces(Database& db, std::vector<int> accounts, std::vector<QDate> days) {
    if (!db.isServer())
        return;
    SortUnique(accounts);
    // Invalid days, such as the default day LockEntryPlaces passes on, are dropped, so they never
    // produce a lock key.
    days.erase(std::remove_if(days.begin(), days.end(), [](const QDate& d) { return !d.isValid(); }), days.end());
    SortUnique(days);
    if (!accounts.empty()) {
        // "for update" holds each account row until the transaction ends; one statement is rebound
        // and rerun per account.
        Statement account(db, QStringLiteral("select FinaID from dFinaInfo where FinaID=:FinaID for update"));
        for (int finaId : accounts) {
            account.bind(":FinaID", finaId);
            account.run();
        }
    }
    if (!days.empty()) {
        Statement day(db, QStringLiteral("select pg_advisory_xact_lock(:Key)"));
        for (const QDate& d : days) {
            // The day's Julian day number is cut to 32 bits and placed in the low half.
            day.bind(":Key", static_cast<qlonglong>(kDaySpace | static_cast<std::uint32_t>(d.toJulianDay())));
            day.run();
        }
    }
}

void LockEntryPlaces(Database& db, int id, int account, const QDate& day) {
    if (!db.isServer())
        return;
    std::vector<int> accounts;
    std::vector<QDate> days;
    // An entry that is stored locks its current account and day as well; an unknown id adds
    // nothing.
    if (const auto stored = uFinaIntf::ReadFinaRecord(db, id)) {
        accounts.push_back(stored->finaId);
        days.push_back(stored->busiDate);
    }
    if (account != 0)
        accounts.push_back(account);
    days.push_back(day);
    LockLedgerPlaces(db, std::move(accounts), std::move(days));
}

void LockEntryPlaces(Database& db, std::initializer_list<int> ids) {
    if (!db.isServer())
        return;
    std::vector<int> accounts;
    std::vector<QDate> days;
    // Ids without a stored record add nothing; if none is found, no lock is taken.
    for (int id : ids) {
        if (const auto stored = uFinaIntf::ReadFinaRecord(db, id)) {
            accounts.push_back(stored->finaId);
            days.push_back(stored->busiDate);
        }
    }
    LockLedgerPlaces(db, std::move(accounts), std::move(days));
}

}  // namespace vestamor
