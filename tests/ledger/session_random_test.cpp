// Random work through the ledger session, as an importer or any other way in would do it: posts
// one by one and many at once, amends, deletes, exchanges, restores and purges, mixed with undo
// and redo. After every step each entry's day, place, number and balance is what a plain model
// of the ledger says; undo gives back the file exactly as it was before the step, redo exactly as
// it was after it.
#include "data/database.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"
#include "temp_ledger.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// Accounts 1 to kAccounts take entries; the fixture adds 2 and up, and account 1 is expected to be
// in the ledger already.
constexpr int kAccounts = 3;

// Day(0) to Day(6) are the seven days the random entries fall on.
QDate Day(int n) { return QDate(2024, 1, 1).addDays(n); }

// What the ledger must hold, kept the simple way: each day's entries in their order and the bin's
// entries; numbers and balances are recomputed from scratch when compared.
struct Model {
    // busiDir is 1 or 2, and NewEntry picks the item name from it.
    struct Item {
        int day = 0;
        int finaId = 1;
        Money amount;
        int busiDir = 1;
    };
    std::map<int, Item> items;             // by entry ID
    // Because std::map iterates keys in order, walking days goes through the ledger in date order,
    // and each vector holds the day's entries in their places.
    std::map<int, std::vector<int>> days;  // day -> entry IDs in day order
    // Deleted items are keyed by the RecycleID the session gave them, which is the key that
    // restore and purge take.
    std::map<int, Item> bin;               // by RecycleID

    // A new or moved entry always goes at the end of its day, as the session is expected to place
    // it.
    void place(int id, const Item& item) {
        items[id] = item;
        days[item.day].push_back(id);
    }
    // The entry leaves its day's order, so the entries after it move up by one place, just as the
    // file's numbering is expected to.
    Item take(int id) {
        const Item item = items.at(id);
        auto& order = days[item.day];
        order.erase(std::find(order.begin(), order.end(), id));
        items.erase(id);
        return item;
    }
    // Only places within one day are swapped; the caller has already made sure both entries share
    // that day.
    void exchange(int a, int b) {
        auto& order = days[items.at(a).day];
        std::iter_swap(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));
    }
};

// One step the session took: the model and the file before and after it.
struct Step {
    // Whole snapshots let an undo restore the model, and let the file be compared with the exact
    // rows it had before the step.
    Model before, after;
    QStringList fileBefore, fileAfter;
};

