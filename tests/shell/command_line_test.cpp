/*
 * Checks how the program reads its command line and what it then does. ParseCommandLine is tested
 * in this process for the action, ledger arguments, data file and refusal text of each line.
 * Program copies the built executable into a temporary folder and runs it as a child with its own
 * user data and working folders, switching to an unprivileged account when the tests run as root,
 * and collects its exit code and both output streams. Those runs cover help and mistakes, where
 * the ledger is looked for, read-only installs, ledger commands, bill import, passphrase and logs;
 * the window test builds the main form in this process.
 */
#include "box_recorder.h"
#include "ledger_files_support.h"

#include "data/backup.h"
#include "data/data_file.h"
#include "data/dataset.h"
#include "data/ledger_key.h"
#include "shell/command_line.h"
#include "shell/main_form.h"

#include <QDir>
#include <QStringEncoder>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// ---- Reading the line ----------------------------------------------------------------------

struct LineCase {
    // Printed as the case's name when a check fails.
    const char* name;
    // The words typed after the program name.
    QStringList arguments;
    CommandLine::Action action;
    QStringList ledgerArguments;  // relative names below are made absolute from the working dir
    // Compared as typed; only the values of --backup and --restore are made absolute.
    QString dataFile;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineReading : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineReading, TellsWhatToDo) {
    const LineCase& c = GetParam();
    // The program name comes first, as it does in argv.
    const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("vestamor")} + c.arguments);
    EXPECT_EQ(line.action, c.action) << line.refusal.toStdString();
    // The file of --backup and --restore reaches the command made absolute.
    QStringList expected = c.ledgerArguments;
    // Only a two-item --backup or --restore list has its file resolved against this process's
    // working directory, so copy.db is expected as that directory plus /copy.db.
    if (expected.size() == 2 && (expected[0] == QStringLiteral("--backup") || expected[0] == QStringLiteral("--restore")))
        expected[1] = QDir::current().absoluteFilePath(expected[1]);
    EXPECT_EQ(line.ledgerArguments, expected);
    EXPECT_EQ(line.dataFile, c.dataFile);
    // A refusal text is present exactly when the action is Refused.
    EXPECT_EQ(line.refusal.isEmpty(), c.action != CommandLine::Action::Refused);
}

using A = CommandLine::Action;
const QString kData = QStringLiteral("--data");

