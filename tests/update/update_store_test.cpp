/*
 * Tests the dSysCfg helpers. LoadUpdateParam and SaveUpdateParam keep one UpdateParam row holding
 * the latest reply text. MarkUpdateShown and UpdateShown keep one UpdateShow row per exact version
 * text, with a date that matches when it is within less than five of the one given. Each fixture
 * test starts on a fresh TempLedger, and a Database that was never opened makes all four helpers
 * throw DbError.
 */
#include "qstring_print.h"
#include "temp_ledger.h"

#include "update/update_store.h"

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

class UpdateRows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ledger.opened); }

    long long Rows(const char* kind) {
        // `kind` is pasted into the SQL text, so only the fixed names used in these tests are
        // passed to it.
        return ScalarInt(ledger.conn, QStringLiteral("select count(*) from dSysCfg where ItemName='%1'").arg(QLatin1String(kind)));
    }

    TempLedger ledger;
};

TEST_F(UpdateRows, StoredReplyIsOneRowHoldingTheLatestText) {
    // With no row yet, the result is an empty string.
    EXPECT_EQ(LoadUpdateParam(ledger.conn), QString());
    SaveUpdateParam(ledger.conn, QStringLiteral(R"({"ver":"1.2"})"));
    // Long replies are kept whole.
    const QString longer = QStringLiteral(R"({"ver":"1.3","content":"%1"})").arg(QString(100'000, u'中'));
    SaveUpdateParam(ledger.conn, longer);
    EXPECT_EQ(LoadUpdateParam(ledger.conn), longer);
    EXPECT_EQ(Rows("UpdateParam"), 1);
    // The single row keeps record number 1 after being overwritten.
    EXPECT_EQ(ScalarInt(ledger.conn, "select RecNo from dSysCfg where ItemName='UpdateParam'"), 1);
}

TEST_F(UpdateRows, ShowingIsRecordedOncePerVersionAndUpdated) {
    EXPECT_FALSE(UpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("100")));
    MarkUpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("100"));
    // The second mark updates the date on the existing row. Afterwards only 105 matches, and 100
    // is out of the window.
    MarkUpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("105"));
    EXPECT_EQ(Rows("UpdateShow"), 1);
    EXPECT_TRUE(UpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("105")));
    EXPECT_FALSE(UpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("100")));
    // Keyed by the exact version text.
    EXPECT_FALSE(UpdateShown(ledger.conn, QStringLiteral("1.20"), QStringLiteral("105")));
    MarkUpdateShown(ledger.conn, QStringLiteral("1.20"), QStringLiteral("105"));
    EXPECT_EQ(Rows("UpdateShow"), 2);
}

TEST_F(UpdateRows, DateWindowIsLessThanFiveEitherWay) {
    struct Case {
        const char* stored;
        const char* given;
        bool shown;
    };
    // Text that is not a number counts as zero. With "abc" stored, 4 is within the window (|0 − 4|
    // = 4) but 5 is not. With 100 stored, "x" counts as 0 and is 100 away. A stored "1.5" against
    // a given 0 falls inside the window whichever way "1.5" is read.
    const Case cases[] = {
        {"100", "100", true}, {"100", "96", true},  {"100", "104", true}, {"100", "95", false},
        {"100", "105", false}, {"abc", "4", true},  {"abc", "5", false},  {"", "-4", true},
        {"100", "x", false},  {"1.5", "0", true},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same 1.2 row before asking.
        MarkUpdateShown(ledger.conn, QStringLiteral("1.2"), QString::fromUtf8(c.stored));
        EXPECT_EQ(UpdateShown(ledger.conn, QStringLiteral("1.2"), QString::fromUtf8(c.given)), c.shown)
            << "stored " << c.stored << ", given " << c.given;
    }
}

TEST_F(UpdateRows, VersionTextWithQuotesIsMatchedAsData) {
    // Quote characters and a LIKE pattern inside the version text must be matched as plain data.
    const QString version = QStringLiteral("1.2' or ItemName like '%");
    EXPECT_FALSE(UpdateShown(ledger.conn, version, QStringLiteral("100")));
    MarkUpdateShown(ledger.conn, version, QStringLiteral("100"));
    EXPECT_TRUE(UpdateShown(ledger.conn, version, QStringLiteral("100")));
    EXPECT_FALSE(UpdateShown(ledger.conn, QStringLiteral("1.2"), QStringLiteral("100")));
    EXPECT_EQ(Rows("UpdateShow"), 1);
    // The User row count stays at one, so no other rows were touched.
    EXPECT_EQ(Rows("User"), 1);  // nothing else touched
}

TEST_F(UpdateRows, EmptyVersionFindsItsOwnRow) {
    // An empty version and an empty date still make a row of their own. A given "3" then matches,
    // since the empty date counts as zero.
    MarkUpdateShown(ledger.conn, QString(), QString());
    EXPECT_TRUE(UpdateShown(ledger.conn, QString(), QStringLiteral("3")));
    MarkUpdateShown(ledger.conn, QString(), QStringLiteral("50"));
    EXPECT_EQ(Rows("UpdateShow"), 1);
}

TEST(UpdateRowsWithoutLedger, FailWithAnError) {
    // Never opened, so every helper fails with DbError rather than returning a default.
    Database closed;
    EXPECT_THROW(LoadUpdateParam(closed), DbError);
    EXPECT_THROW(SaveUpdateParam(closed, QStringLiteral("{}")), DbError);
    EXPECT_THROW(UpdateShown(closed, QStringLiteral("1.2"), QStringLiteral("1")), DbError);
    EXPECT_THROW(MarkUpdateShown(closed, QStringLiteral("1.2"), QStringLiteral("1")), DbError);
}

}  // namespace
