/*
 * Shows the recycle bin as a read-only grid over a Dataset that PrepareRecycleList fills, with
 * buttons to restore, purge or close. A restore first asks RestoreAccount whether the entry's own
 * account can take it. When it cannot, the account chooser (AskForAccount unless replaced)
 * supplies a FinaID, and 0 from it stops the restore. A restore or purge that reaches its ledger
 * call ends in Reopen whether it succeeds or fails, and errors are shown in a box instead of being
 * passed on.
 */
#include "ledger/fina_recycle_dialog.h"

#include "accounts/fina_list.h"
#include "common/message_boxes.h"
#include "common/pick_items.h"
#include "data/dataset.h"
#include "ledger/fina_recycle.h"
#include "widgets/data_grid.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace vestamor {

namespace {

// Returns the FinaID of the picked account, or 0 when there is no account or the user cancels. The
// name is mapped back through its index, so with two accounts of the same name the first one in
// the list is returned.
int AskForAccount(const PickItems& accounts) {
    QStringList names;
    for (const PickItem& item : accounts.items)
        names << item.text;
    // An empty list gets a warning and 0, which the restore treats as giving up.
    if (names.isEmpty()) {
        WarningBox(QStringLiteral("没有可用的账户, 无法恢复。"));
        return 0;
    }
    bool ok = false;
    // The list is not editable, so the name that comes back is always one of `names`; the first
    // account is preselected.
    const QString name = QInputDialog::getItem(nullptr, QStringLiteral("选择账户"),
                                               QStringLiteral("这条记录的账户已删除或不存在, 请选择恢复到哪个账户:"),
                                               names, 0, false, &ok);
    if (!ok)
        return 0;
    return accounts.items.value(static_cast<int>(names.indexOf(name))).value.toInt();
}

}  // namespace

TFinaRecycleDialog::TFinaRecycleDialog(Database& conn, int operBatchNo, QWidget* parent)
    : QDialog(parent), conn_(conn), operBatchNo_(operBatchNo), chooseAccount_(AskForAccount) {
    setObjectName(QStringLiteral("FinaRecycleDialog"));
    setWindowTitle(QStringLiteral("回收站"));
    resize(760, 420);

    binRows = new Dataset(&conn, this);
    binRows->setObjectName(QStringLiteral("qrFinaRecycle"));
    // This only prepares the query; the rows are read when Reopen opens the dataset.
    PrepareRecycleList(*binRows);

    binGrid = new DataGrid(this);
    binGrid->setObjectName(QStringLiteral("gridFinaRecycle"));
    binGrid->setDataset(binRows);
    binGrid->setColumns({
        GridColumn::text(QStringLiteral("DelAt"), QStringLiteral("删除时间"), 140),
        GridColumn::text(QStringLiteral("DelMan"), QStringLiteral("删除人"), 60),
        GridColumn::date(QStringLiteral("BusiDate"), QStringLiteral("日期"), 80),
        GridColumn::lookupColumn(QStringLiteral("BusiDir"), QStringLiteral("收支"), BusiDirLookup(), 40),
        GridColumn::money(QStringLiteral("OccurAmt"), QStringLiteral("金额"), 80),
        GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 80),
        GridColumn::text(QStringLiteral("ItemName"), QStringLiteral("科目"), 70),
        GridColumn::text(QStringLiteral("Benifit"), QStringLiteral("受益人"), 60),
        GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 120),
    });
    // The grid cannot change rows itself; the bin changes only through the two buttons.
    binGrid->setReadOnly(true);
    binGrid->setKeyboardInsert(false);
    binGrid->setKeyboardDelete(false);

    restoreButton = new QPushButton(QStringLiteral("恢复"), this);
    restoreButton->setObjectName(QStringLiteral("btnRestore"));
    purgeButton = new QPushButton(QStringLiteral("彻底删除"), this);
    purgeButton->setObjectName(QStringLiteral("btnPurge"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    connect(restoreButton, &QPushButton::clicked, this, &TFinaRecycleDialog::onRestoreClicked);
    connect(purgeButton, &QPushButton::clicked, this, &TFinaRecycleDialog::onPurgeClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restoreButton);
    buttons->addWidget(purgeButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(binGrid, 1);
    layout->addLayout(buttons);

    // These are connected before the first Reopen, so the buttons match the bin from its first
    // opening on.
    connect(binRows, &Dataset::afterScroll, this, &TFinaRecycleDialog::followSelection);
    connect(binRows, &Dataset::afterOpen, this, &TFinaRecycleDialog::followSelection);
    Reopen();
}

void TFinaRecycleDialog::Reopen() {
    // Closing before opening makes the query run again, so rows restored or purged since the last
    // read disappear.
    binRows->close();
    try {
        binRows->open();
    } catch (const std::exception& error) {
        // A file opened read-only may have no bin yet: it is shown empty.
        ErrorBox(QString::fromUtf8(error.what()));
    }
    // This runs after the catch as well, so a failed open leaves both buttons disabled.
    followSelection();
}

void TFinaRecycleDialog::followSelection() {
    const bool any = binRows->isOpen() && !binRows->isEmpty();
    restoreButton->setEnabled(any);
    purgeButton->setEnabled(any);
}

// 0 means nothing is selected; both button handlers stop on it.
int TFinaRecycleDialog::selectedRecycleId() const {
    return binRows->isOpen() && !binRows->isEmpty() ? binRows->integer(QStringLiteral("RecycleID")) : 0;
}

void TFinaRecycleDialog::onRestoreClicked() {
    const int recycleId = selectedRecycleId();
    if (recycleId == 0)
        return;
    int finaId = 0;
    try {
        // A nonzero answer leaves finaId at 0, which RestoreFromRecycleBin reads as the entry's
        // own account.
        if (RestoreAccount(conn_, recycleId) == 0) {
            // An empty chooser also gives 0, and the restore stops without touching the bin.
            finaId = chooseAccount_ ? chooseAccount_(ActiveAccountPickItems(conn_)) : 0;
            if (finaId == 0)
                return;
        }
        const int id = RestoreFromRecycleBin(conn_, recycleId, finaId, operBatchNo_);
        // The bin is re-read before the signal, so listeners see the grid without the restored
        // row.
        Reopen();
        emit entryRestored(id);
    } catch (const std::exception& error) {
        ErrorBox(QString::fromUtf8(error.what()));
        // The bin is re-read after a failure too: the row may already have left the bin, which is
        // one cause of the error.
        Reopen();
    }
}

void TFinaRecycleDialog::onPurgeClicked() {
    const int recycleId = selectedRecycleId();
    if (recycleId == 0)
        return;
    if (!ConfirmDialog(QStringLiteral("彻底删除后这条记录不能再恢复, 您确实要彻底删除吗?")))
        return;
    try {
        PurgeFromRecycleBin(conn_, recycleId);
    } catch (const std::exception& error) {
        ErrorBox(QString::fromUtf8(error.what()));
    }
    // This runs whether or not the purge threw, so the grid shows what the bin now holds.
    Reopen();
}

}  // namespace vestamor
