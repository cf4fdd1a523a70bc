#pragma once

#include "bills/bill_read.h"

#include <QDialog>

#include <optional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace vestamor {

class Database;

// "选择账单的列": for a table the program does not know (a bank's statement), the user says which
// line holds the header and which columns hold the date, the amount (one signed column, or
// income and expense apart), the counterparty, the goods and the memo. A choice given a name is
// kept in the ledger and chosen again by itself when a file with the same header comes back.
class BillColumnsDialog : public QDialog {
    Q_OBJECT
public:
    BillColumnsDialog(Database& db, const BillTable& table, QWidget* parent = nullptr);

    // The choice as the controls stand; nothing while the date or the amount has no column.
    std::optional<ColumnChoice> choice() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onHeaderRowChanged();
    void fillColumnLists();
    void applyPreset();

    Database& db_;
    const BillTable& table_;
    QTableWidget* linesPreview = nullptr;
    QSpinBox* headerRowSpin = nullptr;
    QComboBox* dateColumnCombo = nullptr;
    QLineEdit* dateFormatEdit = nullptr;
    QButtonGroup* amountModeGroup = nullptr;
    QComboBox* amountColumnCombo = nullptr;
    QComboBox* incomeColumnCombo = nullptr;
    QComboBox* expenseColumnCombo = nullptr;
    QComboBox* counterpartyColumnCombo = nullptr;
    QComboBox* goodsColumnCombo = nullptr;
    QComboBox* memoColumnCombo = nullptr;
    QLineEdit* presetNameEdit = nullptr;
};

// Shows the dialog; the choice, or nothing when the user gives up.
std::optional<ColumnChoice> ChooseBillColumns(Database& db, const BillTable& table, QWidget* parent);

// A choice as stored with a preset, and back (the header row is found again by its cells).
QString ColumnChoiceJson(const ColumnChoice& choice);
std::optional<ColumnChoice> ColumnChoiceFromJson(const QString& json, int headerRow);

}  // namespace vestamor
