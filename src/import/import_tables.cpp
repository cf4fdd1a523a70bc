/*
 * Keeps the import's own tables in the ledger database: bill links, payment-method accounts,
 * category rules, counterparty choices, bill owners and column presets. EnsureImportTables creates
 * them all in one pass and seeds the rules. Readers check HasImportTables, or the one table they
 * read, and otherwise return an empty result or the seed rules, so a preview writes nothing.
 * RememberMethodAccount, RememberCounterparty and SavePreset replace the row for their key by
 * deleting and then inserting. RememberBillOwner, SaveCategoryRules and SavePreset ensure the
 * tables themselves.
 */
#include "import/import_tables.h"

#include "data/database.h"
#include "data/schema.h"

#include <QDateTime>

namespace vestamor {

namespace {

// A household starts with rules for the app categories that name one of the seeded categories;
// it edits or empties the list as it likes, and an emptied list stays empty.
const CategoryRule kFirstRules[] = {
    {QStringLiteral("餐饮"), 1, QStringLiteral("食品用餐"), QString()},
    {QStringLiteral("外卖"), 1, QStringLiteral("食品用餐"), QString()},
    {QStringLiteral("超市"), 1, QStringLiteral("生活用品"), QString()},
    {QStringLiteral("日用百货"), 1, QStringLiteral("生活用品"), QString()},
    {QStringLiteral("服饰"), 1, QStringLiteral("服装鞋袜"), QString()},
    {QStringLiteral("交通出行"), 1, QStringLiteral("行车交通"), QString()},
    {QStringLiteral("加油"), 1, QStringLiteral("行车交通"), QString()},
    {QStringLiteral("话费"), 1, QStringLiteral("手机电话"), QString()},
    {QStringLiteral("电费"), 1, QStringLiteral("水电煤气"), QString()},
    {QStringLiteral("水费"), 1, QStringLiteral("水电煤气"), QString()},
    {QStringLiteral("燃气"), 1, QStringLiteral("水电煤气"), QString()},
    {QStringLiteral("物业"), 1, QStringLiteral("房租物业"), QString()},
    {QStringLiteral("酒店旅游"), 1, QStringLiteral("旅游休闲"), QString()},
    {QStringLiteral("教育"), 1, QStringLiteral("学习培训"), QString()},
    {QStringLiteral("医疗"), 1, QStringLiteral("医疗药品"), QString()},
    {QStringLiteral("药"), 1, QStringLiteral("医疗药品"), QString()},
    {QStringLiteral("红包"), 1, QStringLiteral("亲戚送礼"), QString()},
    {QStringLiteral("红包"), 2, QStringLiteral("人情礼金"), QString()},
    {QStringLiteral("转账"), 2, QStringLiteral("转账存入"), QString()},
    {QStringLiteral("工资"), 2, QStringLiteral("工资"), QString()},
};

}  // namespace

// Only dBillRule and tBillLink are checked. The other tables are created in the same pass by
// EnsureImportTables.
bool HasImportTables(Database& db) { return HasTable(db, QStringLiteral("dBillRule")) && HasTable(db, kBillLinkTable); }

void EnsureImportTables(Database& db) {
    if (HasImportTables(db))
        return;
    // Every table and the seed rules are created under one Transaction, committed only after the
    // last step.
    Transaction tx(db);
    db.exec(QStringLiteral("create table if not exists tBillLink(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " FinaDetailID INTEGER, SourceKey VARCHAR(200), ImportTime DATETIME)"));
    db.exec(QStringLiteral("create index if not exists IX_tBillLinkSource on tBillLink(SourceKey)"));
    db.exec(QStringLiteral("create index if not exists IX_tBillLinkEntry on tBillLink(FinaDetailID)"));
    db.exec(QStringLiteral("create table if not exists dBillMethod(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " Method VARCHAR(100) UNIQUE, FinaID INTEGER)"));
    db.exec(QStringLiteral("create table if not exists dBillCounterparty(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " PartyKey VARCHAR(200) UNIQUE, ItemName VARCHAR(50), Benifit VARCHAR(50))"));
    db.exec(QStringLiteral("create table if not exists dBillOwner(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " App VARCHAR(20), Owner VARCHAR(100))"));
    db.exec(QStringLiteral("create table if not exists dBillPreset(ID INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " PresetName VARCHAR(100) UNIQUE, HeaderKey TEXT, Choice TEXT)"));
    // The rules table is created and seeded only here, and only when it is absent, so a household
    // that emptied its rules keeps an empty table. The table exists before SaveCategoryRules runs,
    // so that function's own EnsureImportTables call finds both checked tables and returns at
    // once.
    if (!HasTable(db, QStringLiteral("dBillRule"))) {
        db.exec(QStringLiteral("create table dBillRule(ID INTEGER PRIMARY KEY AUTOINCREMENT, RecNo INTEGER,"
                               " Pattern VARCHAR(100), BusiDir INTEGER, ItemName VARCHAR(50), Benifit VARCHAR(50))"));
        SaveCategoryRules(db, QVector<CategoryRule>(std::begin(kFirstRules), std::end(kFirstRules)));
    }
    tx.commit();
}

QStringList BillLinkColumns() {
    return {QStringLiteral("FinaDetailID"), QStringLiteral("SourceKey"), QStringLiteral("ImportTime")};
}

QVector<int> WriteBillLinks(Database& db, const QVector<int>& entryIds, const QStringList& sourceKeys) {
    Statement insert(db, QStringLiteral("insert into tBillLink(FinaDetailID, SourceKey, ImportTime)"
                                        " values(:FinaDetailID, :SourceKey, :ImportTime)"));
    // One timestamp serves the whole batch, so every link of an import carries the same
    // ImportTime.
    const QDateTime now = QDateTime::currentDateTime();
    QVector<int> ids;
    ids.reserve(entryIds.size());
    for (int i = 0; i < entryIds.size(); ++i) {
        // sourceKeys.value(i) gives an empty string when the list is shorter than entryIds.
        insert.bind(":FinaDetailID", entryIds[i]).bind(":SourceKey", sourceKeys.value(i)).bind(":ImportTime", now);
        insert.run();
        // The returned link ids follow entryIds' order.
        ids << static_cast<int>(db.lastInsertId());
    }
    return ids;
}

QSet<QString> LinkedSourceKeys(Database& db, const QStringList& keys) {
    QSet<QString> linked;
    if (!HasImportTables(db))
        return linked;
    // The statement is prepared once and reset after each key. "limit 1" is used because only
    // presence matters.
    Statement find(db, QStringLiteral("select 1 from tBillLink where SourceKey=:SourceKey limit 1"));
    for (const QString& key : keys) {
        // Empty keys, from rows with no source key, are never looked up, so they never count as
        // imported.
        if (key.isEmpty())
            continue;
        find.bind(":SourceKey", key);
        if (find.step())
            linked.insert(key);
        find.reset();
    }
    return linked;
}

QHash<QString, int> MethodAccounts(Database& db) {
    QHash<QString, int> map;
    // Before the tables exist, no method has an account.
    if (!HasImportTables(db))
        return map;
    Statement stmt(db, QStringLiteral("select Method, FinaID from dBillMethod"));
    while (stmt.step())
        map.insert(stmt.text(0), static_cast<int>(stmt.int64(1)));
    return map;
}

void RememberMethodAccount(Database& db, const QString& method, int finaId) {
    // An empty method or an account id of zero or below is ignored, so a row without an account
    // teaches nothing.
    if (method.isEmpty() || finaId <= 0)
        return;
    // Method is UNIQUE, so the old row goes before the insert and the latest account wins. For
    // example, a method kept as account 3 and then posted to account 5 maps to 5 afterwards.
    Statement forget(db, QStringLiteral("delete from dBillMethod where Method=:Method"));
    forget.bind(":Method", method);
    forget.run();
    Statement stmt(db, QStringLiteral("insert into dBillMethod(Method, FinaID) values(:Method, :FinaID)"));
    stmt.bind(":Method", method).bind(":FinaID", finaId);
    stmt.run();
}

QVector<CategoryRule> CategoryRules(Database& db) {
    if (!HasImportTables(db))
        return QVector<CategoryRule>(std::begin(kFirstRules), std::end(kFirstRules));
    QVector<CategoryRule> rules;
    // RecNo gives the order the rules were saved in, and ID settles equal RecNo values.
    Statement stmt(db, QStringLiteral("select Pattern, BusiDir, ItemName, Benifit from dBillRule order by RecNo, ID"));
    while (stmt.step())
        rules.append({stmt.text(0), static_cast<int>(stmt.int64(1)), stmt.text(2), stmt.text(3)});
    return rules;
}

void SaveCategoryRules(Database& db, const QVector<CategoryRule>& rules) {
    Transaction tx(db);
    // The tables are ensured inside the same transaction, then every rule is replaced.
    EnsureImportTables(db);
    db.exec(QStringLiteral("delete from dBillRule"));
    Statement insert(db, QStringLiteral("insert into dBillRule(RecNo, Pattern, BusiDir, ItemName, Benifit)"
                                        " values(:RecNo, :Pattern, :BusiDir, :ItemName, :Benifit)"));
    int recNo = 0;
    for (const CategoryRule& rule : rules) {
        // Blank patterns are dropped and take no RecNo, so the kept rules are numbered 1, 2, 3 in
        // list order. Each pattern is stored trimmed.
        if (rule.pattern.trimmed().isEmpty())
            continue;
        insert.bind(":RecNo", ++recNo)
            .bind(":Pattern", rule.pattern.trimmed())
            .bind(":BusiDir", rule.busiDir)
            .bind(":ItemName", rule.itemName)
            .bind(":Benifit", rule.benifit);
        insert.run();
    }
    tx.commit();
}

QString CounterpartyKey(const QString& counterparty, int busiDir) {
    // Direction comes first, then the trimmed name: " 美团 " in direction 1 gives "1|美团". The same
    // party keeps a separate choice per direction, and surrounding spaces do not split a party.
    return QStringLiteral("%1|%2").arg(busiDir).arg(counterparty.trimmed());
}

QHash<QString, CounterpartyChoice> CounterpartyChoices(Database& db) {
    QHash<QString, CounterpartyChoice> map;
    if (!HasImportTables(db))
        return map;
    Statement stmt(db, QStringLiteral("select PartyKey, ItemName, Benifit from dBillCounterparty"));
    while (stmt.step())
        map.insert(stmt.text(0), {stmt.text(1), stmt.text(2)});
    return map;
}

void RememberCounterparty(Database& db, const QString& counterparty, int busiDir, const CounterpartyChoice& choice) {
    // A blank counterparty or an empty category teaches nothing. An empty beneficiary is stored as
    // it is.
    if (counterparty.trimmed().isEmpty() || choice.itemName.isEmpty())
        return;
    const QString key = CounterpartyKey(counterparty, busiDir);
    // PartyKey is UNIQUE, so deleting and then inserting keeps only the latest choice.
    Statement forget(db, QStringLiteral("delete from dBillCounterparty where PartyKey=:PartyKey"));
    forget.bind(":PartyKey", key);
    forget.run();
    Statement stmt(db, QStringLiteral("insert into dBillCounterparty(PartyKey, ItemName, Benifit)"
                                      " values(:PartyKey, :ItemName, :Benifit)"));
    stmt.bind(":PartyKey", key)
        .bind(":ItemName", choice.itemName)
        .bind(":Benifit", choice.benifit);
    stmt.run();
}

QStringList BillOwners(Database& db, const QString& app) {
    QStringList owners;
    // This checks dBillOwner itself rather than HasImportTables.
    if (!HasTable(db, QStringLiteral("dBillOwner")))
        return owners;
    Statement stmt(db, QStringLiteral("select Owner from dBillOwner where App=:App order by ID"));
    stmt.bind(":App", app);
    while (stmt.step())
        owners << stmt.text(0);
    return owners;
}

void RememberBillOwner(Database& db, const QString& app, const QString& owner) {
    // Known owners are matched exactly, untrimmed. A new owner is added while earlier ones stay,
    // so an app may list several owners.
    if (owner.trimmed().isEmpty() || BillOwners(db, app).contains(owner))
        return;
    // The tables are ensured only when something will be written, since BillOwners answers empty
    // without them.
    EnsureImportTables(db);
    Statement stmt(db, QStringLiteral("insert into dBillOwner(App, Owner) values(:App, :Owner)"));
    stmt.bind(":App", app).bind(":Owner", owner);
    stmt.run();
}

namespace {

// The header's cells are joined with one fixed separator character, so a preset matches only a
// header with the same cells in the same order.
QString HeaderKey(const QStringList& header) { return header.join(QChar(0x1f)); }

}  // namespace

std::optional<ColumnPreset> PresetForHeader(Database& db, const QStringList& header) {
    if (!HasTable(db, QStringLiteral("dBillPreset")))
        return std::nullopt;
    // Several presets may share a header key; the one with the highest ID is offered. The returned
    // header is the caller's own list, which is equal by key to the stored one.
    Statement stmt(db, QStringLiteral("select PresetName, Choice from dBillPreset where HeaderKey=:HeaderKey order by ID desc"));
    stmt.bind(":HeaderKey", HeaderKey(header));
    if (!stmt.step())
        return std::nullopt;
    return ColumnPreset{stmt.text(0), header, stmt.text(1)};
}

void SavePreset(Database& db, const ColumnPreset& preset) {
    Transaction tx(db);
    EnsureImportTables(db);
    // PresetName is UNIQUE, so a preset saved again under its name gets a new ID and becomes the
    // newest for its header.
    Statement forget(db, QStringLiteral("delete from dBillPreset where PresetName=:PresetName"));
    forget.bind(":PresetName", preset.name);
    forget.run();
    Statement insert(db, QStringLiteral("insert into dBillPreset(PresetName, HeaderKey, Choice)"
                                        " values(:PresetName, :HeaderKey, :Choice)"));
    insert.bind(":PresetName", preset.name).bind(":HeaderKey", HeaderKey(preset.header)).bind(":Choice", preset.choiceJson);
    insert.run();
    tx.commit();
}

}  // namespace vestamor
