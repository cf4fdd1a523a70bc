/*
 * Puts the ledger's passphrase into the process-wide key before the ledger is used, and sets or
 * clears it from the window. For a command, UnlockLedgerForCommand first checks whether the key
 * already in use opens the file. If not, it tries VESTAMOR_DB_KEY and then the built-in key, or
 * else one hidden prompt on the terminal. TryPassphrase derives a key from the ledger's salt and
 * keeps it only if the ledger then opens. ChangeLedgerPassphraseAsked collects a new passphrase
 * typed twice, or a request to clear it, and passes the result to SetLedgerPassphrase.
 */
#include "shell/ledger_unlock.h"

#include "common/message_boxes.h"
#include "data/database.h"
#include "data/ledger_key.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace vestamor {

namespace {

// One line from the terminal with the echo off, as passwords are typed.
std::optional<QString> ReadHiddenLine(const QString& prompt) {
    // Flushed so the prompt shows before fgets blocks.
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    termios before{};
    // tcgetattr fails when stdin is not a terminal, such as a pipe; the echo is then left alone
    // and the line is read as it comes.
    const bool tty = ::tcgetattr(STDIN_FILENO, &before) == 0;
    if (tty) {
        termios hidden = before;
        // Only the echo goes off; line editing stays, so fgets still returns a whole line.
        // TCSAFLUSH drops anything typed before the switch.
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    // A longer line is cut at 1023 bytes; the rest stays unread in stdin.
    char buffer[1024];
    const bool got = std::fgets(buffer, sizeof buffer, stdin) != nullptr;
    // The terminal is restored before any return. The newline stands in for the Enter that was not
    // echoed.
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
        std::fputs("\n", stderr);
    }
    if (!got)
        return std::nullopt;
    QString line = QString::fromLocal8Bit(buffer);
    // Only trailing CR and LF are removed, so "abc \r\n" becomes "abc "; spaces count as part of
    // the passphrase.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// With no salt it returns false without touching the key in use; an unknown result from the open
// check counts as a failure.
bool TryPassphrase(const QString& path, const QString& passphrase) {
    const auto salt = LedgerSalt(path);
    if (!salt)
        return false;
    UseLedgerKey(PassphraseKey(passphrase, *salt));
    if (LedgerOpensWithKeyInUse(path).value_or(false))
        return true;
    // Resets to an empty key so the rejected one does not stay in use for later opens.
    UseLedgerKey(QByteArray());
    return false;
}

}  // namespace

bool UnlockLedgerForCommand(const QString& path, QTextStream& err) {
    // When the check cannot tell (nullopt) or the ledger already opens, it returns true; the
    // command itself then reports any failure to open.
    const std::optional<bool> opens = LedgerOpensWithKeyInUse(path);
    if (!opens || *opens)
        return true;
    const QString shown = QDir::toNativeSeparators(path);
    const QByteArray given = qgetenv("VESTAMOR_DB_KEY");
    // An empty variable counts as unset.
    if (!given.isEmpty()) {
        if (TryPassphrase(path, QString::fromUtf8(given)))
            return true;
        // The setting holds one family's passphrase; a ledger (or an older backup) without one
        // still opens with the built-in key.
        UseLedgerKey(BuiltInLedgerKey());
        if (LedgerOpensWithKeyInUse(path).value_or(false))
            return true;
        UseLedgerKey(QByteArray());
        err << QStringLiteral("账本 %1 打不开: VESTAMOR_DB_KEY 中的账本密码不对。未做任何修改。").arg(shown) << '\n';
        return false;
    }
    // With no terminal there is no one to prompt, so it fails at once.
    if (!::isatty(STDIN_FILENO)) {
        err << QStringLiteral("账本 %1 设有账本密码: 请在环境变量 VESTAMOR_DB_KEY 中给出, 或在终端上运行以输入密码。"
                              "未做任何修改。")
                   .arg(shown)
            << '\n';
        return false;
    }
    // Pending messages on err are written out before the prompt goes straight to stderr.
    err.flush();
    const auto typed = ReadHiddenLine(QStringLiteral("账本 %1 的账本密码: ").arg(shown));
    // End of input and a wrong passphrase both end here; there is only one try.
    if (typed && TryPassphrase(path, *typed))
        return true;
    err << QStringLiteral("账本密码不对, 未做任何修改。") << '\n';
    return false;
}

std::optional<QString> AskLedgerPassphrase(const QString& prompt, QWidget* parent) {
    QInputDialog ask(parent);
    ask.setObjectName(QStringLiteral("ledgerPassphraseDialog"));
    ask.setWindowTitle(QStringLiteral("账本密码"));
    ask.setLabelText(prompt);
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("退出"));
    // Quitting gives nothing, but accepting an empty field returns an empty string.
    if (ask.exec() != QDialog::Accepted)
        return std::nullopt;
    return ask.textValue();
}

