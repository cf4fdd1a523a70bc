/*
 * Randomised test that runs 2500 posts, amendments, deletions and moves and mirrors each one in a
 * simple model. After every step it compares every stored day place, account place and balance
 * with values recomputed from the model. The model keeps each day's IDs in order: a post, or a
 * change of day or account, appends to the end of a day, a delete removes the ID, and a successful
 * move swaps two IDs. The fixed seed makes every run repeat the same sequence.
 */
#include "ledger_fixture.h"

#include "data/dataset_helpers.h"
#include "ledger/fina_move.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace vestamor::testing {
namespace {

// What the ledger must hold, kept the simple way: each day's entries in their order, and every
// number and balance recomputed from scratch.
struct Model {
    // day is the offset passed to Day, and busiDir is 1 or 2 as the ledger uses them.
    struct Item {
        int day = 0;
        int finaId = 0;
        Money amount;
        int busiDir = 1;
    };
    std::map<int, Item> items;               // by ID
    std::map<int, std::vector<int>> days;    // day -> IDs in day order

    // New and re-placed entries go to the end of their day, matching where the ledger puts them.
    void place(int id, const Item& item) {
        items[id] = item;
        days[item.day].push_back(id);
    }
    void remove(int id) {
        auto& order = days[items[id].day];
        order.erase(std::find(order.begin(), order.end(), id));
        items.erase(id);
    }
    // Only called for two IDs on the same day, since both are looked up in a's day.
    void swap(int a, int b) {
        auto& order = days[items[a].day];
        std::iter_swap(std::find(order.begin(), order.end(), a), std::find(order.begin(), order.end(), b));
    }
};

class RandomLedgerTest : public LedgerTest {
protected:
    QDate Day(int n) const { return QDate(2024, 1, 1).addDays(n); }

