/*
 * Runs each ledger operation repeatedly while a statement hook throws DbError on the k-th SQL
 * statement, raising k until one run finishes with no fault. After each failed attempt it checks
 * that no transaction is left open and that every ledger table matches its snapshot from before.
 * Where a case names an amount, it also checks that the editor kept its state and typed amount.
 * The last run must change the tables and leave a ledger that passes the check.
 */
#include "ledger_fixture.h"

#include "ledger/fina_move.h"

#include <functional>

namespace vestamor::testing {
namespace {

const QDate kDay(2024, 5, 3);

struct FaultCase {
    const char* name;
    // Puts the editor (or list) in front of the operation; runs again before every attempt.
    std::function<void(class FaultTest&)> prepare;
    std::function<void(class FaultTest&)> run;
    // What the editor must still show after a failed attempt.
    DatasetState editorState;
    const char* editorAmount;
};

class FaultTest : public LedgerTest, public ::testing::WithParamInterface<FaultCase> {
public:
    FaultTest() : list(&ledger.conn) {
        // early and late fall on the days either side of kDay, and a, b and c share kDay, so every
        // operation has earlier, same-day and later entries around it.
        early = Post(kDay.addDays(-1), 1, Yuan("50"), 2);
        a = Post(kDay, 1, Yuan("10"), 1);
        b = Post(kDay, 2, Yuan("20"), 2);
        c = Post(kDay, 1, Yuan("5"), 2);
        late = Post(kDay.addDays(1), 1, Yuan("1"), 1);
    }
    void Load(int id, const char* field, const QVariant& value) {
        LoadFinaEdit(edit, id);
        edit.setValue(QString::fromLatin1(field), value);
    }
    Dataset list;
    int early = 0, a = 0, b = 0, c = 0, late = 0;
    using LedgerTest::edit;
    using LedgerTest::Yuan;
};

const FaultCase kCases[] = {
    {"PostBackdated",
     [](FaultTest& t) {
         NewFinaEdit(t.edit);
         t.edit.setValue(QStringLiteral("FinaID"), 1);
         t.edit.setValue(QStringLiteral("BusiDate"), kDay);
         t.edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(FaultTest::Yuan("7.25")));
     },
     [](FaultTest& t) { SaveFinaEdit(t.edit, 9, QStringLiteral("小甲")); }, DatasetState::Insert, "7.25"},
    {"AmendAccountAndDay",
     [](FaultTest& t) {
         t.Load(t.a, "FinaID", 2);
         t.edit.setValue(QStringLiteral("BusiDate"), kDay.addDays(1));
         t.edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(FaultTest::Yuan("12")));
     },
     [](FaultTest& t) { SaveFinaEdit(t.edit, 9, QStringLiteral("小甲")); }, DatasetState::Edit, "12"},
    {"AmendMemo",
     [](FaultTest& t) { t.Load(t.a, "MyMemo", QStringLiteral("新备注")); },
     [](FaultTest& t) { SaveFinaEdit(t.edit, 9, QStringLiteral("小甲")); }, DatasetState::Edit, "10"},
    {"AmendAmount",
     [](FaultTest& t) { t.Load(t.a, "OccurAmt", QVariant::fromValue(FaultTest::Yuan("33"))); },
     [](FaultTest& t) { SaveFinaEdit(t.edit, 9, QStringLiteral("小甲")); }, DatasetState::Edit, "33"},
    {"Delete",
     [](FaultTest& t) { LoadFinaEdit(t.edit, t.a); },
     [](FaultTest& t) { DeleteFinaEdit(t.edit); }, DatasetState::Browse, "10"},
    {"Move",
     [](FaultTest& t) {
         t.list.close();
         t.list.setSql(QStringLiteral("select a.ID from tFinaDetail a order by a.BusiDate, a.DayRecNo"));
         t.list.open();
         t.list.locate(QStringLiteral("ID"), t.c);
     },
     [](FaultTest& t) { EXPECT_EQ(MoveFinaDetail(t.list, QStringLiteral("UP")), MoveResult::Moved); },
     DatasetState::Inactive, nullptr},
};

// Fails the k-th statement of the operation, for every k up to and including its COMMIT: each
// time every table stays as it was and the editor keeps what the user typed. Then the
// operation runs without a fault and the ledger is true.
TEST_P(FaultTest, FailingStatementLeavesTablesUnchanged) {
    const FaultCase& fc = GetParam();
    const QStringList before = Tables();
    int k = 1;
    for (;; ++k) {
        fc.prepare(*this);
        int seen = 0;
        bool committed = false;
        // Example: an operation of five statements plus COMMIT is failed at k = 1 to 6. At k = 7
        // the COMMIT sets committed, nothing throws, and the loop ends.
        ledger.conn.setStatementHook([&](const QString& sql) {
            if (committed)
                return;
            ++seen;
            // A COMMIT that is not the k-th statement mutes the hook, so later statements are
            // never counted or failed. A COMMIT that is the k-th statement is itself failed.
            if (sql.startsWith(QLatin1String("COMMIT")))
                committed = seen != k;
            if (seen == k)
                throw DbError(QStringLiteral("模拟故障"));
        });
        bool failed = false;
        try {
            fc.run(*this);
        } catch (const DbError&) {
            failed = true;
        }
        // The hook is cleared before Tables() runs, so the test's own queries are never counted or
        // failed.
        ledger.conn.setStatementHook(nullptr);
        if (!failed)
            break;
        SCOPED_TRACE(::testing::Message() << "statement " << k);
        ASSERT_FALSE(ledger.conn.inTransaction());
        ASSERT_EQ(Tables(), before);
        if (fc.editorAmount) {
            EXPECT_EQ(edit.state(), fc.editorState);
            EXPECT_EQ(edit.money(QStringLiteral("OccurAmt")), *Money::parse(QString::fromLatin1(fc.editorAmount)));
        }
    }
    // A final k above 3 means at least three statements, COMMIT included, were each failed in
    // turn.
    EXPECT_GT(k, 3);
    EXPECT_NE(Tables(), before);
    ExpectLedgerTrue();
}

// Each instantiation is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(Ledger, FaultTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vestamor::testing
