// Posting many entries at once: the file is the one posting them one by one gives, one undo
// takes them all back, and a refused entry leaves nothing written.
#include "data/database.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"
#include "temp_ledger.h"

#include <QStringList>

#include <random>

#include <gtest/gtest.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

constexpr int kBatch = 7;

// Every table but the settings, whose password hashes differ from file to file by their salt.
QStringList AllTables(Database& db) { return TableRows(db, {QStringLiteral("dSysCfg")}); }

// The first row where two table dumps differ, and the row of each; empty when they are equal.
std::string FirstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("row %1:\n  %2\n  %3").arg(i).arg(a.value(i), b.value(i)).toStdString();
    return {};
}

QStringList Described(const QVector<LedgerEntry>& entries) {
    QStringList lines;
    for (const LedgerEntry& e : entries)
        lines << QStringLiteral("ID %1 %2 account %3 day %4 place %5 balance %6 %7 batch %8")
                     .arg(e.id).arg(e.busiDate.toString(Qt::ISODate)).arg(e.finaId).arg(e.dayRecNo).arg(e.finaRecNo)
                     .arg(e.finaBal.toPlainText(), e.logTime.toString(Qt::ISODateWithMs)).arg(e.operBatchNo);
    return lines;
}

// A ledger with accounts 1 to 4.
struct Ledger {
    Ledger() {
        for (int finaId : {2, 3, 4}) {
            Statement stmt(file.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                     " values (:FinaID, :FinaName, 0, 0, 0)"));
            stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
            stmt.run();
        }
    }
    TempLedger file;
};

// Entries spread over `days` days from 2024-01-01, with the stamps fixed so that two files made
// from them can be compared.
QVector<LedgerEntry> RandomEntries(std::mt19937& rng, int count, int days) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    QVector<LedgerEntry> entries;
    for (int i = 0; i < count; ++i) {
        LedgerEntry e;
        e.busiDate = QDate(2024, 1, 1).addDays(pick(0, days - 1));
        e.finaId = pick(1, 4);
        e.busiDir = pick(1, 2);
        e.occurAmt = Money::fromUnits(pick(1, 3) == 1 ? pick(100, 999) : pick(100, 50'000'000));
        e.itemName = e.busiDir == 1 ? QStringLiteral("食品用餐") : QStringLiteral("工资");
        e.benifit = QStringLiteral("家庭共同");
        e.dutyMan = QStringLiteral("小甲");
        e.logMan = QStringLiteral("管理员");
        e.myMemo = QStringLiteral("第%1笔").arg(i);
        e.logTime = QDateTime(QDate(2026, 12, 1), QTime(8, 0)).addMSecs(i * 1000 + pick(0, 999));
        entries << e;
    }
    return entries;
}

}  // namespace

TEST(BulkPost, GivesTheFileThatPostingOneByOneGives) {
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        Ledger oneByOne, atOnce;
        // The same ledger in both before: entries on days the batch falls before, among and after.
        const QVector<LedgerEntry> stored = RandomEntries(rng, 60, 40);
        for (const LedgerEntry& e : stored) {
            PostEntry(oneByOne.file.conn, e, kBatch - 1);
            PostEntry(atOnce.file.conn, e, kBatch - 1);
        }
        const QVector<LedgerEntry> batch = RandomEntries(rng, 1 + static_cast<int>(rng() % 80), 50);
        QVector<int> ids;
        for (const LedgerEntry& e : batch)
            ids << PostEntry(oneByOne.file.conn, e, kBatch).id;
        const QVector<LedgerEntry> posted = PostEntries(atOnce.file.conn, batch, kBatch);
        // What they return is each entry as it stands once the whole batch is in.
        QVector<LedgerEntry> expected;
        for (const int id : ids)
            expected << *uFinaIntf::ReadFinaRecord(oneByOne.file.conn, id);

        EXPECT_EQ(FirstDifference(Described(posted), Described(expected)), "");
        EXPECT_EQ(FirstDifference(AllTables(atOnce.file.conn), AllTables(oneByOne.file.conn)), "");
        EXPECT_TRUE(CheckLedger(atOnce.file.conn).ok());
    }
}

TEST(BulkPost, OneUndoTakesTheWholeBatchBackAndRedoMakesItAgain) {
    std::mt19937 rng(11);
    Ledger ledger;
    Database& db = ledger.file.conn;
    LedgerSession session(db, kBatch, QStringLiteral("管理员"));
    UndoLog& log = session.undoLog();
    for (const LedgerEntry& e : RandomEntries(rng, 30, 20))
        session.post(e);
    const QStringList before = AllTables(db);
    const int steps = log.undoCount();

    const QVector<LedgerEntry> posted = session.post(RandomEntries(rng, 200, 30));
    ASSERT_EQ(posted.size(), 200);
    const QStringList after = AllTables(db);
    EXPECT_EQ(log.undoCount(), steps + 1);

    session.undo();
    EXPECT_EQ(FirstDifference(AllTables(db), before), "");
    EXPECT_EQ(log.undoCount(), steps);
    session.redo();
    EXPECT_EQ(FirstDifference(AllTables(db), after), "");
    EXPECT_TRUE(CheckLedger(db).ok());
}

TEST(BulkPost, ARefusedEntryLeavesNothingWritten) {
    std::mt19937 rng(5);
    Ledger ledger;
    Database& db = ledger.file.conn;
    for (const LedgerEntry& e : RandomEntries(rng, 20, 10))
        PostEntry(db, e, kBatch);
    const QStringList before = AllTables(db);
    const struct {
        const char* name;
        void (*spoil)(LedgerEntry&);
    } cases[] = {
        {"zero amount", [](LedgerEntry& e) { e.occurAmt = Money(); }},
        {"no such account", [](LedgerEntry& e) { e.finaId = 99; }},
        {"amount too large", [](LedgerEntry& e) { e.occurAmt = kMaxEntryAmount + Money::fromUnits(1); }},
        {"category too long", [](LedgerEntry& e) { e.itemName = QString(200, QChar(0x4E2D)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVector<LedgerEntry> batch = RandomEntries(rng, 50, 10);
        c.spoil(batch[37]);
        EXPECT_THROW(PostEntries(db, batch, kBatch), DbError);
        EXPECT_EQ(FirstDifference(AllTables(db), before), "");
    }
}
