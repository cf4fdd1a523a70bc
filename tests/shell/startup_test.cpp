/*
 * Tests the start-up of the main form TForm1, each test on a fresh temporary folder. It covers the
 * first-run guide before the login, batch numbers that rise with each login, a cancelled or
 * repeated login, a data file that cannot be opened, closing, the daily copy of the ledger, a
 * read-only ledger started by an unprivileged child process, and a ledger passphrase asked for
 * before the login. StartupDriver polls for modal windows and answers them as a user would. Other
 * tests replace the form's runGuide, runLogin and askLedgerPassphrase hooks with lambdas, so
 * FormCreate runs without real dialogs, and BoxRecorder is used to read the message boxes shown.
 */
#include "box_recorder.h"
#include "find_child.h"
#include "ledger_files_support.h"
#include "temp_ledger.h"

#include "data/data_file.h"
#include "data/dataset.h"
#include "data/ledger_key.h"
#include "help/help_forms.h"
#include "login/login_form.h"
#include "shell/main_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::Child;
using vestamor::testing::ScalarInt;
using namespace vestamor::testing;

namespace {

// Answers the modal windows of start-up as a person would and notes the order they came in:
// the guide is closed with its button, the login gets the password typed and Enter.
class StartupDriver : public QObject {
public:
    // The timer polls every 20 ms from construction on, so the driver must exist before FormCreate
    // opens its first modal window; each test declares it before the form for that reason.
    explicit StartupDriver(QString password, bool cancelLogin = false)
        : password_(std::move(password)), cancelLogin_(cancelLogin) {
        connect(&poll_, &QTimer::timeout, this, &StartupDriver::answer);
        poll_.start(20);
    }
    QStringList seen;

private:
    // A modal already seen is skipped through last_, so a dialog that stays open across several
    // ticks is answered only once; last_ is set before the type checks, so a modal of any other
    // type is remembered and left alone.
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last_)
            return;
        last_ = modal;
        if (auto* guide = qobject_cast<TFinaHelpForm*>(modal)) {
            seen << QStringLiteral("guide");
            QTest::mouseClick(Child<QPushButton>(guide, "RzButton1"), Qt::LeftButton);
        } else if (auto* login = qobject_cast<TLoginForm*>(modal)) {
            seen << QStringLiteral("login");
            if (cancelLogin_) {
                // With cancelLogin the second button is pressed instead of typing, which is what
                // makes FormCreate return false in the cancel test.
                QTest::mouseClick(Child<QPushButton>(login, "RzBitBtn2"), Qt::LeftButton);
            } else {
                Child<QLineEdit>(login, "Edit2")->setText(password_);
                QTest::mouseClick(Child<QPushButton>(login, "RzBitBtn1"), Qt::LeftButton);
            }
        }
    }

    QString password_;
    bool cancelLogin_;
    QTimer poll_;
    // A QPointer turns null when its dialog is deleted, so a later dialog created at the same
    // address is not mistaken for the one already answered.
    QPointer<QWidget> last_;
};

}  // namespace

// Three starts share one folder, and each form is destroyed before the next opens the same file.
// Only the first start shows the guide, and the batch numbers 1, 2 and 3 show that the number is
// kept in the ledger and raised by one on each login.
TEST(Startup, FirstRunShowsTheGuideBeforeTheLoginAndBatchNumbersFollowLogins) {
    QTemporaryDir folder;
    {
        StartupDriver driver(QStringLiteral("123"));
        TForm1 form({folder.path()});
        ASSERT_TRUE(form.FormCreate());
        EXPECT_TRUE(form.FirstRun);
        EXPECT_EQ(driver.seen, (QStringList{QStringLiteral("guide"), QStringLiteral("login")}));
        EXPECT_EQ(form.LoginUser, QStringLiteral("管理员"));
        EXPECT_EQ(Child<QLabel>(&form, "edUserName")->text(), QStringLiteral("管理员"));
        EXPECT_EQ(form.OperBatchNo, 1);
        EXPECT_TRUE(form.Ready);
    }
    for (int expected : {2, 3}) {
        StartupDriver driver(QStringLiteral("123"));
        TForm1 form({folder.path()});
        ASSERT_TRUE(form.FormCreate());
        EXPECT_FALSE(form.FirstRun);
        EXPECT_EQ(driver.seen, QStringList{QStringLiteral("login")});
        EXPECT_EQ(form.OperBatchNo, expected);
    }
}

// A cancelled login takes no batch number and writes no OperBatchNo row in dIDInfo, so the next
// successful start on the same folder still gets 1 rather than 2.
TEST(Startup, LeavingTheLoginEndsStartUpWithoutABatchNumber) {
    QTemporaryDir folder;
    {
        StartupDriver driver(QString(), true);
        TForm1 form({folder.path()});
        EXPECT_FALSE(form.FormCreate());
        EXPECT_FALSE(form.Ready);
        EXPECT_EQ(form.OperBatchNo, 0);
        EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select count(*) from dIDInfo where IDType='OperBatchNo'")), 0);
    }
    StartupDriver driver(QStringLiteral("123"));
    TForm1 form({folder.path()});
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(form.OperBatchNo, 1);
}

