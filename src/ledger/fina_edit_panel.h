#pragma once

#include "common/pick_items.h"
#include "ledger/entry_draft.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <optional>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace vestamor {

class Database;
class DataGrid;
class DateField;
class Dataset;
class PickList;
class TFinaRecycleDialog;
class UndoLog;

// The fourth panel of the strip: the entry editor over the list of entries saved in this run.
// The widget is 369 x 600: the editor area (417 high) on top, the recent list (183 high) below
// it. It knows nothing of the main window: the main window hands in the run's state and listens
// to its signals. Its controls keep the names of the window layout as their objectName().
//
// The editor's controls are bound to the entry as a value, an `EntryDraft` (ledger/entry_draft.h);
// only the recent list is a record set. The panel is written in three files:
// fina_edit_panel_layout.cpp builds the controls, fina_edit_panel_binding.cpp keeps them and the
// draft in step, and fina_edit_panel.cpp answers the buttons. What an entry must be before it is
// saved, and how it is summed up in the status pane, are decided by ledger/entry_rules.h.
class TFinaEditPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 369;
    static constexpr int kEditorHeight = 417;
    static constexpr int kHistHeight = 183;

    explicit TFinaEditPanel(Database& conn, QWidget* parent = nullptr);
    ~TFinaEditPanel() override;

    // On a screen too low for both, the recent list stands beside the editor instead of under
    // it, as high as the editor.
    void setRecentBeside(bool beside);
    bool recentBeside() const { return recentBeside_; }

    // --- What the main window sets ---------------------------------------------------------
    // The run's batch number (stamped on every saved entry, selects the recent list) and the
    // signed-in user (written as LogMan).
    void setRunState(int operBatchNo, const QString& loginUser);
    // Start-up finished: only then does the editor keep its summary in the status pane.
    void setReady(bool ready);
    bool isReady() const { return ready_; }
    int operBatchNo() const { return operBatchNo_; }
    const QString& loginUser() const { return loginUser_; }

    // --- What the main window and the search panel call ------------------------------------
    // Opens a stored entry for amendment (the search list's row button); unsaved changes of the
    // entry shown are dropped without a question. An entry that is gone leaves a new entry, and
    // a tip says why.
    void LoadEntry(int id);
    // Prepares a new entry, as "增加" does.
    void StartNewEntry() { onAddClicked(); }
    // Opens the recent list for the current batch (again).
    void OpenRecentList();
    // Re-reads the recent list in place.
    void ReopenRecentList();
    // Re-read the pick lists from the ledger (the accounts or a settings list changed).
    void refillAccounts();
    void refillBeneficiaries();
    void refillHandlers();
    // Puts the focus on the first field, as the toolbar's button does.
    void focusFirstField();

    // The entry the editor holds, as the controls show it.
    const EntryDraft& draftPart() const { return *draft; }

    // The parts the main window's strip scrolls and drags by.
    QWidget* editorPart() const { return editorArea; }
    DataGrid* recentPart() const { return recentGrid; }

    // The changes of this run, for "撤销" and "重做"; every ledger change on the connection is
    // recorded in it, the search list's moves included.
    UndoLog* undoLogPart() const { return undoLog; }
    // The run's undo log, once the session holds it: the panel's own (kept until then, so the
    // panel also works on its own) goes, and 撤销/重做 follow the session's.
    void setUndoLog(UndoLog* log);
    // "回收站", made when first asked for.
    TFinaRecycleDialog* recycleDialog();

    // The value of the radio group: "1", "2", or empty when neither is checked.
    QString rgBusiDirValue() const;
    // The summary the status pane gets while Ready.
    QString StatusSummary() const;

signals:
    // An entry was stored; `amended` when it was an amendment rather than a new entry.
    void entrySaved(bool amended);
    // A stored entry was deleted.
    void entryDeleted();
    // A short notice for the main window's tip panel.
    void tipRequested(const QString& text);
    // The text the main window's status pane should show (empty: clear it).
    void statusTextRequested(const QString& text);

