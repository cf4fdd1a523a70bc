/*
 * Reads and rewrites the entry table tFinaDetail and the account table dFinaInfo through
 * named-parameter Statements. Each entry holds two running positions: FinaRecNo orders the entries
 * of one account, with FinaBal the account's balance after that entry, and DayRecNo orders all
 * entries of one BusiDate. The GetMax* queries find the highest position at or before a point, and
 * the Open/Close/Shift/Move updates renumber and re-balance every entry past a position in one
 * statement. AddBalance and CheckBalancesInRange keep balances within plus or minus kMaxBalance.
 * The EntryRow functions copy whole rows column by column, and the place vectors and digests read
 * and write positions and summaries.
 */
#include "ledger/fina_intf.h"

#include "data/database.h"

#include <QLocale>
#include <QStringList>

namespace vestamor::uFinaIntf {

namespace {

// The engine answers max() of no rows with NULL, which is the "no entry" case the count used to
// detect; asking only for max() lets the engine stop at the first index entry.
int MaxOrZero(Statement& stmt) {
    // No row and a NULL max both give 0, so an account or day with no matching entries reads as
    // position 0.
    return stmt.step() && !stmt.isNull(0) ? static_cast<int>(stmt.int64(0)) : 0;
}

}  // namespace

// Highest FinaRecNo of the account among entries dated on or before busiDate, ties on that date
// included; a nonzero exceptId leaves that entry out. Example: entries on the 1st, 3rd and 5th
// numbered 1, 2, 3 and busiDate the 4th give 2.
int GetMaxFinaRecNo(Database& db, int finaId, const QDate& busiDate, int exceptId) {
    Statement stmt(db, exceptId == 0
                               ? QStringLiteral("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail"
                                                " where FinaID=:FinaID and BusiDate<=:BusiDate")
                               : QStringLiteral("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail"
                                                " where FinaID=:FinaID and BusiDate<=:BusiDate and ID<>:ID"));
    stmt.bind(":FinaID", finaId).bind(":BusiDate", busiDate);
    if (exceptId != 0)
        stmt.bind(":ID", exceptId);
    return MaxOrZero(stmt);
}

// Strictly before a point in the day: an earlier date, or the same date with a smaller DayRecNo.
// Example: on the 3rd with DayRecNo 1, 2, 3 and dayRecNo 3, the day's entries 1 and 2 count but 3
// does not.
int GetMaxFinaRecNoBefore(Database& db, int finaId, int dayRecNo, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail"
                                          " where FinaID=:FinaID and (BusiDate<:BusiDate or"
                                          " (BusiDate=:nowBusiDate and DayRecNo<:DayRecNo) ) "));
    // The same date goes to both placeholders, one name each.
    stmt.bind(":FinaID", finaId)
        .bind(":BusiDate", busiDate)
        .bind(":nowBusiDate", busiDate)
        .bind(":DayRecNo", dayRecNo);
    return MaxOrZero(stmt);
}

// Balance stored on the account's entry at finaRecNo; no matching row or a NULL balance gives a
// default Money().
Money GetFinaBal(Database& db, int finaId, int finaRecNo, int exceptId) {
    Statement stmt(db, exceptId == 0
                               ? QStringLiteral("select FinaBal from tFinaDetail where FinaID=:FinaID and FinaRecNo=:FinaRecNo")
                               : QStringLiteral("select FinaBal from tFinaDetail where FinaID=:FinaID and FinaRecNo=:FinaRecNo"
                                                " and ID<>:ID"));
    stmt.bind(":FinaID", finaId).bind(":FinaRecNo", finaRecNo);
    if (exceptId != 0)
        stmt.bind(":ID", exceptId);
    return stmt.step() && !stmt.isNull(0) ? Money::fromUnits(stmt.int64(0)) : Money();
}