// Case names contain spaces and non-ASCII letters, which gtest does not accept in test names, so
// each case is named Case followed by its index.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineReading,
    ::testing::Values(
        LineCase{"nothing opens the window", {}, A::Window, {}, {}},
        LineCase{"--data opens the window on that file", {kData, "home.db"}, A::Window, {}, "home.db"},
        LineCase{"--data=FILE", {"--data=home.db"}, A::Window, {}, "home.db"},
        LineCase{"Qt's own options pass to the window", {"-platform", "offscreen", "-style", "fusion"}, A::Window, {}, {}},
        LineCase{"--help", {"--help"}, A::Help, {}, {}},
        LineCase{"-h", {"-h"}, A::Help, {}, {}},
        LineCase{"--version", {"--version"}, A::Version, {}, {}},
        LineCase{"--check", {"--check"}, A::LedgerCommand, {"--check"}, {}},
        LineCase{"--check --recover", {"--recover", "--check"}, A::LedgerCommand, {"--check", "--recover"}, {}},
        LineCase{"--repair on a named file", {"--repair", kData, "/srv/a.db"}, A::LedgerCommand, {"--repair"}, "/srv/a.db"},
        LineCase{"--backup FILE", {"--backup", "copy.db"}, A::LedgerCommand, {"--backup", "copy.db"}, {}},
        LineCase{"--restore FILE that looks like an option", {"--restore", "--odd.db"}, A::LedgerCommand,
                 {"--restore", "--odd.db"}, {}},
        LineCase{"unknown option", {"--frobnicate"}, A::Refused, {}, {}},
        LineCase{"unknown short option", {"-x"}, A::Refused, {}, {}},
        LineCase{"a file alone opens the window on it", {"vestamor.db"}, A::Window, {}, "vestamor.db"},
        LineCase{"a file alone with Qt's options", {"-style", "fusion", "/srv/家.vestamor"}, A::Window, {},
                 "/srv/家.vestamor"},
        LineCase{"a file alone names the ledger of a command", {"--check", "home.db"}, A::LedgerCommand, {"--check"},
                 "home.db"},
        LineCase{"a file alone before --backup", {"home.db", "--backup", "copy.db"}, A::LedgerCommand,
                 {"--backup", "copy.db"}, "home.db"},
        LineCase{"a file that looks like an option, after --", {"--", "-odd.db"}, A::Window, {}, "-odd.db"},
        LineCase{"two files", {"a.db", "b.db"}, A::Refused, {}, {}},
        LineCase{"a file alone and --data", {kData, "a.db", "b.db"}, A::Refused, {}, {}},
        LineCase{"an empty file name alone", {""}, A::Refused, {}, {}},
        LineCase{"--data without a file", {kData}, A::Refused, {}, {}},
        LineCase{"--backup with an empty file", {"--backup="}, A::Refused, {}, {}},
        LineCase{"two commands", {"--check", "--repair"}, A::Refused, {}, {}},
        LineCase{"--recover alone", {"--recover"}, A::Refused, {}, {}},
        LineCase{"--recover with --repair", {"--repair", "--recover"}, A::Refused, {}, {}},
        LineCase{"an unknown option spoils --help", {"--help", "--frobnicate"}, A::Refused, {}, {}},
        LineCase{"--import FILE", {"--import", "bill.csv"}, A::ImportCommand, {}, {}},
        LineCase{"--import with an account, posting, on a named ledger",
                 {"--import", "bill.csv", "--account", "现金", "--yes", "home.db"}, A::ImportCommand, {}, "home.db"},
        LineCase{"--import and another command", {"--import", "bill.csv", "--check"}, A::Refused, {}, {}},
        LineCase{"--yes without --import", {"--yes"}, A::Refused, {}, {}},
        LineCase{"--account without --import", {"--check", "--account", "现金"}, A::Refused, {}, {}},
        LineCase{"--import without a file", {"--import="}, A::Refused, {}, {}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return "Case" + std::to_string(info.index); });

// A refusal names what was typed, so that the user finds it on the line.
TEST(CommandLineRefusal, NamesTheOptionOrFileAsTyped) {
    struct Case {
        QStringList arguments;
        const char* refusal;
    };
    // Unknown options are listed in the order typed, joined by commas; a value after = is left
    // out; a Qt option such as -platform takes the next word as its value.
    const Case cases[] = {
        {{"--bogus"}, "未知的选项: --bogus"},
        {{"-x"}, "未知的选项: -x"},
        {{"-bogus"}, "未知的选项: -bogus"},
        {{"--bogus=1"}, "未知的选项: --bogus"},
        {{"--zap", "--check", "-q"}, "未知的选项: --zap, -q"},
        // The value of --data is a file, however it looks; the option after it is not.
        {{"--data", "-x", "--zap"}, "未知的选项: --zap"},
        {{"-platform", "--x", "-y"}, "未知的选项: -y"},
        {{"a.db", "b.db", "c.db"}, "多余的参数: b.db c.db"},
        {{"--data", "a.db", "b.db"}, "账本文件只能给一个: --data a.db 和 b.db"},
        {{"--data"}, "选项 --data 后缺少文件名"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("vestamor")} + c.arguments);
        EXPECT_EQ(line.action, CommandLine::Action::Refused);
        EXPECT_EQ(line.refusal, QString::fromUtf8(c.refusal));
    }
}

TEST(CommandLineUsage, ShowsTheLedgerFileAsAnArgument) {
    // The first line of the usage text must show the ledger file as an optional argument.
    const QString usage = UsageText();
    EXPECT_TRUE(usage.startsWith(QStringLiteral("用法: vestamor [选项] [账本文件]\n"))) << usage.toStdString();
    EXPECT_TRUE(usage.contains(QStringLiteral("命令行上的账本文件"))) << usage.toStdString();
}

// ---- The real program ----------------------------------------------------------------------

struct Result {
    // -1 and crashed stay set when a run times out, so a hung program fails the checks the same
    // way a crash does.
    int code = -1;
    bool crashed = true;
    QString out;
    QString err;
};

