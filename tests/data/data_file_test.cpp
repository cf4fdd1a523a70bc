/*
 * Tests how the ledger file is opened, created and seeded. OpenDataFileIn either opens an existing
 * ledger with the key from VESTAMOR_DB_KEY, or creates and seeds a new one and reports firstRun.
 * When it fails, the message names the path and a reason, and any existing file is left byte for
 * byte as it was. A table-driven test prepares a folder in each way and checks the outcome. A
 * statement hook makes CreateTables fail at chosen statements to show that set-up is all or
 * nothing. Further tests check the built-in key, the seeded rows, the columns of each table, the
 * file's place beside the executable (by running a copy of this test binary as a child process),
 * and two threads starting together on a missing file.
 */
#include "data_test_util.h"
#include "temp_ledger.h"

#include "common/passwords.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <thread>

using namespace vestamor;
using vestamor::testing::Column;
using vestamor::testing::EnvGuard;
using vestamor::testing::FailingHook;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

// Returns empty bytes for a missing or unreadable file, so a file absent both before and after
// compares equal.
QByteArray FileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void MakeLedger(const QString& folder) {
    // A throwaway connection creates and seeds the ledger. It closes when the function returns, so
    // the test opens the file afresh.
    Database conn;
    bool firstRun = false;
    ASSERT_TRUE(OpenDataFileIn(folder, conn, firstRun));
}

// How each case prepares its folder; returns the folder to open in.
QString NewFolder(const QString& tmp) { return tmp; }
QString ExistingLedger(const QString& tmp) {
    MakeLedger(tmp);
    return tmp;
}
QString LedgerWithOtherKey(const QString& tmp) {
    // The guard restores the key on return, so the test then tries to open a ledger made with a
    // key different from its own.
    EnvGuard key("VESTAMOR_DB_KEY", QByteArray("someone else's key"));
    MakeLedger(tmp);
    return tmp;
}
QString TextFile(const QString& tmp) {
    // Plain text bytes at the ledger's path, in place of a database.
    WriteFile(tmp + QStringLiteral("/vestamor.db"), QByteArray("household notes, not a ledger\n").repeated(200));
    return tmp;
}
QString PlainSqliteFile(const QString& tmp) {
    // A database with a table in it but made without the key: the ledger's key cannot read it.
    EnvGuard key("VESTAMOR_DB_KEY", QByteArray("x"));
    Database other;
    // ASSERT_TRUE may only be used in a function returning void, hence the lambda called on the
    // spot.
    [&] { ASSERT_TRUE(other.open(tmp + QStringLiteral("/vestamor.db"), QByteArray("x"), true)); }();
    other.exec(QStringLiteral("create table t(a)"));
    return tmp;
}
QString EmptyFile(const QString& tmp) {
    // A zero-byte file, which the table below expects to open as a first run.
    WriteFile(tmp + QStringLiteral("/vestamor.db"), QByteArray());
    return tmp;
}
QString KeyedButBlank(const QString& tmp) {
    // What an interrupted first start leaves: the keyed file exists, its set-up was rolled back.
    [&] { ASSERT_TRUE(CreateDataFile(tmp + QStringLiteral("/vestamor.db"))); }();
    return tmp;
}
QString MissingFolder(const QString& tmp) { return tmp + QStringLiteral("/no/such/folder"); }
// Returns the path of an ordinary file as the folder, so the ledger cannot be created inside it.
QString FolderIsAFile(const QString& tmp) {
    WriteFile(tmp + QStringLiteral("/plain"), QByteArray("x"));
    return tmp + QStringLiteral("/plain");
}