bool ChangeLedgerPassphraseAsked(Database& conn, QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ledgerPassphraseSetDialog"));
    dialog.setWindowTitle(QStringLiteral("设置账本密码"));
    auto* column = new QVBoxLayout(&dialog);
    auto* intro = new QLabel(
        LedgerHasPassphrase()
            ? QStringLiteral("这个账本已设有账本密码。可以换一个新密码, 或清除密码 (恢复为不需要密码即可打开)。")
            : QStringLiteral("设置账本密码后, 每次打开这个账本都要先输入它; 别人即使拿到账本文件或备份, 没有密码也打不开。"
                             "请记住这个密码: 忘记后账本无法恢复。"),
        &dialog);
    intro->setWordWrap(true);
    column->addWidget(intro);
    auto* form = new QFormLayout;
    auto* first = new QLineEdit(&dialog);
    first->setObjectName(QStringLiteral("newPassphraseEdit"));
    first->setEchoMode(QLineEdit::Password);
    auto* second = new QLineEdit(&dialog);
    second->setObjectName(QStringLiteral("repeatPassphraseEdit"));
    second->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("新密码(&N):"), first);
    form->addRow(QStringLiteral("再输入一次(&R):"), second);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("设置"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("setPassphraseButton"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QPushButton* clear = nullptr;
    // The clear button is offered only when the ledger already has a passphrase.
    if (LedgerHasPassphrase()) {
        clear = buttons->addButton(QStringLiteral("清除密码"), QDialogButtonBox::ResetRole);
        clear->setObjectName(QStringLiteral("clearPassphraseButton"));
    }
    column->addWidget(buttons);
    bool clearing = false;
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // On an empty or mismatched entry the dialog stays open; it is accepted only when both fields
    // match and are not empty.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty()) {
            WarningBox(QStringLiteral("请输入新的账本密码。"));
            return;
        }
        if (first->text() != second->text()) {
            WarningBox(QStringLiteral("两次输入的密码不一样, 请重新输入。"));
            second->clear();
            second->setFocus();
            return;
        }
        dialog.accept();
    });
    if (clear) {
        QObject::connect(clear, &QPushButton::clicked, &dialog, [&] {
            if (!ConfirmDialog(QStringLiteral("清除账本密码后, 任何人拿到账本文件都能用本程序打开它。确定清除吗?")))
                return;
            // Read after exec to choose an empty passphrase, which clears it.
            clearing = true;
            dialog.accept();
        });
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The wait cursor is restored on both paths; only DbError is caught.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SetLedgerPassphrase(conn, clearing ? QString() : first->text());
    } catch (const DbError& e) {
        QApplication::restoreOverrideCursor();
        ErrorBox(QStringLiteral("账本密码没有改动: %1").arg(e.text()));
        return false;
    }
    QApplication::restoreOverrideCursor();
    InfoDialog(clearing ? QStringLiteral("账本密码已清除。程序现在关闭, 再打开时不再需要密码。")
                        : QStringLiteral("账本密码已设置。程序现在关闭, 再打开时请输入新密码。\n"
                                         "以后的备份也用这个密码; 以前做的备份仍用原来的密钥。"));
    // True only after SetLedgerPassphrase succeeded.
    return true;
}

}  // namespace vestamor
