// A file written by an older version gets what it lacks when it opens: its day totals equal to a
// fresh grouping of its entries, its recycle bin and its indexes, in one transaction that leaves
// the file as it was when it fails; the indexes over the entries may come after the open, one at
// a time on a connection of their own that gives way to the window's.

#include "temp_ledger.h"

#include "data/data_file.h"
#include "data/ledger_upgrade.h"
#include "data/schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vestamor::testing {
namespace {

QStringList Rows(Database& conn, const QString& sql) {
    QStringList rows;
    Statement stmt(conn, sql);
    while (stmt.step()) {
        QStringList values;
        for (int c = 0; c < stmt.columnCount(); ++c)
            values << (stmt.isNull(c) ? QStringLiteral("<null>") : QStringLiteral("%1:%2").arg(stmt.value(c).typeName(), stmt.text(c)));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

void ExpectTotalsEqualEntries(Database& conn) {
    ASSERT_TRUE(HasDayTotals(conn));
    for (const DayTotalsTable& t : DayTotalsTables()) {
        const QString key = t.key.join(QStringLiteral(", "));
        EXPECT_EQ(Rows(conn, QStringLiteral("select %1, RecNum, SumAmt from %2 order by %1").arg(key, t.name)),
                  Rows(conn, QStringLiteral("select %1, count(*), coalesce(sum(OccurAmt), 0) from tFinaDetail"
                                            " group by %1 order by %1").arg(key)))
            << t.name.toStdString();
    }
}

bool IntegrityOk(Database& conn) {
    Statement check(conn, QStringLiteral("pragma integrity_check"));
    return check.step() && check.text(0) == QLatin1String("ok") && !check.step();
}

QStringList IndexNames(const QVector<LedgerIndex>& indexes) {
    QStringList names;
    for (const LedgerIndex& index : indexes)
        names << index.name;
    return names;
}

QStringList EntryIndexNames() {
    QStringList names;
    for (const LedgerIndex& index : LedgerIndexes())
        if (index.onEntries())
            names << index.name;
    return names;
}

// What a version before them lacked, taken out of a new ledger again.
struct OlderShape {
    const char* name;
    bool totals;
    bool recycleBin;
    QStringList indexes;
};

// Takes out of the file what `shape` says an older version did not have, and writes `entries`
// entries over a few years, ten accounts and both directions, some with empty fields.
void MakeOlder(Database& conn, const OlderShape& shape, int entries) {
    // The totals go first: an older version wrote its entries without them.
    for (const char* trigger : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
    conn.exec(QStringLiteral(
                  "with recursive n(i) as (select 0 union all select i+1 from n where i<%1)"
                  " insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir, ItemName, Benifit, DayRecNo, FinaRecNo,"
                  " OperBatchNo) select case when i%977=5 then null else date('2019-01-01', '+'||((i*7)%1461)||' days') end,"
                  " case when i%613=3 then null else 100+(i*7919)%900000 end, 1+i%10, 1+(i/3)%2, '食品用餐', '小甲',"
                  " 1+i%40, i, 1+i/100 from n")
                  .arg(entries - 1));
    if (shape.totals) {
        for (const DayTotalsTable& t : DayTotalsTables())
            conn.exec(QStringLiteral("drop table ") + t.name);
    } else {
        // A file that had them kept them equal to its entries.
        Transaction tx(conn);
        FillDayTotals(conn);
        tx.commit();
        CreateDayTotals(conn);
    }
    if (shape.recycleBin)
        conn.exec(QStringLiteral("drop table tFinaRecycle"));
    for (const QString& index : shape.indexes)
        conn.exec(QStringLiteral("drop index ") + index);
}

const OlderShape kShapes[] = {
    {"NoTotals", true, false, {}},
    {"NoTotalsNoStatisticsIndexes", true, false,
     {QStringLiteral("IX_tFinaDetailStat"), QStringLiteral("IX_tFinaDetailItemDay"), QStringLiteral("IX_tFinaDetailBenifitDay")}},
    {"NoTotalsNoRecycleBinNoIndexes", true, true, QStringList{QStringLiteral("IX_dSysCfgKind"), QStringLiteral("IX_dIDInfoType"),
                                                             QStringLiteral("IX_dFinaInfoFinaID")} + EntryIndexNames()},
    {"OnlyIndexes", false, false, {QStringLiteral("IX_tFinaDetailDay"), QStringLiteral("IX_tFinaDetailBenifitDay")}},
};

class OlderShapeTest : public ::testing::TestWithParam<OlderShape> {};

TEST_P(OlderShapeTest, OpenMakesEverythingItLacksAndKeepsItsEntries) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    MakeOlder(ledger.conn, GetParam(), 3000);
    const QStringList entries = Rows(ledger.conn, QStringLiteral("select * from tFinaDetail order by ID"));
    ledger.conn.close();

    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_FALSE(firstRun);
    const ShapeGaps gaps = FindShapeGaps(ledger.conn);
    EXPECT_FALSE(gaps.any()) << IndexNames(gaps.indexes).join(QLatin1Char(' ')).toStdString();
    ExpectTotalsEqualEntries(ledger.conn);
    EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select * from tFinaDetail order by ID")), entries);
    EXPECT_TRUE(IntegrityOk(ledger.conn));
}

TEST_P(OlderShapeTest, OpenWithIndexesLaterMakesAllButThoseAndTheBuilderMakesThem) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    const OlderShape& shape = GetParam();
    MakeOlder(ledger.conn, shape, 3000);
    ledger.conn.close();

    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr, {}, EntryIndexes::Later));
    const ShapeGaps gaps = FindShapeGaps(ledger.conn);
    EXPECT_FALSE(gaps.dayTotals);
    EXPECT_FALSE(gaps.recycleBin);
    EXPECT_FALSE(gaps.beforeReading());
    QStringList leftOver;
    for (const QString& name : EntryIndexNames())
        if (shape.indexes.contains(name))
            leftOver << name;
    EXPECT_EQ(IndexNames(gaps.indexes), leftOver);
    ExpectTotalsEqualEntries(ledger.conn);