    // Walking the days in date order, and each day in its stored order, gives each account's
    // entries in ledger order. So the expected account places and balances are plain running
    // counts and sums.
    void ExpectMatches(const Model& model, int step) {
        std::map<int, int> accountRecNo;
        std::map<int, Money> accountBal{{1, Money()}, {2, Money()}, {3, Money()}};
        struct Stored {
            QDate busiDate;
            int dayRecNo, finaRecNo;
            Money finaBal;
        };
        std::map<int, Stored> rows;
        Statement all(ledger.conn, QStringLiteral("select ID, BusiDate, DayRecNo, FinaRecNo, FinaBal from tFinaDetail"));
        while (all.step())
            rows[static_cast<int>(all.int64(0))] = {QDate::fromString(all.text(1), Qt::ISODate), static_cast<int>(all.int64(2)),
                                                    static_cast<int>(all.int64(3)), Money::fromUnits(all.int64(4))};
        int count = 0;
        for (const auto& [day, order] : model.days) {
            for (size_t i = 0; i < order.size(); ++i) {
                const Model::Item& item = model.items.at(order[i]);
                accountBal[item.finaId] += uFinaIntf::SignedAmount(item.amount, item.busiDir);
                ASSERT_TRUE(rows.count(order[i])) << "step " << step << " entry " << order[i];
                const Stored& stored = rows[order[i]];
                ASSERT_EQ(stored.busiDate, Day(day)) << "step " << step << " entry " << order[i];
                ASSERT_EQ(stored.dayRecNo, static_cast<int>(i) + 1) << "step " << step << " entry " << order[i];
                // The account's counter starts at 0 in the map, so its first entry must be place
                // 1.
                ASSERT_EQ(stored.finaRecNo, ++accountRecNo[item.finaId]) << "step " << step << " entry " << order[i];
                ASSERT_EQ(stored.finaBal, accountBal[item.finaId]) << "step " << step << " entry " << order[i];
                ++count;
            }
        }
        // Each model entry was found among the rows, so equal counts mean no stored row is left
        // over, for instance after a delete.
        ASSERT_EQ(static_cast<int>(rows.size()), count) << "step " << step;
        // accountBal starts with all three accounts at zero, so accounts without entries are
        // checked too.
        for (const auto& [finaId, bal] : accountBal)
            ASSERT_EQ(AccountBal(finaId), bal) << "step " << step << " account " << finaId;
        // The ledger's own check must agree, and its first breach is shown on failure.
        const LedgerCheck check = CheckLedger(ledger.conn);
        ASSERT_TRUE(check.ok()) << "step " << step << ": " << check.breaches.first().text.toStdString();
    }
};

TEST_F(RandomLedgerTest, MixedOperationsKeepEveryNumberAndBalance) {
    // Durability is not what this test is about; the ledger rules are.
    WithoutDurability();
    std::mt19937 rng(20240503);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // One amount in five is small, 10 to 99 units; the rest range from 100 to 2,000,000 units.
    auto amount = [&]() { return Money::fromUnits(pick(1, 5) == 1 ? pick(10, 99) : pick(100, 2'000'000)); };
    Model model;
    Dataset list(&ledger.conn);
    int moves = 0, amends[3] = {0, 0, 0};

    for (int step = 0; step < 2500; ++step) {
        // An empty ledger always posts. Otherwise ops 0-2 post, 3 changes day or account, 4-5
        // change amount or direction, 6 deletes and 7-9 move.
        const int op = model.items.empty() ? 0 : pick(0, 9);
        auto randomId = [&]() {
            auto it = model.items.begin();
            std::advance(it, pick(0, static_cast<int>(model.items.size()) - 1));
            return it->first;
        };
        // Once 60 entries exist, a drawn post falls through to the day or account change, since
        // op<=3 then holds.
        if (op <= 2 && model.items.size() < 60) {
            Model::Item item{pick(0, 7), pick(1, 3), amount(), pick(1, 2)};
            const int id = Post(Day(item.day), item.finaId, item.amount, item.busiDir);
            model.place(id, item);
        } else if (op <= 3) {
            const int id = randomId();
            Model::Item item = model.items[id];
            // Repeats until the day or the account differs, so the entry must leave its place and
            // go to the end of a day.
            do {
                if (pick(0, 1))
                    item.day = pick(0, 7);
                if (pick(0, 1))
                    item.finaId = pick(1, 3);
            } while (item.day == model.items[id].day && item.finaId == model.items[id].finaId);
            if (pick(0, 1))
                item.amount = amount();
            Amend(id, [&](Dataset& d) {
                d.setValue(QStringLiteral("BusiDate"), Day(item.day));
                d.setValue(QStringLiteral("FinaID"), item.finaId);
                d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(item.amount));
            });
            model.remove(id);
            model.place(id, item);
            ++amends[0];
        } else if (op <= 5) {
            const int id = randomId();
            Model::Item& item = model.items[id];
            // A small change adds -10 to 10 units. Otherwise the direction flips (3-1=2, 3-2=1) or
            // a new amount is drawn.
            const bool small = pick(0, 1) == 1;
            if (small)
                item.amount += Money::fromUnits(pick(-10, 10));
            else if (pick(0, 1))
                item.busiDir = 3 - item.busiDir;
            else
                item.amount = amount();
            // Amounts are kept at 10 units or more after any change.
            if (item.amount < Money::fromUnits(10))
                item.amount = Money::fromUnits(10);
            // The model already holds the new values through the reference, and the lambda works
            // from this copy of them.
            const Model::Item now = item;
            Amend(id, [&](Dataset& d) {
                d.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(now.amount));
                d.setValue(QStringLiteral("BusiDir"), now.busiDir);
                d.setValue(QStringLiteral("MyMemo"), QStringLiteral("第%1步").arg(step));
            });
            ++amends[small ? 1 : 2];
        } else if (op <= 6) {
            const int id = randomId();
            Delete(id);
            model.remove(id);
        } else {
            const int filter = pick(0, 2);
            const QString where = filter == 0   ? QStringLiteral("1=1")
                                  : filter == 1 ? QStringLiteral("a.BusiDir=%1").arg(pick(1, 2))
                                                : QStringLiteral("a.FinaID=%1").arg(pick(1, 3));
            list.close();
            list.setSql(QStringLiteral("select a.ID, a.BusiDate, a.DayRecNo, a.FinaID from tFinaDetail a where %1"
                                       " order by a.BusiDate, a.DayRecNo").arg(where));
            list.open();
            // An empty filtered list has nothing to move, and the step then skips the comparison.
            if (list.isEmpty())
                continue;
            const int row = pick(1, list.recordCount());
            list.setRecNo(row);
            const bool up = pick(0, 1) == 1;
            const int other = up ? row - 1 : row + 1;
            const int id = list.integer(QStringLiteral("ID"));
            // valueAt counts rows from 0 while recNo counts from 1. An ID of 0 marks that there is
            // no neighbour inside the list.
            const int otherId = other >= 1 && other <= list.recordCount()
                                    ? ValueAsInt(list.valueAt(other - 1, list.fieldIndex(QStringLiteral("ID"))), 0)
                                    : 0;
            const MoveResult result = MoveFinaDetail(list, up ? QStringLiteral("up") : QStringLiteral("DOWN"));
            // The expected result follows from the model: no row in that direction, a neighbour on
            // another day, or a swap of the two within their day.
            if (otherId == 0) {
                ASSERT_EQ(result, MoveResult::NoNeighbour);
            } else if (model.items[id].day != model.items[otherId].day) {
                ASSERT_EQ(result, MoveResult::OtherDay);
            } else {
                ASSERT_EQ(result, MoveResult::Moved);
                model.swap(id, otherId);
                ++moves;
            }
        }
        ExpectMatches(model, step);
        // An ASSERT failing inside ExpectMatches only leaves that helper, so the loop stops here
        // on the first one.
        if (HasFatalFailure())
            return;
    }
    // Each kind of change must have run often enough for the comparisons to have covered it.
    EXPECT_GT(moves, 50);
    EXPECT_GT(amends[0], 50);
    EXPECT_GT(amends[1], 50);
    EXPECT_GT(amends[2], 50);
}

}  // namespace
}  // namespace vestamor::testing
