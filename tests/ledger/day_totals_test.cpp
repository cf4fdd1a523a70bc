// The day totals must always be what a fresh grouping of the entries gives: after any write of
// the program, after a write by hand (as an older version would make it), after a write that
// fails half way, and after --repair of a damaged table; --check must name a damaged row; and a
// file of the older shape gets them, once, when it is opened.

#include "ledger_fixture.h"

#include "data/data_file.h"
#include "data/day_totals_scan.h"
#include "data/schema.h"
#include "ledger/day_totals.h"
#include "ledger/fina_move.h"
#include "ledger/ledger_cli.h"

#include <QTextStream>

#include <functional>
#include <random>

namespace vestamor::testing {
namespace {

// Rows as text, with each value's storage class, so that 2 and '2' or 5 and 5.0 differ.
QStringList Rows(Database& conn, const QString& sql) {
    QStringList rows;
    Statement stmt(conn, sql);
    while (stmt.step()) {
        QStringList values;
        for (int c = 0; c < stmt.columnCount(); ++c) {
            const QVariant v = stmt.value(c);
            values << (stmt.isNull(c) ? QStringLiteral("<null>") : QStringLiteral("%1:%2").arg(v.typeName(), stmt.text(c)));
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

class DayTotalsTest : public LedgerTest {
protected:
    // Each totals table beside the same grouping made afresh from the entries.
    void ExpectTotalsEqualEntries(const std::string& when) {
        ASSERT_TRUE(HasDayTotals(ledger.conn)) << when;
        for (const DayTotalsTable& t : DayTotalsTables()) {
            const QString key = t.key.join(QStringLiteral(", "));
            EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select %1, RecNum, SumAmt from %2 order by %1").arg(key, t.name)),
                      Rows(ledger.conn, QStringLiteral("select %1, count(*), coalesce(sum(OccurAmt), 0) from tFinaDetail"
                                                       " group by %1 order by %1").arg(key)))
                << when << " in " << t.name.toStdString();
        }
    }

    QStringList DayTotalBreaches() {
        QStringList texts;
        for (const LedgerBreach& b : CheckLedger(ledger.conn).breaches) {
            if (b.kind == LedgerBreach::Kind::DayTotal)
                texts << b.text;
        }
        return texts;
    }

    QDate Day(int n) const { return QDate(2024, 1, 1).addDays(n); }
};

TEST_F(DayTotalsTest, RandomWritesOfTheProgramAndByHandKeepTotalsEqualToEntries) {
    ledger.conn.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY"));
    std::mt19937 rng(20241213);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto amount = [&] { return Money::fromUnits(pick(10, 3'000'000)); };
    std::vector<int> ids;
    Dataset list(&ledger.conn);
    int done[6] = {};
    for (int step = 0; step < 500; ++step) {
        const int op = ids.size() < 3 ? 0 : pick(0, 9);
        const int id = ids.empty() ? 0 : ids[pick(0, static_cast<int>(ids.size()) - 1)];
        // Entries written by hand have no numbers, so the program may refuse to move or amend
        // them; a refused write must leave the totals as true as a done one.
        try {
        if (op <= 2) {
            ids.push_back(Post(Day(pick(0, 6)), pick(1, 3), amount(), pick(1, 2)));
        } else if (op == 3) {
            // Day, account, direction and amount, each changed or not; a memo alone changes no total.
            const bool memoOnly = pick(0, 3) == 0;
            Amend(id, [&](Dataset& e) {
                if (memoOnly) {
                    e.setValue(QStringLiteral("MyMemo"), QStringLiteral("第%1步").arg(step));
                    return;
                }
                if (pick(0, 1))
                    e.setValue(QStringLiteral("BusiDate"), Day(pick(0, 6)));
                if (pick(0, 1))
                    e.setValue(QStringLiteral("FinaID"), pick(1, 3));
                if (pick(0, 1))
                    e.setValue(QStringLiteral("BusiDir"), pick(1, 2));
                if (pick(0, 1))
                    e.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount()));
            });
            ++done[memoOnly ? 0 : 1];
        } else if (op == 4) {
            Delete(id);
            ids.erase(std::find(ids.begin(), ids.end(), id));
            ++done[2];
        } else if (op <= 6) {
            list.close();
            list.setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo from tFinaDetail a order by a.BusiDate, a.DayRecNo"));
            list.open();
            list.setRecNo(pick(1, list.recordCount()));
            if (MoveFinaDetail(list, pick(0, 1) ? QStringLiteral("UP") : QStringLiteral("DOWN")) == MoveResult::Moved)
                ++done[3];
        } else if (op == 7) {
            // An amount with a change of account done by hand, as a version without the totals
            // would write it: the file keeps its totals all the same.
            Statement stmt(ledger.conn, QStringLiteral("update tFinaDetail set OccurAmt=:OccurAmt, FinaID=:FinaID where ID=:ID"));
            stmt.bind(":OccurAmt", QVariant::fromValue(amount())).bind(":FinaID", pick(1, 3)).bind(":ID", id);
            stmt.run();
            ++done[4];
        } else {
            Statement stmt(ledger.conn, QStringLiteral("insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir)"
                                                       " values (:BusiDate, :OccurAmt, :FinaID, :BusiDir)"));
            stmt.bind(":BusiDate", Day(pick(0, 6)))
                .bind(":OccurAmt", pick(0, 4) == 0 ? QVariant() : QVariant::fromValue(amount()))
                .bind(":FinaID", pick(1, 3))
                .bind(":BusiDir", pick(0, 4) == 0 ? QVariant() : QVariant(pick(1, 2)));
            stmt.run();
            ids.push_back(static_cast<int>(ledger.conn.lastInsertId()));
            ++done[5];
        }
        } catch (const DbError&) {
        }
        ExpectTotalsEqualEntries("step " + std::to_string(step));
        if (HasFailure())
            return;
    }
    for (int n : done)
        EXPECT_GT(n, 10);
}

TEST_F(DayTotalsTest, WriteThatFailsAfterTheEntryIsWrittenLeavesTotalsAsTheyWere) {
    const int kept = Post(Day(1), 1, Yuan("10"), 1);
    Post(Day(2), 2, Yuan("20"), 2);
    const QStringList before = Tables();
    struct Case {
        const char* name;
        const char* failAt;  // the statement that fails, after the entry's own row is written
        std::function<void()> write;
    } cases[] = {
        {"post", "update dFinaInfo", [&] { Post(Day(1), 1, Yuan("7"), 1); }},
        {"amend day and amount", "update dFinaInfo",
         [&] {
             Amend(kept, [](Dataset& e) {
                 e.setValue(QStringLiteral("BusiDate"), QDate(2024, 1, 5));
                 e.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("99")));
             });
         }},
        {"delete", "update dFinaInfo", [&] { Delete(kept); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ledger.conn.setStatementHook([&](const QString& sql) {
            if (sql.startsWith(QLatin1String(c.failAt)))
                throw DbError(QStringLiteral("模拟故障"));
        });
        EXPECT_THROW(c.write(), DbError);
        ledger.conn.setStatementHook(nullptr);
        EXPECT_EQ(Tables(), before);
        ExpectTotalsEqualEntries(c.name);
    }
}

// What a damaged totals table may look like, and how --check must name it.
struct Damage {
    const char* name;
    const char* sql;
    const char* says;
};

const Damage kDamages[] = {
    {"SumChanged", "update tFinaDayFinaSum set SumAmt=SumAmt+1 where FinaID=2 and BusiDir=2",
     "日合计 tFinaDayFinaSum (日期 2024-01-03, 收入, 账户 2): 记为 1 笔 共 20.0001, 各记录为 1 笔 共 20"},
    {"CountChanged", "update tFinaDaySum set RecNum=5 where BusiDate='2024-01-02'",
     "日合计 tFinaDaySum (日期 2024-01-02, 支出): 记为 5 笔 共 17, 各记录为 2 笔 共 17"},
    {"RowMissing", "delete from tFinaDaySum where BusiDate='2024-01-03'",
     "日合计 tFinaDaySum (日期 2024-01-03, 收入): 记为 0 笔 共 0, 各记录为 1 笔 共 20"},
    {"StrayRow", "insert into tFinaDayFinaSum values ('2023-12-31', 1, 3, 1, 50000)",
     "日合计 tFinaDayFinaSum (日期 2023-12-31, 支出, 账户 3): 记为 1 笔 共 5, 各记录为 0 笔 共 0"},
    {"RowTwice", "insert into tFinaDaySum select * from tFinaDaySum where BusiDate='2024-01-03'",
     "日合计 tFinaDaySum (日期 2024-01-03, 收入): 表中重复 2 行"},
};

class DamagedTotalsTest : public DayTotalsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedTotalsTest, CheckNamesTheRowAndRepairRebuildsTheTotals) {
    Post(Day(1), 1, Yuan("10"), 1);
    Post(Day(1), 2, Yuan("7"), 1);
    Post(Day(2), 2, Yuan("20"), 2);
    ledger.conn.exec(QString::fromLatin1(GetParam().sql));
    EXPECT_EQ(DayTotalBreaches(), QStringList{QString::fromUtf8(GetParam().says)});
    ledger.conn.close();

