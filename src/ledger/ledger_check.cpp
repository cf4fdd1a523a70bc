/*
 * Recomputes from the entries the per-entry numbers and running balances the ledger stores, and
 * then reports or rewrites whatever differs. Load pulls every tFinaDetail row and every dFinaInfo
 * balance into memory. Compute must run next: it sorts the entries into ledger order and fills the
 * want* fields and accountWant. CheckLedger turns each difference, non-day date, unknown account
 * and day-total mismatch into a LedgerBreach without writing anything. RepairLedger writes the
 * wanted values back and rebuilds the day totals inside one transaction.
 */
#include "ledger/ledger_check.h"

#include "data/database.h"
#include "data/schema.h"
#include "ledger/day_totals.h"
#include "ledger/fina_intf.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

namespace vestamor {

namespace {

// One tFinaDetail row as stored, plus the values Compute derives for it from its place in ledger
// order.
struct Entry {
    int id = 0;
    QString busiDate;   // as stored
    QString dayText;    // its first ten characters: the day
    int day = 0;        // yyyymmdd, 0 when BusiDate is not a whole day
    int finaId = 0;
    // OccurAmt given its sign by BusiDir, so each account's running balance is a plain sum of
    // these.
    Money signedAmt;
    int dayRecNo = 0;
    int finaRecNo = 0;
    Money finaBal;
    // What the entries make them.
    int wantDayRecNo = 0;
    int wantFinaRecNo = 0;
    Money wantFinaBal;
};

// "yyyy-MM-dd" read without going through QDate for each of a million rows.
int DayNumber(const QString& text) {
    // The date needs dashes at positions 4 and 7, and each of the ten leading characters is
    // checked; anything else gives 0.
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return 0;
    int y = 0, m = 0, d = 0;
    for (int i : {0, 1, 2, 3}) {
        if (!text[i].isDigit())
            return 0;
        y = y * 10 + text[i].digitValue();
    }
    for (int i : {5, 6}) {
        if (!text[i].isDigit())
            return 0;
        m = m * 10 + text[i].digitValue();
    }
    for (int i : {8, 9}) {
        if (!text[i].isDigit())
            return 0;
        d = d * 10 + text[i].digitValue();
    }
    // The cheap range check comes first. QDate is consulted only for days 29 to 31, where the
    // month's length or a leap year decides. A valid text gives y*10000 + m*100 + d, so month 12
    // day 31 adds 1231, and the numbers sort as the text does.
    if (m < 1 || m > 12 || d < 1 || d > 31 || (d > 28 && !QDate::isValid(y, m, d)))
        return 0;
    return y * 10000 + m * 100 + d;
}

// Text order of the day, which is the order of the file's statements; whole days compare as
// numbers, which gives the same order without comparing strings.
int CompareDays(const Entry& a, const Entry& b) {
    // Once either day is 0 (a BusiDate carrying a time of day, or no date at all), the first ten
    // characters are compared as text. An entry with a time of day therefore sorts among the
    // entries of its own day.
    if (a.day != 0 && b.day != 0)
        return a.day < b.day ? -1 : (a.day > b.day ? 1 : 0);
    return QString::compare(a.dayText, b.dayText);
}

struct Ledger {
    std::vector<Entry> entries;  // in ledger order once Compute has run
    // Every account row is listed here, even one with no entries; its wanted balance is then a
    // default-constructed Money.
    std::map<int, Money> accountBal;  // stored FinaBal of every account row
    std::map<int, Money> accountWant;
};

Ledger Load(Database& conn) {
    Ledger ledger;
    {
        Statement stmt(conn, QStringLiteral("select ID, BusiDate, FinaID, OccurAmt, BusiDir, DayRecNo, FinaRecNo,"
                                            " FinaBal from tFinaDetail"));
        while (stmt.step()) {
            Entry e;
            e.id = static_cast<int>(stmt.int64(0));
            e.busiDate = stmt.text(1);
            e.dayText = e.busiDate.left(10);
            // Only a BusiDate of exactly ten characters gets a day number. A longer one keeps day
            // 0 but still has its day in dayText.
            e.day = e.busiDate.size() == 10 ? DayNumber(e.busiDate) : 0;
            e.finaId = static_cast<int>(stmt.int64(2));
            e.signedAmt = uFinaIntf::SignedAmount(Money::fromUnits(stmt.int64(3)), static_cast<int>(stmt.int64(4)));
            e.dayRecNo = static_cast<int>(stmt.int64(5));
            e.finaRecNo = static_cast<int>(stmt.int64(6));
            e.finaBal = Money::fromUnits(stmt.int64(7));
            ledger.entries.push_back(std::move(e));
        }
    }
    Statement accounts(conn, QStringLiteral("select FinaID, FinaBal from dFinaInfo"));
    while (accounts.step())
        ledger.accountBal[static_cast<int>(accounts.int64(0))] = Money::fromUnits(accounts.int64(1));
    return ledger;
}

// Ledger order as the program keeps it: day, place in the day, and the ID to settle repeats.
void Compute(Ledger& ledger) {
    auto& entries = ledger.entries;
    // Entries that share a day and a stored DayRecNo are ordered by ID. For example, IDs 5, 9 and
    // 7 on one day stored with DayRecNo 1, 1 and 3 sort as 5, 9, 7 and are given 1, 2 and 3.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = CompareDays(a, b);
        if (c != 0)
            return c < 0;
        if (a.dayRecNo != b.dayRecNo)
            return a.dayRecNo < b.dayRecNo;
        return a.id < b.id;
    });
    QHash<int, int> lastRecNo;
    QHash<int, Money> runningBal;
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        // The first entry of a day gets 1; each later entry of the same day gets the previous
        // wanted number plus one.
        e.wantDayRecNo = (i > 0 && CompareDays(entries[i - 1], e) == 0) ? entries[i - 1].wantDayRecNo + 1 : 1;
        // Counts from 1 within each account across all days in ledger order, so this is the
        // entry's place in its account.
        e.wantFinaRecNo = ++lastRecNo[e.finaId];
        runningBal[e.finaId] += e.signedAmt;
        // The balance includes this entry itself, so the last entry of an account holds the
        // account's total.
        e.wantFinaBal = runningBal[e.finaId];
    }
    // The account's wanted balance is its final running balance. Entries whose account has no row
    // add to runningBal but never reach accountWant.
    for (const auto& [finaId, bal] : ledger.accountBal)
        ledger.accountWant[finaId] = runningBal.value(finaId);
}

