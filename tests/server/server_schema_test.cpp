/*
 * Checks a server ledger against a file ledger: ServerSchemaTest creates a fresh server ledger
 * beside a TempLedger file, and each test runs the same queries or writes on both and compares
 * what they answer. One test compares every table's column names, declared types and default rows.
 * One drives 300 random inserts, updates and deletes through both and compares the day totals
 * after each step. One breaks the server's totals by hand, then checks that CheckLedger finds them
 * and that RepairLedger rebuilds them without losing the trigger.
 */
#include "store_ledger.h"
#include "temp_ledger.h"

#include "data/database.h"
#include "data/schema.h"
#include "data/server_schema.h"
#include "ledger/day_totals.h"
#include "ledger/ledger_check.h"

#include <QDate>

#include <gtest/gtest.h>

#include <random>

// The ledger's tables on a server: the file's tables and columns, and day totals that follow
// every write exactly as the file's triggers make them follow it.

namespace vestamor::testing {
namespace {

class ServerSchemaTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a constructor, so
    // a failed open lets the test go on and fail at its first query.
    ServerSchemaTest() : url(NewServerLedger()) {
        QString failure;
        EXPECT_TRUE(server.openServer(url, &failure)) << failure.toStdString();
    }
    // Closes the fixture's connection before the ledger is dropped, so this fixture holds no
    // connection to it at that point.
    ~ServerSchemaTest() override {
        server.close();
        DropServerLedger(url);
    }