class SessionRandomTest : public ::testing::Test {
protected:
    SessionRandomTest() {
        // Durability is switched off only to speed up 1200 steps of writes.
        ledger.conn.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY"));
        for (int finaId = 2; finaId <= kAccounts; ++finaId) {
            Statement stmt(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                       " values (:FinaID, :FinaName, 0, 0, 0)"));
            stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
            stmt.run();
        }
    }

    // serial gives each posted entry a memo of its own, so rows never coincide.
    LedgerEntry NewEntry(const Model::Item& item, int serial) const {
        LedgerEntry e;
        e.busiDate = Day(item.day);
        e.finaId = item.finaId;
        e.busiDir = item.busiDir;
        e.occurAmt = item.amount;
        e.itemName = item.busiDir == 1 ? QStringLiteral("食品用餐") : QStringLiteral("工资");
        e.benifit = QStringLiteral("家庭共同");
        e.dutyMan = QStringLiteral("小甲");
        e.myMemo = QStringLiteral("第%1笔").arg(serial);
        return e;
    }

    int BinRowOf(int entryId) {
        Statement stmt(ledger.conn, QStringLiteral("select RecycleID from tFinaRecycle where ID=:ID"));
        stmt.bind(":ID", entryId);
        // 0 means the entry has no bin row.
        return stmt.step() ? static_cast<int>(stmt.int64(0)) : 0;
    }

    Money AccountBal(int finaId) {
        Statement stmt(ledger.conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=:FinaID"));
        stmt.bind(":FinaID", finaId);
        // A missing account reads as a zero balance.
        return stmt.step() ? Money::fromUnits(stmt.int64(0)) : Money();
    }

    // Rebuilds every number from the model and asserts on each. dayRecNo is the entry's index in
    // its day plus one; finaRecNo counts the account's entries across days in date order, then
    // place; finaBal is the running sum of SignedAmount. Example: day 0 holds [7 (account 1), 9
    // (account 2)] and day 1 holds [4 (account 1)]. Then entry 4 has dayRecNo 1 and finaRecNo 2,
    // and its balance is the sum of the signed amounts of 7 and 4.
    void ExpectMatches(const Model& model, const std::string& where) {
        struct Stored {
            QDate busiDate;
            int finaId, dayRecNo, finaRecNo;
            Money occurAmt, finaBal;
        };
        std::map<int, Stored> rows;
        Statement all(ledger.conn,
                      QStringLiteral("select ID, BusiDate, FinaID, DayRecNo, FinaRecNo, OccurAmt, FinaBal from tFinaDetail"));
        while (all.step())
            rows[static_cast<int>(all.int64(0))] = {QDate::fromString(all.text(1), Qt::ISODate), static_cast<int>(all.int64(2)),
                                                    static_cast<int>(all.int64(3)), static_cast<int>(all.int64(4)),
                                                    Money::fromUnits(all.int64(5)), Money::fromUnits(all.int64(6))};
        std::map<int, int> accountRecNo;
        std::map<int, Money> accountBal;
        // Accounts without entries must still be present, and at zero.
        for (int finaId = 1; finaId <= kAccounts; ++finaId)
            accountBal[finaId] = Money();
        size_t count = 0;
        for (const auto& [day, order] : model.days) {
            for (size_t i = 0; i < order.size(); ++i) {
                const Model::Item& item = model.items.at(order[i]);
                accountBal[item.finaId] += SignedAmount(item.amount, item.busiDir);
                const std::string what = where + " entry " + std::to_string(order[i]);
                ASSERT_TRUE(rows.count(order[i])) << what;
                const Stored& stored = rows[order[i]];
                ASSERT_EQ(stored.busiDate, Day(day)) << what;
                ASSERT_EQ(stored.finaId, item.finaId) << what;
                ASSERT_EQ(stored.occurAmt, item.amount) << what;
                ASSERT_EQ(stored.dayRecNo, static_cast<int>(i) + 1) << what;
                ASSERT_EQ(stored.finaRecNo, ++accountRecNo[item.finaId]) << what;
                ASSERT_EQ(stored.finaBal, accountBal[item.finaId]) << what;
                ++count;
            }
        }
        // Together with the walk above, this means the file has no entries the model lacks.
        ASSERT_EQ(rows.size(), count) << where;
        for (const auto& [finaId, bal] : accountBal)
            ASSERT_EQ(AccountBal(finaId), bal) << where << " account " << finaId;
        Statement binned(ledger.conn, QStringLiteral("select count(*) from tFinaRecycle"));
        binned.step();
        // Only the number of bin rows is compared, not their contents.
        ASSERT_EQ(static_cast<size_t>(binned.int64(0)), model.bin.size()) << where;
        const LedgerCheck check = CheckLedger(ledger.conn);
        // breaches.first() is evaluated only when the assertion fails.
        ASSERT_TRUE(check.ok()) << where << ": " << check.breaches.first().text.toStdString();
    }

    TempLedger ledger;
    LedgerSession session{ledger.conn, 9, QStringLiteral("管理员")};
};

