#pragma once

#include "settings/sys_cfg_store.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vestamor {

class DataGrid;

// The settings editor: five buttons pick a list, the grid edits its items in place, the small
// buttons add, delete and reorder rows, and "保存"/"取消" write or drop all changes of the list
// at once. The main window places it in the last panel of its strip.
class TSysCfgPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopBarHeight = 89;
    static constexpr int kBottomBarHeight = 50;

    explicit TSysCfgPanel(Database& conn, QWidget* parent = nullptr);
    ~TSysCfgPanel() override;

    SysCfgList& list() { return list_; }
    Dataset& qrSysCfg() { return list_.qrSysCfg; }

    QWidget* topBar = nullptr;
    QPushButton* btnSysCfgIncome = nullptr;
    QPushButton* btnSysCfgPay = nullptr;
    QPushButton* btnSysCfgBenifit = nullptr;
    QPushButton* btnSysCfgUser = nullptr;
    QPushButton* btnSysCfgDutyMan = nullptr;
    QLabel* lbSysCfgTitle = nullptr;
    QToolButton* btnSysCfgAdd = nullptr;
    QToolButton* btnSysCfgDel = nullptr;
    QToolButton* btnSysCfgUp = nullptr;
    QToolButton* btnSysCfgDown = nullptr;
    DataGrid* gridSysCfg = nullptr;
    QWidget* bottomBar = nullptr;
    QPushButton* btnSysCfgSave = nullptr;
    QPushButton* btnSysCfgCancel = nullptr;

    // The handlers behind the buttons, callable by the main window (start-up opens the income
    // categories through btnSysCfgIncomeClick).
    void btnSysCfgIncomeClick();
    void btnSysCfgPayClick();
    void btnSysCfgBenifitClick();
    void btnSysCfgUserClick();
    void btnSysCfgDutyManClick();
    void btnSysCfgAddClick();
    void btnSysCfgDelClick();
    void btnSysCfgUpClick();
    void btnSysCfgDownClick();
    void btnSysCfgSaveClick();
    void btnSysCfgCancelClick();

private:
    void openList(TSysCfgKind kind, QPushButton* button);

    SysCfgList list_;
};

}  // namespace vestamor