// Counts entries of every account on that date, since DayRecNo is per day, not per account.
int GetMaxDayRecNo(Database& db, const QDate& busiDate, int exceptId) {
    Statement stmt(db, exceptId == 0
                               ? QStringLiteral("select max(DayRecNo) as MaxDayRecNo from tFinaDetail where BusiDate=:BusiDate")
                               : QStringLiteral("select max(DayRecNo) as MaxDayRecNo from tFinaDetail where BusiDate=:BusiDate"
                                                " and ID<>:ID"));
    stmt.bind(":BusiDate", busiDate);
    if (exceptId != 0)
        stmt.bind(":ID", exceptId);
    return MaxOrZero(stmt);
}

// Only entries dated strictly after busiDate move; those on busiDate keep place and balance.
// Example: with amount 50, entries numbered 7 and 8 on later days become 8 and 9 and their
// balances rise by 50.
void ShiftFinaAfterDate(Database& db, int finaId, Money amount, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt"
                                          " where FinaID=:FinaID and BusiDate>:BusiDate"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId).bind(":BusiDate", busiDate);
    stmt.run();
}

namespace {

// The entries of account `finaId` after its entry `finaRecNo` move by `step` places and their
// balances by `amount`.
void MoveAccountAfter(Database& db, int finaId, int finaRecNo, int step, Money amount) {
    // Matching on FinaRecNo rather than date reaches every later entry of the account whatever its
    // date.
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo+:Step, FinaBal=FinaBal+:OccurAmt"
                                      " where FinaID=:FinaID and FinaRecNo>:FinaRecNo"));
    stmt.bind(":Step", step)
        .bind(":OccurAmt", QVariant::fromValue(amount))
        .bind(":FinaID", finaId)
        .bind(":FinaRecNo", finaRecNo);
    stmt.run();
}

}  // namespace

// Closes the gap of a removed entry: later entries move down one and lose its amount. Example:
// removing entry 4 of amount 30 turns entries 5 and 6 into 4 and 5, each balance 30 lower.
void CloseFinaRecNo(Database& db, int finaId, int finaRecNo, Money amount) {
    MoveAccountAfter(db, finaId, finaRecNo, -1, -amount);
}

// Adds amount to the balances of the account's later entries and leaves their FinaRecNo as it is.
void AddFinaBalAfter(Database& db, int finaId, int finaRecNo, Money amount) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaBal=FinaBal+:OccurAmt"
                                          " where FinaID=:FinaID and FinaRecNo>:FinaRecNo"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId).bind(":FinaRecNo", finaRecNo);
    stmt.run();
}

// The sum is not range-checked here; CheckBalancesInRange counts the dFinaInfo row when it is
// outside the range.
void AddAccountBal(Database& db, int finaId, Money amount) {
    Statement stmt(db, QStringLiteral("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId);
    stmt.run();
}

// Renumbers entries of all accounts on busiDate after dayRecNo down by one; the entry at dayRecNo
// itself is not touched.
void CloseDayRecNo(Database& db, int dayRecNo, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set DayRecNo=DayRecNo-1"
                                          " where BusiDate=:BusiDate and DayRecNo>:DayRecNo"));
    stmt.bind(":BusiDate", busiDate).bind(":DayRecNo", dayRecNo);
    stmt.run();
}

// The limit is shown in whole yuan: the integer division drops any fraction, and the English
// locale writes the groups with commas.
DbError BalanceOutOfRange() {
    return DbError(QStringLiteral("这次操作会使账户余额超出账本能记的范围(正负%1元), 已取消, 账本没有改动。")
                       .arg(QLocale(QLocale::English).toString(kMaxBalance.units() / Money::kUnitsPerYuan)));
}

// checkedSum is empty when the sum overflows the integer; that case and a magnitude above
// kMaxBalance both throw. Example: kMaxBalance plus one unit throws, and kMaxBalance plus zero
// returns kMaxBalance.
Money AddBalance(Money a, Money b) {
    const auto sum = Money::checkedSum(a, b);
    if (!sum || sum->abs() > kMaxBalance)
        throw BalanceOutOfRange();
    return *sum;
}