// The guide hook does nothing, and the login is built by hand so one callback can give two
// passwords.
TEST(Startup, AWrongPasswordKeepsTheLoginOpenUntilTheRightOne) {
    QTemporaryDir folder;
    BoxRecorder boxes;
    TForm1 form({folder.path()});
    form.runGuide = [] {};
    int attempts = 0;
    form.runLogin = [&attempts](Database& conn, QString& user) {
        TLoginForm login;
        login.loadUsers(conn);
        // The zero-delay single shot runs only once exec has started its event loop. The wrong
        // password 999 must leave the dialog open, with exactly one box, so that the second click
        // with 123 can accept it; attempts therefore ends at 2.
        QTimer::singleShot(0, &login, [&] {
            Child<QLineEdit>(&login, "Edit2")->setText(QStringLiteral("999"));
            QTest::mouseClick(Child<QPushButton>(&login, "RzBitBtn1"), Qt::LeftButton);
            ++attempts;
            Child<QLineEdit>(&login, "Edit2")->setText(QStringLiteral("123"));
            QTest::mouseClick(Child<QPushButton>(&login, "RzBitBtn1"), Qt::LeftButton);
            ++attempts;
        });
        if (login.exec() != QDialog::Accepted)
            return false;
        user = login.userName();
        return true;
    };
    ASSERT_TRUE(form.FormCreate());
    EXPECT_EQ(attempts, 2);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("无效的用户或密码！"));
}

// 4096 bytes of 'x' at the ledger's path make a file that cannot be opened as a ledger. FormCreate
// still returns true and the window opens, but the login is never asked, the connection stays
// closed, one box names the file and the user label stays empty.
TEST(Startup, AFileThatCannotBeOpenedIsNamedAndTheWindowOpensEmpty) {
    QTemporaryDir folder;
    QFile junk(folder.path() + QStringLiteral("/vestamor.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    BoxRecorder boxes;
    TForm1 form({folder.path()});
    bool loginAsked = false;
    // The assignment both records the call and returns true from the hook.
    form.runLogin = [&](Database&, QString&) { return loginAsked = true; };
    EXPECT_TRUE(form.FormCreate());
    EXPECT_FALSE(loginAsked);
    EXPECT_FALSE(form.Ready);
    EXPECT_FALSE(form.conn.isOpen());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral("vestamor.db")));
    EXPECT_EQ(Child<QLabel>(&form, "edUserName")->text(), QString());
}

TEST(Startup, CloseStepClosesTheConnection) {
    QTemporaryDir folder;
    TForm1 form({folder.path()});
    form.runGuide = [] {};
    form.runLogin = [](Database&, QString& user) {
        user = QStringLiteral("管理员");
        return true;
    };
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(form.conn.isOpen());
    form.close();
    EXPECT_FALSE(form.conn.isOpen());
}

// The copy is made beside the window and waited on for up to 60 s. It is named backups/vestamor-
// plus the day as yyyyMMdd plus .db, and it is compared with the ledger only after the block has
// destroyed the form.
TEST(Startup, TheFirstStartOfADayLeavesACopyOfTheLedger) {
    QTemporaryDir folder;
    {
        BoxRecorder boxes;
        TForm1 form({folder.path()});
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
        ASSERT_TRUE(form.FormCreate());
        ASSERT_TRUE(form.dailyBackup);
        ASSERT_TRUE(form.dailyBackup->wait(60000));
        EXPECT_TRUE(form.dailyBackup->result().made) << form.dailyBackup->result().failure.toStdString();
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    const QString copy = folder.path() + QStringLiteral("/backups/vestamor-") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".db");
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(Fingerprint(copy), Fingerprint(folder.path() + QStringLiteral("/vestamor.db")));
}

