/*
 * Builds the fixed-size sign-in dialog with absolute geometry, fills its user list from the ledger
 * and accepts only when the typed password matches the chosen user's stored hash. From the
 * keyboard, Enter in the user list or password field becomes a Tab via EnterMovesFocus, and when
 * Tab lands on the login button the dialog's own event filter submits. ExecuteLogin runs the
 * sequence: construct, loadUsers, exec, then read the chosen name.
 */
#include "login/login_form.h"

#include "common/message_boxes.h"
#include "common/passwords.h"
#include "common/pictures.h"
#include "login/login_users.h"
#include "widgets/screen_fit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vestamor {

namespace {

// Enter in the user list and in the password field moves the focus on, as Tab does.
class EnterMovesFocus : public QObject {
public:
    using QObject::QObject;

protected:
    // Enter is swallowed and replaced by a synthetic Tab sent to the same widget, so the widget
    // never acts on Enter itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
                QCoreApplication::sendEvent(watched, &tab);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

TLoginForm::TLoginForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("Quillmoor  -- 用户登录"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(377, 203);
    // The sign-in comes before the main window shows: in the middle of the screen is where the
    // eye looks for it on any desktop, a small one at 150 % as a wide one.
    CentreOnScreen(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setGeometry(15, 39, 130, 93);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(LedgerBookPicture(QSize(130, 93)));

    userCaption = new QLabel(QStringLiteral("用户名："), this);
    userCaption->setObjectName(QStringLiteral("Label1"));
    userCaption->move(190, 60);
    passwordCaption = new QLabel(QStringLiteral("密码："), this);
    passwordCaption->setObjectName(QStringLiteral("Label2"));
    passwordCaption->move(190, 92);

    userList = new QComboBox(this);
    userList->setObjectName(QStringLiteral("RzComboBox1"));
    userList->setEditable(false);
    userList->setGeometry(243, 55, 105, 21);

    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("Edit2"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setGeometry(243, 90, 105, 21);

    loginButton = new QPushButton(QStringLiteral("登录"), this);
    loginButton->setObjectName(QStringLiteral("RzBitBtn1"));
    loginButton->setGeometry(200, 137, 61, 27);
    // Neither button is an auto-default, so Enter does not click one as the dialog's default;
    // Enter is handled by the focus filter instead.
    loginButton->setAutoDefault(false);
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("RzBitBtn2"));
    exitButton->setGeometry(289, 137, 61, 27);
    exitButton->setAutoDefault(false);

    defaultUserHint = new QLabel(QStringLiteral("默认用户名:管理员 密码:") + DefaultPassword(), this);
    defaultUserHint->setObjectName(QStringLiteral("Label3"));
    QFont hintFont(QStringLiteral("宋体"));
    hintFont.setPixelSize(13);
    defaultUserHint->setFont(hintFont);
    defaultUserHint->setStyleSheet(QStringLiteral("color: navy;"));
    defaultUserHint->move(39, 189);
    defaultUserHint->adjustSize();
    // The hint sits at y 189 in a 203-pixel window; if its height from the font overflows, it
    // moves up to touch the bottom edge: a height of 16 gives 205 > 203, so it moves to y 187.
    if (defaultUserHint->y() + defaultUserHint->height() > height())
        defaultUserHint->move(39, height() - defaultUserHint->height());

    // The labels and picture take no focus, so Tab moves only through the four controls in the
    // order set below.
    for (QWidget* w : {static_cast<QWidget*>(picture), static_cast<QWidget*>(userCaption),
                       static_cast<QWidget*>(passwordCaption), static_cast<QWidget*>(defaultUserHint)})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(userList, passwordEdit);
    setTabOrder(passwordEdit, loginButton);
    setTabOrder(loginButton, exitButton);

    auto* enterFilter = new EnterMovesFocus(this);
    userList->installEventFilter(enterFilter);
    passwordEdit->installEventFilter(enterFilter);
    // The login button is watched by the dialog itself, whose eventFilter submits on keyboard
    // focus.
    loginButton->installEventFilter(this);

    connect(loginButton, &QPushButton::clicked, this, &TLoginForm::onLoginClicked);
    connect(exitButton, &QPushButton::clicked, this, &TLoginForm::onExitClicked);
}

void TLoginForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show, after the base class, so the password field has focus with its text
    // selected and typing replaces it.
    onShown();
}

void TLoginForm::onShown() {
    passwordEdit->selectAll();
    passwordEdit->setFocus(Qt::OtherFocusReason);
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
    // Reaching the login button from the keyboard submits: Enter in the password field moves the
    // focus here. A mouse press also focuses the button, but its click submits by itself, and a
    // window coming back to the front must not submit again.
    if (watched == loginButton && event->type() == QEvent::FocusIn) {
        // Only Tab and Backtab count; focus from a mouse press or window activation has another
        // reason.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            onLoginReachedByKeyboard();
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::onLoginReachedByKeyboard() { onLoginClicked(); }

void TLoginForm::onLoginClicked() {
    // The list item's data holds the stored hash; with an empty list the index is -1 and the check
    // fails before any comparison.
    const LoginUser chosen{userList->currentText(), userList->currentData().toString()};
    if (userList->currentIndex() >= 0 && PasswordAccepted(chosen, passwordEdit->text())) {
        accept();
        return;
    }
    WarningBox(QStringLiteral("无效的用户或密码！"));
    // setResult does not close the dialog: it stays open with the password selected for another
    // try.
    setResult(QDialog::Rejected);
    passwordEdit->selectAll();
    passwordEdit->setFocus(Qt::OtherFocusReason);
}

void TLoginForm::onExitClicked() { reject(); }

void TLoginForm::loadUsers(Database& conn) {
    // Cleared first so that calling again does not duplicate the users.
    userList->clear();
    for (const LoginUser& user : ReadLoginUsers(conn))
        userList->addItem(user.name, user.passwordHash);
    // ReadLoginUsers returns at least one user, so index 0 exists.
    userList->setCurrentIndex(0);
}

QString TLoginForm::userName() const { return userList->currentText(); }

bool ExecuteLogin(Database& conn, QString& userName) {
    TLoginForm form;
    form.loadUsers(conn);
    // exec blocks until accept or reject; userName is written only on acceptance and is left as it
    // was otherwise.
    if (form.exec() != QDialog::Accepted)
        return false;
    userName = form.userName();
    return true;
}

}  // namespace vestamor
