/*
 * Tests the login dialog against a temporary ledger whose "User" rows in dSysCfg can be replaced.
 * Each test builds a form, calls loadUsers on the ledger connection before showing it, then drives
 * it with simulated keys and clicks. A BoxRecorder created before the form captures any message
 * boxes it shows. The checks cover whether a typed password ends the dialog, list order and the
 * fallback to the default user, window texts and focus moves, the three ways to cancel, and the
 * environment setting that replaces the built-in default password.
 */
#include "box_recorder.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "common/passwords.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "login/login_form.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::Child;
using vestamor::testing::ShowActive;
using vestamor::testing::TempLedger;

namespace {

// The dialog's controls, found by their names in the window layout.
QComboBox* UserList(TLoginForm& form) { return Child<QComboBox>(&form, "RzComboBox1"); }
QLineEdit* PasswordEdit(TLoginForm& form) { return Child<QLineEdit>(&form, "Edit2"); }
QPushButton* LoginButton(TLoginForm& form) { return Child<QPushButton>(&form, "RzBitBtn1"); }
QPushButton* ExitButton(TLoginForm& form) { return Child<QPushButton>(&form, "RzBitBtn2"); }
QLabel* DefaultUserHint(TLoginForm& form) { return Child<QLabel>(&form, "Label3"); }

// Each pair is stored with its password hashed, so an empty list leaves no "User" rows at all
// rather than restoring the seeded one.
void replaceUsers(Database& conn, const QList<std::pair<QString, QString>>& users) {
    conn.exec(QStringLiteral("delete from dSysCfg where ItemName='User'"));
    Dataset query(&conn);
    // The condition 1=2 matches no row, so the dataset opens empty but carries dSysCfg's columns,
    // ready for the rows AddCfgItem appends.
    query.setSql(QStringLiteral("select * from dSysCfg where 1=2"));
    query.setUpdateTable(QStringLiteral("dSysCfg"));
    query.open();
    int recNo = 0;
    for (const auto& [name, password] : users)
        AddCfgItem(query, recNo, QStringLiteral("User"), name, HashPassword(password));
}

// Types the password and presses Enter twice, as a user does: the first Enter moves on to the
// login button, which submits.
void typePasswordAndEnter(TLoginForm& form, const QString& password) {
    // Selecting everything first makes the typed text replace whatever the field held, so each
    // case tests exactly the string it names.
    PasswordEdit(form)->setFocus();
    PasswordEdit(form)->selectAll();
    QTest::keyClicks(PasswordEdit(form), password);
    QTest::keyClick(PasswordEdit(form), Qt::Key_Return);
}

}  // namespace

// pick is the row index chosen in the user list, and accepted is whether the dialog should end
// with Accepted.
struct LoginCase {
    const char* name;
    QList<std::pair<QString, QString>> users;  // empty: no "User" rows at all
    int pick;
    QString typed;
    bool accepted;
};

class LoginCases : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginCases, PasswordDecidesWhetherTheDialogEnds) {
    const LoginCase& c = GetParam();
    TempLedger ledger;
    // An empty list usually means keeping the seeded administrator. Only the case named
    // no_user_rows clears the rows, so one empty list covers both the seeded user and the fallback
    // when no user rows exist.
    if (!c.users.isEmpty() || QString::fromLatin1(c.name) == QLatin1String("no_user_rows"))
        replaceUsers(ledger.conn, c.users);
    // Created before the form, so boxes raised during the login attempt are recorded.
    BoxRecorder boxes;
    TLoginForm form;
    form.loadUsers(ledger.conn);
    ASSERT_TRUE(ShowActive(&form));
    // The index, not the name, decides whose hash is checked. With two users named 张三, typing
    // "two" fails at index 0 ("one") and passes at index 1.
    UserList(form)->setCurrentIndex(c.pick);
    typePasswordAndEnter(form, c.typed);
    EXPECT_EQ(form.result() == QDialog::Accepted, c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(boxes.shown().isEmpty());
    } else {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("无效的用户或密码！"));
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("友情提示"));
        EXPECT_TRUE(form.isVisible());
        // The wrong text stays, wholly selected, so typing replaces it.
        EXPECT_EQ(PasswordEdit(form)->text(), c.typed);
        EXPECT_EQ(PasswordEdit(form)->selectedText(), c.typed);
        EXPECT_TRUE(PasswordEdit(form)->hasFocus());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Login, LoginCases,
    ::testing::Values(
        LoginCase{"seeded_admin_default_password", {}, 0, QStringLiteral("123"), true},
        LoginCase{"seeded_admin_wrong_password", {}, 0, QStringLiteral("124"), false},
        LoginCase{"no_user_rows", {}, 0, QStringLiteral("123"), true},
        LoginCase{"empty_password_user", {{QStringLiteral("小甲"), QString()}}, 0, QString(), true},
        LoginCase{"empty_password_user_typed_text", {{QStringLiteral("小甲"), QString()}}, 0, QStringLiteral("x"), false},
        LoginCase{"letter_case_differs", {{QStringLiteral("小乙"), QStringLiteral("Abc")}}, 0, QStringLiteral("abc"), false},
        LoginCase{"trailing_blank", {{QStringLiteral("小乙"), QStringLiteral("abc")}}, 0, QStringLiteral("abc "), false},
        LoginCase{"same_name_first_entry",
                  {{QStringLiteral("张三"), QStringLiteral("one")}, {QStringLiteral("张三"), QStringLiteral("two")}}, 0,
                  QStringLiteral("two"), false},
        LoginCase{"same_name_second_entry",
                  {{QStringLiteral("张三"), QStringLiteral("one")}, {QStringLiteral("张三"), QStringLiteral("two")}}, 1,
                  QStringLiteral("two"), true}),
    [](const ::testing::TestParamInfo<LoginCase>& info) { return std::string(info.param.name); });