void CheckBalancesInRange(Database& db, int finaId, int fromFinaRecNo) {
    // A NULL balance is left to the ledger check; anything else must be an integer in range. A
    // server's bigint column holds nothing else, and refuses an overflowing sum itself.
    const QString outside = db.isServer()
                                ? QStringLiteral(" and FinaBal is not null and (FinaBal>:Max or FinaBal<:Min)")
                                : QStringLiteral(" and FinaBal is not null and (typeof(FinaBal)<>'integer' or"
                                                 " FinaBal>:Max or FinaBal<:Min)");
    // Counts the account's entries from fromFinaRecNo on whose balance breaks the rule; earlier
    // entries are not read.
    Statement entries(db, QStringLiteral("select count(*) from tFinaDetail where FinaID=:FinaID"
                                             " and FinaRecNo>=:FinaRecNo") + outside);
    entries.bind(":FinaID", finaId)
        .bind(":FinaRecNo", fromFinaRecNo)
        .bind(":Max", QVariant::fromValue(kMaxBalance))
        .bind(":Min", QVariant::fromValue(-kMaxBalance));
    Statement account(db, QStringLiteral("select count(*) from dFinaInfo where FinaID=:FinaID") + outside);
    account.bind(":FinaID", finaId)
        .bind(":Max", QVariant::fromValue(kMaxBalance))
        .bind(":Min", QVariant::fromValue(-kMaxBalance));
    // Either count above zero throws; the account query is not stepped when the entries already
    // failed.
    if ((entries.step() && entries.int64(0) > 0) || (account.step() && account.int64(0) > 0))
        throw BalanceOutOfRange();
}

// No dFinaInfo row gives nullopt, so a caller can tell a missing account from a retired one.
std::optional<AccountInfo> ReadAccount(Database& db, int finaId) {
    Statement stmt(db, QStringLiteral("select FinaName, IsDel from dFinaInfo where FinaID=:FinaID"));
    stmt.bind(":FinaID", finaId);
    if (!stmt.step())
        return std::nullopt;
    // A flag the file never set counts as not retired, as the account lists read it.
    return AccountInfo{stmt.text(0), !stmt.isNull(1) && stmt.int64(1) != 0};
}