QString Amount(Money m) { return m.toPlainText(); }

}  // namespace

QString LedgerCheck::summary() const {
    if (ok())
        return QStringLiteral("检查完毕: %1 条记录, %2 个账户, 序号与余额全部正确。").arg(entryCount).arg(accountCount);
    return QStringLiteral("检查完毕: %1 条记录, %2 个账户, 发现 %3 处错误, 可用 --repair 修复。")
        .arg(entryCount)
        .arg(accountCount)
        .arg(breaches.size());
}

LedgerCheck CheckLedger(Database& conn) {
    Ledger ledger = Load(conn);
    Compute(ledger);
    LedgerCheck check;
    check.entryCount = static_cast<int>(ledger.entries.size());
    check.accountCount = static_cast<int>(ledger.accountBal.size());
    using Kind = LedgerBreach::Kind;
    // One entry can yield several breaches, one for each check it fails.
    for (const Entry& e : ledger.entries) {
        const QString who = QStringLiteral("记录 ID=%1 (日期 %2, 账户 %3)").arg(e.id).arg(e.busiDate).arg(e.finaId);
        // A BusiDate with a time of day counts here too; RepairLedger cuts it to its day.
        if (e.day == 0)
            check.breaches.append({Kind::BadDate, e.id, e.finaId,
                                   QStringLiteral("%1: 日期不是整天").arg(who)});
        if (!ledger.accountBal.count(e.finaId))
            check.breaches.append({Kind::UnknownAccount, e.id, e.finaId,
                                   QStringLiteral("%1: 账户不存在").arg(who)});
        if (e.dayRecNo != e.wantDayRecNo)
            check.breaches.append({Kind::DayNumber, e.id, e.finaId,
                                   QStringLiteral("%1: 日内序号 DayRecNo 为 %2, 应为 %3")
                                       .arg(who).arg(e.dayRecNo).arg(e.wantDayRecNo)});
        if (e.finaRecNo != e.wantFinaRecNo)
            check.breaches.append({Kind::AccountNumber, e.id, e.finaId,
                                   QStringLiteral("%1: 账户内序号 FinaRecNo 为 %2, 应为 %3")
                                       .arg(who).arg(e.finaRecNo).arg(e.wantFinaRecNo)});
        if (e.finaBal != e.wantFinaBal)
            check.breaches.append({Kind::RunningBalance, e.id, e.finaId,
                                   QStringLiteral("%1: 余额 FinaBal 为 %2, 应为 %3")
                                       .arg(who, Amount(e.finaBal), Amount(e.wantFinaBal))});
    }
    for (const auto& [finaId, bal] : ledger.accountBal) {
        const Money want = ledger.accountWant[finaId];
        if (bal != want)
            check.breaches.append({Kind::AccountBalance, 0, finaId,
                                   QStringLiteral("账户 %1: 余额为 %2, 各记录合计为 %3")
                                       .arg(finaId).arg(Amount(bal), Amount(want))});
    }
    // Day-total mismatches carry no entry, so their entryId stays 0.
    for (const uDayTotals::DayTotalMismatch& m : uDayTotals::CompareDayTotals(conn))
        check.breaches.append({Kind::DayTotal, 0, m.key.value(2).toInt(), m.text});
    return check;
}

