#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

namespace vestamor {

class Database;

// "导入规则": the ordered rules that give an imported row its category and beneficiary from the
// text of its counterparty, goods or trade type. The first rule that matches wins, so the order
// matters: rows move up and down. Saved in one step; a rule without text is dropped.
class BillRulesDialog : public QDialog {
    Q_OBJECT
public:
    explicit BillRulesDialog(Database& db, QWidget* parent = nullptr);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addRow(const QString& pattern, int busiDir, const QString& item, const QString& benifit);
    void moveCurrent(int by);

    Database& db_;
    QTableWidget* rulesGrid = nullptr;
};

}  // namespace vestamor