namespace {

// An invalid date is bound as NULL instead of an invalid QDate.
QVariant Day(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

// Binds every column except ID, so the insert and update share it and the update binds :ID itself;
// an invalid LogTime is stored as NULL.
void BindRecord(Statement& stmt, const LedgerEntry& r) {
    stmt.bind(":BusiDate", Day(r.busiDate))
        .bind(":OccurAmt", QVariant::fromValue(r.occurAmt))
        .bind(":FinaID", r.finaId)
        .bind(":ItemName", r.itemName)
        .bind(":MyMemo", r.myMemo)
        .bind(":Benifit", r.benifit)
        .bind(":BusiDir", r.busiDir)
        .bind(":FinaBal", QVariant::fromValue(r.finaBal))
        .bind(":DutyMan", r.dutyMan)
        .bind(":LogMan", r.logMan)
        .bind(":LogTime", r.logTime.isValid() ? QVariant(r.logTime) : QVariant())
        .bind(":DayRecNo", r.dayRecNo)
        .bind(":FinaRecNo", r.finaRecNo)
        .bind(":OperBatchNo", r.operBatchNo);
}

}  // namespace

// Values are kept raw, in kEntryColumns order, without conversion; no row with that ID gives
// nullopt.
std::optional<EntryRow> ReadEntryRow(Database& db, int id) {
    Statement stmt(db, QStringLiteral("select %1 from tFinaDetail where ID=:ID").arg(QLatin1String(kEntryColumns)));
    stmt.bind(":ID", id);
    if (!stmt.step())
        return std::nullopt;
    EntryRow row;
    row.values.reserve(kEntryColumnCount);
    for (int c = 0; c < kEntryColumnCount; ++c)
        row.values << stmt.value(c);
    return row;
}

std::optional<LedgerEntry> ReadFinaRecord(Database& db, int id) {
    const auto row = ReadEntryRow(db, id);
    if (!row)
        return std::nullopt;
    return EntryOf(*row);
}

// ID is not bound, so the engine assigns it; lastInsertId is narrowed to int.
int InsertFinaRecord(Database& db, const LedgerEntry& record) {
    Statement stmt(db, QStringLiteral(
        "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal,"
        " DutyMan, LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values (:BusiDate, :OccurAmt, :FinaID,"
        " :ItemName, :MyMemo, :Benifit, :BusiDir, :FinaBal, :DutyMan, :LogMan, :LogTime, :DayRecNo, :FinaRecNo,"
        " :OperBatchNo)"));
    BindRecord(stmt, record);
    stmt.run();
    return static_cast<int>(db.lastInsertId());
}

void UpdateFinaRecord(Database& db, const LedgerEntry& record) {
    Statement stmt(db, QStringLiteral(
        "update tFinaDetail set BusiDate=:BusiDate, OccurAmt=:OccurAmt, FinaID=:FinaID, ItemName=:ItemName,"
        " MyMemo=:MyMemo, Benifit=:Benifit, BusiDir=:BusiDir, FinaBal=:FinaBal, DutyMan=:DutyMan, LogMan=:LogMan,"
        " LogTime=:LogTime, DayRecNo=:DayRecNo, FinaRecNo=:FinaRecNo, OperBatchNo=:OperBatchNo where ID=:ID"));
    BindRecord(stmt, record);
    stmt.bind(":ID", record.id);
    stmt.run();
}

// AddBalance runs before any field is set, so when it throws the record is left unchanged and
// nothing is written; LogTime becomes the current time.
void StampAmend(Database& db, LedgerEntry& record, int operBatchNo, Money amount) {
    record.finaBal = AddBalance(record.finaBal, amount);
    record.operBatchNo = operBatchNo;
    record.logTime = QDateTime::currentDateTime();
    UpdateFinaRecord(db, record);
}

namespace {

// Binds every column of `row` to the parameter named after it.
void BindEntryRow(Statement& stmt, const QStringList& names, const EntryRow& row) {
    for (int c = 0; c < kEntryColumnCount; ++c)
        stmt.bind((QLatin1Char(':') + names[c]).toUtf8().constData(), row.values.value(c));
}

}  // namespace

// Column list and placeholders come from the same names, e.g. names ID, BusiDate give "insert into
// tFinaDetail (ID, BusiDate) values (:ID, :BusiDate)", so the ID column is written too.
void InsertEntryRow(Database& db, const EntryRow& row) {
    const QStringList names = EntryColumnNames();
    Statement insert(db, QStringLiteral("insert into tFinaDetail (%1) values (:%2)")
                             .arg(names.join(QLatin1String(", ")), names.join(QLatin1String(", :"))));
    BindEntryRow(insert, names, row);
    insert.run();
}

void WriteEntryRow(Database& db, const EntryRow& row) {
    const QStringList names = EntryColumnNames();
    QStringList sets;
    // Starts at 1: column 0 is the key, bound as :ID by BindEntryRow and matched in the where
    // clause instead of being set.
    for (int c = 1; c < kEntryColumnCount; ++c)
        sets << QStringLiteral("%1=:%1").arg(names[c]);
    Statement update(db, QStringLiteral("update tFinaDetail set %1 where ID=:ID").arg(sets.join(QLatin1String(", "))));
    BindEntryRow(update, names, row);
    update.run();
}

void DeleteEntryRow(Database& db, int id) {
    Statement del(db, QStringLiteral("delete from tFinaDetail where ID=:ID"));
    del.bind(":ID", id);
    del.run();
}

// An account with no entries gives 0.
qint64 CountAccountEntries(Database& db, int finaId) {
    Statement stmt(db, QStringLiteral("select count(*) from tFinaDetail where FinaID=:FinaID"));
    stmt.bind(":FinaID", finaId);
    return stmt.step() ? stmt.int64(0) : 0;
}

namespace {

// Columns are read by position: ID, BusiDate, FinaRecNo, FinaBal. The date text is cut to its
// first ten characters, so a stored time part is ignored; a NULL position reads as 0 and a NULL
// balance as Money().
QVector<AccountPlace> ReadAccountPlaces(Statement& stmt) {
    QVector<AccountPlace> places;
    while (stmt.step()) {
        places.append({static_cast<int>(stmt.int64(0)), QDate::fromString(stmt.text(1).left(10), Qt::ISODate),
                       stmt.isNull(2) ? 0 : static_cast<int>(stmt.int64(2)),
                       stmt.isNull(3) ? Money() : Money::fromUnits(stmt.int64(3))});
    }
    return places;
}

}  // namespace

// Entries on firstDay are included; rows come in FinaRecNo order.
QVector<AccountPlace> ReadAccountPlacesFrom(Database& db, int finaId, const QDate& firstDay) {
    Statement stmt(db, QStringLiteral("select ID, BusiDate, FinaRecNo, FinaBal from tFinaDetail"
                                      " where FinaID=:FinaID and BusiDate>=:BusiDate order by FinaRecNo"));
    stmt.bind(":FinaID", finaId).bind(":BusiDate", firstDay);
    return ReadAccountPlaces(stmt);
}

QVector<AccountPlace> ReadAccountPlacesAfter(Database& db, int finaId, int finaRecNo) {
    Statement stmt(db, QStringLiteral("select ID, BusiDate, FinaRecNo, FinaBal from tFinaDetail"
                                      " where FinaID=:FinaID and FinaRecNo>:FinaRecNo order by FinaRecNo"));
    stmt.bind(":FinaID", finaId).bind(":FinaRecNo", finaRecNo);
    return ReadAccountPlaces(stmt);
}

// An empty list returns before any statement is prepared; the one statement is reset and rebound
// for each place.
void WriteAccountPlaces(Database& db, const QVector<AccountPlace>& places) {
    if (places.isEmpty())
        return;
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaRecNo=:FinaRecNo, FinaBal=:FinaBal where ID=:ID"));
    for (const AccountPlace& p : places) {
        stmt.reset();
        stmt.bind(":FinaRecNo", p.finaRecNo).bind(":FinaBal", QVariant::fromValue(p.finaBal)).bind(":ID", p.id);
        stmt.run();
    }
}

// Only the day's entries numbered after dayRecNo, of every account, in DayRecNo order.
QVector<DayPlace> ReadDayPlacesAfter(Database& db, const QDate& day, int dayRecNo) {
    Statement stmt(db, QStringLiteral("select ID, DayRecNo from tFinaDetail where BusiDate=:BusiDate"
                                      " and DayRecNo>:DayRecNo order by DayRecNo"));
    stmt.bind(":BusiDate", day).bind(":DayRecNo", dayRecNo);
    QVector<DayPlace> places;
    while (stmt.step())
        places.append({static_cast<int>(stmt.int64(0)), static_cast<int>(stmt.int64(1))});
    return places;
}

void WriteDayPlaces(Database& db, const QVector<DayPlace>& places) {
    if (places.isEmpty())
        return;
    Statement stmt(db, QStringLiteral("update tFinaDetail set DayRecNo=:DayRecNo where ID=:ID"));
    for (const DayPlace& p : places) {
        stmt.reset();
        stmt.bind(":DayRecNo", p.dayRecNo).bind(":ID", p.id);
        stmt.run();
    }
}

// Uses >=, so the entry at dayRecNo moves too and its number is freed. Example: opening 2 on a day
// numbered 1, 2, 3 gives 1, 3, 4. A null busiDate matches no rows, since = NULL is never true in
// SQL.
void OpenDayRecNo(Database& db, const QVariant& busiDate, int dayRecNo) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set DayRecNo=DayRecNo+1"
                                      " where BusiDate=:BusiDate and DayRecNo>=:DayRecNo"));
    stmt.bind(":BusiDate", busiDate).bind(":DayRecNo", dayRecNo);
    stmt.run();
}