TEST_F(SessionRandomTest, EveryOperationUndoAndRedoKeepTheLedgerTrue) {
    // A fixed seed makes every run take the same steps.
    std::mt19937 rng(20261214);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One amount in five is small (10 to 99 units); the rest range from 100 to 2,000,000 units.
    auto amount = [&]() { return Money::fromUnits(pick(1, 5) == 1 ? pick(10, 99) : pick(100, 2'000'000)); };
    auto newItem = [&]() { return Model::Item{pick(0, 6), pick(1, kAccounts), amount(), pick(1, 2)}; };
    // Picks a key evenly at random; the map must not be empty, and each caller makes sure of that.
    auto anyOf = [&](const std::map<int, Model::Item>& from) {
        auto it = from.begin();
        std::advance(it, pick(0, static_cast<int>(from.size()) - 1));
        return it->first;
    };

    Model model;
    std::vector<Step> done, undone;
    std::map<std::string, int> counts;
    int serial = 0;

    for (int step = 0; step < 1200; ++step) {
        const std::string where = "step " + std::to_string(step);
        // 17 to 19 undo when a step is done. 15 and 16, or an undo with nothing done, redo when a
        // step is undone. Any other value makes a change, and 14 to 19 that reach the change
        // branch end up at purge.
        const int op = pick(0, 19);
        if (op >= 17 && !done.empty()) {
            const QString said = session.undo();
            EXPECT_FALSE(said.isEmpty());
            // The session undoes only the latest step, so the model goes back to that step's
            // snapshot and the file must match its rows from before the step.
            model = done.back().before;
            ASSERT_EQ(TableRows(ledger.conn), done.back().fileBefore) << where << " undo";
            undone.push_back(std::move(done.back()));
            done.pop_back();
            ++counts["undo"];
        } else if (op >= 15 && !undone.empty()) {
            session.redo();
            model = undone.back().after;
            ASSERT_EQ(TableRows(ledger.conn), undone.back().fileAfter) << where << " redo";
            done.push_back(std::move(undone.back()));
            undone.pop_back();
            ++counts["redo"];
        } else {
            Step taken{model, {}, TableRows(ledger.conn), {}};
            // Posting stops at 50 entries so that amends, deletes and the rest still get their
            // turns.
            const bool few = model.items.size() < 50;
            // With no entries, every change branch except post would have nothing to act on, so a
            // post is forced.
            if ((op <= 3 && few) || model.items.empty()) {
                const Model::Item item = newItem();
                model.place(session.post(NewEntry(item, ++serial)).id, item);
                ++counts["post"];
            } else if (op <= 6 && few) {
                std::vector<Model::Item> items(pick(2, 6));
                QVector<LedgerEntry> entries;
                for (Model::Item& item : items) {
                    item = newItem();
                    entries << NewEntry(item, ++serial);
                }
                const QVector<LedgerEntry> posted = session.post(entries);
                // The posted entries are matched to the items by index, so the session must return
                // them in the order they were given.
                ASSERT_EQ(posted.size(), entries.size());
                for (size_t i = 0; i < items.size(); ++i)
                    model.place(posted[static_cast<qsizetype>(i)].id, items[i]);
                ++counts["post many"];
            } else if (op <= 8) {
                const int id = anyOf(model.items);
                std::optional<LedgerEntry> stored = session.entry(id);
                ASSERT_TRUE(stored) << where;
                Model::Item item = model.items.at(id);
                const bool movesAway = pick(0, 1) == 1;
                if (movesAway) {
                    item.day = pick(0, 6);
                    item.finaId = pick(1, kAccounts);
                }
                if (pick(0, 1))
                    item.amount = amount();
                if (pick(0, 2) == 0)
                    item.busiDir = 3 - item.busiDir;
                stored->busiDate = Day(item.day);
                stored->finaId = item.finaId;
                stored->occurAmt = item.amount;
                stored->busiDir = item.busiDir;
                stored->myMemo = QStringLiteral("改于第%1步").arg(step);
                session.amend(*stored);
                const Model::Item was = model.items.at(id);
                // Changing the day or the account, even to the same day, sends the entry to the
                // end of its day; any other amend keeps its place.
                if (was.day != item.day || was.finaId != item.finaId) {
                    model.take(id);
                    model.place(id, item);
                } else {
                    model.items[id] = item;
                }
                ++counts["amend"];
            } else if (op <= 10) {
                const int id = anyOf(model.items);
                // remove returns the entry it took out.
                EXPECT_EQ(session.remove(id).id, id);
                const int recycleId = BinRowOf(id);
                ASSERT_NE(recycleId, 0) << where;
                model.bin[recycleId] = model.take(id);
                ++counts["delete"];
            } else if (op <= 12) {
                const int id = anyOf(model.items);
                const std::vector<int>& order = model.days.at(model.items.at(id).day);
                const int otherDay = anyOf(model.items);
                // One time in three the partner is any entry, so it may be on another day;
                // otherwise it comes from the same day. Either way it can be the entry itself.
                const int other = pick(0, 2) == 0 ? otherDay : order[static_cast<size_t>(pick(0, static_cast<int>(order.size()) - 1))];
                const MoveResult result = session.exchange(id, other);
                if (other == id) {
                    ASSERT_EQ(result, MoveResult::NoNeighbour) << where;
                    // continue skips recording the step and also skips ExpectMatches, since the
                    // refused exchange changed nothing.
                    continue;
                }
                if (model.items.at(other).day != model.items.at(id).day) {
                    ASSERT_EQ(result, MoveResult::OtherDay) << where;
                    ASSERT_EQ(TableRows(ledger.conn), taken.fileBefore) << where << " refused exchange wrote";
                    continue;
                }
                ASSERT_EQ(result, MoveResult::Moved) << where;
                model.exchange(id, other);
                ++counts["exchange"];
            } else if (op <= 13 && !model.bin.empty()) {
                const int recycleId = anyOf(model.bin);
                Model::Item item = model.bin.at(recycleId);
                // Half the time 0 keeps the binned account, which is always open here because no
                // account is retired.
                const int toAccount = pick(0, 1) ? 0 : pick(1, kAccounts);
                if (toAccount != 0)
                    item.finaId = toAccount;
                // restore returns the new entry's ID, and the entry goes at the end of its day.
                model.place(session.restore(recycleId, toAccount), item);
                model.bin.erase(recycleId);
                ++counts["restore"];
            } else if (!model.bin.empty()) {
                const int recycleId = anyOf(model.bin);
                session.purge(recycleId);
                model.bin.erase(recycleId);
                ++counts["purge"];
            } else {
                // Reached with an empty bin when op is 13 or above; nothing changes and nothing is
                // recorded.
                continue;
            }
            taken.after = model;
            taken.fileAfter = TableRows(ledger.conn);
            done.push_back(std::move(taken));
            // A new step ends the undone line, just as the session drops its redo list.
            undone.clear();
        }
        ExpectMatches(model, where);
        // A failed ASSERT inside ExpectMatches returns only from that helper, so the test checks
        // for it here and stops.
        if (HasFatalFailure())
            return;
    }
    // Each kind must have run more than 15 times, so the seed is shown to reach every path.
    for (const char* kind : {"post", "post many", "amend", "delete", "exchange", "restore", "purge", "undo", "redo"})
        EXPECT_GT(counts[kind], 15) << kind << " ran " << counts[kind] << " times";
}

// Undo and redo with nothing to take back or make again say so, and write nothing.
TEST_F(SessionRandomTest, UndoWithNothingToTakeBackIsRefused) {
    const QStringList empty = TableRows(ledger.conn);
    EXPECT_THROW(session.undo(), DbError);
    EXPECT_THROW(session.redo(), DbError);
    // One post, undone, gives back the empty file; the second undo must then throw and write
    // nothing.
    session.post(NewEntry({0, 1, Money::fromUnits(12'345), 1}, 1));
    session.undo();
    EXPECT_THROW(session.undo(), DbError);
    EXPECT_EQ(TableRows(ledger.conn), empty);
}

}  // namespace