// One row of the open table: how to prepare the folder and what OpenDataFileIn must then do.
struct OpenCase {
    const char* name;
    QString (*prepare)(const QString& tmp);
    bool opens;
    bool firstRun;
    bool fileUntouched;  // an existing file is left byte for byte as it was
    const char* reason;  // part of the failure text
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenDataFileCase : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenDataFileCase, OpensOrCreatesOrFailsCleanly) {
    const OpenCase& c = GetParam();
    QTemporaryDir tmp;
    const QString folder = c.prepare(tmp.path());
    const QString path = folder + QStringLiteral("/vestamor.db");
    const bool existed = QFileInfo::exists(path);
    // The hash is taken before opening, so a later change to the file can be detected.
    const QByteArray before = FileHash(path);

    Database conn;
    // firstRun starts as the opposite of the expected value, so the test proves that the call
    // writes it in every case.
    bool firstRun = !c.firstRun;  // must be set either way
    QString failure;
    const bool opened = OpenDataFileIn(folder, conn, firstRun, &failure);

    EXPECT_EQ(opened, c.opens) << failure.toStdString();
    EXPECT_EQ(conn.isOpen(), c.opens);
    EXPECT_EQ(firstRun, c.firstRun);
    if (opened) {
        // An opened file must hold the full seed: 36 settings rows, the FinaID counter, one
        // account and no detail rows, with no transaction left open.
        EXPECT_EQ(ScalarInt(conn, "select count(*) from dSysCfg"), 36);
        EXPECT_EQ(ScalarInt(conn, "select count(*) from dIDInfo"), 1);
        EXPECT_EQ(ScalarInt(conn, "select count(*) from dFinaInfo"), 1);
        EXPECT_EQ(ScalarInt(conn, "select count(*) from tFinaDetail"), 0);
        EXPECT_FALSE(conn.inTransaction());
    } else {
        // The failure text must name the path in native separators and contain the reason listed
        // in the case's row.
        EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(path))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::fromUtf8(c.reason))) << failure.toStdString();
        // A file that is there but does not open (another key, not a ledger) is told in
        // Chinese alone; the engine's English stays in the log.
        if (c.fileUntouched) {
            // For a file that exists but will not open, the message must not carry the engine's
            // English wording.
            EXPECT_FALSE(failure.contains(QStringLiteral("database"))) << failure.toStdString();
        }
        // A failed open may neither create the file nor delete an existing one.
        EXPECT_EQ(QFileInfo::exists(path), existed) << "a failed open made or removed the file";
    }
    conn.close();
    if (c.fileUntouched) {
        ASSERT_TRUE(existed);
        EXPECT_EQ(FileHash(path), before) << "the existing file was changed";
    }
}