// Uses > through MoveAccountAfter, unlike OpenDayRecNo: opening after 4 turns 5 and 6 into 6 and 7
// and frees 5, with amount added to their balances.
void OpenFinaRecNo(Database& db, int finaId, int finaRecNo, Money amount) {
    MoveAccountAfter(db, finaId, finaRecNo, +1, amount);
}

// Moves the account's entries on day whose DayRecNo lies in the inclusive range from fromDayRecNo
// to toDayRecNo; a from above to matches nothing.
void ShiftWithinDay(Database& db, int finaId, const QDate& day, int fromDayRecNo, int toDayRecNo, int step,
                    Money amount) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaBal=FinaBal+:Amount, FinaRecNo=FinaRecNo+:Step"
                                      " where FinaID=:FinaID and BusiDate=:BusiDate and DayRecNo>=:DayRecNo1"
                                      " and DayRecNo<=:DayRecNo2"));
    stmt.bind(":Amount", QVariant::fromValue(amount))
        .bind(":Step", step)
        .bind(":FinaID", finaId)
        .bind(":BusiDate", day)
        .bind(":DayRecNo1", fromDayRecNo)
        .bind(":DayRecNo2", toDayRecNo);
    stmt.run();
}

void WritePlace(Database& db, int id, Money finaBal, int finaRecNo, int dayRecNo) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaBal=:FinaBal, FinaRecNo=:FinaRecNo,"
                                      " DayRecNo=:DayRecNo where ID=:ID"));
    stmt.bind(":FinaBal", QVariant::fromValue(finaBal))
        .bind(":FinaRecNo", finaRecNo)
        .bind(":DayRecNo", dayRecNo)
        .bind(":ID", id);
    stmt.run();
}