// The program copied into a folder of its own, run with a user data folder of the test's, from
// a working directory of the test's; as "nobody" when asked (root writes into any folder).
struct Program {
    Program() {
        for (QTemporaryDir* dir : {&folder, &userData, &work})
            OpenToUnprivileged(dir->path());
        // In Qt's permission flags this value sets read, write and execute for owner, user, group
        // and others, so a child running as another account can create files here.
        QFile::setPermissions(userData.path(), QFileDevice::Permissions(0x7777));
        QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777));
        // The copied program is the only entry in folder, so any other entry found there was made
        // by a run.
        program = folder.path() + QStringLiteral("/vestamor");
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESTAMOR_EXE), program));
        env = QProcessEnvironment::systemEnvironment();
        // Values from the test's own environment must not steer where the ledger is looked for or
        // whether logs appear.
        env.remove(QStringLiteral("VESTAMOR_DATA"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        // On Linux, QStandardPaths builds the user's data folder from XDG_DATA_HOME, so the
        // program's own folder lands under userData.
        env.insert(QStringLiteral("XDG_DATA_HOME"), userData.path());
        // Windows are created on the offscreen platform, which needs no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    ~Program() {
        // Restores the owner's write bit, so the temporary folder can be removed after
        // makeFolderReadOnly.
        QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFileDevice::WriteOwner);
        // A window still running is killed and waited for before the folders are removed.
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished(60000);
        }
    }
    void makeFolderReadOnly() {
        // Read and execute for everyone, write for nobody: the program can start but cannot create
        // anything beside itself, unless it runs as root.
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                             QFileDevice::ReadOther | QFileDevice::ExeOther));
    }
    void start(QProcess& process, const QStringList& arguments, bool unprivileged) {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        // Only a root run drops to the unprivileged account, through setpriv with its
        // supplementary groups cleared; a non-root run already lacks root's power to write
        // anywhere.
        if (unprivileged && ::geteuid() == 0) {
            process.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                                 QStringLiteral("--clear-groups"), program} +
                                                         arguments);
        } else {
            process.start(program, arguments);
        }
    }
    // Waits up to two minutes; on a timeout the child is killed and the default Result, marked
    // crashed, is returned.
    Result run(const QStringList& arguments, bool unprivileged = false) {
        QProcess process;
        start(process, arguments, unprivileged);
        Result result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        // An abnormal exit counts as a crash; the exit code is read either way.
        result.crashed = process.exitStatus() != QProcess::NormalExit;
        result.code = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QStringList everythingIn(const QString& path) const {
        QStringList names;
        // Hidden entries count too, so a stray journal or lock file would be noticed.
        for (const QFileInfo& info : QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            names << info.fileName();
        return names;
    }

    QTemporaryDir folder;
    QTemporaryDir userData;
    QTemporaryDir work;
    QString program;
    QProcessEnvironment env;
    QProcess window;
};

TEST(ProgramCommandLine, HelpVersionAndMistakesExitAtOnceWithoutAWindowOrAFile) {
    Program copy;
    // Were a window made, this platform would not load and the program would abort.
    copy.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    struct Case {
        QStringList arguments;
        int code;
        const char* inOut;
        const char* inErr;
    };
    // Help and version exit 0; mistakes exit 2.
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "用法: vestamor [选项]", ""},
        {{QStringLiteral("-h")}, 0, "--restore <文件>", ""},
        {{QStringLiteral("--version")}, 0, "vestamor " VESTAMOR_VERSION "\n", ""},
        {{QStringLiteral("--version")}, 0, "V1.2 是标题的一部分, 程序的版本是 " VESTAMOR_VERSION, ""},
        {{QStringLiteral("--frobnicate")}, 2, "", "vestamor: 未知的选项: --frobnicate\n"},
        {{QStringLiteral("-q")}, 2, "", "vestamor: 未知的选项: -q\n"},
        {{QStringLiteral("--check"), QStringLiteral("--repair")}, 2, "", "一次只能做一件事"},
        {{QStringLiteral("--data")}, 2, "", "缺少文件名"},
        {{QStringLiteral("ledger.db"), QStringLiteral("other.db")}, 2, "", "多余的参数: other.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Result result = copy.run(c.arguments);
        EXPECT_FALSE(result.crashed) << result.err.toStdString();
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.inOut))) << result.out.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.inErr))) << result.err.toStdString();
        // A mistake prints the usage on standard error and nothing on standard output, while help
        // and version write nothing on standard error.
        if (c.code == 2) {
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
            EXPECT_TRUE(result.err.contains(QStringLiteral("用法: vestamor"))) << result.err.toStdString();
        } else {
            EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        }
        // No run made a ledger or any other file in any of the three folders.
        EXPECT_EQ(copy.everythingIn(copy.folder.path()), QStringList{QStringLiteral("vestamor")});
        EXPECT_TRUE(copy.everythingIn(copy.userData.path()).isEmpty());
        EXPECT_TRUE(copy.everythingIn(copy.work.path()).isEmpty());
    }
}

