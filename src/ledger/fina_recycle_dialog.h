#pragma once

#include <QDialog>

#include <functional>

class QPushButton;

namespace vestamor {

class Database;
class DataGrid;
class Dataset;
struct PickItems;

// "回收站": the deleted entries, the newest deletion first, with when and by whom. "恢复" posts
// the selected entry again on its own day and account (asking for another account when its
// own is retired or gone); "彻底删除" removes it from the bin after a question.
class TFinaRecycleDialog : public QDialog {
    Q_OBJECT
public:
    TFinaRecycleDialog(Database& conn, int operBatchNo, QWidget* parent = nullptr);

    // Picks the account a restore goes to when the entry's own cannot take it: the FinaID, or 0
    // when the user gives up. The default asks in a list of the active accounts.
    using AccountChooser = std::function<int(const PickItems& accounts)>;
    void setAccountChooser(AccountChooser chooser) { chooseAccount_ = std::move(chooser); }

    // Re-reads the bin.
    void Reopen();
    DataGrid* gridPart() const { return binGrid; }

signals:
    // An entry came back into the ledger under `id`.
    void entryRestored(int id);

private:
    void onRestoreClicked();
    void onPurgeClicked();
    void followSelection();
    int selectedRecycleId() const;

    Database& conn_;
    int operBatchNo_ = 0;
    AccountChooser chooseAccount_;
    Dataset* binRows = nullptr;
    DataGrid* binGrid = nullptr;
    QPushButton* restoreButton = nullptr;
    QPushButton* purgeButton = nullptr;
    QPushButton* closeButton = nullptr;
};

}  // namespace vestamor