// The last argument names each test after its case. Keyed-but-blank and empty files count as new
// (firstRun true); another key, a text file and a database made without the ledger's key all fail
// with the same reason and leave the file unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenDataFileCase,
    ::testing::Values(
        OpenCase{"NewFile", NewFolder, true, true, false, ""},
        OpenCase{"ExistingFile", ExistingLedger, true, false, true, ""},
        OpenCase{"KeyedButBlankFile", KeyedButBlank, true, true, false, ""},
        OpenCase{"EmptyFile", EmptyFile, true, true, false, ""},
        OpenCase{"OtherKey", LedgerWithOtherKey, false, false, true, "密码不符或不是数据文件"},
        OpenCase{"NotADatabase", TextFile, false, false, true, "密码不符或不是数据文件"},
        OpenCase{"DatabaseWithoutOurKey", PlainSqliteFile, false, false, true, "密码不符或不是数据文件"},
        OpenCase{"MissingFolder", MissingFolder, false, false, false, "无法创建"},
        OpenCase{"FolderIsAFile", FolderIsAFile, false, false, false, "无法创建"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

TEST(DataFile, KeySettingDecidesWhichFilesOpen) {
    QTemporaryDir tmp;
    {
        EnvGuard key("VESTAMOR_DB_KEY", QByteArray("\x01\x02 mine \xff", 11));
        MakeLedger(tmp.path());
        Database conn;
        bool firstRun = true;
        // A ledger made under a custom key reopens under that same key as an existing file, with
        // firstRun false.
        EXPECT_TRUE(OpenDataFileIn(tmp.path(), conn, firstRun));
        EXPECT_FALSE(firstRun);
    }
    // Back on the built-in key, the same file does not open and is not replaced.
    EnvGuard unset("VESTAMOR_DB_KEY", QByteArray());
    // With the variable empty, DatabaseKey falls back to the 23-byte built-in key.
    EXPECT_EQ(DatabaseKey().size(), 23);
    Database conn;
    bool firstRun = true;
    // Under the built-in key the same file fails to open, and it is neither treated as new nor
    // replaced.
    EXPECT_FALSE(OpenDataFileIn(tmp.path(), conn, firstRun));
    EXPECT_FALSE(firstRun);
    EXPECT_FALSE(conn.isOpen());
}

TEST(DataFile, LedgerHeldByAnotherProgramIsNotCalledAWrongKey) {
    QTemporaryDir tmp;
    MakeLedger(tmp.path());
    const QString path = tmp.path() + QStringLiteral("/vestamor.db");
    Database holder;
    ASSERT_TRUE(holder.open(path, DatabaseKey(), false));
    // An exclusive transaction blocks every other connection from reading the file.
    holder.exec(QStringLiteral("begin exclusive"));

    Database conn;
    bool firstRun = true;
    QString failure;
    EXPECT_FALSE(OpenDataFileIn(tmp.path(), conn, firstRun, &failure));  // after the lock wait
    EXPECT_FALSE(firstRun);
    // The message must say the file is in use, not blame a wrong key.
    EXPECT_TRUE(failure.contains(QStringLiteral("正被其他程序使用"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("密码不符"))) << failure.toStdString();

    holder.exec(QStringLiteral("rollback"));
    // Once the lock is released, the same call succeeds.
    EXPECT_TRUE(OpenDataFileIn(tmp.path(), conn, firstRun, &failure)) << failure.toStdString();
}

TEST(DataFile, BuiltInKeyIsTwentyThreeBytesWithoutQuoteOrSemicolon) {
    EnvGuard unset("VESTAMOR_DB_KEY", QByteArray());
    const QByteArray key = DatabaseKey();
    ASSERT_EQ(key.size(), 23);
    EXPECT_FALSE(key.contains('"'));
    EXPECT_FALSE(key.contains(';'));
    int outside = 0;
    for (char ch : key)
        outside += (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7E) ? 1 : 0;
    // More than half the bytes, that is at least 12 of 23 (since 23 / 2 is 11 in integer
    // division), lie outside printable ASCII 0x20 to 0x7E.
    EXPECT_GT(outside, 23 / 2);
}

TEST(DataFile, NewFileHoldsTheDefaultRows) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    EXPECT_TRUE(ledger.firstRun);

    // 36 rows in all: 11 Income, 16 Pay, 6 Benifit, 2 DutyMan and 1 User.
    const QStringList expected = {
        "Income 1 工资", "Income 2 奖金", "Income 3 补助", "Income 4 人情礼金", "Income 5 转账存入",
        "Income 6 借入款", "Income 7 借出收回款", "Income 8 劳务所得", "Income 9 意外收入",
        "Income 10 初始录入", "Income 11 手工调整",
        "Pay 1 食品用餐", "Pay 2 服装鞋袜", "Pay 3 生活用品", "Pay 4 水电煤气", "Pay 5 房租物业",
        "Pay 6 行车交通", "Pay 7 手机电话", "Pay 8 旅游休闲", "Pay 9 学习培训", "Pay 10 亲戚送礼",
        "Pay 11 医疗药品", "Pay 12 意外支出", "Pay 13 支出取款", "Pay 14 借出款", "Pay 15 借入归还",
        "Pay 16 手工调整",
        "Benifit 1 家庭共同", "Benifit 2 小甲", "Benifit 3 小乙", "Benifit 4 孩子", "Benifit 5 亲戚",
        "Benifit 6 朋友社交",
        "DutyMan 1 小甲", "DutyMan 2 小乙",
        "User 1 管理员"};
    // Rows carry ID 1..36 in the order they were written.
    EXPECT_EQ(Column(ledger.conn, "select ItemName || ' ' || RecNo || ' ' || ItemValue from dSysCfg order by ID"),
              expected);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg where ID between 1 and 36"), 36);
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg where ItemDesc is not null and ItemDesc <> ''"), 0);
    EXPECT_EQ(ScalarInt(ledger.conn,
                        "select count(*) from dSysCfg where ItemName <> 'User' and ItemValue2 = ''"), 35);

    const QStringList user = Column(ledger.conn, "select ItemValue2 from dSysCfg where ItemName = 'User'");
    ASSERT_EQ(user.size(), 1);
    // The seeded user's password is stored only as a hash, and that hash matches the default
    // password "123".
    EXPECT_TRUE(IsPasswordHash(user[0])) << user[0].toStdString();
    EXPECT_TRUE(PasswordMatches(user[0], QStringLiteral("123")));
    EXPECT_FALSE(PasswordMatches(user[0], QStringLiteral("1234")));

    // The typeof checks require FinaBal and IsDel to be stored as integers, not text.
    EXPECT_EQ(Column(ledger.conn, "select FinaID || '|' || FinaName || '|' || typeof(FinaBal) || FinaBal || '|' ||"
                                  " FinaProp || '|' || MyMemo || '|' || typeof(IsDel) || IsDel from dFinaInfo"),
              QStringList{QStringLiteral("1|共同账户|integer0|0||integer0")});
    EXPECT_EQ(Column(ledger.conn, "select IDType || '=' || IDValue from dIDInfo"), QStringList{"FinaID=1"});
    // No OperBatchNo row exists until the first batch number is taken.
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dIDInfo where IDType = 'OperBatchNo'"), 0);
}

TEST(DataFile, TablesHaveTheirColumnsInOrder) {
    TempLedger ledger;
    auto columns = [&](const char* table) {
        Statement stmt(ledger.conn, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        QStringList out;
        while (stmt.step())
            out << stmt.text(1);
        return out.join(QLatin1Char(' '));
    };
    EXPECT_EQ(columns("dFinaInfo"), "ID FinaID FinaName FinaBal FinaProp MyMemo IsDel");
    EXPECT_EQ(columns("tFinaDetail"), "ID BusiDate OccurAmt FinaID ItemName MyMemo Benifit BusiDir FinaBal "
                                      "DutyMan LogMan LogTime DayRecNo FinaRecNo OperBatchNo");
    EXPECT_EQ(columns("dIDInfo"), "ID IDType IDValue");
    EXPECT_EQ(columns("dSysCfg"), "ID ItemName ItemValue ItemValue2 ItemDesc RecNo");
}

TEST(DataFile, SeededUserTakesTheDefaultPasswordSetting) {
    // The guard must be set before TempLedger is built, because seeding reads the default password
    // at creation.
    EnvGuard password("VESTAMOR_DEFAULT_PASSWORD", QByteArray("4567"));
    TempLedger ledger;
    const QString stored = Column(ledger.conn, "select ItemValue2 from dSysCfg where ItemName = 'User'").value(0);
    EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("4567")));
    EXPECT_FALSE(PasswordMatches(stored, QStringLiteral("123")));
}

// Where the set-up fails, and how often the matching statement must have been seen.
struct FailPoint {
    const char* needle;
    int nth;
};

void PrintTo(const FailPoint& f, std::ostream* os) { *os << f.needle << " #" << f.nth; }

class CreationFailure : public ::testing::TestWithParam<FailPoint> {};

TEST_P(CreationFailure, LeavesNoTableAndNoRow) {
    QTemporaryDir tmp;
    Database db;
    ASSERT_TRUE(db.open(tmp.path() + QStringLiteral("/x.db"), DatabaseKey(), true));
    FailingHook failing(QString::fromUtf8(GetParam().needle), GetParam().nth);
    db.setStatementHook(failing.hook());

    // CreateTables throws DbError when the hooked statement fails.
    EXPECT_THROW(CreateTables(db), DbError);
    // seen equal to nth proves the failure really fired at the intended statement.
    EXPECT_EQ(failing.seen, GetParam().nth) << "the failure point was never reached";
    db.setStatementHook(nullptr);
    EXPECT_FALSE(db.inTransaction());
    // An empty sqlite_master shows that the created tables were rolled back along with the rows.
    EXPECT_EQ(ScalarInt(db, "select count(*) from sqlite_master"), 0);

    // The same connection can still set the file up.
    EXPECT_TRUE(CreateTables(db));
    EXPECT_EQ(ScalarInt(db, "select count(*) from dSysCfg"), 36);
}

// Failure points: the first table creation; the first, 20th and 36th (last) settings insert; the
// counter and account inserts; and the final COMMIT.
INSTANTIATE_TEST_SUITE_P(Table, CreationFailure,
                         ::testing::Values(FailPoint{"create table dSysCfg", 1},
                                           FailPoint{"INSERT INTO dSysCfg", 1},
                                           FailPoint{"INSERT INTO dSysCfg", 20},
                                           FailPoint{"INSERT INTO dSysCfg", 36},
                                           FailPoint{"INSERT INTO dIDInfo", 1},
                                           FailPoint{"INSERT INTO dFinaInfo", 1},
                                           FailPoint{"COMMIT", 1}));

// A first set-up that fails partway must remove the new file entirely.
TEST(DataFile, FailedFirstSetUpLeavesNoFileAndTheNextStartCreatesIt) {
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/vestamor.db");
    Database conn;
    FailingHook failing(QStringLiteral("INSERT INTO dFinaInfo"));
    conn.setStatementHook(failing.hook());
    bool firstRun = true;
    QString failure;
    EXPECT_FALSE(OpenDataFileIn(tmp.path(), conn, firstRun, &failure));
    EXPECT_FALSE(firstRun);
    EXPECT_FALSE(conn.isOpen());
    EXPECT_TRUE(failure.contains(QDir::toNativeSeparators(path))) << failure.toStdString();
    // Hidden files are listed too, so a leftover journal beside the ledger would also be caught.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "something was left behind";

    conn.setStatementHook(nullptr);
    EXPECT_TRUE(OpenDataFileIn(tmp.path(), conn, firstRun));
    // With the hook gone, the next start creates the file from scratch and reports a first run.
    EXPECT_TRUE(firstRun);
    EXPECT_EQ(ScalarInt(conn, "select count(*) from dFinaInfo"), 1);
}

TEST(DataFile, PathIsBesideTheProgramWhateverTheWorkingDirectory) {
    QTemporaryDir elsewhere;
    const QString keep = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const QString path = DataFilePath();
    const QString folder = DataFileFolder();
    // The working directory is restored before any expectation runs, so a failure here cannot
    // leave later tests in the wrong directory.
    QDir::setCurrent(keep);
    EXPECT_EQ(path, QCoreApplication::applicationDirPath() + QStringLiteral("/vestamor.db"));
    // DataFileFolder ends with a slash.
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(path.startsWith(elsewhere.path()));
}

// Run only inside a copy of this program started by the test below.
TEST(BesideProgram, ChildOpensTheDataFile) {
    // Only the parent test below sets this variable; in an ordinary run this test skips itself.
    const QByteArray expect = qgetenv("VESTAMOR_TEST_EXPECT_FIRST_RUN");
    if (expect.isEmpty())
        GTEST_SKIP() << "runs only as a child of PathIsBesideTheCopiedProgram";
    Database conn;
    bool firstRun = false;
    QString failure;
    ASSERT_TRUE(OpenDataFile(conn, firstRun, &failure)) << failure.toStdString();
    EXPECT_EQ(firstRun, expect == "1");
}

// A copy of this test binary is run twice from another working directory. The first run must
// create the ledger beside the copy (firstRun true), the second must find it there, and nothing
// may appear in the working directory.
TEST(DataFile, PathIsBesideTheCopiedProgram) {
    QTemporaryDir programDir;
    QTemporaryDir workDir;
    const QString program = programDir.path() + QStringLiteral("/data_tests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    for (const char* expectFirstRun : {"1", "0"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESTAMOR_TEST_EXPECT_FIRST_RUN"), QString::fromLatin1(expectFirstRun));
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(workDir.path());
        // The filter runs only the child test in the copy.
        child.start(program, {QStringLiteral("--gtest_filter=BesideProgram.ChildOpensTheDataFile")});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        EXPECT_TRUE(QFileInfo::exists(programDir.path() + QStringLiteral("/vestamor.db")));
        EXPECT_FALSE(QFileInfo::exists(workDir.path() + QStringLiteral("/vestamor.db")));
    }
}

}  // namespace