// Returns the entry count and one string of each entry's fields joined by commas, entries joined
// by ';' in DayRecNo order. wholeDay adds DayRecNo and takes all accounts; otherwise only the
// listed accounts, bound as :F0, :F1 and so on. NULL fields come out as empty text on both
// engines.
QVector<QVariant> DayEntriesDigest(Database& db, const QString& day, const std::set<int>& accounts, bool wholeDay) {
    QStringList accountParams;
    for (size_t i = 0; i < accounts.size(); ++i)
        accountParams << QStringLiteral(":F%1").arg(i);
    const QString place = wholeDay ? QStringLiteral("ifnull(DayRecNo,'')||','||") : QString();
    const QString which =
        wholeDay ? QString() : QStringLiteral(" and FinaID in (%1)").arg(accountParams.join(QLatin1Char(',')));
    // The server's string_agg takes the order itself, and concat() takes a NULL as ''.
    Statement stmt(db, db.isServer()
                           ? QStringLiteral("select count(*), string_agg(concat(ID, ',', %1FinaID, ',', FinaRecNo, ',',"
                                            " FinaBal, ',', OccurAmt, ',', BusiDir, ',', LogTime, ',', OperBatchNo), ';'"
                                            " order by DayRecNo) from tFinaDetail where BusiDate=:BusiDate%2")
                                 .arg(wholeDay ? QStringLiteral("DayRecNo, ',', ") : QString(), which)
                           : QStringLiteral(
        "select count(*), group_concat(x, ';') from (select ID||','||%1ifnull(FinaID,'')||','||"
        "ifnull(FinaRecNo,'')||','||ifnull(FinaBal,'')||','||ifnull(OccurAmt,'')||','||ifnull(BusiDir,'')||','||"
        "ifnull(LogTime,'')||','||ifnull(OperBatchNo,'') as x from tFinaDetail where BusiDate=:BusiDate%2"
        " order by DayRecNo)").arg(place, which));
    stmt.bind(":BusiDate", day);
    if (!wholeDay) {
        int i = 0;
        for (int finaId : accounts)
            stmt.bind(accountParams[i++].toUtf8().constData(), finaId);
    }
    // No result row gives an empty vector rather than two values.
    if (!stmt.step())
        return {};
    return {stmt.value(0), stmt.value(1)};
}

// Gives the account's FinaBal and IsDel, then its highest FinaRecNo. The max query always yields a
// row, so a missing account gives a single value, which is NULL when it also has no entries.
QVector<QVariant> AccountDigest(Database& db, int finaId) {
    QVector<QVariant> values;
    Statement account(db, QStringLiteral("select FinaBal, IsDel from dFinaInfo where FinaID=:FinaID"));
    account.bind(":FinaID", finaId);
    while (account.step())
        values << account.value(0) << account.value(1);
    Statement last(db, QStringLiteral("select max(FinaRecNo) from tFinaDetail where FinaID=:FinaID"));
    last.bind(":FinaID", finaId);
    if (last.step())
        values << last.value(0);
    return values;
}

}  // namespace vestamor::uFinaIntf