    EntryIndexBuilder builder(ledger.path(), DatabaseKey(), gaps.entryIndexes());
    builder.start();
    ASSERT_TRUE(builder.wait(60000));
    EXPECT_EQ(builder.built(), leftOver.size());
    EXPECT_EQ(builder.progress().permille(), 1000);
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
}

INSTANTIATE_TEST_SUITE_P(Shapes, OlderShapeTest, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// The upgrade fails at its last statements (a table stands where the totals' index goes): nothing
// of it stays, the file opens all the same, and once the obstacle is gone the next open makes it.
TEST(LedgerUpgrade, UpgradeThatFailsHalfWayLeavesTheFileAsItWasAndTheNextOpenMakesIt) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    MakeOlder(ledger.conn, kShapes[2], 2000);
    ledger.conn.exec(QStringLiteral("create table IX_tFinaDayFinaSum(x)"));
    const QStringList before = TableRows(ledger.conn);
    const QStringList schema = Rows(ledger.conn, QStringLiteral("select type, name, sql from sqlite_master order by name"));
    ledger.conn.close();

    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select type, name, sql from sqlite_master order by name")), schema);
    EXPECT_EQ(TableRows(ledger.conn), before);
    EXPECT_FALSE(QFile::exists(ledger.path() + QStringLiteral("-journal")));

    ledger.conn.exec(QStringLiteral("drop table IX_tFinaDayFinaSum"));
    ledger.conn.close();
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
    ExpectTotalsEqualEntries(ledger.conn);
}

// A ledger large enough that an index over its entries takes a good while to make.
class IndexBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        MakeOlder(ledger.conn, kShapes[1], 150000);
        ledger.conn.close();
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr, {}, EntryIndexes::Later));
        missing = FindShapeGaps(ledger.conn).entryIndexes();
        ASSERT_EQ(missing.size(), 3);
    }

    // Waits until the build is inside an index's statement (it has reported a step of it).
    static bool BuildUnderWay(const EntryIndexBuilder& builder) {
        return QTest::qWaitFor([&] { return builder.progress().permille() > 0 || builder.finished(); }, 30000) &&
               !builder.finished();
    }

    TempLedger ledger;
    QVector<LedgerIndex> missing;
};

TEST_F(IndexBuilderTest, WindowsWriteGoesFirstAndTheBuildMakesItsIndexAfterwards) {
    EntryIndexBuilder builder(ledger.path(), DatabaseKey(), missing);
    ledger.conn.setBusyHook([&builder] { builder.giveWay(); });
    builder.start();
    ASSERT_TRUE(BuildUnderWay(builder));

    // The window's write: without the build giving way it would wait for the whole index.
    QElapsedTimer took;
    took.start();
    {
        Transaction tx(ledger.conn);
        ledger.conn.exec(QStringLiteral("insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir) values ('2024-05-01', 123, 1, 1)"));
        tx.commit();
    }
    EXPECT_LT(took.elapsed(), 1000);
    ASSERT_TRUE(builder.wait(120000));
    ledger.conn.setBusyHook({});
    EXPECT_GE(builder.givenWay(), 1);
    EXPECT_EQ(builder.built(), 3);
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
    ExpectTotalsEqualEntries(ledger.conn);
    EXPECT_TRUE(IntegrityOk(ledger.conn));
}

TEST_F(IndexBuilderTest, BuildStoppedHalfWayLeavesNoHalfIndexAndTheNextOpenMakesTheRest) {
    {
        EntryIndexBuilder builder(ledger.path(), DatabaseKey(), missing);
        builder.start();
        ASSERT_TRUE(BuildUnderWay(builder));
        // The program closes while an index is being made.
    }
    const ShapeGaps left = FindShapeGaps(ledger.conn);
    EXPECT_FALSE(left.beforeReading());
    EXPECT_FALSE(left.indexes.isEmpty());
    EXPECT_FALSE(QFile::exists(ledger.path() + QStringLiteral("-journal")));
    EXPECT_TRUE(IntegrityOk(ledger.conn));
    ledger.conn.close();
    bool firstRun = false;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_FALSE(FindShapeGaps(ledger.conn).any());
}

}  // namespace
}  // namespace vestamor::testing