// A daily copy that cannot be made is said in the status pane and no copy is left under the
// day's name, so that the next start tries again.
TEST(Startup, ADailyCopyThatFailsIsShownAndLeavesNothing) {
    QTemporaryDir folder;
    {
        // The copies' folder cannot be made: a file has its name.
        QFile blocker(folder.path() + QStringLiteral("/backups"));
        // A plain file named backups takes the folder's place; the scope closes it before the
        // start.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    BoxRecorder boxes;
    TForm1 form({folder.path()});
    form.runGuide = [] {};
    form.runLogin = [](Database&, QString& user) {
        user = QStringLiteral("管理员");
        return true;
    };
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(form.dailyBackup->wait(60000));
    EXPECT_FALSE(form.dailyBackup->result().made);
    auto* status = Child<QLabel>(&form, "RzStatusPane1");
    // The status pane may change only after wait has returned, so its text is polled for up to 5
    // s.
    ASSERT_TRUE(QTest::qWaitFor([status] { return status->text().contains(QStringLiteral("自动备份没有做成")); }, 5000))
        << status->text().toStdString();
    EXPECT_TRUE(status->text().contains(QStringLiteral("下次启动时会再试"))) << status->text().toStdString();
}

// Run only inside a copy of this program started by the test below, as an ordinary user.
TEST(ReadOnlyStartChild, OpensWithTheNotice) {
    // The parent test sets this variable, so an ordinary run of the suite skips the test.
    const QString folder = qEnvironmentVariable("VESTAMOR_TEST_READONLY_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as a child of ReadOnlyLedgerOpensWithANotice";
    BoxRecorder boxes;
    TForm1 form({folder});
    form.runLogin = [](Database&, QString& user) {
        user = QStringLiteral("管理员");
        return true;
    };
    ASSERT_TRUE(form.FormCreate());
    EXPECT_TRUE(form.DataFileOpen);
    EXPECT_TRUE(form.conn.isReadOnly());
    EXPECT_TRUE(form.Ready);
    // A ledger that cannot be written takes no batch number, shows no box, and gives its notice in
    // the status pane instead.
    EXPECT_EQ(form.OperBatchNo, 0);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    EXPECT_EQ(Child<QLabel>(&form, "RzStatusPane1")->text(), QStringLiteral("账本文件只读, 所做修改无法保存"));
}

// Copies this test program into a folder open to unprivileged users and makes a ledger with two
// entries. The ledger is then left with read permission only and its folder with read and execute
// only. The copy runs only the child test, unprivileged and offscreen, and must exit with 0 and
// one passed test.
TEST(Startup, ReadOnlyLedgerOpensWithANotice) {
    QTemporaryDir programDir;
    OpenToUnprivileged(programDir.path());
    const QString program = programDir.path() + QStringLiteral("/shell_tests");
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QTemporaryDir folder;
    OpenToUnprivileged(folder.path());
    MakeLedgerWithEntries(folder.path(), 2);
    const QString ledger = folder.path() + QStringLiteral("/vestamor.db");
    const QByteArray bytes = FileBytes(ledger);
    ASSERT_TRUE(QFile::setPermissions(ledger, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                         QFileDevice::ReadOther | QFileDevice::ExeOwner |
                                                         QFileDevice::ExeGroup | QFileDevice::ExeOther));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESTAMOR_TEST_READONLY_FOLDER"), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString output;
    EXPECT_EQ(RunUnprivileged(program, {QStringLiteral("--gtest_filter=ReadOnlyStartChild.*")}, env, &output), 0)
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    // The ledger's bytes must be unchanged, and the folder must hold nothing but the ledger, so
    // the read-only start leaves no copy or side file behind.
    EXPECT_EQ(FileBytes(ledger), bytes);
    EXPECT_EQ(FilesIn(folder.path()), QStringList{QStringLiteral("vestamor.db")});
    // Owner write is given back to the folder so QTemporaryDir can remove it afterwards.
    QFile::setPermissions(folder.path(), QFile::permissions(folder.path()) | QFileDevice::WriteOwner);
}

// A ledger with a passphrase is asked for it before the login: a wrong one is said and asked
// again, giving up ends the start without an empty window.
TEST(Startup, ALedgerWithAPassphraseAsksForItBeforeTheLogin) {
    // The first block makes the ledger and sets its passphrase. UseLedgerKey with an empty array
    // is called before each later start, so each start has to obtain the passphrase through its
    // own hook.
    QTemporaryDir folder;
    {
        Database made;
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileIn(folder.path(), made, firstRun));
        SetLedgerPassphrase(made, QStringLiteral("芝麻开门"));
        UseLedgerKey(QByteArray());
    }
    {
        QStringList prompts;
        QStringList answers{QStringLiteral("芝麻关门"), QStringLiteral("芝麻开门")};
        TForm1 form({folder.path()});
        // Answers are taken in order, first the wrong one and then the right one. The second
        // prompt must say the first was wrong, and the login hook checks that the connection is
        // already open when the login is asked.
        form.askLedgerPassphrase = [&](const QString& prompt) -> std::optional<QString> {
            prompts << prompt;
            return answers.takeFirst();
        };
        bool loginAsked = false;
        form.runLogin = [&](Database& conn, QString& user) {
            loginAsked = conn.isOpen();
            user = QStringLiteral("管理员");
            return true;
        };
        EXPECT_TRUE(form.FormCreate());
        EXPECT_TRUE(loginAsked);
        ASSERT_EQ(prompts.size(), 2);
        EXPECT_TRUE(prompts[0].contains(QStringLiteral("账本密码")));
        EXPECT_TRUE(prompts[1].contains(QStringLiteral("不对")));
        EXPECT_TRUE(LedgerHasPassphrase());
    }
    UseLedgerKey(QByteArray());
    {
        BoxRecorder boxes;
        TForm1 form({folder.path()});
        // Giving up with nullopt ends the start: FormCreate returns false, the login is never
        // asked and the form is not Ready.
        form.askLedgerPassphrase = [](const QString&) -> std::optional<QString> { return std::nullopt; };
        bool loginAsked = false;
        form.runLogin = [&](Database&, QString&) { return loginAsked = true; };
        EXPECT_FALSE(form.FormCreate());
        EXPECT_FALSE(loginAsked);
        EXPECT_FALSE(form.Ready);
        EXPECT_FALSE(LedgerHasPassphrase());
    }
}
