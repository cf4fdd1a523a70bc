/*
 * Checks that the search panel's CSV export can be imported back without loss. Five entries with
 * awkward memos and amounts are posted into one ledger, listed through the search panel for the
 * whole year and exported from its grid to CSV. The CSV is then read as a bill, proposed with
 * PlanBill and default options, and posted into a second ledger that has the same accounts. The
 * two ledgers' EntriesSeen dumps must match and the new ledger must pass CheckLedger.
 */
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "bills/bill_read.h"
#include "bills/bill_verdict.h"
#include "data/database.h"
#include "import/import_plan.h"
#include "import/import_post.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "reports/report_controls.h"
#include "widgets/data_grid.h"
#include "widgets/grid_export.h"
#include "widgets/row_source.h"

#include <QDateEdit>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

// Both ledgers need the same account IDs and names, because the comparison joins on FinaName and
// the import must find each account from the exported name.
void AddAccounts(Database& db) {
    for (int finaId : {2, 3}) {
        Statement stmt(db, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                          " values (:FinaID, :FinaName, 0, 0, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
        stmt.run();
    }
}

// What a household sees of its entries: everything but the numbers the ledger gives them.
QStringList EntriesSeen(Database& db) {
    // Leaves out ID and the record numbers, so the different batch numbers of the two sessions do
    // not matter. FinaBal is kept, so the running balances must also agree. Rows are ordered by
    // day, then by place in the day.
    QStringList rows;
    Statement stmt(db, QStringLiteral("select d.BusiDate, d.BusiDir, d.OccurAmt, f.FinaName, d.ItemName, d.Benifit,"
                                      " d.MyMemo, d.DutyMan, d.FinaBal from tFinaDetail d join dFinaInfo f"
                                      " on f.FinaID=d.FinaID order by d.BusiDate, d.DayRecNo"));
    while (stmt.step()) {
        QStringList values;
        for (int c = 0; c < stmt.columnCount(); ++c)
            values << stmt.text(c);
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The search list's own CSV, imported into another ledger with the same accounts, gives the same
// entries: days, directions, exact amounts, accounts, categories, beneficiaries, memos, handlers
// and so the same balances.
TEST(OwnExportRoundTrip, TheSearchListsCsvImportsBackToTheSameEntries) {
    TempLedger from;
    AddAccounts(from.conn);
    {
        LedgerSession session(from.conn, 3, QStringLiteral("管理员"));
        const struct {
            const char* day;
            int finaId;
            const char* amount;
            int busiDir;
            const char* item;
            const char* memo;
        } entries[] = {
            {"2024-01-05", 2, "5000", 2, "工资", "一月, \"年终\""},
            {"2024-01-05", 2, "12.3456", 1, "食品用餐", "早餐"},
            {"2024-01-06", 3, "0.01", 1, "手机电话", "=1+1"},
            {"2024-02-29", 3, "99999999999.99", 2, "意外收入", "大奖\n两行"},
            {"2024-02-29", 2, "1234.5", 1, "房租物业", "  前后有空格  "},
        };
        for (const auto& e : entries) {
            LedgerEntry entry;
            entry.busiDate = QDate::fromString(QString::fromLatin1(e.day), Qt::ISODate);
            entry.finaId = e.finaId;
            entry.occurAmt = *Money::parse(QString::fromLatin1(e.amount));
            entry.busiDir = e.busiDir;
            entry.itemName = QString::fromUtf8(e.item);
            entry.benifit = QStringLiteral("家庭共同");
            entry.dutyMan = QStringLiteral("小甲");
            entry.myMemo = QString::fromUtf8(e.memo);
            session.post(entry);
        }
    }

    QWidget window;
    // The window owns the panel through its parent, and the panel's controls are found by their
    // object names.
    auto* find = new TFinaFindPanel(from.conn, &window);
    window.resize(900, 500);
    find->resize(900, 500);
    find->refillAccounts();
    ASSERT_TRUE(ShowActive(&window));
    find->findChild<QDateEdit*>(QStringLiteral("dt11find"))->setDate(QDate(2024, 1, 1));
    find->findChild<QDateEdit*>(QStringLiteral("dt12find"))->setDate(QDate(2024, 12, 31));
    // Selects both directions, so income and expense entries all reach the grid.
    QTest::mouseClick(find->findChild<RadioGroup*>(QStringLiteral("rgBusiDirFind"))->button(FindAll), Qt::LeftButton);
    QTest::mouseClick(find->findChild<QToolButton*>(QStringLiteral("RzBitBtn3")), Qt::LeftButton);
    auto* grid = find->findChild<DataGrid*>(QStringLiteral("gridFind"));
    // The search may fill the grid after the click returns, so the test waits up to ten seconds
    // for all five rows.
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->model()->rowCount() == 5; }, 10000));
    RowSource source = grid->exportRows();
    const QString csv = from.folder() + QStringLiteral("/查询结果.csv");
    ASSERT_TRUE(WriteRows(source, csv).written());

    TempLedger into;
    AddAccounts(into.conn);
    const auto bill = ReadBill(csv);
    // ReadBill gives either a BillFile or a BillReadError; the error message is printed when
    // reading fails.
    ASSERT_TRUE(std::holds_alternative<BillFile>(bill)) << std::get<BillReadError>(bill).message.toStdString();
    EXPECT_EQ(std::get<BillFile>(bill).source, BillSource::OwnExport);
    LedgerSession session(into.conn, 4, QStringLiteral("管理员"));
    // Default options give no fallback account, so each row's account must come from the account
    // names in the CSV, which is why every row must be known.
    const ImportProposal proposal = ProposeImport(into.conn, std::get<BillFile>(bill), PlanBill(std::get<BillFile>(bill)), {});
    for (const ImportRow& r : proposal.rows) {
        EXPECT_EQ(r.state, ImportState::New) << r.reason.toStdString();
        EXPECT_TRUE(r.accountKnown);
    }
    PostImport(session, proposal);
    EXPECT_EQ(EntriesSeen(into.conn).join(QLatin1Char('\n')).toStdString(),
              EntriesSeen(from.conn).join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(CheckLedger(into.conn).ok());
}

}  // namespace
}  // namespace vestamor::testing