// Where the ledger commands look tells where the program keeps its ledger: they never create
// one, and name the file they did not find.
TEST(ProgramCommandLine, TheLedgerIsFoundByTheRules) {
    Program copy;
    // The four places the rules can lead to; the message for a missing ledger names the full path.
    const QString beside = copy.folder.path() + QStringLiteral("/vestamor.db");
    const QString inUserData = copy.userData.path() + QStringLiteral("/Vestamor/vestamor.db");
    const QString named = copy.work.path() + QStringLiteral("/family.db");
    const QString set = copy.work.path() + QStringLiteral("/club.db");
    struct Case {
        const char* name;
        QStringList arguments;
        const char* setting;
        bool readOnlyFolder;
        QString expected;
    };
    const Case cases[] = {
        {"beside a writable program", {}, "", false, beside},
        {"--data, relative to the working directory", {QStringLiteral("--data"), QStringLiteral("family.db")}, "", false,
         named},
        {"VESTAMOR_DATA", {}, "club.db", false, set},
        {"--data wins over VESTAMOR_DATA", {QStringLiteral("--data"), named}, "club.db", false, named},
        {"a file alone, relative to the working directory", {QStringLiteral("family.db")}, "", false, named},
        {"a file alone wins over VESTAMOR_DATA", {named}, "club.db", false, named},
        {"read-only program without a ledger: the user's folder", {}, "", true, inUserData},
    };
    // The cases share one Program and run in order; only the last one makes the folder read-only,
    // so the earlier ones find it writable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.readOnlyFolder)
            copy.makeFolderReadOnly();
        // The setting is inserted for every case; club.db is relative, so it resolves within the
        // working directory.
        copy.env.insert(QStringLiteral("VESTAMOR_DATA"), QString::fromUtf8(c.setting));
        // With no ledger anywhere, --check exits 2 and names the file it looked for.
        const Result result = copy.run(QStringList{QStringLiteral("--check")} + c.arguments, c.readOnlyFolder);
        EXPECT_EQ(result.code, 2);
        EXPECT_TRUE(result.err.contains(QStringLiteral("数据文件 %1 不存在").arg(c.expected))) << result.err.toStdString();
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    // Across all the cases, nothing was created anywhere.
    EXPECT_EQ(copy.everythingIn(copy.folder.path()), QStringList{QStringLiteral("vestamor")});
    EXPECT_TRUE(copy.everythingIn(copy.userData.path()).isEmpty());
    EXPECT_TRUE(copy.everythingIn(copy.work.path()).isEmpty());
}

// A program in a folder nobody may write keeps using the ledger that was put beside it.
TEST(ProgramCommandLine, AReadOnlyProgramKeepsTheLedgerBesideIt) {
    Program copy;
    // The ledger is put beside the program before the folder is locked.
    MakeLedgerWithEntries(copy.folder.path(), 2);
    // The ledger is the user's own, as one they made with the program would be: nobody else may
    // read it.
    if (::geteuid() == 0) {
        // Owned by the same account the run switches to, so that account can open it.
        ASSERT_EQ(::chown(QFile::encodeName(copy.folder.filePath(QStringLiteral("vestamor.db"))).constData(), 65534, 65534), 0);
    }
    // Locked after the ledger is in place; the program must still use it rather than the user's
    // data folder.
    copy.makeFolderReadOnly();
    const Result result = copy.run({QStringLiteral("--check")}, true);
    EXPECT_EQ(result.code, 0) << result.out.toStdString() << result.err.toStdString();
    // The user's data folder stays empty.
    EXPECT_TRUE(copy.everythingIn(copy.userData.path()).isEmpty());
}

