/*
 * Stores the recurring templates, their link and delay rows, and one last-run date in the ledger
 * database. EnsureRecurringTables creates all four tables together. The readers first check
 * HasRecurringTables and return empty or nothing, so reading never creates tables. SaveRecurring
 * validates through TemplateProblem, which also applies RuleProblem and checks the account, then
 * inserts or updates and stamps SavedOn. ReadTemplate reads kTemplateColumns by position, so the
 * column list and the reader must stay in step.
 */
#include "plans/recurring_store.h"

#include "data/database.h"
#include "data/schema.h"
#include "ledger/fina_intf.h"

namespace vestamor {

namespace {

// An invalid date is bound as NULL rather than as text; the ReadDate below maps NULL back to an
// invalid date.
QVariant DateValue(const QDate& day) { return day.isValid() ? QVariant(day) : QVariant(); }

QDate ReadDate(const Statement& stmt, int column) {
    return stmt.isNull(column) ? QDate() : QDate::fromString(stmt.text(column), Qt::ISODate);
}

// ID must stay first: SaveRecurring cuts its first four characters to get the insert column list,
// and ReadTemplate reads columns 0 to 19 in this order.
const char kTemplateColumns[] =
    "ID, RecName, FinaID, BusiDir, OccurAmt, ItemName, Benifit, DutyMan, MyMemo, RuleUnit, RuleEvery, MonthDay,"
    " FirstDate, EndKind, EndDate, EndCount, RecMode, AheadDays, IsActive, SavedOn";

// A stored unit or end kind outside the enums passes through the cast unchanged; RuleProblem then
// reports it, and OccurrencesBetween lists nothing for such a rule.
RecurringTemplate ReadTemplate(const Statement& s) {
    RecurringTemplate t;
    t.id = static_cast<int>(s.int64(0));
    t.name = s.text(1);
    t.finaId = static_cast<int>(s.int64(2));
    t.busiDir = static_cast<int>(s.int64(3));
    t.occurAmt = Money::fromUnits(s.int64(4));
    t.itemName = s.text(5);
    t.benifit = s.text(6);
    t.dutyMan = s.text(7);
    t.myMemo = s.text(8);
    t.rule.unit = static_cast<RecurUnit>(s.int64(9));
    t.rule.every = static_cast<int>(s.int64(10));
    t.rule.monthDay = static_cast<int>(s.int64(11));
    t.rule.first = ReadDate(s, 12);
    t.rule.end = static_cast<RecurEnd>(s.int64(13));
    t.rule.endDate = ReadDate(s, 14);
    t.rule.count = static_cast<int>(s.int64(15));
    t.mode = static_cast<RecurMode>(s.int64(16));
    t.aheadDays = static_cast<int>(s.int64(17));
    // Any nonzero stored value counts as active.
    t.active = s.int64(18) != 0;
    t.savedOn = ReadDate(s, 19);
    return t;
}

// A reminder more than a year ahead is no reminder.
constexpr int kMostAheadDays = 366;

}  // namespace

// All four tables must exist. A file with only some of them gets EnsureRecurringTables, whose "if
// not exists" leaves the existing ones alone.
bool HasRecurringTables(Database& db) {
    return HasTable(db, QStringLiteral("dRecurring")) && HasTable(db, kRecurringLinkTable) &&
           HasTable(db, QStringLiteral("tRecurringDelay")) && HasTable(db, QStringLiteral("dPlanState"));
}

void EnsureRecurringTables(Database& db) {
    if (HasRecurringTables(db))
        return;
    // One transaction, so the tables and their indexes appear together or not at all.
    Transaction tx(db);
    db.exec(QStringLiteral("create table if not exists dRecurring(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " RecName VARCHAR(50), FinaID INTEGER, BusiDir INTEGER, OccurAmt MONEY,"
                           " ItemName VARCHAR(50), Benifit VARCHAR(50), DutyMan VARCHAR(50), MyMemo TEXT,"
                           " RuleUnit INTEGER, RuleEvery INTEGER, MonthDay INTEGER, FirstDate DATE,"
                           " EndKind INTEGER, EndDate DATE, EndCount INTEGER, RecMode INTEGER,"
                           " AheadDays INTEGER, IsActive BIT, SavedOn DATE)"));
    // FinaDetailID 0: the household skipped the occurrence. The unique key is what stops a
    // second copy of the program on the same file from posting an occurrence again.
    db.exec(QStringLiteral("create table if not exists tRecurringLink(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " RecurringID INTEGER, OccurDate DATE, FinaDetailID INTEGER, LinkTime DATETIME)"));
    db.exec(QStringLiteral("create unique index if not exists UX_tRecurringLinkOccur"
                           " on tRecurringLink(RecurringID, OccurDate)"));
    db.exec(QStringLiteral("create index if not exists IX_tRecurringLinkEntry on tRecurringLink(FinaDetailID)"));
    db.exec(QStringLiteral("create table if not exists tRecurringDelay(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " RecurringID INTEGER, OccurDate DATE, PutOffTo DATE)"));
    // Keeps one delay per occurrence, which PostponeOccurrence's update-then-insert relies on.
    db.exec(QStringLiteral("create unique index if not exists UX_tRecurringDelayOccur"
                           " on tRecurringDelay(RecurringID, OccurDate)"));
    // StateKey is unique, so SetRecurringLastRun's "insert or replace" overwrites the single
    // last-run row.
    db.exec(QStringLiteral("create table if not exists dPlanState(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " StateKey VARCHAR(50) UNIQUE, StateValue TEXT)"));
    tx.commit();
}

// The link table's columns without ID, used for the undo snapshots of skips and posts.
QStringList RecurringLinkColumns() {
    return {QStringLiteral("RecurringID"), QStringLiteral("OccurDate"), QStringLiteral("FinaDetailID"),
            QStringLiteral("LinkTime")};
}

// Returns the first problem found, or an empty string when the template may be stored. The checks
// that read the database come last.
QString TemplateProblem(Database& db, const RecurringTemplate& t) {
    if (t.name.trimmed().isEmpty())
        return QStringLiteral("请填写定期收支的名称。");
    if (TextLength(t.name) > kNameColumnLength)
        return QStringLiteral("名称超过了%1个字, 请改短后再保存。").arg(kNameColumnLength);
    if (t.busiDir != 1 && t.busiDir != 2)
        return QStringLiteral("请选择收支方向(支出或收入)。");
    if (t.mode != RecurMode::Remind && t.mode != RecurMode::Auto)
        return QStringLiteral("请选择提醒或自动记账。");
    // Only a reminder may leave the amount open (a bill whose amount comes with it); an amount
    // that is given must be one an entry may carry, since it becomes one.
    if (t.occurAmt.isNegative())
        return AmountVerdictText(AmountVerdict::Negative);
    if (t.occurAmt > kMaxEntryAmount)
        return AmountVerdictText(AmountVerdict::TooLarge);
    // Comes before the general minimum, so a 自动 template with amount 0 gets this message. A 提醒
    // with 0 passes, and a positive amount below the least entry amount fails as Zero.
    if (t.mode == RecurMode::Auto && t.occurAmt < kLeastEntryAmount)
        return QStringLiteral("自动记账须有金额; 金额不固定的账单请选“提醒”。");
    if (!t.occurAmt.isZero() && t.occurAmt < kLeastEntryAmount)
        return AmountVerdictText(AmountVerdict::Zero);
    // Holds references to t's strings, so the array is only valid during this call.
    const struct {
        const char* caption;
        const QString& value;
    } texts[] = {{"科目", t.itemName}, {"受益人", t.benifit}, {"经手人", t.dutyMan}};
    for (const auto& text : texts) {
        if (TextLength(text.value) > kNameColumnLength)
            return QStringLiteral("%1超过了%2个字, 请改短后再保存。").arg(QString::fromUtf8(text.caption)).arg(kNameColumnLength);
    }
    if (t.aheadDays < 0 || t.aheadDays > kMostAheadDays)
        return QStringLiteral("提前提醒的天数须在 0 到 %1 之间。").arg(kMostAheadDays);
    const QString ruleProblem = RuleProblem(t.rule);
    if (!ruleProblem.isEmpty())
        return ruleProblem;
    const auto account = uFinaIntf::ReadAccount(db, t.finaId);
    if (!account)
        return QStringLiteral("账户不存在(编号 %1), 请选择账户。").arg(t.finaId);
    if (account->retired)
        return QStringLiteral("账户“%1”已删除, 请选择其他账户。").arg(account->name);
    return QString();
}

// Validates inside the transaction, so the account check and the write see the same state. An
// existing id must still have its row.
int SaveRecurring(Database& db, const RecurringTemplate& t, const QDate& today) {
    Transaction tx(db);
    const QString problem = TemplateProblem(db, t);
    if (!problem.isEmpty())
        throw DbError(problem);
    EnsureRecurringTables(db);
    if (t.id != 0 && !ReadRecurring(db, t.id))
        throw DbError(QStringLiteral("这条定期收支已不存在(编号 %1)。").arg(t.id));
    const QString values = QStringLiteral(
        ":RecName, :FinaID, :BusiDir, :OccurAmt, :ItemName, :Benifit, :DutyMan, :MyMemo, :RuleUnit, :RuleEvery,"
        " :MonthDay, :FirstDate, :EndKind, :EndDate, :EndCount, :RecMode, :AheadDays, :IsActive, :SavedOn");
    // mid(4) drops "ID, ", so a new row takes its autoincrement id.
    const QString sql =
        t.id == 0 ? QStringLiteral("insert into dRecurring(%1) values(%2)")
                        .arg(QString::fromLatin1(kTemplateColumns).mid(4), values)
                  : QStringLiteral("update dRecurring set RecName=:RecName, FinaID=:FinaID, BusiDir=:BusiDir,"
                                   " OccurAmt=:OccurAmt, ItemName=:ItemName, Benifit=:Benifit, DutyMan=:DutyMan,"
                                   " MyMemo=:MyMemo, RuleUnit=:RuleUnit, RuleEvery=:RuleEvery, MonthDay=:MonthDay,"
                                   " FirstDate=:FirstDate, EndKind=:EndKind, EndDate=:EndDate, EndCount=:EndCount,"
                                   " RecMode=:RecMode, AheadDays=:AheadDays, IsActive=:IsActive, SavedOn=:SavedOn"
                                   " where ID=:ID");
    Statement stmt(db, sql);
    // Values a rule does not use are stored as 0 or NULL. Example: a weekly rule is saved with
    // MonthDay 0, which RuleProblem ignores for units other than months.
    const bool monthly = t.rule.unit == RecurUnit::Months;
    stmt.bind(":RecName", t.name.trimmed())
        .bind(":FinaID", t.finaId)
        .bind(":BusiDir", t.busiDir)
        .bind(":OccurAmt", QVariant::fromValue(t.occurAmt))
        .bind(":ItemName", t.itemName)
        .bind(":Benifit", t.benifit)
        .bind(":DutyMan", t.dutyMan)
        .bind(":MyMemo", t.myMemo)
        .bind(":RuleUnit", static_cast<int>(t.rule.unit))
        .bind(":RuleEvery", t.rule.every)
        .bind(":MonthDay", monthly ? t.rule.monthDay : 0)
        .bind(":FirstDate", DateValue(t.rule.first))
        .bind(":EndKind", static_cast<int>(t.rule.end))
        .bind(":EndDate", t.rule.end == RecurEnd::OnDate ? DateValue(t.rule.endDate) : QVariant())
        .bind(":EndCount", t.rule.end == RecurEnd::AfterCount ? t.rule.count : 0)
        .bind(":RecMode", static_cast<int>(t.mode))
        .bind(":AheadDays", t.aheadDays)
        .bind(":IsActive", t.active)
        .bind(":SavedOn", DateValue(today));
    if (t.id != 0)
        stmt.bind(":ID", t.id);
    stmt.run();
    const int id = t.id != 0 ? t.id : static_cast<int>(db.lastInsertId());
    tx.commit();
    return id;
}

// Changes only the flag: no transaction and no new SavedOn, and an unknown id updates nothing
// without error.
void SetRecurringActive(Database& db, int id, bool active) {
    if (!HasRecurringTables(db))
        return;
    Statement stmt(db, QStringLiteral("update dRecurring set IsActive=:IsActive where ID=:ID"));
    stmt.bind(":IsActive", active).bind(":ID", id);
    stmt.run();
}

// Removes the template and its delay rows in one transaction; its link rows are left in place.
void DeleteRecurring(Database& db, int id) {
    if (!HasRecurringTables(db))
        return;
    Transaction tx(db);
    for (const char* sql : {"delete from dRecurring where ID=:ID", "delete from tRecurringDelay where RecurringID=:ID"}) {
        Statement stmt(db, QString::fromLatin1(sql));
        stmt.bind(":ID", id);
        stmt.run();
    }
    tx.commit();
}

std::optional<RecurringTemplate> ReadRecurring(Database& db, int id) {
    if (!HasRecurringTables(db))
        return std::nullopt;
    Statement stmt(db, QStringLiteral("select %1 from dRecurring where ID=:ID").arg(QLatin1String(kTemplateColumns)));
    stmt.bind(":ID", id);
    if (!stmt.step())
        return std::nullopt;
    return ReadTemplate(stmt);
}

QVector<RecurringTemplate> RecurringTemplates(Database& db) {
    QVector<RecurringTemplate> list;
    if (!HasRecurringTables(db))
        return list;
    // Sorted by name, then id, so templates with the same name keep a fixed order.
    Statement stmt(db, QStringLiteral("select %1 from dRecurring order by RecName, ID").arg(QLatin1String(kTemplateColumns)));
    while (stmt.step())
        list << ReadTemplate(stmt);
    return list;
}

// Gives an invalid date when the tables or the row are missing or the stored text does not parse,
// which ListFrom treats as no last run.
QDate RecurringLastRun(Database& db) {
    if (!HasRecurringTables(db))
        return QDate();
    Statement stmt(db, QStringLiteral("select StateValue from dPlanState where StateKey=:StateKey"));
    stmt.bind(":StateKey", QStringLiteral("RecurringLastRun"));
    return stmt.step() ? QDate::fromString(stmt.text(0), Qt::ISODate) : QDate();
}

// Creates the tables when needed inside the same transaction, so the first run on a new file can
// store its date.
void SetRecurringLastRun(Database& db, const QDate& day) {
    Transaction tx(db);
    EnsureRecurringTables(db);
    Statement stmt(db, QStringLiteral("insert or replace into dPlanState(StateKey, StateValue) values(:StateKey, :StateValue)"));
    stmt.bind(":StateKey", QStringLiteral("RecurringLastRun")).bind(":StateValue", DateValue(day));
    stmt.run();
    tx.commit();
}

}  // namespace vestamor
