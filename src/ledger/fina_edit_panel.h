#pragma once

#include "common/money.h"

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QButtonGroup;
class QDateEdit;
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
class Dataset;
class PickList;
struct EditOutcome;

// The fourth panel of the strip: the entry editor over the list of entries saved in this run.
// The widget is 369 x 600: `panelFinaEdit` (417 high) on top, `gridFinaEditHist` (183 high)
// below it. It knows nothing of the main window; the main window hands in the run's state and
// the hooks through which the editor reaches the tip panel, the status pane and the other lists.
class TFinaEditPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 369;
    static constexpr int kEditorHeight = 417;
    static constexpr int kHistHeight = 183;

    explicit TFinaEditPanel(Database& conn, QWidget* parent = nullptr);
    ~TFinaEditPanel() override;

    // --- What the main window sets ---------------------------------------------------------
    // The run's batch number (stamped on every saved entry, selects the recent list) and the
    // signed-in user (written as LogMan).
    void setRunState(int operBatchNo, const QString& loginUser);
    // Start-up finished: only then does the editor keep its summary in the status pane.
    void setReady(bool ready);
    bool isReady() const { return ready_; }
    int operBatchNo() const { return operBatchNo_; }
    const QString& loginUser() const { return loginUser_; }

    // The main window's tip panel (shown 1.5 seconds).
    std::function<void(const QString&)> showTip;
    // The main window's status pane RzStatusPane1.
    std::function<void(const QString&)> setStatusText;
    // After a save: the main window re-reads the account list in place and, when the save was
    // an amendment (`amended`), the search list too.
    std::function<void(bool amended)> afterSave;
    // After a delete: the main window re-reads the account list in place (not the search list).
    std::function<void()> afterDelete;

    // --- What the main window and the search panel call ------------------------------------
    // Opens a stored entry for amendment (the search list's row button); unsaved changes of the
    // entry shown are dropped without a question.
    void LoadEntry(int id);
    // Prepares a new entry, as "增加" does.
    void StartNewEntry() { btnFinaAddClick(); }
    // Opens the recent list for the current batch (again).
    void OpenRecentList();
    // Re-reads the recent list in place.
    void ReopenRecentList();

    // --- Controls and record sets, named as in the window layout ---------------------------
    Dataset* qrFinaEdit = nullptr;
    Dataset* qrFinaEditHist = nullptr;

    QWidget* panelFinaEdit = nullptr;
    QFrame* RzPanel5 = nullptr;  // header
    QPushButton* btnFinaAdd = nullptr;
    QPushButton* btnFinaDel = nullptr;
    QWidget* Shape1 = nullptr;
    QLabel* lbFinaEditOper = nullptr;
    QLabel* lbFinaEditTitle = nullptr;
    QGroupBox* rgBusiDirEdit = nullptr;
    QButtonGroup* rgBusiDirButtons = nullptr;
    QRadioButton* rbPay = nullptr;     // "支出", value 1
    QRadioButton* rbIncome = nullptr;  // "收入", value 2
    QLineEdit* RzDBNumericEdit2 = nullptr;
    PickList* cbFinaName = nullptr;
    PickList* cbItemName = nullptr;
    PickList* cbBenifit = nullptr;
    QDateEdit* RzDBDateTimeEdit2 = nullptr;
    QPushButton* RzBitBtn6 = nullptr;  // one day earlier
    QPushButton* RzBitBtn9 = nullptr;  // one day later
    QPlainTextEdit* RzDBMemo2 = nullptr;
    PickList* cbDutyMan = nullptr;
    QPushButton* RzBitBtn7 = nullptr;  // save
    QPushButton* RzBitBtn8 = nullptr;  // cancel
    QLabel* Label11 = nullptr;
    DataGrid* gridFinaEditHist = nullptr;

    // The value of the radio group: "1", "2", or empty when neither is checked.
    QString rgBusiDirValue() const;
    // The summary the status pane gets while Ready.
    QString StatusSummary() const;

    // --- Event handlers ----------------------------------------------------------------------
    void btnFinaAddClick();
    void RzBitBtn7Click();
    void RzBitBtn8Click();
    void btnFinaDelClick();
    void RzBitBtn6Click();
    void RzBitBtn9Click();
    void IntegerField4Change();
    void rgBusiDirEditChange();
    void DateTimeField3Change();
    void panelFinaEditExit();
    void qrFinaEditHistAfterScroll();

private:
    void buildEditor();
    // Sets the state label and, for a new entry, its direction's categories after an operation.
    void followOutcome(const EditOutcome& outcome);
    void buildRecentList();
    void bindControls();
    bool hasEntry() const;
    void showControlValues();
    void showTitle(bool expense);
    void refillCategories(int busiDir);
    void moveDay(int days);
    void writeAmount(const QString& text);
    void writeMemo();
    void writeDate();
    void onFocusChanged(QWidget* old, QWidget* now);
    void escapePressed();
    void showStoredDirection();
    void reportFailure(const std::exception& error);
    bool insideEditor(QWidget* widget) const;
    void tip(const QString& text);

    Database& conn_;
    int operBatchNo_ = 0;
    QString loginUser_;
    bool ready_ = false;
    // Set while the controls are being given the record's values, so that they do not write
    // those values back.
    bool showing_ = false;
    // The control whose typing is being written into the record: it already shows what the
    // record is getting, and rewriting it would move the cursor or put back the old text.
    QWidget* typingIn_ = nullptr;
    // The kind (1 or 2) of the categories cbItemName holds; 0 before the first fill.
    int categoryKind_ = 0;
};

// What a person typed into the amount field: an empty field counts as 0; nothing is returned for
// text that is not a number or not an exact amount (more than four decimals).
std::optional<Money> ReadAmountText(const QString& text);

}  // namespace vestamor