// Installed where the user may not write, the program makes its ledger in the user's data folder
// on the first start, with its daily copy beside it, and nothing beside the program.
TEST(ProgramCommandLine, AReadOnlyProgramStartsItsLedgerInTheUsersFolder) {
    Program copy;
    copy.makeFolderReadOnly();
    // The child's standard error goes straight to the test's own, since nothing in this process
    // reads it.
    copy.window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(copy.window, {}, true);
    ASSERT_TRUE(copy.window.waitForStarted(60000));
    const QString folder = copy.userData.path() + QStringLiteral("/Vestamor");
    // The first daily copy appearing under backups is taken as the sign that the program is up;
    // the wait also ends if the program quits.
    const bool ready = QTest::qWaitFor(
        [&] {
            return !QDir(folder + QStringLiteral("/backups")).entryList({QStringLiteral("vestamor-*.db")}).isEmpty() ||
                   copy.window.state() == QProcess::NotRunning;
        },
        120000);
    // A program that quit before the copy appeared fails here.
    ASSERT_TRUE(ready && copy.window.state() == QProcess::Running) << "the program did not come up";
    copy.window.kill();
    copy.window.waitForFinished(60000);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/vestamor.db")));
    // Nothing was written beside the program.
    EXPECT_EQ(copy.everythingIn(copy.folder.path()), QStringList{QStringLiteral("vestamor")});
    // The next command finds it there.
    const Result check = copy.run({QStringLiteral("--check")}, true);
    EXPECT_EQ(check.code, 0) << check.out.toStdString();
}

// A file given alone, as a file manager or the menu entry's %f passes it, is the ledger the
// window opens: made there on the first start, with its daily copy beside it.
TEST(ProgramCommandLine, AFileGivenAloneIsTheLedgerTheWindowOpens) {
    Program copy;
    copy.window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The relative name resolves within the working folder.
    copy.start(copy.window, {QStringLiteral("family.vestamor")}, false);
    ASSERT_TRUE(copy.window.waitForStarted(60000));
    // Backups sit beside the ledger and carry its file name: family.vestamor gives family-*.db.
    const QString backups = copy.work.path() + QStringLiteral("/backups");
    const bool ready = QTest::qWaitFor(
        [&] {
            return !QDir(backups).entryList({QStringLiteral("family-*.db")}).isEmpty() ||
                   copy.window.state() == QProcess::NotRunning;
        },
        120000);
    ASSERT_TRUE(ready && copy.window.state() == QProcess::Running) << "the program did not come up";
    copy.window.kill();
    copy.window.waitForFinished(60000);
    EXPECT_TRUE(QFile::exists(copy.work.path() + QStringLiteral("/family.vestamor")));
    EXPECT_EQ(copy.everythingIn(copy.folder.path()), QStringList{QStringLiteral("vestamor")});
    EXPECT_TRUE(copy.everythingIn(copy.userData.path()).isEmpty());
    // The same file named alone is the one a command then reads.
    const Result check = copy.run({QStringLiteral("family.vestamor"), QStringLiteral("--check")});
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    // A successful command reports on standard output.
    EXPECT_FALSE(check.out.isEmpty());
    EXPECT_TRUE(check.err.isEmpty()) << check.err.toStdString();
}

