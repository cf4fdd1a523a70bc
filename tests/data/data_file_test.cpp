#include "temp_ledger.h"

#include "data/schema.h"

using namespace vestamor;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

TEST(DataFile, NewFileHoldsTheDefaultRows) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    EXPECT_TRUE(ledger.firstRun);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg"), 36);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo"), 1);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dFinaInfo"), 1);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from tFinaDetail"), 0);
}