    QString text;
    QTextStream out(&text);
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, ledger.path(), out), 1);
    EXPECT_TRUE(text.contains(QString::fromUtf8(GetParam().says))) << text.toStdString();
    text.clear();
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--repair")}, ledger.path(), out), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("行日合计"))) << text.toStdString();

    ASSERT_TRUE(OpenExistingDataFile(ledger.path(), ledger.conn));
    ExpectTotalsEqualEntries("after repair");
    EXPECT_TRUE(DayTotalBreaches().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Totals, DamagedTotalsTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries as the file may hold them, written by hand as an older version or another program may
// have written them, and whether the one-pass fill takes them or leaves them to the grouping
// statements. Either way the totals must be the grouping's rows, value for value and kind for kind.
struct FillCase {
    const char* name;
    const char* values;  // rows of (BusiDate, BusiDir, FinaID, OccurAmt)
    bool oneScan;
};

const FillCase kFillCases[] = {
    {"PlainEntries",
     "('2024-01-01', 1, 1, 100), ('2024-01-01', 1, 1, 250), ('2024-01-01', 2, 1, 7), ('2024-01-01', 1, 2, 3),"
     " ('2024-01-02', 1, 1, 5), ('2023-12-31', 2, 3, 1)",
     true},
    {"EmptyKeysAndAmounts",
     "(null, 1, 1, 10), (null, 1, 1, 20), ('2024-01-01', null, 1, 5), ('2024-01-01', 1, null, 5),"
     " ('2024-01-01', 1, 1, null), ('2024-01-01', 1, 1, null), ('2024-01-02', 2, 2, null)",
     true},
    // Text that an INTEGER column keeps as text groups apart from the numbers.
    {"TextInNumberColumns",
     "('2024-01-01', 'x', 1, 1), ('2024-01-01', 1, 1, 2), ('2024-01-01', 1, '', 3), ('2024-01-01', 1, '', 4),"
     " ('2024-01-01', '1', 1, 8)",
     true},
    {"TextsThatShareTheirStart",
     "('2024-01-01', 1, 1, 1), ('2024-01-01 ', 1, 1, 2), ('2024-01-0', 1, 1, 4), ('2024-01-01'||char(0), 1, 1, 8),"
     " ('2024-01-01'||char(0)||'x', 1, 1, 16), ('', 1, 1, 32), ('日', 1, 1, 64)",
     true},
    {"NegativeAndLargeAmounts",
     "('2024-01-01', 1, -1, -5), ('2024-01-01', 1, -1, 4611686018427387904), ('2024-01-01', 1, -1, -4611686018427387904),"
     " ('2024-01-01', 2, 9223372036854775807, 9223372036854775807), ('2024-01-01', 2, -9223372036854775808, -9223372036854775808)",
     true},
    {"NoEntries", "", true},
    // Kinds no version writes, summed or compared by the engine in its own way: the statements do it.
    {"AmountWithAFraction", "('2024-01-01', 1, 1, 100), ('2024-01-01', 1, 1, 0.5), ('2024-01-02', 1, 1, 3)", false},
    {"AmountAsText", "('2024-01-01', 1, 1, 100), ('2024-01-01', 1, 1, 'abc')", false},
    {"KeyWithAFraction", "('2024-01-01', 1, 1, 100), ('2024-01-01', 1, 2.5, 7)", false},
    {"KeyAsBlob", "('2024-01-01', 1, 1, 100), (x'00ff', 1, 1, 7)", false},
    {"SumPastTheIntegers", "('2024-01-01', 1, 1, 9223372036854775807), ('2024-01-01', 1, 2, 9223372036854775807)", false},
};

class DayTotalsFillTest : public DayTotalsTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(DayTotalsFillTest, FillGivesTheGroupingsRows) {
    const FillCase& c = GetParam();
    if (*c.values)
        ledger.conn.exec(QStringLiteral("insert into tFinaDetail (BusiDate, BusiDir, FinaID, OccurAmt) values ") +
                         QString::fromUtf8(c.values));
    for (const DayTotalsTable& t : DayTotalsTables())
        ledger.conn.exec(QStringLiteral("delete from ") + t.name);
    {
        Transaction tx(ledger.conn);
        EXPECT_EQ(FillDayTotalsInOneScan(ledger.conn), c.oneScan);
        // What it refuses, it leaves untouched.
        if (!c.oneScan) {
            for (const DayTotalsTable& t : DayTotalsTables())
                EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from ") + t.name), 0) << t.name.toStdString();
        }
    }
    // A stale row, which the fill replaces.
    ledger.conn.exec(QStringLiteral("insert into tFinaDaySum values ('1999-01-01', 1, 1, 1)"));
    int reported = -1;
    bool fillFailed = false;
    try {
        Transaction tx(ledger.conn);
        FillDayTotals(ledger.conn, [&reported](int permille) {
            EXPECT_GE(permille, reported);
            reported = permille;
        });
        tx.commit();
    } catch (const DbError&) {
        fillFailed = true;
    }
    if (std::string(c.name) == "SumPastTheIntegers") {
        // The grouping statement itself refuses, as it always did: nothing is written.
        EXPECT_TRUE(fillFailed);
        EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDaySum")), 1);
        return;
    }
    ASSERT_FALSE(fillFailed);
    if (c.oneScan) {
        EXPECT_EQ(reported, 1000);
    }
    // The rows go in in the grouping's order, as the statements write them, each sum as the
    // column stores it (a whole real number becomes an integer there).
    for (const DayTotalsTable& t : DayTotalsTables()) {
        const QString key = t.key.join(QStringLiteral(", "));
        ledger.conn.exec(QStringLiteral("create temp table Grouped as select * from %1 where 0").arg(t.name));
        ledger.conn.exec(QStringLiteral("insert into Grouped select %1, count(*), coalesce(sum(OccurAmt), 0)"
                                        " from tFinaDetail group by %1 order by %1").arg(key));
        EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select %1, RecNum, SumAmt from %2 order by rowid").arg(key, t.name)),
                  Rows(ledger.conn, QStringLiteral("select %1, RecNum, SumAmt from Grouped order by rowid").arg(key)))
            << t.name.toStdString();
        ledger.conn.exec(QStringLiteral("drop table Grouped"));
    }
    // Whole amounts: the ledger's own check finds nothing to report either.
    if (c.oneScan) {
        EXPECT_TRUE(uDayTotals::CompareDayTotals(ledger.conn).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, DayTotalsFillTest, ::testing::ValuesIn(kFillCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A ledger of many days, accounts and directions, partly written by hand: the one-pass fill and
// the grouping statements give the same rows.
TEST_F(DayTotalsTest, OnePassFillAndGroupingStatementsAgreeOnAManyDayLedger) {
    ledger.conn.exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<19999)"
        " insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir) select"
        " case when i%997=0 then null else date('2020-01-01', '+'||((i*7919)%1500)||' days') end,"
        " case when i%501=0 then null else (i*104729)%5000000 - 1000000 end,"
        " case when i%1301=0 then null else 1+(i*31)%10 end, 1+(i*13)%2 from n"));
    QStringList byStatement[2];
    {
        Transaction tx(ledger.conn);
        for (const DayTotalsTable& t : DayTotalsTables()) {
            ledger.conn.exec(QStringLiteral("delete from ") + t.name);
            ledger.conn.exec(DayTotalsFillSql(t));
        }
        for (int i = 0; i < DayTotalsTables().size(); ++i)
            byStatement[i] = Rows(ledger.conn, QStringLiteral("select * from %1 order by rowid").arg(DayTotalsTables()[i].name));
    }
    Transaction tx(ledger.conn);
    for (const DayTotalsTable& t : DayTotalsTables())
        ledger.conn.exec(QStringLiteral("delete from ") + t.name);
    ASSERT_TRUE(FillDayTotalsInOneScan(ledger.conn));
    for (int i = 0; i < DayTotalsTables().size(); ++i) {
        EXPECT_GT(byStatement[i].size(), 1000);
        EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select * from %1 order by rowid").arg(DayTotalsTables()[i].name)),
                  byStatement[i]);
    }
}

