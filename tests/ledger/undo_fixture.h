#pragma once

#include "data/data_file.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_move.h"
#include "ledger/fina_recycle.h"
#include "ledger/undo_log.h"
#include "ledger_fixture.h"

#include <random>

namespace vestamor::testing {

// A ledger whose changes are recorded for undo, and the helpers the undo tests share.
class UndoTest : public LedgerTest {
protected:
    UndoTest() : log(ledger.conn), list(&ledger.conn) {}

    static QDate Day(int n) { return QDate(2024, 1, 1).addDays(n); }

    // Every row of every table the program keeps, bin included, as text; the engine's own
    // sequence table is left out (an ID once given is never given again, undo or not).
    QStringList AllTables() { return TableRows(ledger.conn); }

    // Exchanges entry `id` with the entry listed above it among its day's entries; false when
    // it is the first of its day.
    bool MoveUp(int id) {
        list.close();
        list.setSql(QStringLiteral("select a.ID from tFinaDetail a where a.BusiDate=(select BusiDate from tFinaDetail"
                                   " where ID=:ID) order by a.DayRecNo"));
        list.setParam(QStringLiteral("ID"), id);
        list.open();
        list.locate(QStringLiteral("ID"), id);
        return MoveFinaDetail(list, QStringLiteral("UP")) == MoveResult::Moved;
    }

    int BinRowOf(int id) {
        Statement stmt(ledger.conn, QStringLiteral("select RecycleID from tFinaRecycle where ID=:ID"));
        stmt.bind(":ID", id);
        return stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
    }

    QVector<int> EntryIds() {
        QVector<int> ids;
        Statement stmt(ledger.conn, QStringLiteral("select ID from tFinaDetail order by ID"));
        while (stmt.step())
            ids << static_cast<int>(stmt.int64(0));
        return ids;
    }

    QVector<int> BinIds() {
        QVector<int> ids;
        Statement stmt(ledger.conn, QStringLiteral("select RecycleID from tFinaRecycle order by RecycleID"));
        while (stmt.step())
            ids << static_cast<int>(stmt.int64(0));
        return ids;
    }

    // One random change of any kind the log records. Returns false when the drawn change could
    // not be made (nothing to amend, no neighbour to exchange with) and nothing was recorded.
    bool RandomChange(std::mt19937& rng, int step) {
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto amount = [&]() { return Money::fromUnits(pick(1, 5) == 1 ? pick(10, 99) : pick(100, 2'000'000)); };
        const QVector<int> ids = EntryIds();
        const int op = ids.isEmpty() ? 0 : pick(0, 11);
        auto randomId = [&]() { return ids[pick(0, static_cast<int>(ids.size()) - 1)]; };
        if (op <= 2 && ids.size() < 60) {
            Post(Day(pick(0, 7)), pick(1, 3), amount(), pick(1, 2), QStringLiteral("第%1步").arg(step));
        } else if (op <= 3) {
            const int id = randomId();
            Amend(id, [&](Dataset& d) {
                d.setValue(QStringLiteral("BusiDate"), Day(pick(0, 7)));
                d.setValue(QStringLiteral("FinaID"), pick(1, 3));
                if (pick(0, 1))
                    d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount()));
            });
        } else if (op <= 5) {
            const int id = randomId();
            Amend(id, [&](Dataset& d) {
                const int how = pick(0, 2);
                if (how == 0)
                    d.setValue(QStringLiteral("OccurAmt"),
                               QVariant::fromValue(std::max(Money::fromUnits(10), d.money(QStringLiteral("OccurAmt")) +
                                                                                       Money::fromUnits(pick(-10, 10)))));
                else if (how == 1)
                    d.setValue(QStringLiteral("BusiDir"), 3 - d.integer(QStringLiteral("BusiDir")));
                else
                    d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount()));
                d.setValue(QStringLiteral("MyMemo"), QStringLiteral("第%1步").arg(step));
            });
        } else if (op <= 7) {
            Delete(randomId());
        } else if (op <= 9) {
            return MoveUp(randomId());
        } else {
            const QVector<int> bin = BinIds();
            if (bin.isEmpty())
                return false;
            const int recycleId = bin[pick(0, static_cast<int>(bin.size()) - 1)];
            if (op == 10)
                RestoreFromRecycleBin(ledger.conn, recycleId, 0, kBatch + 2);
            else
                PurgeFromRecycleBin(ledger.conn, recycleId);
        }
        return true;
    }

    UndoLog log;
    Dataset list;
};

}  // namespace vestamor::testing
