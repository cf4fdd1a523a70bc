#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/schema.h"
#include "plans/recurring_store.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vestamor;
using vestamor::testing::ScalarInt;

namespace {

// A ledger whose automatic rent of 100 a day was last looked at two days ago, so that yesterday's
// and today's would post by themselves at the next start.
struct DueAtStart : ::testing::Test {
    QTemporaryDir folder;
    QString path() const { return folder.path() + QStringLiteral("/vestamor.db"); }

    void SetUp() override {
        {
            TForm1 first({folder.path()});
            first.runGuide = [] {};
            first.runLogin = [](Database&, QString& user) {
                user = QStringLiteral("管理员");
                return true;
            };
            ASSERT_TRUE(first.FormCreate());
        }
        Database db;
        ASSERT_TRUE(OpenExistingDataFile(path(), db));
        const QDate today = QDate::currentDate();
        RecurringTemplate rent;
        rent.name = QStringLiteral("房租");
        rent.finaId = static_cast<int>(ScalarInt(db, QStringLiteral("select min(FinaID) from dFinaInfo")));
        rent.occurAmt = Money::fromYuan(100);
        rent.itemName = QStringLiteral("食品用餐");
        rent.mode = RecurMode::Auto;
        rent.rule.unit = RecurUnit::Days;
        rent.rule.first = today.addDays(-1);
        SaveRecurring(db, rent, today.addDays(-2));
        SetRecurringLastRun(db, today.addDays(-2));
    }

    // Starts the program on the ledger and answers the due list, if it comes, by closing it;
    // returns how many entries the ledger held while the list was shown (-1: no list came).
    int startAndCloseTheDueList() {
        TForm1 form({folder.path()});
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
        int entriesWhileListed = -1;
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (list && list->objectName() == QLatin1String("DueEntriesDialog")) {
                entriesWhileListed = static_cast<int>(ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail")));
                list->reject();
            }
        });
        closer.start();
        EXPECT_TRUE(form.FormCreate());
        // The due entries are looked at once the window is up; give them that turn and a little.
        QTest::qWait(400);
        return entriesWhileListed;
    }

    long long entries() {
        Database db;
        EXPECT_TRUE(OpenExistingDataFile(path(), db));
        return ScalarInt(db, QStringLiteral("select count(*) from tFinaDetail"));
    }
};

}  // namespace

TEST_F(DueAtStart, AnAutomaticEntryPostsByItselfOnTheHouseholdsLedger) {
    startAndCloseTheDueList();
    EXPECT_EQ(entries(), 2);
}

TEST_F(DueAtStart, ALedgerJustRestoredListsWhatIsDueInsteadOfPostingIt) {
    QString failure;
    ASSERT_TRUE(MarkRestoredLedger(path(), &failure)) << failure.toStdString();
    EXPECT_EQ(startAndCloseTheDueList(), 0);
    EXPECT_EQ(entries(), 0);
    // Only the first start after the restore: the mark is gone with it.
    Database db;
    ASSERT_TRUE(OpenExistingDataFile(path(), db));
    EXPECT_FALSE(TakeRestoredMark(db));
}
