#pragma once

#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;

namespace vestamor {

class Database;
class DataGrid;
class Dataset;

// The first panel of the strip: the household's active accounts with their balances. Its
// controls keep the window layout's names as their objectName().
class TFinaListPanel : public QWidget {
    Q_OBJECT
public:
    TFinaListPanel(Database& conn, QWidget* parent = nullptr);

    // The accounts shown (named qrFinaInfo): the main window opens it at start-up and re-reads
    // it after every save of an entry; typing in the grid edits it.
    Dataset* accountRows = nullptr;

    // The parts the main window's strip scrolls, drags and focuses by.
    QWidget* headerPart() const { return header; }
    DataGrid* gridPart() const { return accountsGrid; }

signals:
    // After every store of an account row: the main window refills its account pick lists
    // (search panel first, then the entry editor).
    void accountsChanged();

private:
    void onAddClicked();
    void onRetireClicked();
    void checkAccountBeforeSave();
    void onAccountSaved();
    void saveTypedAccount();
    void onAccountsGridLeft();

    QWidget* header = nullptr;
    QLabel* titleLabel = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* retireButton = nullptr;  // retires the account; its entries stay
    DataGrid* accountsGrid = nullptr;
    // The account rows as they were before the store under way, for undo.
};

}  // namespace vestamor