TEST(LoginForm, UserListFollowsRecNoAndFallsBackToTheDefaultUser) {
    TempLedger ledger;
    TLoginForm form;
    form.loadUsers(ledger.conn);
    ASSERT_EQ(UserList(form)->count(), 1);
    EXPECT_EQ(UserList(form)->itemText(0), QStringLiteral("管理员"));

    replaceUsers(ledger.conn, {{QStringLiteral("甲"), QStringLiteral("1")}, {QStringLiteral("乙"), QStringLiteral("2")}});
    // For two rows numbered 1 and 2, 3 - RecNo swaps them to 2 and 1. 乙 is then expected first,
    // which shows the list follows RecNo and not insertion order.
    ledger.conn.exec(QStringLiteral("update dSysCfg set RecNo = 3 - RecNo where ItemName='User'"));
    form.loadUsers(ledger.conn);
    ASSERT_EQ(UserList(form)->count(), 2);
    EXPECT_EQ(UserList(form)->itemText(0), QStringLiteral("乙"));
    EXPECT_EQ(UserList(form)->currentIndex(), 0);

    // With no user rows left, the form falls back to the single default user. Its item data holds
    // a hash that must match "123".
    replaceUsers(ledger.conn, {});
    form.loadUsers(ledger.conn);
    ASSERT_EQ(UserList(form)->count(), 1);
    EXPECT_EQ(UserList(form)->itemText(0), QStringLiteral("管理员"));
    EXPECT_TRUE(PasswordMatches(UserList(form)->itemData(0).toString(), QStringLiteral("123")));
}

TEST(LoginForm, WindowTextsAndTabOrder) {
    TLoginForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmoor  -- 用户登录"));
    EXPECT_EQ(LoginButton(form)->text(), QStringLiteral("登录"));
    EXPECT_EQ(ExitButton(form)->text(), QStringLiteral("退出"));
    EXPECT_EQ(DefaultUserHint(form)->text(), QStringLiteral("默认用户名:管理员 密码:123"));
    // The dialog keeps this fixed size.
    EXPECT_EQ(form.size(), QSize(377, 203));
    ASSERT_TRUE(ShowActive(&form));
    // The password field has the focus when the window opens.
    EXPECT_TRUE(PasswordEdit(form)->hasFocus());
    // Enter in the user list moves to the password field.
    UserList(form)->setFocus();
    QTest::keyClick(UserList(form), Qt::Key_Return);
    EXPECT_TRUE(PasswordEdit(form)->hasFocus());
}

TEST(LoginForm, EscapeExitAndCloseBoxAllCancel) {
    // Each way gets a fresh form, so a rejection left over from an earlier way cannot be counted.
    // Each must emit rejected exactly once.
    for (int way = 0; way < 3; ++way) {
        TLoginForm form;
        ASSERT_TRUE(ShowActive(&form));
        QSignalSpy rejected(&form, &QDialog::rejected);
        if (way == 0)
            QTest::keyClick(PasswordEdit(form), Qt::Key_Escape);
        else if (way == 1)
            QTest::mouseClick(ExitButton(form), Qt::LeftButton);
        else
            form.close();
        EXPECT_EQ(rejected.count(), 1) << "way " << way;
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
}

TEST(LoginForm, ClickingLoginChecksOnce) {
    TempLedger ledger;
    BoxRecorder boxes;
    TLoginForm form;
    form.loadUsers(ledger.conn);
    ASSERT_TRUE(ShowActive(&form));
    QTest::keyClicks(PasswordEdit(form), QStringLiteral("wrong"));
    QTest::mouseClick(LoginButton(form), Qt::LeftButton);
    // A wrong password clicked once must raise exactly one box, not one per handler. The correct
    // password then accepts on the same, still-open form.
    EXPECT_EQ(boxes.shown().size(), 1);
    PasswordEdit(form)->setText(QStringLiteral("123"));
    QTest::mouseClick(LoginButton(form), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(LoginForm, DefaultPasswordSettingReplacesTheBuiltInOne) {
    // Set before the form is built, because the hint text is checked right after construction. The
    // variable is cleared before loadUsers, so the match against "4321" can only come from the
    // hash the ledger stored when it was seeded.
    qputenv("VESTAMOR_DEFAULT_PASSWORD", "4321");
    TLoginForm form;
    EXPECT_EQ(DefaultUserHint(form)->text(), QStringLiteral("默认用户名:管理员 密码:4321"));
    TempLedger ledger;  // seeded with the password in force
    qunsetenv("VESTAMOR_DEFAULT_PASSWORD");
    form.loadUsers(ledger.conn);
    EXPECT_TRUE(PasswordMatches(UserList(form)->itemData(0).toString(), QStringLiteral("4321")));
}