namespace {

// Three rounds of two threads opening the same missing file at once: both must succeed, exactly
// one may report a first run, the seed must be written once, and only the ledger file may remain
// in the folder.
TEST(DataFile, TwoCopiesStartingOnAMissingFileSetItUpOnce) {
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir tmp;
        bool firstRun[2] = {false, false};
        bool opened[2] = {false, false};
        Database conns[2];
        QString failures[2];
        auto start = [&](int who) { opened[who] = OpenDataFileIn(tmp.path(), conns[who], firstRun[who], &failures[who]); };
        std::thread a(start, 0), b(start, 1);
        a.join();
        b.join();
        ASSERT_TRUE(opened[0] && opened[1]) << "round " << round << ": " << failures[0].toStdString() << " / "
                                            << failures[1].toStdString();
        // The two flags add up to 1 only if one thread created the file and the other opened it.
        EXPECT_EQ(firstRun[0] + firstRun[1], 1) << "round " << round;
        EXPECT_EQ(ScalarInt(conns[0], "select count(*) from dSysCfg"), 36) << "round " << round;
        EXPECT_EQ(ScalarInt(conns[0], "select count(*) from dFinaInfo"), 1) << "round " << round;
        EXPECT_EQ(ScalarInt(conns[0], "select count(*) from dIDInfo"), 1) << "round " << round;
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"vestamor.db"});
    }
}

}  // namespace
