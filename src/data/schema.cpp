#include "data/schema.h"

#include "common/passwords.h"
#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"

#include <QStringList>


namespace vestamor {

QString SysCfgKindName(SysCfgKind kind) {
    switch (kind) {
    case SysCfgKind::Pay:
        return QStringLiteral("Pay");
    case SysCfgKind::Income:
        return QStringLiteral("Income");
    case SysCfgKind::Benifit:
        return QStringLiteral("Benifit");
    case SysCfgKind::User:
        return QStringLiteral("User");
    case SysCfgKind::DutyMan:
        return QStringLiteral("DutyMan");
    }
    return QString();
}

bool TryExecSQL(Database& conn, const QString& statement) {
    try {
        conn.exec(statement);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

namespace {

// Column types keep the ledger's meaning: MONEY holds integer ten-thousandths, DATE a whole day
// "yyyy-MM-dd", DATETIME "yyyy-MM-dd HH:mm:ss.zzz", BIT 0/1, TEXT a memo of any length.
const char* const kCreateStatements[] = {
    "create table dFinaInfo(ID INTEGER CONSTRAINT PK_dFinaInfoLevel26 PRIMARY KEY AUTOINCREMENT,"
    " FinaID INTEGER, FinaName VARCHAR(50), FinaBal MONEY, FinaProp INTEGER, MyMemo TEXT, IsDel BIT)",
    "create table tFinaDetail(ID INTEGER CONSTRAINT PK_tFinaDetailLevel26 PRIMARY KEY AUTOINCREMENT,"
    " BusiDate DATE, OccurAmt MONEY, FinaID INTEGER, ItemName VARCHAR(50), MyMemo TEXT,"
    " Benifit VARCHAR(50), BusiDir INTEGER, FinaBal MONEY, DutyMan VARCHAR(50), LogMan VARCHAR(50),"
    " LogTime DATETIME, DayRecNo INTEGER, FinaRecNo INTEGER, OperBatchNo INTEGER)",
    "create table dIDInfo(ID INTEGER CONSTRAINT PK_dIDInfoLevel26 PRIMARY KEY AUTOINCREMENT,"
    " IDType VARCHAR(50), IDValue INTEGER)",
    "create table dSysCfg(ID INTEGER CONSTRAINT PK_dSysCfgLevel26 PRIMARY KEY AUTOINCREMENT,"
    " ItemName VARCHAR(50), ItemValue TEXT, ItemValue2 TEXT, ItemDesc VARCHAR(50), RecNo INTEGER)",
};

struct DefaultList {
    const char* kind;
    QStringList values;
};

}  // namespace

void AddCfgItem(Dataset& query, int& recNo, const QString& kind, const QString& value, const QString& value2) {
    ++recNo;
    query.append();
    query.setValue(col::ItemName, kind);
    query.setValue(col::ItemValue, value);
    query.setValue(col::ItemValue2, value2);
    query.setValue(col::RecNo, recNo);
    query.post();
}

void SeedTables(Dataset& query) {
    const DefaultList lists[] = {
        {"Income", {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("补助"), QStringLiteral("人情礼金"),
                    QStringLiteral("转账存入"), QStringLiteral("借入款"), QStringLiteral("借出收回款"),
                    QStringLiteral("劳务所得"), QStringLiteral("意外收入"), QStringLiteral("初始录入"),
                    QStringLiteral("手工调整")}},
        {"Pay", {QStringLiteral("食品用餐"), QStringLiteral("服装鞋袜"), QStringLiteral("生活用品"), QStringLiteral("水电煤气"),
                 QStringLiteral("房租物业"), QStringLiteral("行车交通"), QStringLiteral("手机电话"),
                 QStringLiteral("旅游休闲"), QStringLiteral("学习培训"), QStringLiteral("亲戚送礼"),
                 QStringLiteral("医疗药品"), QStringLiteral("意外支出"), QStringLiteral("支出取款"),
                 QStringLiteral("借出款"), QStringLiteral("借入归还"), QStringLiteral("手工调整")}},
        {"Benifit", {QStringLiteral("家庭共同"), QStringLiteral("小甲"), QStringLiteral("小乙"), QStringLiteral("孩子"),
                     QStringLiteral("亲戚"), QStringLiteral("朋友社交")}},
        {"DutyMan", {QStringLiteral("小甲"), QStringLiteral("小乙")}},
    };

    query.close();
    query.setSql(QStringLiteral("select * from dSysCfg where 1=2"));
    query.setUpdateTable(QStringLiteral("dSysCfg"));
    query.open();
    int recNo = 0;
    for (const DefaultList& list : lists) {
        recNo = 0;
        for (const QString& value : list.values)
            AddCfgItem(query, recNo, QString::fromLatin1(list.kind), value);
    }
    recNo = 0;
    AddCfgItem(query, recNo, QStringLiteral("User"), QStringLiteral("管理员"), HashPassword(DefaultPassword()));

    query.close();
    query.setSql(QStringLiteral("select * from dIDInfo where 1=2"));
    query.setUpdateTable(QStringLiteral("dIDInfo"));
    query.open();
    query.append();
    query.setValue(QStringLiteral("IDType"), QStringLiteral("FinaID"));
    query.setValue(QStringLiteral("IDValue"), 1);
    query.post();

    query.close();
    query.setSql(QStringLiteral("select * from dFinaInfo where 1=2"));
    query.setUpdateTable(QStringLiteral("dFinaInfo"));
    query.open();
    query.append();
    query.setValue(col::FinaID, 1);
    query.setValue(col::FinaName, QStringLiteral("共同账户"));
    query.setValue(col::FinaBal, QVariant::fromValue(Money()));
    query.setValue(col::FinaProp, 0);
    query.setValue(col::MyMemo, QString());
    query.setValue(col::IsDel, false);
    query.post();
    query.close();
}

bool CreateTables(Database& conn) {
    Transaction tx(conn);
    for (const char* statement : kCreateStatements)
        TryExecSQL(conn, QString::fromLatin1(statement));
    CreateDayTotals(conn);
    Dataset query(&conn);
    SeedTables(query);
    tx.commit();
    return true;
}

const QVector<DayTotalsTable>& DayTotalsTables() {
    static const QVector<DayTotalsTable> tables = {
        {QStringLiteral("tFinaDaySum"), {QStringLiteral("BusiDate"), QStringLiteral("BusiDir")}},
        {QStringLiteral("tFinaDayFinaSum"), {QStringLiteral("BusiDate"), QStringLiteral("BusiDir"), QStringLiteral("FinaID")}},
    };
    return tables;
}

namespace {

QString ColumnType(const QString& column) {
    return column == QLatin1String("BusiDate") ? QStringLiteral("DATE") : QStringLiteral("INTEGER");
}

QString CreateSql(const DayTotalsTable& t) {
    QStringList columns;
    for (const QString& k : t.key)
        columns << k + QLatin1Char(' ') + ColumnType(k);
    return QStringLiteral("create table if not exists %1(%2, RecNum INTEGER, SumAmt MONEY)")
        .arg(t.name, columns.join(QStringLiteral(", ")));
}

// Every reader ranges over days and needs nothing else: the index answers them alone.
QString IndexSql(const DayTotalsTable& t) {
    return QStringLiteral("create index if not exists IX_%1 on %1(%2, RecNum, SumAmt)")
        .arg(t.name, t.key.join(QStringLiteral(", ")));
}

QString KeyOf(const DayTotalsTable& t, const QString& row) {
    QStringList terms;
    for (const QString& k : t.key)
        terms << QStringLiteral("%1 is %2.%1").arg(k, row);
    return QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
}

QString CountIn(const QString& row) {
    QString sql;
    for (const DayTotalsTable& t : DayTotalsTables()) {
        QStringList values;
        for (const QString& k : t.key)
            values << row + QLatin1Char('.') + k;
        sql += QStringLiteral(" insert into %1 (%2, RecNum, SumAmt) select %3, 0, 0 where not exists"
                              " (select 1 from %1%4);")
                   .arg(t.name, t.key.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), KeyOf(t, row));
        sql += QStringLiteral(" update %1 set RecNum=RecNum+1, SumAmt=SumAmt+coalesce(%2.OccurAmt, 0)%3;")
                   .arg(t.name, row, KeyOf(t, row));
    }
    return sql;
}

QString CountOut(const QString& row) {
    QString sql;
    for (const DayTotalsTable& t : DayTotalsTables()) {
        sql += QStringLiteral(" update %1 set RecNum=RecNum-1, SumAmt=SumAmt-coalesce(%2.OccurAmt, 0)%3;")
                   .arg(t.name, row, KeyOf(t, row));
        sql += QStringLiteral(" delete from %1%2 and RecNum=0 and SumAmt=0;").arg(t.name, KeyOf(t, row));
    }
    return sql;
}

// The totals are kept by triggers in the file itself: every write of an entry, whichever
// statement or program makes it, moves its totals in the same statement, and a rollback takes
// both back together. Renumbering and rebalancing touch no column of a key or the amount, so
// they cost nothing here. A row whose last entry goes away goes with it.
QStringList TriggerSqls() {
    const QString n = QStringLiteral("new");
    const QString o = QStringLiteral("old");
    return {
        QStringLiteral("create trigger if not exists TR_tFinaDaySumInsert after insert on tFinaDetail begin%1 end")
            .arg(CountIn(n)),
        QStringLiteral("create trigger if not exists TR_tFinaDaySumDelete after delete on tFinaDetail begin%1 end")
            .arg(CountOut(o)),
        QStringLiteral("create trigger if not exists TR_tFinaDaySumUpdate after update of BusiDate, BusiDir, FinaID,"
                       " OccurAmt on tFinaDetail when old.BusiDate is not new.BusiDate or old.BusiDir is not"
                       " new.BusiDir or old.FinaID is not new.FinaID or old.OccurAmt is not new.OccurAmt"
                       " begin%1%2 end")
            .arg(CountOut(o), CountIn(n)),
    };
}

}  // namespace

// Sums the entries per key as the totals hold them. Every statement on the totals compares the
// key with IS, so an entry with an empty key (written by hand or by an old version) is summed like
// any other and the totals stay equal to a grouping of the entries.
QString DayTotalsFillSql(const DayTotalsTable& t) {
    const QString key = t.key.join(QStringLiteral(", "));
    return QStringLiteral("insert into %1 (%2, RecNum, SumAmt) select %2, count(*), coalesce(sum(OccurAmt), 0)"
                          " from tFinaDetail group by %2")
        .arg(t.name, key);
}

bool HasDayTotals(Database& conn) {
    // The tables count only with the triggers that keep them: without those they may be stale.
    if (conn.isServer()) {
        Statement stmt(conn, QStringLiteral(
            "select (select count(*) from pg_tables where schemaname=current_schema()"
            " and tablename in ('tfinadaysum', 'tfinadayfinasum')) + (select count(*) from pg_trigger"
            " where tgrelid=to_regclass('tfinadetail') and tgname like 'tr_tfinadaysum%')"));
        return stmt.step() && stmt.int64(0) == DayTotalsTables().size() + TriggerSqls().size();
    }
    QStringList names;
    for (const DayTotalsTable& t : DayTotalsTables())
        names << QLatin1Char('\'') + t.name + QLatin1Char('\'');
    Statement stmt(conn, QStringLiteral("select count(*) from sqlite_master where (type='table' and name in (%1))"
                                        " or (type='trigger' and tbl_name='tFinaDetail' and name like 'TR_tFinaDaySum%')")
                             .arg(names.join(QLatin1Char(','))));
    return stmt.step() && stmt.int64(0) == DayTotalsTables().size() + TriggerSqls().size();
}

void CreateDayTotals(Database& conn) {
    for (const DayTotalsTable& t : DayTotalsTables()) {
        conn.exec(CreateSql(t));
        conn.exec(IndexSql(t));
    }
    for (const QString& trigger : TriggerSqls())
        conn.exec(trigger);
}

void MakeDayTotals(Database& conn, const std::function<void(int permille)>& progress) {
    // The indexes come before the rows: the rows go in in the indexes' order, so each lands at
    // the end of its index, which is quicker than sorting them all afterwards.
    CreateDayTotals(conn);
    FillDayTotals(conn, progress);
}

bool EnsureDayTotals(Database& conn) {
    if (HasDayTotals(conn))
        return true;
    try {
        // Tables, rows, indexes and triggers appear together or not at all, so a file never
        // holds totals that stop half way.
        Transaction tx(conn);
        MakeDayTotals(conn);
        tx.commit();
        return true;
    } catch (const DbError&) {
        // The statistics then read the entries themselves; the next open tries again.
        return false;
    }
}

const QVector<LedgerIndex>& LedgerIndexes() {
    static const QVector<LedgerIndex> indexes = {
        {QStringLiteral("IX_dSysCfgKind"), QStringLiteral("dSysCfg(ItemName, RecNo)")},
        {QStringLiteral("IX_dIDInfoType"), QStringLiteral("dIDInfo(IDType)")},
        {QStringLiteral("IX_dFinaInfoFinaID"), QStringLiteral("dFinaInfo(FinaID)")},
        // The ledger's look-ups and updates seek by account and place, by account and day, and by
        // day and place; the recent-entries list by batch. FinaRecNo leads with BusiDate and
        // DayRecNo after it so that "highest place up to a day" reads the index from its end.
        {QStringLiteral("IX_tFinaDetailFinaRecNo"), QStringLiteral("tFinaDetail(FinaID, FinaRecNo, BusiDate, DayRecNo)")},
        {QStringLiteral("IX_tFinaDetailFinaDate"), QStringLiteral("tFinaDetail(FinaID, BusiDate)")},
        {QStringLiteral("IX_tFinaDetailDay"), QStringLiteral("tFinaDetail(BusiDate, DayRecNo)")},
        {QStringLiteral("IX_tFinaDetailBatch"), QStringLiteral("tFinaDetail(OperBatchNo)")},
        // The period statistics read only day, direction and amount: a covering index answers them
        // without visiting the rows.
        {QStringLiteral("IX_tFinaDetailStat"), QStringLiteral("tFinaDetail(BusiDate, BusiDir, OccurAmt)")},
        // The breakdowns by category and by beneficiary sum a period's entries per day and key from
        // these alone, in the order they hold (so without sorting the entries), and the drill-downs'
        // sums read them too.
        {QStringLiteral("IX_tFinaDetailItemDay"), QStringLiteral("tFinaDetail(BusiDate, ItemName, BusiDir, FinaID, OccurAmt)")},
        {QStringLiteral("IX_tFinaDetailBenifitDay"), QStringLiteral("tFinaDetail(BusiDate, Benifit, BusiDir, FinaID, OccurAmt)")},
    };
    return indexes;
}

QString LedgerIndex::createSql() const {
    return QStringLiteral("create index if not exists %1 on %2").arg(name, columns);
}

bool LedgerIndex::onEntries() const { return columns.startsWith(QLatin1String("tFinaDetail(")); }

void EnsureIndexes(Database& conn) {
    // Failing here (for example on a read-only file) costs speed, not correctness.
    for (const LedgerIndex& index : LedgerIndexes())
        TryExecSQL(conn, index.createSql());
}

bool HasTable(Database& conn, const QString& name) {
    if (conn.isServer()) {
        Statement stmt(conn, QStringLiteral("select 1 from pg_tables where schemaname=current_schema()"
                                            " and tablename=lower(:Name)"));
        stmt.bind(":Name", name);
        return stmt.step();
    }
    Statement stmt(conn, QStringLiteral("select 1 from sqlite_master where type='table' and name=:Name"));
    stmt.bind(":Name", name);
    return stmt.step();
}

}  // namespace vestamor
