#include "ledger/fina_place.h"

#include "data/database.h"
#include "ledger/fina_intf.h"

#include <QMap>
#include <QStringList>

#include <algorithm>

namespace vestamor {

using namespace uFinaIntf;

const char kEntryColumns[] =
    "ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan, LogMan,"
    " LogTime, DayRecNo, FinaRecNo, OperBatchNo";

namespace {

enum Column { cID, cBusiDate, cOccurAmt, cFinaID, cItemName, cMyMemo, cBenifit, cBusiDir, cFinaBal, cDutyMan,
              cLogMan, cLogTime, cDayRecNo, cFinaRecNo, cOperBatchNo, cCount };

QStringList ColumnNames() {
    QStringList names = QString::fromLatin1(kEntryColumns).split(QLatin1Char(','));
    for (QString& n : names)
        n = n.trimmed();
    return names;
}

int IntAt(const EntryRow& r, int c) { return r.values.value(c).isNull() ? 0 : static_cast<int>(r.values.value(c).toLongLong()); }

}  // namespace

int EntryRow::id() const { return IntAt(*this, cID); }
QVariant EntryRow::busiDate() const { return values.value(cBusiDate); }
QDate EntryRow::day() const { return QDate::fromString(busiDate().toString().left(10), Qt::ISODate); }
int EntryRow::finaId() const { return IntAt(*this, cFinaID); }
int EntryRow::busiDir() const { return IntAt(*this, cBusiDir); }
Money EntryRow::occurAmt() const {
    const QVariant v = values.value(cOccurAmt);
    return v.isNull() ? Money() : Money::fromUnits(v.toLongLong());
}
Money EntryRow::signedAmount() const { return SignedAmount(occurAmt(), busiDir()); }
int EntryRow::dayRecNo() const { return IntAt(*this, cDayRecNo); }
int EntryRow::finaRecNo() const { return IntAt(*this, cFinaRecNo); }
QString EntryRow::itemName() const { return values.value(cItemName).toString(); }
QString EntryRow::myMemo() const { return values.value(cMyMemo).toString(); }
QString EntryRow::benifit() const { return values.value(cBenifit).toString(); }
QString EntryRow::dutyMan() const { return values.value(cDutyMan).toString(); }
QString EntryRow::logMan() const { return values.value(cLogMan).toString(); }

std::optional<EntryRow> ReadEntryRow(Database& db, int id) {
    Statement stmt(db, QStringLiteral("select %1 from tFinaDetail where ID=:ID").arg(QLatin1String(kEntryColumns)));
    stmt.bind(":ID", id);
    if (!stmt.step())
        return std::nullopt;
    EntryRow row;
    row.values.reserve(cCount);
    for (int c = 0; c < cCount; ++c)
        row.values << stmt.value(c);
    return row;
}

void TakeOutEntry(Database& db, const EntryRow& row) {
    Statement del(db, QStringLiteral("delete from tFinaDetail where ID=:ID"));
    del.bind(":ID", row.id());
    del.run();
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
    Statement del(db, QStringLiteral("delete from tFinaDetail where ID=:ID"));
    QMap<QDate, QVector<int>> dayPlaces;
    QMap<int, QVector<std::pair<int, Money>>> accountPlaces;
    for (const EntryRow& row : rows) {
        del.reset();
        del.bind(":ID", row.id());
        del.run();
        dayPlaces[row.day()].append(row.dayRecNo());
        accountPlaces[row.finaId()].append({row.finaRecNo(), row.signedAmount()});
    }
    // Every entry after a gap moves up by the entries taken out before it, in its day and in its
    // account, and its balance loses their amounts: what taking them out one by one leaves.
    Statement dayRenumber(db, QStringLiteral("update tFinaDetail set DayRecNo=:DayRecNo where ID=:ID"));
    for (auto day = dayPlaces.begin(); day != dayPlaces.end(); ++day) {
        QVector<int>& gone = day.value();
        std::sort(gone.begin(), gone.end());
        Statement later(db, QStringLiteral("select ID, DayRecNo from tFinaDetail where BusiDate=:BusiDate"
                                           " and DayRecNo>:DayRecNo order by DayRecNo"));
        later.bind(":BusiDate", day.key()).bind(":DayRecNo", gone.first());
        qsizetype before = 0;
        while (later.step()) {
            const int place = static_cast<int>(later.int64(1));
            while (before < gone.size() && gone[before] < place)
                ++before;
            dayRenumber.reset();
            dayRenumber.bind(":DayRecNo", place - static_cast<int>(before)).bind(":ID", qlonglong(later.int64(0)));
            dayRenumber.run();
        }
    }
    Statement accountRenumber(db, QStringLiteral("update tFinaDetail set FinaRecNo=:FinaRecNo, FinaBal=:FinaBal where ID=:ID"));
    for (auto account = accountPlaces.begin(); account != accountPlaces.end(); ++account) {
        auto& gone = account.value();
        std::sort(gone.begin(), gone.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        Statement later(db, QStringLiteral("select ID, FinaRecNo, FinaBal from tFinaDetail where FinaID=:FinaID"
                                           " and FinaRecNo>:FinaRecNo order by FinaRecNo"));
        later.bind(":FinaID", account.key()).bind(":FinaRecNo", gone.first().first);
        qsizetype before = 0;
        Money goneAmount;
        while (later.step()) {
            const int place = static_cast<int>(later.int64(1));
            while (before < gone.size() && gone[before].first < place)
                goneAmount = AddBalance(goneAmount, gone[before++].second);
            const Money balance = later.isNull(2) ? Money() : Money::fromUnits(later.int64(2));
            accountRenumber.reset();
            accountRenumber.bind(":FinaRecNo", place - static_cast<int>(before))
                .bind(":FinaBal", QVariant::fromValue(AddBalance(balance, -goneAmount)))
                .bind(":ID", qlonglong(later.int64(0)));
            accountRenumber.run();
        }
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
    placed.values[cDayRecNo] = qlonglong(dayRecNo);
    placed.values[cFinaRecNo] = qlonglong(before + 1);
    placed.values[cFinaBal] = qlonglong(balance.units());
    Statement day(db, QStringLiteral("update tFinaDetail set DayRecNo=DayRecNo+1"
                                     " where BusiDate=:BusiDate and DayRecNo>=:DayRecNo"));
    day.bind(":BusiDate", row.busiDate()).bind(":DayRecNo", dayRecNo);
    day.run();
    Statement account(db, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt"
                                         " where FinaID=:FinaID and FinaRecNo>:FinaRecNo"));
    account.bind(":OccurAmt", QVariant::fromValue(s)).bind(":FinaID", row.finaId()).bind(":FinaRecNo", before);
    account.run();
    AddAccountBal(db, row.finaId(), s);
    const QStringList names = ColumnNames();
    QStringList params;
    for (const QString& n : names)
        params << QLatin1Char(':') + n;
    Statement insert(db, QStringLiteral("insert into tFinaDetail (%1) values (%2)")
                             .arg(names.join(QLatin1String(", ")), params.join(QLatin1String(", "))));
    for (int c = 0; c < cCount; ++c)
        insert.bind(params[c].toUtf8().constData(), placed.values.value(c));
    insert.run();
    CheckBalancesInRange(db, row.finaId(), before + 1);
    return placed;
}

EntryRow AtStoredPlace(const EntryRow& stored, const EntryRow& row) {
    EntryRow placed = row;
    placed.values[cDayRecNo] = stored.values.value(cDayRecNo);
    placed.values[cFinaRecNo] = stored.values.value(cFinaRecNo);
    const Money balance = AddBalance(AddBalance(stored.values.value(cFinaBal).isNull()
                                                    ? Money()
                                                    : Money::fromUnits(stored.values.value(cFinaBal).toLongLong()),
                                                -stored.signedAmount()),
                                     row.signedAmount());
    placed.values[cFinaBal] = qlonglong(balance.units());
    return placed;
}

void WriteEntryRow(Database& db, const EntryRow& row) {
    const QStringList names = ColumnNames();
    QStringList sets;
    for (int c = 1; c < cCount; ++c)
        sets << QStringLiteral("%1=:%1").arg(names[c]);
    Statement update(db, QStringLiteral("update tFinaDetail set %1 where ID=:ID").arg(sets.join(QLatin1String(", "))));
    for (int c = 0; c < cCount; ++c)
        update.bind((QLatin1Char(':') + names[c]).toUtf8().constData(), row.values.value(c));
    update.run();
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
