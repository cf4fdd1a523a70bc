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
    move(366, 316);
    // That place is for a desktop of a given size; where it would put the dialog partly off the
    // screen (a small or scaled screen) the dialog is centred instead.
    const QRect outer(pos(), size().grownBy(WindowFrameMargins(this)));
    if (!AvailableAreaFor(this).contains(outer))
        CentreOnScreen(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(15, 39, 130, 93);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(LedgerBookPicture(QSize(130, 93)));

    Label1 = new QLabel(QStringLiteral("用户名："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(190, 60);
    Label2 = new QLabel(QStringLiteral("密码："), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(190, 92);

    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(false);
    RzComboBox1->setGeometry(243, 55, 105, 21);

    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setGeometry(243, 90, 105, 21);

    RzBitBtn1 = new QPushButton(QStringLiteral("登录"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setGeometry(200, 137, 61, 27);
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setGeometry(289, 137, 61, 27);
    RzBitBtn2->setAutoDefault(false);

    Label3 = new QLabel(QStringLiteral("默认用户名:管理员 密码:") + DefaultPassword(), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont hintFont(QStringLiteral("宋体"));
    hintFont.setPixelSize(13);
    Label3->setFont(hintFont);
    Label3->setStyleSheet(QStringLiteral("color: navy;"));
    Label3->move(39, 189);
    Label3->adjustSize();
    if (Label3->y() + Label3->height() > height())
        Label3->move(39, height() - Label3->height());

    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Label2),
                       static_cast<QWidget*>(Label3)})
        w->setFocusPolicy(Qt::NoFocus);
    setTabOrder(RzComboBox1, Edit2);
    setTabOrder(Edit2, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);

    auto* enterFilter = new EnterMovesFocus(this);
    RzComboBox1->installEventFilter(enterFilter);
    Edit2->installEventFilter(enterFilter);
    RzBitBtn1->installEventFilter(this);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TLoginForm::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TLoginForm::RzBitBtn2Click);
}

void TLoginForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TLoginForm::FormShow() {
    Edit2->selectAll();
    Edit2->setFocus(Qt::OtherFocusReason);
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
    // Reaching the login button from the keyboard submits: Enter in the password field moves the
    // focus here. A mouse press also focuses the button, but its click submits by itself, and a
    // window coming back to the front must not submit again.
    if (watched == RzBitBtn1 && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            RzBitBtn1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginForm::RzBitBtn1Enter() { RzBitBtn1Click(); }

void TLoginForm::RzBitBtn1Click() {
    const LoginUser chosen{RzComboBox1->currentText(), RzComboBox1->currentData().toString()};
    if (RzComboBox1->currentIndex() >= 0 && PasswordAccepted(chosen, Edit2->text())) {
        accept();
        return;
    }
    WarningBox(QStringLiteral("无效的用户或密码！"));
    setResult(QDialog::Rejected);
    Edit2->selectAll();
    Edit2->setFocus(Qt::OtherFocusReason);
}

void TLoginForm::RzBitBtn2Click() { reject(); }

void FillUserList(QComboBox* list, Database& conn) {
    list->clear();
    for (const LoginUser& user : ReadLoginUsers(conn))
        list->addItem(user.name, user.passwordHash);
    list->setCurrentIndex(0);
}

bool ExecuteLogin(Database& conn, QString& userName) {
    TLoginForm form;
    FillUserList(form.RzComboBox1, conn);
    if (form.exec() != QDialog::Accepted)
        return false;
    userName = form.RzComboBox1->currentText();
    return true;
}

}  // namespace vestamor
