#pragma once

#include "bills/bill_read.h"
#include "import/import_plan.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace vestamor {

class BackgroundQuery;
class BillRowsModel;
class LedgerSession;

// "导入账单": a bill's rows beside what each would become in the ledger. The file is read and
// compared with the ledger beside the window (the window keeps painting); every row shows its
// state and reason, can be ticked or unticked, and its account, category, beneficiary and memo
// changed. "导入" posts the ticked rows in one step that one undo takes back.
class BillImportDialog : public QDialog {
    Q_OBJECT
public:
    BillImportDialog(LedgerSession& session, QString path, QWidget* parent = nullptr);
    ~BillImportDialog() override;

    // Asks which columns mean what in a table the program does not know; nothing when the user
    // gives up. The default shows the column choice dialog.
    using ColumnChooser = std::function<std::optional<ColumnChoice>(const BillTable& table)>;
    void setColumnChooser(ColumnChooser chooser) { chooseColumns_ = std::move(chooser); }

    // Reads the file and shows its rows (done once the dialog is shown; tests call it at once).
    void startReading();
    bool isReading() const;
    const ImportProposal& proposal() const { return proposal_; }
    // How many entries the last import posted.
    int postedCount() const { return posted_; }

signals:
    // The bill has been read and its rows shown (or the reading failed and the dialog closed).
    void readingFinished();
    // Entries were posted.
    void imported(int count);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showProposal(ImportProposal proposal);
    void fail(const QString& message);
    void onFallbackAccountChosen();
    void onRulesClicked();
    void updateTotals();
    void onImportClicked();

    LedgerSession& session_;
    QString path_;
    ColumnChooser chooseColumns_;
    BackgroundQuery* reader_ = nullptr;
    bool started_ = false;
    bool edited_ = false;
    int posted_ = 0;
    ImportProposal proposal_;
    QList<QPair<QString, int>> accounts_;  // name, FinaID

    QLabel* billLabel = nullptr;
    QComboBox* fallbackAccountCombo = nullptr;
    BillRowsModel* rowsModel_ = nullptr;
    QTableView* billRowsGrid = nullptr;
    QLabel* importTotalsLabel = nullptr;
    QPushButton* rulesButton = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

// "导入…": asks for a bill file (the dialog "importFileDialog", starting in the folder of the last
// bill) and shows its rows; the number of entries posted (0 when none).
int ImportBillAsked(LedgerSession& session, QWidget* parent);

}  // namespace vestamor
