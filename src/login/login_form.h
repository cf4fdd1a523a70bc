#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vestamor {

class Database;

// The sign-in window shown once at start-up, before the main window does any work. Its controls
// keep the window layout's names (RzComboBox1, Edit2, RzBitBtn1 ...) as their objectName().
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    // Offers the users who may sign in to the ledger `conn` and selects the first.
    void loadUsers(Database& conn);
    // The user chosen in the list.
    QString userName() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onShown();
    void onLoginClicked();
    void onLoginReachedByKeyboard();
    void onExitClicked();

    QComboBox* userList = nullptr;  // text: name, data: stored password hash
    QLineEdit* passwordEdit = nullptr;
    QPushButton* loginButton = nullptr;  // "登录"
    QPushButton* exitButton = nullptr;   // "退出"
    QLabel* userCaption = nullptr;
    QLabel* passwordCaption = nullptr;
    QLabel* defaultUserHint = nullptr;
    QLabel* picture = nullptr;
};

// Runs the sign-in window. True with the chosen name in `userName` when the user got in.
bool ExecuteLogin(Database& conn, QString& userName);

}  // namespace vestamor