    // Prefixes each value with its QVariant type name, so values with the same text but different
    // types do not compare equal, e.g. "qlonglong:2"; a null is "<null>", and columns are joined
    // with '|'.
    static QStringList Rows(Database& db, const QString& sql) {
        QStringList rows;
        Statement stmt(db, sql);
        while (stmt.step()) {
            QStringList values;
            for (int c = 0; c < stmt.columnCount(); ++c)
                values << (stmt.isNull(c) ? QStringLiteral("<null>") : stmt.value(c).typeName() + QStringLiteral(":") + stmt.text(c));
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Declared first, so the file ledger is built before the server members and destroyed after
    // them.
    TempLedger file;
    QString url;
    Database server;
};

TEST_F(ServerSchemaTest, HasTheFilesTablesColumnsAndDefaultRows) {
    EXPECT_TRUE(HasServerSchema(server));
    EXPECT_TRUE(HasDayTotals(server));
    for (const char* table : {"tFinaDetail", "dFinaInfo", "dIDInfo", "dSysCfg", "tFinaRecycle", "tFinaDaySum",
                              "tFinaDayFinaSum"}) {
        // Slot 0 is filled from the file and slot 1 from the server, in the order of the loop
        // below.
        QStringList columns[2];
        int i = 0;
        for (Database* db : {&file.conn, &server}) {
            // "where 1=0" returns no rows but still reports every column with its declared type.
            Statement stmt(*db, QStringLiteral("select * from %1 where 1=0").arg(QLatin1String(table)));
            for (int c = 0; c < stmt.columnCount(); ++c)
                columns[i] << stmt.columnName(c) + QLatin1Char(' ') + stmt.columnDeclaredType(c);
            ++i;
        }
        // Comparing the lists also checks that the columns come in the same order.
        EXPECT_EQ(columns[1], columns[0]) << table;
    }
    // The default lists, counter and account; the users' password hashes differ by their salt.
    for (const char* sql : {"select ItemName, ItemValue, RecNo, ID from dSysCfg where ItemName<>'User' order by ID",
                            "select * from dIDInfo order by ID", "select * from dFinaInfo order by ID"})
        EXPECT_EQ(Rows(server, QString::fromLatin1(sql)), Rows(file.conn, QString::fromLatin1(sql))) << sql;
}

// The same writes straight to the entry table on the file and on the server (rows of every kind,
// an empty key among them, changes of each key column and of the amount alone, deletions) leave
// the same totals after every step.
TEST_F(ServerSchemaTest, DayTotalsFollowEveryWriteAsTheFilesTriggersDo) {
    // A fixed seed makes every run take the same steps, so a failing step can be replayed.
    std::mt19937 rng(20261214);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // About one value in ten is null, so null keys and null amounts also pass through the totals.
    auto orNull = [&](const QVariant& v) { return pick(0, 9) == 0 ? QVariant() : v; };
    const QString totals = QStringLiteral(
        "select 'd', BusiDate, BusiDir, null, RecNum, SumAmt from tFinaDaySum union all"
        " select 'f', BusiDate, BusiDir, FinaID, RecNum, SumAmt from tFinaDayFinaSum order by 1, 2, 3, 4");
    int nextId = 1;
    for (int step = 0; step < 300; ++step) {
        // Until four rows exist (nextId starts at 1), every step inserts, so updates and deletes
        // have rows to hit; after that, values 0 to 4 pick an insert or one of the updates, and 5
        // picks a delete.
        const int op = nextId < 5 ? 0 : pick(0, 5);
        // Picks among the IDs given so far; while nextId is 1 the range is 1..1. An ID already
        // deleted makes the update or delete touch no row, on both sides alike.
        const int id = pick(1, nextId - 1 > 0 ? nextId - 1 : 1);
        const QVariant day = orNull(QDate(2026, 1, 1).addDays(pick(0, 4)));
        const QVariant dir = orNull(pick(1, 2));
        const QVariant fina = orNull(pick(1, 3));
        const QVariant amount = orNull(QVariant::fromValue(Money::fromUnits(pick(1, 3'000'000))));
        // The same statement with the same values runs on the file first, then on the server.
        for (Database* db : {&file.conn, &server}) {
            QString sql;
            switch (op) {
            case 0:
                sql = QStringLiteral("insert into tFinaDetail (ID, BusiDate, BusiDir, FinaID, OccurAmt, MyMemo)"
                                     " values (:ID, :BusiDate, :BusiDir, :FinaID, :OccurAmt, 'x')");
                break;
            case 1:
                sql = QStringLiteral("update tFinaDetail set BusiDate=:BusiDate where ID=:ID");
                break;
            case 2:
                sql = QStringLiteral("update tFinaDetail set BusiDir=:BusiDir, FinaID=:FinaID where ID=:ID");
                break;
            case 3:
                sql = QStringLiteral("update tFinaDetail set OccurAmt=:OccurAmt where ID=:ID");
                break;
            case 4:
                // Renumbering: no key and no amount.
                sql = QStringLiteral("update tFinaDetail set DayRecNo=coalesce(DayRecNo, 0)+1, MyMemo=:BusiDate where ID=:ID");
                break;
            default:
                sql = QStringLiteral("delete from tFinaDetail where ID=:ID");
                break;
            }
            Statement stmt(*db, sql);
            // An insert uses the next unused ID; every other operation uses the picked one.
            const QVariant values[] = {op == 0 ? nextId : id, day, dir, fina, amount};
            const char* names[] = {":ID", ":BusiDate", ":BusiDir", ":FinaID", ":OccurAmt"};
            for (int p = 0; p < 5; ++p) {
                // Binds only the parameters the statement actually names; parameterIndex returns 0
                // for one it lacks.
                if (stmt.parameterIndex(names[p]) > 0)
                    stmt.bind(names[p], op == 4 && p == 1 ? QVariant(QStringLiteral("m")) : values[p]);
            }
            stmt.run();
        }
        // The ID advances only after both databases got the insert, so the same ID names the same
        // row on each.
        if (op == 0)
            ++nextId;
        // The file sorts an empty key first, the server last.
        QStringList onServer = Rows(server, totals);
        QStringList onFile = Rows(file.conn, totals);
        // Sorting both lists as text puts them in the same order before they are compared.
        onServer.sort();
        onFile.sort();
        ASSERT_EQ(onServer, onFile) << "step " << step << " op " << op;
    }
    // After all the steps, the server's own recount of the totals from the entries finds no
    // difference.
    EXPECT_TRUE(uDayTotals::CompareDayTotals(server).isEmpty());
    // Makes sure the random writes left more than ten total rows, so the comparison was not made
    // on nearly empty tables.
    EXPECT_GT(Rows(server, totals).size(), 10);
}

TEST_F(ServerSchemaTest, TheLedgerCheckFindsAndRebuildsWrongTotals) {
    // One entry, and an account balance that matches its balance, so the check passes before the
    // totals are broken.
    server.exec(QStringLiteral("insert into tFinaDetail (BusiDate, BusiDir, FinaID, OccurAmt, DayRecNo, FinaRecNo, FinaBal)"
                               " values ('2026-01-02', 1, 1, 50000, 1, 1, -50000)"));
    server.exec(QStringLiteral("update dFinaInfo set FinaBal=-50000 where FinaID=1"));
    EXPECT_TRUE(CheckLedger(server).ok());
    // Two breaks: the day sum is off by one, and the account-day rows are gone; each is expected
    // to show up as one DayTotal breach.
    server.exec(QStringLiteral("update tFinaDaySum set SumAmt=SumAmt+1"));
    server.exec(QStringLiteral("delete from tFinaDayFinaSum"));
    const LedgerCheck broken = CheckLedger(server);
    ASSERT_EQ(broken.breaches.size(), 2);
    for (const LedgerBreach& b : broken.breaches)
        EXPECT_EQ(b.kind, LedgerBreach::Kind::DayTotal) << b.text.toStdString();
    const LedgerRepair repair = RepairLedger(server);
    // Exactly two rebuilt totals are expected, one for each broken table.
    EXPECT_EQ(repair.dayTotalsChanged, 2);
    EXPECT_TRUE(CheckLedger(server).ok());
    // The trigger is still there after the rebuild: a new entry is counted.
    server.exec(QStringLiteral("insert into tFinaDetail (BusiDate, BusiDir, FinaID, OccurAmt) values ('2026-01-02', 1, 1, 7)"));
    // Worked numbers: the rebuilt row holds 1 entry of 50000; the trigger adds the new entry of 7,
    // which gives 2 entries and 50007.
    EXPECT_EQ(Rows(server, QStringLiteral("select RecNum, SumAmt from tFinaDaySum")),
              QStringList{QStringLiteral("qlonglong:2|qlonglong:50007")});
}

}  // namespace
}  // namespace vestamor::testing
