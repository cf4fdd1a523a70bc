/*
 * Reads entry rows kept column by column in kEntryColumns order and turns them into plain
 * LedgerEntry values. Each accessor reads one place of `values` and reads a NULL number or amount
 * as 0. EntryOf builds the whole entry from these accessors, plus direct reads for the balance,
 * log time and batch.
 */
#include "ledger/entry_row.h"

#include <QStringList>

namespace vestamor {

// The column list in the order of EntryRow::values; EntryColumnNames splits it at the commas and
// trims the spaces after them.
const char kEntryColumns[] =
    "ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan, LogMan,"
    " LogTime, DayRecNo, FinaRecNo, OperBatchNo";

namespace {

// A NULL value, or a place beyond the end of `values` (which gives an empty QVariant), reads as 0.
int IntAt(const EntryRow& r, int c) { return r.values.value(c).isNull() ? 0 : static_cast<int>(r.values.value(c).toLongLong()); }

Money MoneyAt(const EntryRow& r, int c) {
    const QVariant v = r.values.value(c);
    // A stored amount is a whole count of Money units; NULL gives an empty Money.
    return v.isNull() ? Money() : Money::fromUnits(v.toLongLong());
}

}  // namespace

QStringList EntryColumnNames() {
    QStringList names = QString::fromLatin1(kEntryColumns).split(QLatin1Char(','));
    for (QString& n : names)
        n = n.trimmed();
    return names;
}

int EntryRow::id() const { return IntAt(*this, kEntryID); }
QVariant EntryRow::busiDate() const { return values.value(kEntryBusiDate); }
// Only the first ten characters of the stored text are read, so a stored date-time still gives its
// date; text that does not parse gives an invalid QDate.
QDate EntryRow::day() const { return QDate::fromString(busiDate().toString().left(10), Qt::ISODate); }
int EntryRow::finaId() const { return IntAt(*this, kEntryFinaID); }
int EntryRow::busiDir() const { return IntAt(*this, kEntryBusiDir); }
Money EntryRow::occurAmt() const { return MoneyAt(*this, kEntryOccurAmt); }
Money EntryRow::signedAmount() const { return SignedAmount(occurAmt(), busiDir()); }
int EntryRow::dayRecNo() const { return IntAt(*this, kEntryDayRecNo); }
int EntryRow::finaRecNo() const { return IntAt(*this, kEntryFinaRecNo); }
QString EntryRow::itemName() const { return values.value(kEntryItemName).toString(); }
QString EntryRow::myMemo() const { return values.value(kEntryMyMemo).toString(); }
QString EntryRow::benifit() const { return values.value(kEntryBenifit).toString(); }
QString EntryRow::dutyMan() const { return values.value(kEntryDutyMan).toString(); }
QString EntryRow::logMan() const { return values.value(kEntryLogMan).toString(); }

LedgerEntry EntryOf(const EntryRow& row) {
    LedgerEntry r;
    r.id = row.id();
    r.busiDate = row.day();
    r.occurAmt = row.occurAmt();
    r.finaId = row.finaId();
    r.itemName = row.itemName();
    r.myMemo = row.myMemo();
    r.benifit = row.benifit();
    r.busiDir = row.busiDir();
    // The balance has no accessor of its own, so it is read by its place.
    r.finaBal = MoneyAt(row, kEntryFinaBal);
    r.dutyMan = row.dutyMan();
    r.logMan = row.logMan();
    const QString logTime = row.values.value(kEntryLogTime).toString();
    // Milliseconds are tried first, then plain seconds; if neither fits, logTime stays invalid.
    r.logTime = QDateTime::fromString(logTime, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!r.logTime.isValid())
        r.logTime = QDateTime::fromString(logTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.dayRecNo = row.dayRecNo();
    r.finaRecNo = row.finaRecNo();
    r.operBatchNo = IntAt(row, kEntryOperBatchNo);
    return r;
}

}  // namespace vestamor