// Takes the totals out of the file again, leaving it as a version before them wrote it.
void MakeOlderShape(Database& conn) {
    for (const char* trigger : {"TR_tFinaDaySumInsert", "TR_tFinaDaySumDelete", "TR_tFinaDaySumUpdate"})
        conn.exec(QStringLiteral("drop trigger %1").arg(QLatin1String(trigger)));
    for (const DayTotalsTable& t : DayTotalsTables())
        conn.exec(QStringLiteral("drop table ") + t.name);
    ASSERT_FALSE(HasDayTotals(conn));
}

TEST_F(DayTotalsTest, OlderFileGetsTotalsOnceWhenOpenedAndKeepsItsTablesAsTheyWere) {
    MakeOlderShape(ledger.conn);
    // Enough entries, over two years, for the build to take a few thousand engine steps.
    ledger.conn.exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i+1 from n where i<5999)"
        " insert into tFinaDetail (BusiDate, OccurAmt, FinaID, BusiDir, ItemName, Benifit)"
        " select date('2023-01-01', '+'||(i%730)||' days'), 100+i*37, 1+i%3, 1+i%2, '食品用餐', '小甲' from n"));
    const QString tables = Rows(ledger.conn, QStringLiteral("select sql from sqlite_master where type='table' order by name"))
                               .join(QLatin1Char('\n'));
    ledger.conn.close();

    // The work goes to the runner the caller hands in, once, and reports its way to the end.
    int runs = 0;
    int reported = -1;
    bool firstRun = true;
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun, nullptr,
                               [&](const std::function<void()>& work, const UpgradeProgress& progress) {
                                   ++runs;
                                   work();
                                   reported = progress.permille();
                               }));
    EXPECT_FALSE(firstRun);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(reported, 1000);
    ExpectTotalsEqualEntries("after the first open");
    EXPECT_EQ(Rows(ledger.conn, QStringLiteral("select sql from sqlite_master where type='table'"
                                               " and name not like 'tFinaDay%' order by name"))
                  .join(QLatin1Char('\n')),
              tables);

    // Built once: a later open leaves the totals as it finds them (a damaged row stays for
    // --check to report), and writes keep them from then on.
    ledger.conn.exec(QStringLiteral("update tFinaDaySum set RecNum=RecNum+1 where rowid=1"));
    ledger.conn.close();
    ASSERT_TRUE(OpenDataFileAt(ledger.path(), ledger.conn, firstRun));
    EXPECT_EQ(DayTotalBreaches().size(), 1);
    ledger.conn.exec(QStringLiteral("update tFinaDaySum set RecNum=RecNum-1 where rowid=1"));
    Post(QDate(2023, 6, 1), 2, Yuan("3.5"), 2);
    ExpectTotalsEqualEntries("after a post");
}

TEST_F(DayTotalsTest, OlderFileOpenedOnlyForReadingIsLeftAsItIs) {
    Post(Day(1), 1, Yuan("10"), 1);
    MakeOlderShape(ledger.conn);
    ledger.conn.close();
    ASSERT_TRUE(OpenDataFileForReading(ledger.path(), ledger.conn));
    EXPECT_FALSE(HasDayTotals(ledger.conn));
    // Nothing to compare, so nothing to report.
    EXPECT_TRUE(CheckLedger(ledger.conn).ok());
}

}  // namespace
}  // namespace vestamor::testing
