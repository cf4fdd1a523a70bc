/*
 * Tests DescribeEngineError, which turns an SQLite result code, or just the engine's English text,
 * into a Chinese sentence with advice, followed by that text in brackets. The program's own
 * messages and non-errors are left as they are. A parameterised table covers the failures a user
 * can meet, and further tests cover the generic fallback and that an explained text is not
 * explained again.
 */
#include "common/engine_errors.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// One row of the table; its name also becomes the gtest parameter name.
struct EngineCase {
    const char* name;
    int code;
    const char* engineText;
    const char* sentencePart;  // what the sentence must say
    const char* advicePart;    // and what to do
};

class EngineErrorCase : public ::testing::TestWithParam<EngineCase> {};

}  // namespace

// Each engine failure a user can meet gets a Chinese sentence, with the engine's own text after it
// in brackets; the code decides, whether primary or extended.
TEST_P(EngineErrorCase, SentenceFirstEngineTextInBrackets) {
    const EngineCase& c = GetParam();
    const QString engine = QString::fromUtf8(c.engineText);
    // The text-only call below yields one result per text. So Busy and BusyExtended, which share
    // "database is locked", must give the same string, and so must the two read-only cases.
    const QString shown = DescribeEngineError(c.code, engine);
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.sentencePart))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8(c.advicePart))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" (") + engine + QLatin1Char(')'))) << shown.toStdString();
    EXPECT_FALSE(shown.startsWith(engine));
    // Without its code the bare engine text is recognised alike.
    EXPECT_EQ(DescribeEngineError(engine), shown);
}

// The lambda names each instance by its name field, so names must stay unique and valid as
// identifiers. NotADatabase and WrongKey share SQLITE_NOTADB and differ only in the engine text,
// which selects the password sentence.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineErrorCase,
    ::testing::Values(
        EngineCase{"Busy", SQLITE_BUSY, "database is locked", "正被另一个程序", "关闭其他使用"},
        EngineCase{"BusyExtended", SQLITE_BUSY_SNAPSHOT, "database is locked", "正被另一个程序", "稍后再试"},
        EngineCase{"TableLocked", SQLITE_LOCKED, "database table is locked", "正被另一个程序", "稍后再试"},
        EngineCase{"ReadOnly", SQLITE_READONLY, "attempt to write a readonly database", "只读", "允许写入"},
        EngineCase{"ReadOnlyExtended", SQLITE_READONLY_DBMOVED, "attempt to write a readonly database", "只读",
                   "重新启动"},
        EngineCase{"DiskFull", SQLITE_FULL, "database or disk is full", "磁盘已满", "腾出磁盘空间"},
        EngineCase{"Io", SQLITE_IOERR_WRITE, "disk I/O error", "读写数据文件时出错", "U盘"},
        EngineCase{"Damaged", SQLITE_CORRUPT, "database disk image is malformed", "已损坏", "备份"},
        EngineCase{"NotADatabase", SQLITE_NOTADB, "file is not a database", "不是本程序的数据文件", "换上"},
        EngineCase{"WrongKey", SQLITE_NOTADB, "file is encrypted or is not a database", "密码", "换上"},
        EngineCase{"CannotOpen", SQLITE_CANTOPEN, "unable to open database file", "无法打开数据文件", "文件夹"},
        EngineCase{"Permission", SQLITE_PERM, "access permission denied", "权限", "检查"}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// Text that is not the engine's gives code 0 and passes unchanged, as does any text given with
// SQLITE_OK. SQLITE_DONE has no sentence.
TEST(EngineErrors, TheProgramsOwnMessagesAndSuccessPassUnchanged) {
    const QString own = QStringLiteral("记录 12 已不存在, 请重新查询");
    EXPECT_EQ(DescribeEngineError(own), own);
    EXPECT_EQ(EngineCodeFromText(own), 0);
    EXPECT_EQ(DescribeEngineError(SQLITE_OK, QStringLiteral("not an error")), QStringLiteral("not an error"));
    EXPECT_TRUE(EngineErrorSentence(SQLITE_DONE).isEmpty());
}

TEST(EngineErrors, AnyOtherEngineFailureStillGetsAChineseSentence) {
    const QString shown = DescribeEngineError(SQLITE_ERROR, QStringLiteral("no such table: tFinaDetail"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("数据文件操作出错"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("(no such table: tFinaDetail)")));
    // The text-only call recognises a constraint failure without its code.
    const QString unique = DescribeEngineError(QStringLiteral("UNIQUE constraint failed: dFinaInfo.FinaID"));
    EXPECT_TRUE(unique.contains(QStringLiteral("冲突"))) << unique.toStdString();
}

TEST(EngineErrors, AnExplainedTextIsNotExplainedTwice) {
    const QString once = DescribeEngineError(SQLITE_BUSY, QStringLiteral("database is locked"));
    EXPECT_EQ(DescribeEngineError(once), once);
}