// What a ledger command did is its output; why it failed is on standard error, so that a script
// can keep the one and show the other.
TEST(ProgramCommandLine, LedgerCommandsReportOnStandardOutputAndFailOnStandardError) {
    Program copy;
    MakeLedgerWithEntries(copy.folder.path(), 2);
    const QString copyFile = copy.work.path() + QStringLiteral("/copy.db");
    struct Case {
        QStringList arguments;
        int code;
        const char* inOut;  // empty: nothing on standard output
        const char* inErr;  // empty: nothing on standard error
    };
    // The cases depend on their order: the first backup makes copy.db, the second finds it and
    // refuses, and the last one restores from it.
    const Case cases[] = {
        {{QStringLiteral("--check")}, 0, "", ""},
        {{QStringLiteral("--backup"), QStringLiteral("copy.db")}, 0, "已备份账本到", ""},
        {{QStringLiteral("--backup"), QStringLiteral("copy.db")}, 2, "", "已存在"},
        {{QStringLiteral("--check"), QStringLiteral("missing.db")}, 2, "", "不存在"},
        {{QStringLiteral("--repair"), QStringLiteral("missing.db")}, 2, "", "不存在"},
        {{QStringLiteral("--restore"), QStringLiteral("missing.db")}, 2, "", "备份文件无法打开"},
        {{QStringLiteral("--backup"), QStringLiteral("other.db"), QStringLiteral("--data"),
          copy.work.path() + QStringLiteral("/no/such/folder/vestamor.db")},
         2, "", "不存在"},
        {{QStringLiteral("--restore"), QStringLiteral("copy.db")}, 0, "已用", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Result result = copy.run(c.arguments);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.code, c.code) << result.out.toStdString() << result.err.toStdString();
        // Success always writes something on standard output; failure writes nothing there.
        if (c.code == 0)
            EXPECT_FALSE(result.out.isEmpty());
        else
            EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.inOut))) << result.out.toStdString();
        // An empty inErr means nothing may appear on standard error.
        if (*c.inErr == 0)
            EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        else
            EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.inErr))) << result.err.toStdString();
        // A failure is one sentence for the user, never the usage text.
        EXPECT_FALSE(result.err.contains(QStringLiteral("用法"))) << result.err.toStdString();
    }
    // The copy made by the first backup is still there.
    EXPECT_TRUE(QFile::exists(copyFile));
}

