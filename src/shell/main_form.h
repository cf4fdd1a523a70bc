#pragma once

#include "data/backup.h"
#include "data/database.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <optional>
#include <memory>

class QDateTime;
class QLabel;
class QProgressBar;
class QMenu;
class QScrollArea;
class QTimer;
class QToolBar;
class QToolButton;

namespace vestamor {

class DataGrid;
class Dataset;
class DragScroller;
class EntryIndexBuilder;
class FocusScroller;
class LedgerSession;
class SizePanel;
class TFinaEditPanel;
class TFinaFindPanel;
class TFinaListPanel;
class TFinaStatPanel;
class TSysCfgPanel;
class TipPanel;
class TUpdateVerForm;
class WebFlowView;

// Where the main window finds its ledger.
struct MainFormOptions {
    // Folder of the ledger file "vestamor.db"; empty means the folder of the program.
    QString dataFolder;
    // The ledger file itself (FindDataFile); when given it wins over dataFolder.
    QString dataFile = {};
};

// The main window: it owns the one data connection and the run-wide state, drives start-up and
// shutdown in a fixed order, and shows the five working panels side by side in a strip.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    using Options = MainFormOptions;

    explicit TForm1(Options options = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The creation step. False when the program must end (the login was left).
    bool FormCreate();
    void FormShow();
    void FormClose();
    // The receiving half of NotifyMainWindow: identifier 8200 carries a zero-terminated text.
    void WMCopyData(int identifier, const QByteArray& data);
    void ShowTip(const QString& text);
    QString AboutText() const;
    // The window's fixed caption; once the ledger is open the title adds which file it is.
    static QString Caption();
    // The ledger file this window works on.
    QString DataFilePathInUse() const;
    // The about menu's two entries: the guide, and the program's name and version.
    void onHelpChosen();
    void onAboutChosen();
    // "导入" (Ctrl+I): a bill's rows previewed and posted through the session.
    void onImportChosen();
    // "预算": the budget sheet and the budget against what was spent.
    void onBudgetChosen();
    // Posts what the recurring entries post by themselves and shows the due list; says so when
    // nothing is due unless `quietWhenNone`.
    void checkDueEntries(bool quietWhenNone);
    // Sum of the five panels' widths plus 50: the strip's width.
    int StripWidth() const;
    // Opens the window where it stood when it was last closed, brought back onto a screen if it
    // no longer fits one; on the first start large enough for three panels where the screen
    // allows. From then on closing the window remembers its place (per user).
    void PlaceOnScreen();
    // The clock pane's text.
    static QString ClockText(const QDateTime& now);

    // Run-wide state.
    Database conn;
    QString LoginUser;
    int OperBatchNo = 0;
    bool Ready = false;
    bool FirstRun = false;
    bool DataFileOpen = false;

    // Start-up steps that ask the user something; tests may replace them.
    std::function<void()> runGuide;
    std::function<bool(Database& conn, QString& userName)> runLogin;
    // Asks for the ledger's passphrase when its file does not open with the key in use; nothing
    // when the user gives up. Unset: such a ledger is named as one that cannot be opened.
    std::function<std::optional<QString>(const QString& prompt)> askLedgerPassphrase;
    // Asks whether to make a ledger that others can read its owner's alone; not asked without it.
    std::function<bool(const QString& question)> askToMakeLedgerPrivate;
    // Why the data file could not be opened, when it could not.
    QString DataFileFailure;
    // Shown at start-up when the ledger can be read but not written.
    static QString ReadOnlyNotice();
    // Today's copy of the ledger, made beside it on a thread of its own.
    std::unique_ptr<DailyBackupRunner> dailyBackup;

    // The five working panels, for the tests and the screenshots.
    TFinaListPanel* accountList() const { return accountList_; }
    TFinaStatPanel* statistics() const { return statistics_; }
    TFinaFindPanel* search() const { return search_; }
    TFinaEditPanel* editor() const { return editor_; }
    TSysCfgPanel* settingsEditor() const { return settingsEditor_; }
    // The signed-in run; nullptr before the login.
    LedgerSession* session() const { return session_.get(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void buildStatusBar(QWidget* central);
    void buildStrip(QWidget* central);
    void buildToolBar();
    SizePanel* addStripPanel(const char* name, int width);
    QWidget* makeHeader(QWidget* parent, const char* name, const QString& title);
    void layoutStrip();
    // Each panel as wide as its grids need to show their numbers whole, up to the strip's width.
    void fitPanelsToGrids();
    void scheduleFitPanels();
    // The entry panel whole in the strip as the window opens.
    void showEditorPanel();
    SizePanel* stripPanelOf(QWidget* widget) const;
    void wirePanels();
    void focusFromToolbar(QWidget* control);
    void updateClock();
    void SavePlace();
    // The indexes over the entries an older file lacks, made beside the window after the login.
    void startEntryIndexes();
    void followEntryIndexes();
    void stopEntryIndexes();

    // Counters of the run (its operation batch).
    Dataset* batchQuery_ = nullptr;
    // Status bar at the top: who signed in, the clock, and what the panels report.
    QLabel* userPane_ = nullptr;
    QLabel* clockPane_ = nullptr;
    QLabel* statusPane_ = nullptr;
    // Shows while the indexes of an older file are made.
    QProgressBar* indexProgress_ = nullptr;
    std::unique_ptr<EntryIndexBuilder> indexBuilder_;
    QTimer* indexFollow_ = nullptr;
    // The strip of panels, in their order from the left: each a resizable slot holding one
    // working panel.
    QScrollArea* stripArea_ = nullptr;
    QWidget* strip_ = nullptr;
    bool fitPending_ = false;
    // The panel the focus was last in.
    QPointer<SizePanel> lastWorkingPanel_;
    SizePanel* accountsPanel_ = nullptr;
    SizePanel* statisticsPanel_ = nullptr;
    SizePanel* searchPanel_ = nullptr;
    SizePanel* editorPanel_ = nullptr;
    SizePanel* settingsPanel_ = nullptr;
    QWidget* transferPanel_ = nullptr;  // never shown
    // Accounts.
    TFinaListPanel* accountList_ = nullptr;
    DataGrid* accountsGrid_ = nullptr;
    // Statistics.
    TFinaStatPanel* statistics_ = nullptr;
    QWidget* statisticsHeader_ = nullptr;
    DataGrid* statisticsGrid_ = nullptr;
    // Search.
    TFinaFindPanel* search_ = nullptr;
    QWidget* searchHeader_ = nullptr;
    DataGrid* searchGrid_ = nullptr;
    // Entry editor and its own scroll area.
    QScrollArea* editorScrollArea_ = nullptr;
    TFinaEditPanel* editor_ = nullptr;
    QWidget* editorArea_ = nullptr;
    DataGrid* recentGrid_ = nullptr;
    // Settings lists.
    QWidget* settingsHeader_ = nullptr;
    TSysCfgPanel* settingsEditor_ = nullptr;
    DataGrid* settingsGrid_ = nullptr;
    // Tip panel.
    TipPanel* tipPanel_ = nullptr;
    QTimer* tipTimer_ = nullptr;
    // Toolbar at the bottom.
    QToolBar* toolBar_ = nullptr;
    QToolButton* accountsButton_ = nullptr;
    QToolButton* statisticsButton_ = nullptr;
    QToolButton* searchButton_ = nullptr;
    QToolButton* editorButton_ = nullptr;
    QToolButton* settingsButton_ = nullptr;
    QToolButton* importButton_ = nullptr;
    QToolButton* budgetButton_ = nullptr;
    // Every list that shows entries reads again (after an import).
    std::function<void()> followLedger_;
    // Fires at the start of each day while the program runs: the due list again.
    QTimer* midnight_ = nullptr;
    void armMidnightCheck();
    bool LedgerIsFreshCopy() const;
    // The ledger was put back from a backup just before this run (its mark is taken at the first
    // look at the due entries): nothing posts by itself while it runs.
    bool restoredThisRun_ = false;
    bool restoredMarkTaken_ = false;
    QToolButton* aboutButton_ = nullptr;
    QMenu* aboutMenu_ = nullptr;
    QLabel* contactLabel_ = nullptr;
    // The maker's page, loaded unseen.
    WebFlowView* makerPage_ = nullptr;
    DragScroller* dragScroller_ = nullptr;
    FocusScroller* focusScroller_ = nullptr;

    Options options_;
    // Held for the whole run: tells --backup and --restore that the ledger is in use.
    LedgerUseLock useLock_;
    bool closed_ = false;
    bool shownOnce_ = false;
    bool placed_ = false;
    // The update notice of the run, made at start-up, freed before the connection closes.
    QPointer<TUpdateVerForm> updateNotice_;
    // The signed-in run: made at login, after every member it refers to, so it goes first.
    std::unique_ptr<LedgerSession> session_;
};

}  // namespace vestamor
