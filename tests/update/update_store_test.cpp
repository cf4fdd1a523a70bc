#include "qstring_print.h"
#include "temp_ledger.h"

#include "data/default_connection.h"
#include "update/update_store.h"

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

class UpdateRows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        SetDefaultConnection(&ledger.conn);
    }
    void TearDown() override { SetDefaultConnection(nullptr); }

    long long Rows(const char* kind) {
        return ScalarInt(ledger.conn, QStringLiteral("select count(*) from dSysCfg where ItemName='%1'").arg(QLatin1String(kind)));
    }

    TempLedger ledger;
};

TEST_F(UpdateRows, StoredReplyIsOneRowHoldingTheLatestText) {
    EXPECT_EQ(LoadUpdateParam(), QString());
    SaveUpdateParam(QStringLiteral(R"({"ver":"1.2"})"));
    // Long replies are kept whole.
    const QString longer = QStringLiteral(R"({"ver":"1.3","content":"%1"})").arg(QString(100'000, u'中'));
    SaveUpdateParam(longer);
    EXPECT_EQ(LoadUpdateParam(), longer);
    EXPECT_EQ(Rows("UpdateParam"), 1);
    EXPECT_EQ(ScalarInt(ledger.conn, "select RecNo from dSysCfg where ItemName='UpdateParam'"), 1);
}

TEST_F(UpdateRows, ShowingIsRecordedOncePerVersionAndUpdated) {
    EXPECT_FALSE(UpdateShown(QStringLiteral("1.2"), QStringLiteral("100")));
    MarkUpdateShown(QStringLiteral("1.2"), QStringLiteral("100"));
    MarkUpdateShown(QStringLiteral("1.2"), QStringLiteral("105"));
    EXPECT_EQ(Rows("UpdateShow"), 1);
    EXPECT_TRUE(UpdateShown(QStringLiteral("1.2"), QStringLiteral("105")));
    EXPECT_FALSE(UpdateShown(QStringLiteral("1.2"), QStringLiteral("100")));
    // Keyed by the exact version text.
    EXPECT_FALSE(UpdateShown(QStringLiteral("1.20"), QStringLiteral("105")));
    MarkUpdateShown(QStringLiteral("1.20"), QStringLiteral("105"));
    EXPECT_EQ(Rows("UpdateShow"), 2);
}

TEST_F(UpdateRows, DateWindowIsLessThanFiveEitherWay) {
    struct Case {
        const char* stored;
        const char* given;
        bool shown;
    };
    const Case cases[] = {
        {"100", "100", true}, {"100", "96", true},  {"100", "104", true}, {"100", "95", false},
        {"100", "105", false}, {"abc", "4", true},  {"abc", "5", false},  {"", "-4", true},
        {"100", "x", false},  {"1.5", "0", true},
    };
    for (const Case& c : cases) {
        MarkUpdateShown(QStringLiteral("1.2"), QString::fromUtf8(c.stored));
        EXPECT_EQ(UpdateShown(QStringLiteral("1.2"), QString::fromUtf8(c.given)), c.shown)
            << "stored " << c.stored << ", given " << c.given;
    }
}

TEST_F(UpdateRows, VersionTextWithQuotesIsMatchedAsData) {
    const QString version = QStringLiteral("1.2' or ItemName like '%");
    EXPECT_FALSE(UpdateShown(version, QStringLiteral("100")));
    MarkUpdateShown(version, QStringLiteral("100"));
    EXPECT_TRUE(UpdateShown(version, QStringLiteral("100")));
    EXPECT_FALSE(UpdateShown(QStringLiteral("1.2"), QStringLiteral("100")));
    EXPECT_EQ(Rows("UpdateShow"), 1);
    EXPECT_EQ(Rows("User"), 1);  // nothing else touched
}

TEST_F(UpdateRows, EmptyVersionFindsItsOwnRow) {
    MarkUpdateShown(QString(), QString());
    EXPECT_TRUE(UpdateShown(QString(), QStringLiteral("3")));
    MarkUpdateShown(QString(), QStringLiteral("50"));
    EXPECT_EQ(Rows("UpdateShow"), 1);
}

TEST(UpdateRowsWithoutLedger, FailWithAnError) {
    SetDefaultConnection(nullptr);
    EXPECT_THROW(LoadUpdateParam(), DbError);
    EXPECT_THROW(SaveUpdateParam(QStringLiteral("{}")), DbError);
    EXPECT_THROW(UpdateShown(QStringLiteral("1.2"), QStringLiteral("1")), DbError);
    EXPECT_THROW(MarkUpdateShown(QStringLiteral("1.2"), QStringLiteral("1")), DbError);
}

}  // namespace
