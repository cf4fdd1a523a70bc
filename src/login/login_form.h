#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vestamor {

class Database;

// The sign-in window shown once at start-up, before the main window does any work.
class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);

    QComboBox* RzComboBox1 = nullptr;  // user list: text = name, data = stored password hash
    QLineEdit* Edit2 = nullptr;        // password
    QPushButton* RzBitBtn1 = nullptr;  // "登录"
    QPushButton* RzBitBtn2 = nullptr;  // "退出"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Image1 = nullptr;

    void RzBitBtn1Click();
    void RzBitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void RzBitBtn1Enter();
};

// Fills `list` with the users who may sign in to the ledger `conn` (text: name, data: stored
// password hash) and selects the first.
void FillUserList(QComboBox* list, Database& conn);

// Runs the sign-in window. True with the chosen name in `userName` when the user got in.
bool ExecuteLogin(Database& conn, QString& userName);

}  // namespace vestamor