private:
    // Layout (fina_edit_panel_layout.cpp).
    void buildEditor();
    void buildRecentList();

    // Binding (fina_edit_panel_binding.cpp).
    void bindControls();
    bool hasEntry() const;
    void onDraftFieldChanged(EntryDraft::Field field);
    // The draft holds another entry, or none.
    void onDraftReplaced();
    void showControlValues();
    void clearControls();
    // Checks the radio button of `busiDir`; neither for any other value.
    void showDirection(int busiDir);
    // The pick list that chooses `field`; nullptr for a field typed or clicked.
    PickList* pickListOf(EntryDraft::Field field) const;
    // The pick lists show the draft's values: all of them, or the one of `field`.
    void showPickValues();
    void showPickValue(EntryDraft::Field field);
    // Fills the list of `field` with `choices` (nothing: left as it is): a new entry takes the
    // first, a stored one is shown with its own value.
    void fillPickList(EntryDraft::Field field, const std::optional<PickItems>& choices);
    void writeAmount(const QString& text);
    void writeMemo();
    void writeDate();
    void showDirectionTabStop();
    void onFocusChanged(QWidget* old, QWidget* now);
    bool insideEditor(QWidget* widget) const;

    // Behaviour (fina_edit_panel.cpp).
    void onAddClicked();
    // A new entry of direction `busiDir`, every pick list filled, ready for its amount.
    void prepareNewEntry(int busiDir);
    void onSaveClicked();
    void onCancelClicked();
    void onDeleteClicked();
    void onPreviousDayClicked();
    void onNextDayClicked();
    // The entry's direction changed: its categories, title and category follow.
    void onDirectionChanged();
    // The radio group shows another direction.
    void onDirectionShown();
    // Puts the entry's summary into the status pane, while Ready.
    void refreshSummary();
    void onEditorLeft();
    void onRecentRowChanged();
    void escapePressed();
    // Sets the state label and, for a new entry, its direction's categories after an operation.
    void followOutcome(const EditOutcome& outcome);
    void showTitle(bool expense);
    void refillCategories(int busiDir);
    void moveDay(int days);
    void reportFailure(const std::exception& error);
    // Undo and redo (fina_edit_panel_history.cpp).
    void buildHistoryControls();
    void onUndoClicked();
    void onRedoClicked();
    void stepHistory(bool undo);
    void followUndoLog();
    void onRecycleClicked();
    void onEntryRestored(int id);
    void followLedgerChange();
    void refreshRecycleWindow();

    Database& conn_;
    int operBatchNo_ = 0;
    QString loginUser_;
    bool ready_ = false;
    // Set while the controls are being given the draft's values, so that they do not write
    // those values back.
    bool showing_ = false;
    // The control whose typing is being written into the draft: it already shows what the
    // draft is getting, and rewriting it would move the cursor or put back the old text.
    QWidget* typingIn_ = nullptr;
    // The kind (1 or 2) of the categories categoryList holds; 0 before the first fill.
    int categoryKind_ = 0;

    // The entry being edited (`entryDraft`) and the entries of this run (`qrFinaEditHist`).
    EntryDraft* draft = nullptr;
    Dataset* recentEntries = nullptr;

    QWidget* editorArea = nullptr;
    QFrame* header = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QWidget* stateCircle = nullptr;
    QLabel* stateLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QGroupBox* directionGroup = nullptr;
    QButtonGroup* directionButtons = nullptr;
    QRadioButton* expenseButton = nullptr;  // "支出", value 1
    QRadioButton* incomeButton = nullptr;   // "收入", value 2
    QLineEdit* amountEdit = nullptr;
    PickList* accountList = nullptr;
    PickList* categoryList = nullptr;
    PickList* beneficiaryList = nullptr;
    DateField* dateEdit = nullptr;
    QPushButton* previousDayButton = nullptr;
    QPushButton* nextDayButton = nullptr;
    QPlainTextEdit* memoEdit = nullptr;
    PickList* handlerList = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* recentCaption = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* redoButton = nullptr;
    QPushButton* recycleButton = nullptr;
    UndoLog* undoLog = nullptr;
    TFinaRecycleDialog* recycleWindow = nullptr;
    DataGrid* recentGrid = nullptr;
    bool recentBeside_ = false;
    // Set while the recent list is read again: its current row moving then opens no entry.
    bool reopeningRecent_ = false;
};

}  // namespace vestamor