// A bill is listed first, posted only with --yes, and never posted twice.
TEST(ProgramCommandLine, ImportListsABillThenPostsItOnceWithYes) {
    Program copy;
    MakeLedgerWithEntries(copy.folder.path(), 0);
    const QString bill = copy.work.path() + QStringLiteral("/alipay.csv");
    {
        // The bill is written in GB18030 with CRLF line ends: a header block, a column line, then
        // three rows.
        QFile file(bill);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder gb("GB18030");
        file.write(gb(QStringLiteral(
            "------------------------------------------------------------------------------------\r\n"
            "导出信息：\r\n姓名：张三\r\n共3笔记录\r\n"
            "------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------\r\n"
            "交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\r\n"
            "2024-03-05 12:00:00,餐饮美食,面馆  ,/,牛肉面,支出,12.50,余额,交易成功,2024030522001\t,M001\t,,\r\n"
            "2024-03-03 09:00:00,投资理财,余额宝,/,余额宝-转入,不计收支,500.00,余额,交易成功,2024030322003\t,,,\r\n"
            "2024-03-02 20:00:00,转账红包,李四,li***,转账,收入,100.00,余额,交易成功,2024030222004\t,,,\r\n")));
    }
    // The account to post to, given in the --account=NAME form.
    const QString account = QStringLiteral("--account=") + QStringLiteral("共同账户");
    // The ledger's bytes before any import, kept to prove that the preview writes nothing.
    const QByteArray before = FileBytes(copy.folder.filePath(QStringLiteral("vestamor.db")));
    struct Case {
        QStringList arguments;
        int code;
        const char* inOut;
    };
    // Each case sees the ledger as the previous ones left it: a preview with the account exits 0,
    // --yes then posts two of the three rows, repeating it exits 1, and --check then counts 2
    // records.
    const Case cases[] = {
        // No account known for 余额 yet: nothing to post, the rows wait.
        {{QStringLiteral("--import"), bill}, 1, "不知道“余额”是哪个账户"},
        {{QStringLiteral("--import"), bill, account}, 0, "只是预览"},
        {{QStringLiteral("--import"), bill, account, QStringLiteral("--yes")}, 0, "已导入 2 行"},
        {{QStringLiteral("--import"), bill, account, QStringLiteral("--yes")}, 1, "已导入 2 行, 疑似重复 0 行"},
        {{QStringLiteral("--check")}, 0, "2 条记录"},
        // The method was remembered with the account it was posted to.
        {{QStringLiteral("--import"), bill}, 1, "已导入 2 行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Result result = copy.run(c.arguments);
        EXPECT_FALSE(result.crashed);
        EXPECT_EQ(result.code, c.code) << result.out.toStdString() << result.err.toStdString();
        EXPECT_TRUE(result.out.contains(QString::fromUtf8(c.inOut))) << result.out.toStdString();
        EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
        // Only the preview case compares the file's bytes.
        if (&c == &cases[1]) {
            EXPECT_EQ(FileBytes(copy.folder.filePath(QStringLiteral("vestamor.db"))), before);
        }
    }
    // The ledger file itself, given as a bill, exits 1 with its reason on standard error only.
    const Result picture = copy.run({QStringLiteral("--import"), copy.folder.filePath(QStringLiteral("vestamor.db"))});
    EXPECT_EQ(picture.code, 1) << picture.err.toStdString();
    EXPECT_TRUE(picture.out.isEmpty());
    EXPECT_FALSE(picture.err.isEmpty());
    // A bill that does not exist exits 2.
    const Result missing = copy.run({QStringLiteral("--import"), copy.work.path() + QStringLiteral("/none.csv")});
    EXPECT_EQ(missing.code, 2);
    // While a running program holds the ledger nothing is imported.
    LedgerUseLock running;
    // The shared hold is taken by this test process, not by a child, and makes the import exit 3.
    ASSERT_TRUE(running.holdShared(copy.folder.filePath(QStringLiteral("vestamor.db")), 0));
    const Result inUse = copy.run({QStringLiteral("--import"), bill, account, QStringLiteral("--yes")});
    EXPECT_EQ(inUse.code, 3) << inUse.out.toStdString() << inUse.err.toStdString();
    EXPECT_TRUE(inUse.err.contains(QStringLiteral("正被"))) << inUse.err.toStdString();
}

// The ledger commands take a ledger's passphrase from VESTAMOR_DB_KEY; without a terminal to
// ask on and without the setting they refuse, changing nothing. A backup carries the same key.
TEST(ProgramCommandLine, LedgerCommandsTakeThePassphraseFromTheSetting) {
    Program copy;
    MakeLedgerWithEntries(copy.folder.path(), 2);
    {
        Database made;
        bool firstRun = false;
        // Opens the ledger beside the program in this process and gives it a passphrase, so the
        // runs below meet a ledger that needs the key.
        ASSERT_TRUE(OpenDataFileIn(copy.folder.path(), made, firstRun));
        SetLedgerPassphrase(made, QStringLiteral("家里的密码"));
        UseLedgerKey(QByteArray());
    }
    // Taken before the failing runs; a wrong key must leave the file unchanged.
    const QByteArray before = FileBytes(copy.folder.filePath(QStringLiteral("vestamor.db")));
    // The child has no terminal to ask on, so without the setting it exits 2 and names the
    // variable.
    const Result none = copy.run({QStringLiteral("--check")});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("VESTAMOR_DB_KEY"))) << none.err.toStdString();
    copy.env.insert(QStringLiteral("VESTAMOR_DB_KEY"), QStringLiteral("别人的密码"));
    const Result wrong = copy.run({QStringLiteral("--check")});
    EXPECT_EQ(wrong.code, 2);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("不对"))) << wrong.err.toStdString();
    EXPECT_EQ(FileBytes(copy.folder.filePath(QStringLiteral("vestamor.db"))), before);

    copy.env.insert(QStringLiteral("VESTAMOR_DB_KEY"), QStringLiteral("家里的密码"));
    const Result check = copy.run({QStringLiteral("--check")});
    EXPECT_EQ(check.code, 0) << check.err.toStdString();
    EXPECT_TRUE(check.out.contains(QStringLiteral("2 条记录"))) << check.out.toStdString();
    // Backup and restore both run with the key; afterwards, removing the setting makes --check
    // fail again, so the restored ledger still needs the key.
    const Result backup = copy.run({QStringLiteral("--backup"), QStringLiteral("copy.db")});
    EXPECT_EQ(backup.code, 0) << backup.err.toStdString();
    const Result restore = copy.run({QStringLiteral("--restore"), QStringLiteral("copy.db")});
    EXPECT_EQ(restore.code, 0) << restore.err.toStdString();
    copy.env.remove(QStringLiteral("VESTAMOR_DB_KEY"));
    EXPECT_EQ(copy.run({QStringLiteral("--check")}).code, 2);
}

