// The account list and the settings lists record their saves for undo themselves: a save through
// their cores, with no window in sight, is one undo step that gives the table back as it was.
#include "accounts/fina_list.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/undo_log.h"
#include "settings/sys_cfg_store.h"
#include "temp_ledger.h"

#include <gtest/gtest.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

class ListCoresUndo : public ::testing::Test {
protected:
    // The ID counters are left out: an account number once given is never given again.
    QStringList Tables() { return TableRows(ledger.conn, {QStringLiteral("dIDInfo")}); }

    TempLedger ledger;
    UndoLog log{ledger.conn};
};

TEST_F(ListCoresUndo, AnAccountAddedRenamedAndRetiredUndoesStepByStep) {
    Dataset accounts(&ledger.conn);
    PrepareFinaList(accounts);
    OpenFinaList(accounts);
    const QStringList start = Tables();

    AppendFina(accounts);
    accounts.setValue(QStringLiteral("FinaName"), QStringLiteral("工资卡"));
    AssignFinaID(accounts);
    accounts.post();
    const QStringList added = Tables();
    EXPECT_EQ(log.undoText(), QStringLiteral("修改 账户"));

    accounts.edit();
    accounts.setValue(QStringLiteral("FinaName"), QStringLiteral("储蓄卡"));
    accounts.post();
    DeleteFina(accounts);
    EXPECT_EQ(log.undoCount(), 3);

    log.undo();
    log.undo();
    EXPECT_EQ(Tables(), added);
    log.undo();
    EXPECT_EQ(Tables(), start);
}

TEST_F(ListCoresUndo, ARefusedAccountNameRecordsNothing) {
    Dataset accounts(&ledger.conn);
    PrepareFinaList(accounts);
    OpenFinaList(accounts);
    AppendFina(accounts);
    accounts.setValue(QStringLiteral("FinaName"), QString(100, QLatin1Char('x')));
    EXPECT_THROW(accounts.post(), DbError);
    EXPECT_FALSE(log.canUndo());
}

TEST_F(ListCoresUndo, ASettingsListSaveIsOneStepNamedForItsList) {
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Benifit);
    const QStringList start = Tables();
    AppendSysCfg(list);
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), QStringLiteral("宠物"));
    DeleteSysCfg(list);  // the row just added
    AppendSysCfg(list);
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), QStringLiteral("爷爷奶奶"));
    SaveSysCfg(list);
    const QStringList saved = Tables();
    ASSERT_NE(saved, start);
    EXPECT_EQ(log.undoCount(), 1);
    EXPECT_EQ(log.undoText(), QStringLiteral("修改 受益人"));
    log.undo();
    EXPECT_EQ(Tables(), start);
    log.redo();
    EXPECT_EQ(Tables(), saved);
}

}  // namespace
