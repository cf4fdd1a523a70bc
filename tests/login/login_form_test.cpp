#include "box_recorder.h"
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
using vestamor::testing::ShowActive;
using vestamor::testing::TempLedger;

namespace {

void replaceUsers(Database& conn, const QList<std::pair<QString, QString>>& users) {
    conn.exec(QStringLiteral("delete from dSysCfg where ItemName='User'"));
    Dataset query(&conn);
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
    form.Edit2->setFocus();
    form.Edit2->selectAll();
    QTest::keyClicks(form.Edit2, password);
    QTest::keyClick(form.Edit2, Qt::Key_Return);
}

}  // namespace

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
    if (!c.users.isEmpty() || QString::fromLatin1(c.name) == QLatin1String("no_user_rows"))
        replaceUsers(ledger.conn, c.users);
    BoxRecorder boxes;
    TLoginForm form;
    FillUserList(form.RzComboBox1, ledger.conn);
    ASSERT_TRUE(ShowActive(&form));
    form.RzComboBox1->setCurrentIndex(c.pick);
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
        EXPECT_EQ(form.Edit2->text(), c.typed);
        EXPECT_EQ(form.Edit2->selectedText(), c.typed);
        EXPECT_TRUE(form.Edit2->hasFocus());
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
    FillUserList(form.RzComboBox1, ledger.conn);
    ASSERT_EQ(form.RzComboBox1->count(), 1);
    EXPECT_EQ(form.RzComboBox1->itemText(0), QStringLiteral("管理员"));

    replaceUsers(ledger.conn, {{QStringLiteral("甲"), QStringLiteral("1")}, {QStringLiteral("乙"), QStringLiteral("2")}});
    ledger.conn.exec(QStringLiteral("update dSysCfg set RecNo = 3 - RecNo where ItemName='User'"));
    FillUserList(form.RzComboBox1, ledger.conn);
    ASSERT_EQ(form.RzComboBox1->count(), 2);
    EXPECT_EQ(form.RzComboBox1->itemText(0), QStringLiteral("乙"));
    EXPECT_EQ(form.RzComboBox1->currentIndex(), 0);

    replaceUsers(ledger.conn, {});
    FillUserList(form.RzComboBox1, ledger.conn);
    ASSERT_EQ(form.RzComboBox1->count(), 1);
    EXPECT_EQ(form.RzComboBox1->itemText(0), QStringLiteral("管理员"));
    EXPECT_TRUE(PasswordMatches(form.RzComboBox1->itemData(0).toString(), QStringLiteral("123")));
}

TEST(LoginForm, WindowTextsAndTabOrder) {
    TLoginForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmoor  -- 用户登录"));
    EXPECT_EQ(form.RzBitBtn1->text(), QStringLiteral("登录"));
    EXPECT_EQ(form.RzBitBtn2->text(), QStringLiteral("退出"));
    EXPECT_EQ(form.Label3->text(), QStringLiteral("默认用户名:管理员 密码:123"));
    EXPECT_EQ(form.size(), QSize(377, 203));
    ASSERT_TRUE(ShowActive(&form));
    // The password field has the focus when the window opens.
    EXPECT_TRUE(form.Edit2->hasFocus());
    // Enter in the user list moves to the password field.
    form.RzComboBox1->setFocus();
    QTest::keyClick(form.RzComboBox1, Qt::Key_Return);
    EXPECT_TRUE(form.Edit2->hasFocus());
}

TEST(LoginForm, EscapeExitAndCloseBoxAllCancel) {
    for (int way = 0; way < 3; ++way) {
        TLoginForm form;
        ASSERT_TRUE(ShowActive(&form));
        QSignalSpy rejected(&form, &QDialog::rejected);
        if (way == 0)
            QTest::keyClick(form.Edit2, Qt::Key_Escape);
        else if (way == 1)
            QTest::mouseClick(form.RzBitBtn2, Qt::LeftButton);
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
    FillUserList(form.RzComboBox1, ledger.conn);
    ASSERT_TRUE(ShowActive(&form));
    QTest::keyClicks(form.Edit2, QStringLiteral("wrong"));
    QTest::mouseClick(form.RzBitBtn1, Qt::LeftButton);
    EXPECT_EQ(boxes.shown().size(), 1);
    form.Edit2->setText(QStringLiteral("123"));
    QTest::mouseClick(form.RzBitBtn1, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(LoginForm, DefaultPasswordSettingReplacesTheBuiltInOne) {
    qputenv("VESTAMOR_DEFAULT_PASSWORD", "4321");
    TLoginForm form;
    EXPECT_EQ(form.Label3->text(), QStringLiteral("默认用户名:管理员 密码:4321"));
    TempLedger ledger;  // seeded with the password in force
    qunsetenv("VESTAMOR_DEFAULT_PASSWORD");
    FillUserList(form.RzComboBox1, ledger.conn);
    EXPECT_TRUE(PasswordMatches(form.RzComboBox1->itemData(0).toString(), QStringLiteral("4321")));
}
