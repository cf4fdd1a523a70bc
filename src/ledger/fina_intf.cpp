#include "ledger/fina_intf.h"

#include "data/database.h"

#include <QLocale>

namespace vestamor::uFinaIntf {

namespace {

// The engine answers max() of no rows with NULL, which is the "no entry" case the count used to
// detect; asking only for max() lets the engine stop at the first index entry.
int MaxOrZero(Statement& stmt) {
    return stmt.step() && !stmt.isNull(0) ? static_cast<int>(stmt.int64(0)) : 0;
}

}  // namespace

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

int GetMaxFinaRecNoBefore(Database& db, int finaId, int dayRecNo, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("select max(FinaRecNo) as MaxFinaRecNo from tFinaDetail"
                                          " where FinaID=:FinaID and (BusiDate<:BusiDate or"
                                          " (BusiDate=:nowBusiDate and DayRecNo<:DayRecNo) ) "));
    stmt.bind(":FinaID", finaId)
        .bind(":BusiDate", busiDate)
        .bind(":nowBusiDate", busiDate)
        .bind(":DayRecNo", dayRecNo);
    return MaxOrZero(stmt);
}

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

void ShiftFinaAfterDate(Database& db, int finaId, Money amount, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal+:OccurAmt"
                                          " where FinaID=:FinaID and BusiDate>:BusiDate"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId).bind(":BusiDate", busiDate);
    stmt.run();
}

void CloseFinaRecNo(Database& db, int finaId, int finaRecNo, Money amount) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaRecNo=FinaRecNo-1, FinaBal=FinaBal-:OccurAmt"
                                          " where FinaID=:FinaID and FinaRecNo>:FinaRecNo"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId).bind(":FinaRecNo", finaRecNo);
    stmt.run();
}

void AddFinaBalAfter(Database& db, int finaId, int finaRecNo, Money amount) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set FinaBal=FinaBal+:OccurAmt"
                                          " where FinaID=:FinaID and FinaRecNo>:FinaRecNo"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId).bind(":FinaRecNo", finaRecNo);
    stmt.run();
}

void AddAccountBal(Database& db, int finaId, Money amount) {
    Statement stmt(db, QStringLiteral("update dFinaInfo set FinaBal=FinaBal+:OccurAmt where FinaID=:FinaID"));
    stmt.bind(":OccurAmt", QVariant::fromValue(amount)).bind(":FinaID", finaId);
    stmt.run();
}

void CloseDayRecNo(Database& db, int dayRecNo, const QDate& busiDate) {
    Statement stmt(db, QStringLiteral("update tFinaDetail set DayRecNo=DayRecNo-1"
                                          " where BusiDate=:BusiDate and DayRecNo>:DayRecNo"));
    stmt.bind(":BusiDate", busiDate).bind(":DayRecNo", dayRecNo);
    stmt.run();
}

DbError BalanceOutOfRange() {
    return DbError(QStringLiteral("这次操作会使账户余额超出账本能记的范围(正负%1元), 已取消, 账本没有改动。")
                       .arg(QLocale(QLocale::English).toString(kMaxBalance.units() / Money::kUnitsPerYuan)));
}

Money AddBalance(Money a, Money b) {
    const auto sum = Money::checkedSum(a, b);
    if (!sum || sum->abs() > kMaxBalance)
        throw BalanceOutOfRange();
    return *sum;
}

void CheckBalancesInRange(Database& db, int finaId, int fromFinaRecNo) {
    // A NULL balance is left to the ledger check; anything else must be an integer in range.
    const QString outside = QStringLiteral(
        " and FinaBal is not null and (typeof(FinaBal)<>'integer' or FinaBal>:Max or FinaBal<:Min)");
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
    if ((entries.step() && entries.int64(0) > 0) || (account.step() && account.int64(0) > 0))
        throw BalanceOutOfRange();
}

std::optional<AccountInfo> ReadAccount(Database& db, int finaId) {
    Statement stmt(db, QStringLiteral("select FinaName, IsDel from dFinaInfo where FinaID=:FinaID"));
    stmt.bind(":FinaID", finaId);
    if (!stmt.step())
        return std::nullopt;
    // A flag the file never set counts as not retired, as the account lists read it.
    return AccountInfo{stmt.text(0), !stmt.isNull(1) && stmt.int64(1) != 0};
}

namespace {

const char kRecordColumns[] =
    "ID, BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan, LogMan,"
    " LogTime, DayRecNo, FinaRecNo, OperBatchNo";

QVariant Day(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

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

std::optional<LedgerEntry> ReadFinaRecord(Database& db, int id) {
    Statement stmt(db, QStringLiteral("select %1 from tFinaDetail where ID=:ID").arg(QLatin1String(kRecordColumns)));
    stmt.bind(":ID", id);
    if (!stmt.step())
        return std::nullopt;
    LedgerEntry r;
    auto integer = [&stmt](int c) { return stmt.isNull(c) ? 0 : static_cast<int>(stmt.int64(c)); };
    auto money = [&stmt](int c) { return stmt.isNull(c) ? Money() : Money::fromUnits(stmt.int64(c)); };
    r.id = integer(0);
    r.busiDate = QDate::fromString(stmt.text(1).left(10), Qt::ISODate);
    r.occurAmt = money(2);
    r.finaId = integer(3);
    r.itemName = stmt.text(4);
    r.myMemo = stmt.text(5);
    r.benifit = stmt.text(6);
    r.busiDir = integer(7);
    r.finaBal = money(8);
    r.dutyMan = stmt.text(9);
    r.logMan = stmt.text(10);
    const QString logTime = stmt.text(11);
    r.logTime = QDateTime::fromString(logTime, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!r.logTime.isValid())
        r.logTime = QDateTime::fromString(logTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.dayRecNo = integer(12);
    r.finaRecNo = integer(13);
    r.operBatchNo = integer(14);
    return r;
}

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

void StampAmend(Database& db, LedgerEntry& record, int operBatchNo, Money amount) {
    record.finaBal = AddBalance(record.finaBal, amount);
    record.operBatchNo = operBatchNo;
    record.logTime = QDateTime::currentDateTime();
    UpdateFinaRecord(db, record);
}

}  // namespace vestamor::uFinaIntf
