// The statements the ledger's writes actually run, caught as they run, must each find the entries
// they read or change through an index on a file that was never ANALYZEd (a user's file never is):
// a full scan of the entries makes a save cost the size of the ledger instead of the rows it moves.

#include "ledger_fixture.h"

#include "data/dataset_helpers.h"
#include "ledger/fina_move.h"

#include <sqlcipher/sqlite3.h>

#include <functional>

namespace vestamor::testing {
namespace {

const QDate kDay(2024, 5, 3);

int CatchStatement(unsigned, void* context, void* statement, void*) {
    auto* caught = static_cast<QStringList*>(context);
    // The text as written, parameters unbound: the plan does not depend on their values without
    // statistics, and expanding them could turn "-:x" into a comment.
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    if (sql.contains(QStringLiteral("tFinaDetail"), Qt::CaseInsensitive))
        caught->append(sql);
    return 0;
}

class PlanTest : public LedgerTest {
protected:
    PlanTest() : list(&ledger.conn) {
        for (int d = 0; d < 6; ++d)
            for (int finaId : {1, 2, 1})
                Post(kDay.addDays(d), finaId, Yuan("10"), d % 2 == 0 ? 2 : 1);
    }

    // The entry statements `operation` runs, each with the plan SQLite picks for it.
    QStringList Caught(const std::function<void()>& operation) {
        QStringList caught;
        sqlite3_trace_v2(ledger.conn.handle(), SQLITE_TRACE_STMT, CatchStatement, &caught);
        operation();
        sqlite3_trace_v2(ledger.conn.handle(), 0, nullptr, nullptr);
        return caught;
    }

    void ExpectSeeks(const char* operation, const QStringList& statements) {
        ASSERT_FALSE(statements.isEmpty()) << operation;
        for (const QString& sql : statements) {
            Statement plan(ledger.conn, QStringLiteral("explain query plan ") + sql);
            QStringList details;
            while (plan.step())
                details << plan.text(3);
            for (const QString& detail : details) {
                if (!detail.contains(QStringLiteral("tFinaDetail")))
                    continue;
                // Seeking on the account alone walks all of its entries, which is a scan too;
                // except for the highest place up to a day, which reads the account's places
                // from the end and stops at the first entry on or before that day.
                if (sql.startsWith(QStringLiteral("select max(FinaRecNo)")) && detail.contains(QStringLiteral("IX_tFinaDetailFinaRecNo")))
                    continue;
                EXPECT_TRUE(detail.startsWith(QStringLiteral("SEARCH")) && !detail.endsWith(QStringLiteral("(FinaID=?)")))
                    << operation << ": " << sql.toStdString() << " -> " << details.join(QStringLiteral("; ")).toStdString();
            }
        }
    }

    int FirstOfDay(const QDate& day) {
        Statement stmt(ledger.conn, QStringLiteral("select ID from tFinaDetail where BusiDate=:BusiDate and DayRecNo=2"));
        stmt.bind(":BusiDate", day);
        return stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
    }

    Dataset list;
};

TEST_F(PlanTest, WritesSeekEntriesByIndexWithoutStatistics) {
    ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    const int amended = FirstOfDay(kDay.addDays(1));
    const int moved = FirstOfDay(kDay.addDays(2));
    const int deleted = FirstOfDay(kDay.addDays(3));
    ExpectSeeks("post back-dated", Caught([&] { Post(kDay.addDays(1), 1, Yuan("5"), 1); }));
    ExpectSeeks("amend amount", Caught([&] {
        Amend(amended, [&](Dataset& e) { e.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("7"))); });
    }));
    ExpectSeeks("change day and account", Caught([&] {
        Amend(moved, [&](Dataset& e) {
            e.setValue(QStringLiteral("BusiDate"), kDay);
            e.setValue(QStringLiteral("FinaID"), 2);
        });
    }));
    ExpectSeeks("delete", Caught([&] { Delete(deleted); }));
    list.setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo from tFinaDetail a where a.BusiDate=:BusiDate"
                               " order by a.BusiDate, a.DayRecNo"));
    list.setParam(QStringLiteral("BusiDate"), kDay.addDays(4));
    list.open();
    list.setRecNo(2);
    ExpectSeeks("move up", Caught([&] { EXPECT_EQ(MoveFinaDetail(list, QStringLiteral("UP")), MoveResult::Moved); }));
    ExpectLedgerTrue();
}

}  // namespace
}  // namespace vestamor::testing
