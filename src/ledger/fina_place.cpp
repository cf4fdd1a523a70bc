#include "ledger/fina_place.h"

#include "data/database.h"
#include "ledger/fina_intf.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace vestamor {

using namespace uFinaIntf;

void TakeOutEntry(Database& db, const EntryRow& row) {
    DeleteEntryRow(db, row.id());
    const Money s = row.signedAmount();
    CloseDayRecNo(db, row.dayRecNo(), row.day());
    CloseFinaRecNo(db, row.finaId(), row.finaRecNo(), s);
    AddAccountBal(db, row.finaId(), -s);
    CheckBalancesInRange(db, row.finaId(), row.finaRecNo());
}

void TakeOutEntries(Database& db, const QVector<EntryRow>& rows) {
    if (rows.size() <= 1) {
        for (const EntryRow& row : rows)
            TakeOutEntry(db, row);
        return;
    }
    QMap<QDate, QVector<int>> dayPlaces;
    QMap<int, QVector<std::pair<int, Money>>> accountPlaces;
    for (const EntryRow& row : rows) {
        DeleteEntryRow(db, row.id());
        dayPlaces[row.day()].append(row.dayRecNo());
        accountPlaces[row.finaId()].append({row.finaRecNo(), row.signedAmount()});
    }
    // Every entry after a gap moves up by the entries taken out before it, in its day and in its
    // account, and its balance loses their amounts: what taking them out one by one leaves.
    for (auto day = dayPlaces.begin(); day != dayPlaces.end(); ++day) {
        QVector<int>& gone = day.value();
        std::sort(gone.begin(), gone.end());
        QVector<DayPlace> later = ReadDayPlacesAfter(db, day.key(), gone.first());
        qsizetype before = 0;
        for (DayPlace& place : later) {
            while (before < gone.size() && gone[before] < place.dayRecNo)
                ++before;
            place.dayRecNo -= static_cast<int>(before);
        }
        WriteDayPlaces(db, later);
    }
    for (auto account = accountPlaces.begin(); account != accountPlaces.end(); ++account) {
        auto& gone = account.value();
        std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QVector<AccountPlace> later = ReadAccountPlacesAfter(db, account.key(), gone.first().first);
        qsizetype before = 0;
        Money goneAmount;
        for (AccountPlace& place : later) {
            while (before < gone.size() && gone[before].first < place.finaRecNo)
                goneAmount = AddBalance(goneAmount, gone[before++].second);
            place.finaRecNo -= static_cast<int>(before);
            place.finaBal = AddBalance(place.finaBal, -goneAmount);
        }
        WriteAccountPlaces(db, later);
        Money total;
        for (const auto& g : gone)
            total = AddBalance(total, g.second);
        AddAccountBal(db, account.key(), -total);
        CheckBalancesInRange(db, account.key(), gone.first().first);
    }
}

EntryRow PutBackEntry(Database& db, const EntryRow& row) {
    const Money s = row.signedAmount();
    // The day may hold fewer entries than when this one stood there (another copy took one out
    // of another account): the entry goes to the last free place then, which is still a place
    // of the day. Its number and balance in the account come from the entries before it as they
    // are now, never from the row: the account's other days may have changed since.
    const int lastInDay = GetMaxDayRecNo(db, row.day());
    const int dayRecNo = std::clamp(row.dayRecNo(), 1, lastInDay + 1);
    const int before = GetMaxFinaRecNoBefore(db, row.finaId(), dayRecNo, row.day());
    const Money balance = AddBalance(before > 0 ? GetFinaBal(db, row.finaId(), before) : Money(), s);
    EntryRow placed = row;
    placed.values[kEntryDayRecNo] = qlonglong(dayRecNo);
    placed.values[kEntryFinaRecNo] = qlonglong(before + 1);
    placed.values[kEntryFinaBal] = qlonglong(balance.units());
    OpenDayRecNo(db, row.busiDate(), dayRecNo);
    OpenFinaRecNo(db, row.finaId(), before, s);
    AddAccountBal(db, row.finaId(), s);
    InsertEntryRow(db, placed);
    CheckBalancesInRange(db, row.finaId(), before + 1);
    return placed;
}

EntryRow AtStoredPlace(const EntryRow& stored, const EntryRow& row) {
    EntryRow placed = row;
    placed.values[kEntryDayRecNo] = stored.values.value(kEntryDayRecNo);
    placed.values[kEntryFinaRecNo] = stored.values.value(kEntryFinaRecNo);
    const Money balance = AddBalance(AddBalance(stored.values.value(kEntryFinaBal).isNull()
                                                    ? Money()
                                                    : Money::fromUnits(stored.values.value(kEntryFinaBal).toLongLong()),
                                                -stored.signedAmount()),
                                     row.signedAmount());
    placed.values[kEntryFinaBal] = qlonglong(balance.units());
    return placed;
}

void RewriteEntryInPlace(Database& db, const EntryRow& stored, const EntryRow& row) {
    const Money delta = AddBalance(row.signedAmount(), -stored.signedAmount());
    if (!delta.isZero()) {
        AddFinaBalAfter(db, row.finaId(), row.finaRecNo(), delta);
        AddAccountBal(db, row.finaId(), delta);
    }
    WriteEntryRow(db, row);
    if (!delta.isZero())
        CheckBalancesInRange(db, row.finaId(), row.finaRecNo());
}

}  // namespace vestamor