TEST(ProgramCommandLine, LogsAreSilentUnlessAskedForAndNeverShowTheKey) {
    Program copy;
    // The test process's own value is kept so it can be restored afterwards.
    const QByteArray key = qgetenv("VESTAMOR_DB_KEY");
    const QString secret = QStringLiteral("key-that-must-not-be-logged");
    // Set in this process too, before MakeCrashedLedger runs here.
    qputenv("VESTAMOR_DB_KEY", secret.toUtf8());
    MakeCrashedLedger(copy.folder.path());
    copy.env.insert(QStringLiteral("VESTAMOR_DB_KEY"), secret);
    // --recover lets --check mend the crashed ledger and exit 0; with no logging rules, standard
    // error stays empty.
    const Result quiet = copy.run({QStringLiteral("--check"), QStringLiteral("--recover")});
    EXPECT_EQ(quiet.code, 0) << quiet.out.toStdString();
    EXPECT_TRUE(quiet.err.isEmpty()) << quiet.err.toStdString();

    // A second crashed ledger in its own folder, for the run with logging on.
    ASSERT_TRUE(QDir().mkpath(copy.folder.path() + QStringLiteral("/again")));
    MakeCrashedLedger(copy.folder.path() + QStringLiteral("/again"));
    // Turns on every vestamor logging category in the child.
    copy.env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vestamor.*=true"));
    const Result told = copy.run({QStringLiteral("--check"), QStringLiteral("--recover"), QStringLiteral("--data"),
                                  copy.folder.path() + QStringLiteral("/again/vestamor.db")});
    // The test process's earlier value is put back, or removed if it had none.
    if (key.isEmpty())
        qunsetenv("VESTAMOR_DB_KEY");
    else
        qputenv("VESTAMOR_DB_KEY", key);
    EXPECT_EQ(told.code, 0) << told.out.toStdString();
    // The logs name the ledger file, the unfinished journal and the exit code, yet never the key.
    EXPECT_TRUE(told.err.contains(QStringLiteral("账本文件:"))) << told.err.toStdString();
    EXPECT_TRUE(told.err.contains(QStringLiteral("未完成写入的日志"))) << told.err.toStdString();
    EXPECT_TRUE(told.err.contains(QStringLiteral("退出码"))) << told.err.toStdString();
    EXPECT_FALSE(told.err.contains(secret)) << told.err.toStdString();
}

// ---- The window ----------------------------------------------------------------------------

TEST(ProgramWindow, TheTitleNamesTheLedgerFileInUse) {
    BoxRecorder boxes;
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/family.db");
    // The ledger path is the second part of what the form is given; the first part is empty.
    TForm1 form({QString(), path});
    // The first-run guide does nothing and the login succeeds at once as 管理员, so no dialog waits
    // for input.
    form.runGuide = [] {};
    form.runLogin = [](Database&, QString& user) {
        user = QStringLiteral("管理员");
        return true;
    };
    // Before FormCreate the title names no file.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmoor V1.2"));
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(form.DataFileOpen) << form.DataFileFailure.toStdString();
    // After opening, the title gains " - " and the full ledger path, and the file now exists.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmoor V1.2 - ") + path);
    EXPECT_TRUE(QFile::exists(path));
    // The daily copy runs in the background; the test waits up to two minutes before reading its
    // result.
    ASSERT_TRUE(form.dailyBackup->wait(120000));
    // The day's copy carries the ledger's own name, beside it.
    EXPECT_TRUE(form.dailyBackup->result().path.startsWith(folder.path() + QStringLiteral("/backups/family-")))
        << form.dailyBackup->result().path.toStdString();
    EXPECT_TRUE(form.dailyBackup->result().made) << form.dailyBackup->result().failure.toStdString();
}

}  // namespace