QString LedgerRepair::summary() const {
    if (entriesChanged == 0 && accountsChanged == 0 && dayTotalsChanged == 0)
        return QStringLiteral("修复完毕: 账本无需修改。");
    QString text = QStringLiteral("修复完毕: 改正 %1 条记录, %2 个账户余额").arg(entriesChanged).arg(accountsChanged);
    if (dayTotalsChanged > 0)
        text += QStringLiteral(", 重算 %1 行日合计").arg(dayTotalsChanged);
    return text + QStringLiteral("。");
}

LedgerRepair RepairLedger(Database& conn) {
    LedgerRepair repair;
    // Every write below goes through this transaction, and the only commit comes after the day
    // totals have been rebuilt.
    Transaction tx(conn);
    Ledger ledger = Load(conn);
    Compute(ledger);
    Statement entryUpdate(conn, QStringLiteral("update tFinaDetail set BusiDate=:BusiDate, DayRecNo=:DayRecNo,"
                                               " FinaRecNo=:FinaRecNo, FinaBal=:FinaBal where ID=:ID"));
    for (const Entry& e : ledger.entries) {
        const QString& day = e.dayText;
        // A date with a time of day is cut to its day, as every save does; anything else that
        // is not a date is left for the user to see.
        const bool cutDate = e.busiDate.size() > 10 && DayNumber(day) != 0;
        // Entries already right are neither written nor counted. Because the sort used dayText, an
        // entry with a time of day already has the wanted numbers of the day it is cut to.
        if (!cutDate && e.dayRecNo == e.wantDayRecNo && e.finaRecNo == e.wantFinaRecNo && e.finaBal == e.wantFinaBal)
            continue;
        QStringList what;
        if (cutDate)
            what << QStringLiteral("日期 %1→%2").arg(e.busiDate, day);
        if (e.dayRecNo != e.wantDayRecNo)
            what << QStringLiteral("DayRecNo %1→%2").arg(e.dayRecNo).arg(e.wantDayRecNo);
        if (e.finaRecNo != e.wantFinaRecNo)
            what << QStringLiteral("FinaRecNo %1→%2").arg(e.finaRecNo).arg(e.wantFinaRecNo);
        if (e.finaBal != e.wantFinaBal)
            what << QStringLiteral("FinaBal %1→%2").arg(Amount(e.finaBal), Amount(e.wantFinaBal));
        repair.lines << QStringLiteral("记录 ID=%1 (账户 %2): %3").arg(e.id).arg(e.finaId).arg(what.join(QStringLiteral(", ")));
        // BusiDate is bound on every update and keeps its stored text unless it is being cut.
        entryUpdate.bind(":BusiDate", cutDate ? day : e.busiDate)
            .bind(":DayRecNo", e.wantDayRecNo)
            .bind(":FinaRecNo", e.wantFinaRecNo)
            .bind(":FinaBal", QVariant::fromValue(e.wantFinaBal))
            .bind(":ID", e.id);
        entryUpdate.run();
        ++repair.entriesChanged;
    }
    Statement accountUpdate(conn, QStringLiteral("update dFinaInfo set FinaBal=:FinaBal where FinaID=:FinaID"));
    for (const auto& [finaId, bal] : ledger.accountBal) {
        const Money want = ledger.accountWant[finaId];
        if (bal == want)
            continue;
        repair.lines << QStringLiteral("账户 %1: 余额 %2→%3").arg(finaId).arg(Amount(bal), Amount(want));
        accountUpdate.bind(":FinaBal", QVariant::fromValue(want)).bind(":FinaID", finaId);
        accountUpdate.run();
        ++repair.accountsChanged;
    }
    // After the entries: a day cut from a date with a time of day moves its entries' totals.
    const bool hadTotals = HasDayTotals(conn);
    // The mismatches are collected before the rebuild, because afterward there are none left to
    // count.
    const auto wrongTotals = uDayTotals::CompareDayTotals(conn);
    for (const uDayTotals::DayTotalMismatch& m : wrongTotals)
        repair.lines << m.text;
    repair.dayTotalsChanged = static_cast<int>(wrongTotals.size());
    uDayTotals::RebuildDayTotals(conn);
    if (!hadTotals) {
        Statement built(conn, QStringLiteral("select count(*) from tFinaDayFinaSum"));
        // When the table was new, the count reported is every row built, not just the mismatches.
        repair.dayTotalsChanged = built.step() ? static_cast<int>(built.int64(0)) : 0;
        repair.lines << QStringLiteral("已按各记录建立日合计表 (%1 行)").arg(repair.dayTotalsChanged);
    }
    tx.commit();
    return repair;
}

}  // namespace vestamor
