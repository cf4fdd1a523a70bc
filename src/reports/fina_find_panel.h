#pragma once

#include "reports/fina_find.h"

#include <QDate>
#include <QWidget>


class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;

namespace vestamor {

class Database;
class DataGrid;
class Dataset;
class PickList;
class RadioGroup;

// The third panel of the strip, "收支查询:": ledger entries by direction, days, account,
// category, beneficiary and memo text. A found entry opens in the entry editor, and the list's
// pop-up menu moves an entry within its day.
class TFinaFindPanel : public QWidget {
    Q_OBJECT
public:
    TFinaFindPanel(Database& conn, QWidget* parent = nullptr);

    Dataset* qrFinaFind = nullptr;
    QWidget* RzPanel3 = nullptr;  // header
    QLabel* lbTitle = nullptr;
    RadioGroup* rgBusiDirFind = nullptr;
    QDateEdit* dt11find = nullptr;
    QDateEdit* dt12find = nullptr;
    PickList* cbFinaNameFind = nullptr;
    PickList* cbItemNameFind = nullptr;
    PickList* cbBenifitFind = nullptr;
    QLineEdit* edMemoFind = nullptr;
    QToolButton* RzBitBtn3 = nullptr;  // "查询"
    DataGrid* gridFind = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* N1 = nullptr;  // "上移"
    QAction* N2 = nullptr;  // "下移"

    // Hooks of the main window.

    // The filters as the controls hold them.
    FindFilter filterFromControls() const;
    // Runs a search into the results grid and shows the amount columns of its direction; the
    // filter controls are left as they are (a drill-down shows its results here too).
    void showFind(const FindFilter& filter);
    // Re-reads the results standing on the same row, when a search has run.
    void ReopenFindKeepPlace();

    void RzBitBtn3Click();
    void rgBusiDirFindClick(int index);
    void gridFindEllipsisClick(int row);
    void N1Click();
    void N2Click();

signals:
    // The text for the main window's status pane.
    void statusTextRequested(const QString& text);
    // The user asked to amend entry `entryId`.
    void entryOpenRequested(int entryId);
    // A "..." click ends a drag of the strip.
    void dragCancelRequested();

private:
    Database& conn_;
    void moveEntry(const QString& direction);
};

}  // namespace vestamor
