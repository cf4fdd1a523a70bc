#include "ledger/fina_edit_panel.h"

#include "ledger/entry_draft.h"
#include "ledger/fina_recycle_dialog.h"
#include "ledger/undo_log.h"
#include "widgets/date_field.h"
#include "widgets/work_beside.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

// "撤销", "重做" and "回收站" of the entry editor.

namespace vestamor {

void TFinaEditPanel::buildHistoryControls() {
    undoLog = new UndoLog(conn_, this);
    auto makeButton = [this](const char* name, const QString& caption, QRect geometry) {
        auto* button = new QPushButton(caption, editorArea);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        // Reached by their keys; Tab keeps walking the fields only.
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    undoButton = makeButton("btnUndo", QStringLiteral("撤销"), QRect(255, 360, 50, 26));
    redoButton = makeButton("btnRedo", QStringLiteral("重做"), QRect(309, 360, 50, 26));
    recycleButton = makeButton("btnRecycle", QStringLiteral("回收站"), QRect(289, 392, 70, 22));
    undoButton->setToolTip(QStringLiteral("撤销 (Ctrl+Z)"));
    redoButton->setToolTip(QStringLiteral("重做 (Ctrl+Y)"));
    connect(undoButton, &QPushButton::clicked, this, &TFinaEditPanel::onUndoClicked);
    connect(redoButton, &QPushButton::clicked, this, &TFinaEditPanel::onRedoClicked);
    connect(recycleButton, &QPushButton::clicked, this, &TFinaEditPanel::onRecycleClicked);

    // From anywhere in the panel, the recent list included. A text field that has its own undo
    // keeps Ctrl+Z for its typing.
    auto* undoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
    undoKey->setObjectName(QStringLiteral("undoShortcut"));
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &TFinaEditPanel::onUndoClicked);
    auto* redoKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this);
    redoKey->setObjectName(QStringLiteral("redoShortcut"));
    redoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(redoKey, &QShortcut::activated, this, &TFinaEditPanel::onRedoClicked);

    connect(undoLog, &UndoLog::changed, this, &TFinaEditPanel::followUndoLog);
    connect(this, &TFinaEditPanel::entryDeleted, this, &TFinaEditPanel::refreshRecycleWindow);
    followUndoLog();
}

void TFinaEditPanel::setUndoLog(UndoLog* log) {
    if (!log || log == undoLog)
        return;
    if (undoLog->parent() == this)
        delete undoLog;
    undoLog = log;
    connect(undoLog, &UndoLog::changed, this, &TFinaEditPanel::followUndoLog);
    followUndoLog();
}

void TFinaEditPanel::followUndoLog() {
    undoButton->setEnabled(undoLog->canUndo());
    redoButton->setEnabled(undoLog->canRedo());
    undoButton->setToolTip(undoLog->canUndo() ? QStringLiteral("撤销: %1 (Ctrl+Z)").arg(undoLog->undoText())
                                              : QStringLiteral("撤销 (Ctrl+Z)"));
    redoButton->setToolTip(undoLog->canRedo() ? QStringLiteral("重做: %1 (Ctrl+Y)").arg(undoLog->redoText())
                                              : QStringLiteral("重做 (Ctrl+Y)"));
}

void TFinaEditPanel::onUndoClicked() { stepHistory(true); }

void TFinaEditPanel::onRedoClicked() { stepHistory(false); }

void TFinaEditPanel::stepHistory(bool undo) {
    if (undo ? !undoLog->canUndo() : !undoLog->canRedo())
        return;
    QString what;
    try {
        // Taking back a change of many entries, or of one dated years back, runs beside the window.
        RunBesideWindow(this, [&] { what = undo ? undoLog->undo() : undoLog->redo(); });
    } catch (const std::exception& error) {
        reportFailure(error);
        return;
    }
    followLedgerChange();
    emit statusTextRequested((undo ? QStringLiteral("已撤销: ") : QStringLiteral("已重做: ")) + what);
}

void TFinaEditPanel::followLedgerChange() {
    // A stored entry shown may have moved, changed or gone: it is shown as the file holds it now.
    // A new entry being typed is left as it is.
    if (draft->holds() == EditorHolds::StoredEntry) {
        dateEdit->cancelTyping();
        const EditOutcome shown = draft->load(draft->entry().id);
        if (shown.holds == EditorHolds::Nothing)
            onAddClicked();
        else
            followOutcome(shown);
    }
    ReopenRecentList();
    refreshRecycleWindow();
    // An undone account or settings change shows in the pick lists.
    refillAccounts();
    refillBeneficiaries();
    refillHandlers();
    // The account balances and the search list follow, as after an amendment.
    emit entrySaved(true);
}

void TFinaEditPanel::refreshRecycleWindow() {
    // An open bin window follows deletes, restores and their undos.
    if (recycleWindow && recycleWindow->isVisible())
        recycleWindow->Reopen();
}

TFinaRecycleDialog* TFinaEditPanel::recycleDialog() {
    if (!recycleWindow) {
        recycleWindow = new TFinaRecycleDialog(conn_, operBatchNo_, this);
        connect(recycleWindow, &TFinaRecycleDialog::entryRestored, this, &TFinaEditPanel::onEntryRestored);
    }
    return recycleWindow;
}

void TFinaEditPanel::onRecycleClicked() {
    TFinaRecycleDialog* dialog = recycleDialog();
    dialog->Reopen();
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void TFinaEditPanel::onEntryRestored(int id) {
    (void)id;
    followLedgerChange();
    emit tipRequested(QStringLiteral("恢复成功!"));
}

}  // namespace vestamor
