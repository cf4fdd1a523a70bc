#pragma once

#include <QWidget>

#include <functional>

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
    DataGrid* DBGridEh1 = nullptr;

    // Called after every store of an account row: the main window refills its account pick
    // lists (search panel first, then the entry editor).
    std::function<void()> refillAccountPickLists;

    void RzBitBtn1Click();
    void RzBitBtn2Click();

private:
    void qrFinaInfoBeforePost();
    void qrFinaInfoAfterPost();
    void qrFinaInfoBeforeClose();
    void DBGridEh1Exit();
};

}  // namespace vestamor
