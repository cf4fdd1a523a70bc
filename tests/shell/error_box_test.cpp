/*
 * Checks how errors reach the user as message boxes: an engine failure thrown inside
 * DeliverGuarded is shown with a Chinese sentence chosen by its code followed by the engine's own
 * text, while the program's own DbError text is shown unchanged. A folder whose data file is not a
 * ledger fails to open with a message naming the problem and the remedy. BoxRecorder collects each
 * box shown, for the checks to read.
 */
#include "box_recorder.h"
#include "temp_ledger.h"

#include "data/database.h"
#include "shell/application.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::TempLedger;

// An engine failure that reaches the event loop is shown with a Chinese sentence chosen by the
// engine's code, its own text after it.
TEST(ErrorBox, AnEngineFailureReachingTheEventLoopIsExplainedByItsCode) {
    TempLedger ledger;
    // Making the connection query-only makes the delete below fail with a known read-only engine
    // error.
    ledger.conn.exec(QStringLiteral("PRAGMA query_only = 1"));
    BoxRecorder boxes;
    int code = 0;
    DeliverGuarded([&] {
        try {
            ledger.conn.exec(QStringLiteral("delete from dSysCfg"));
        } catch (const DbError& e) {
            // The code is kept and the error rethrown, so DeliverGuarded still turns it into the
            // box.
            code = e.engineCode();
            throw;
        }
        return true;
    });
    // The mask keeps the low byte, which holds SQLite's primary code when an extended result code
    // is returned.
    EXPECT_EQ(code & 0xFF, SQLITE_READONLY);
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString text = boxes.lastText();
    EXPECT_EQ(boxes.shown().first().caption, QStringLiteral("错误"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据文件是只读的"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("(attempt to write a readonly database)"))) << text.toStdString();

    // The program's own errors are shown as they are written.
    boxes.clear();
    DeliverGuarded([]() -> bool { throw DbError(QStringLiteral("记录 3 已不存在, 请重新查询")); });
    EXPECT_EQ(boxes.lastText(), QStringLiteral("记录 3 已不存在, 请重新查询"));
}

TEST(ErrorBox, AFileThatIsNotALedgerIsCalledSoWithWhatToDo) {
    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/vestamor.db"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A page of 'x' bytes is not a valid database, so opening the folder must fail.
    file.write(QByteArray(4096, 'x'));
    file.close();
    Database conn;
    bool firstRun = false;
    QString failure;
    EXPECT_FALSE(OpenDataFileIn(dir.path(), conn, firstRun, &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("不是本程序的数据文件"))) << failure.toStdString();
    EXPECT_TRUE(failure.contains(QStringLiteral("换上"))) << failure.toStdString();
}
