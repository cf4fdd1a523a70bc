#pragma once

#include <QWidget>


class QLabel;
class QToolButton;

namespace vestamor {

class Database;
class DataGrid;
class Dataset;

// The first panel of the strip: the household's active accounts with their balances.
class TFinaListPanel : public QWidget {
    Q_OBJECT
public:
    TFinaListPanel(Database& conn, QWidget* parent = nullptr);

    Dataset* qrFinaInfo = nullptr;
    QWidget* RzPanel1 = nullptr;      // header
    QLabel* lbTitle = nullptr;
    QToolButton* RzBitBtn1 = nullptr;  // add
    QToolButton* RzBitBtn2 = nullptr;  // delete (retire)
    DataGrid* accountsGrid = nullptr;

    void RzBitBtn1Click();
    void RzBitBtn2Click();

signals:
    // After every store of an account row: the main window refills its account pick lists
    // (search panel first, then the entry editor).
    void accountsChanged();

private:
    void qrFinaInfoBeforePost();
    void qrFinaInfoAfterPost();
    void qrFinaInfoBeforeClose();
    void onAccountsGridLeft();
};

}  // namespace vestamor
