#pragma once

#include "settings/sys_cfg_store.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace vestamor {

class UndoLog;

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

    // Opens the income categories, as start-up does.
    void openIncomeCategories() { onIncomeClicked(); }
    // An undo or redo of the run's undo log re-reads the list shown (the session's log, once
    // there is one; until then the log found on the connection).
    void followUndoLog(UndoLog* log);
    // The grid the main window's strip scrolls, drags and focuses by.
    DataGrid* gridPart() const { return itemsGrid; }

private:
    QMetaObject::Connection undoFollow_;
    void onIncomeClicked();
    void onExpenseClicked();
    void onBeneficiaryClicked();
    void onUserClicked();
    void onHandlerClicked();
    void onAddClicked();
    void onDeleteClicked();
    void onUpClicked();
    void onDownClicked();
    void onSaveClicked();
    void onCancelClicked();
    void openList(TSysCfgKind kind, QPushButton* button);

    SysCfgList list_;

    // The controls keep the window layout's names (btnSysCfgIncome ... gridSysCfg) as their
    // objectName().
    QWidget* listBar = nullptr;
    QPushButton* incomeButton = nullptr;
    QPushButton* expenseButton = nullptr;
    QPushButton* beneficiaryButton = nullptr;
    QPushButton* userButton = nullptr;
    QPushButton* handlerButton = nullptr;
    QLabel* titleLabel = nullptr;
    QToolButton* addButton = nullptr;
    QToolButton* deleteButton = nullptr;
    QToolButton* upButton = nullptr;
    QToolButton* downButton = nullptr;
    DataGrid* itemsGrid = nullptr;
    QWidget* saveBar = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

}  // namespace vestamor
