// The statements undo, redo and the recycle bin run must each find the entries they read or
// change through an index on a file that was never ANALYZEd, as the writes they reverse do: an
// undo that scans the entries would cost the size of the ledger.

#include "undo_fixture.h"

#include <sqlcipher/sqlite3.h>

#include <functional>

namespace vestamor::testing {
namespace {

int CatchStatement(unsigned, void* context, void* statement, void*) {
    auto* caught = static_cast<QStringList*>(context);
    const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
    if (sql.contains(QStringLiteral("tFinaDetail"), Qt::CaseInsensitive) ||
        sql.contains(QStringLiteral("tFinaRecycle"), Qt::CaseInsensitive))
        caught->append(sql);
    return 0;
}

class UndoPlanTest : public UndoTest {
protected:
    UndoPlanTest() {
        for (int d = 0; d < 6; ++d)
            for (int finaId : {1, 2, 1})
                Post(Day(d), finaId, Yuan("10"), d % 2 == 0 ? 2 : 1);
        log.clear();
    }

    QStringList Caught(const std::function<void()>& operation) {
        QStringList caught;
        sqlite3_trace_v2(ledger.conn.handle(), SQLITE_TRACE_STMT, CatchStatement, &caught);
        operation();
        sqlite3_trace_v2(ledger.conn.handle(), 0, nullptr, nullptr);
        return caught;
    }

    void ExpectSeeks(const std::string& operation, const QStringList& statements) {
        ASSERT_FALSE(statements.isEmpty()) << operation;
        for (const QString& sql : statements) {
            Statement plan(ledger.conn, QStringLiteral("explain query plan ") + sql);
            QStringList details;
            while (plan.step())
                details << plan.text(3);
            for (const QString& detail : details) {
                if (!detail.contains(QStringLiteral("tFinaDetail")))
                    continue;
                // The account's highest place reads its index from the end.
                if (sql.startsWith(QStringLiteral("select max(FinaRecNo)")) &&
                    detail.contains(QStringLiteral("IX_tFinaDetailFinaRecNo")))
                    continue;
                EXPECT_TRUE(detail.startsWith(QStringLiteral("SEARCH")) && !detail.endsWith(QStringLiteral("(FinaID=?)")))
                    << operation << ": " << sql.toStdString() << " -> " << details.join(QStringLiteral("; ")).toStdString();
            }
        }
    }

    int SecondOfDay(int d) {
        Statement stmt(ledger.conn, QStringLiteral("select ID from tFinaDetail where BusiDate=:BusiDate and DayRecNo=2"));
        stmt.bind(":BusiDate", Day(d));
        return stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
    }

    // The change made, then its undo and its redo, each caught on its own.
    void ExpectAllSeek(const char* name, const std::function<void()>& change) {
        ExpectSeeks(std::string(name) + " (recorded)", Caught(change));
        ExpectSeeks(std::string(name) + " undone", Caught([this] { log.undo(); }));
        ExpectSeeks(std::string(name) + " redone", Caught([this] { log.redo(); }));
    }
};

TEST_F(UndoPlanTest, UndoRedoAndTheBinSeekEntriesByIndexWithoutStatistics) {
    ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    ExpectAllSeek("post back-dated", [&] { Post(Day(1), 1, Yuan("5"), 1); });
    const int amended = SecondOfDay(1);
    ExpectAllSeek("amend amount", [&] {
        Amend(amended, [&](Dataset& e) { e.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("7"))); });
    });
    const int moved = SecondOfDay(2);
    ExpectAllSeek("change day and account", [&] {
        Amend(moved, [&](Dataset& e) {
            e.setValue(QStringLiteral("BusiDate"), Day(0));
            e.setValue(QStringLiteral("FinaID"), 2);
        });
    });
    const int deleted = SecondOfDay(3);
    ExpectAllSeek("delete", [&] { Delete(deleted); });
    ExpectAllSeek("move up", [&] { EXPECT_TRUE(MoveUp(SecondOfDay(4))); });
    ExpectAllSeek("restore", [&] { RestoreFromRecycleBin(ledger.conn, BinRowOf(deleted), 0, 9); });
    ExpectLedgerTrue();
}

}  // namespace
}  // namespace vestamor::testing
