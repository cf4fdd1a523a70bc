#include "shell/main_form.h"

#include "common/log_categories.h"
#include "common/maker.h"
#include "common/message_boxes.h"
#include "import/bill_import_dialog.h"
#include "import/bill_rules_dialog.h"
#include "data/ledger_key.h"
#include "data/ledger_upgrade.h"
#include "plans/budget_window.h"
#include "plans/due_entries_dialog.h"
#include "plans/recurring_dialog.h"
#include "plans/recurring_due.h"
#include "plans/recurring_store.h"
#include "shell/ledger_unlock.h"
#include "data/background_query.h"
#include "data/backup.h"
#include "data/counters.h"
#include "data/data_file.h"
#include "data/dataset.h"
#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "help/help_forms.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_edit_panel.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/report_startup.h"
#include "widgets/pick_list.h"
#include "settings/sys_cfg_panel.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/open_busy.h"
#include "shell/private_ledger_notice.h"
#include "shell/web_flow.h"
#include "shell/window_place.h"
#include "update/update_ver_form.h"
#include "widgets/data_grid.h"
#include "widgets/drag_scroller.h"
#include "widgets/screen_fit.h"
#include "widgets/scroll_into_view.h"
#include "widgets/size_panel.h"
#include "widgets/tip_panel.h"
#include "login/login_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestamor {

TForm1::TForm1(Options options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    batchQuery_ = new Dataset(&conn, this);
    batchQuery_->setObjectName(QStringLiteral("qr"));
    runGuide = [this] { onHelpChosen(); };
    runLogin = [](Database& conn, QString& userName) { return ExecuteLogin(conn, userName); };
    buildWindow();
    SetNotifyTarget(this);
}

TForm1::~TForm1() {
    FormClose();
    SetNotifyTarget(nullptr);
    // The panels and lists are deleted after this window's own part is gone: what they signal
    // as they go (a list emptied, a column refitted) must not reach it.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TForm1::buildWindow() {
    setWindowTitle(Caption());
    resize(849, 568);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);
    buildStatusBar(central);
    buildStrip(central);
    buildToolBar();

    tipPanel_ = new TipPanel(this);
    tipPanel_->move(200, 232);
    tipTimer_ = tipPanel_->timer();

    makerPage_ = new WebFlowView(this);
    makerPage_->setObjectName(QStringLiteral("webFlow"));

    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TForm1::updateClock);
    clock->start(1000);
    updateClock();
}

namespace {

constexpr int kSummaryPaneWidth = 640;

// The summary pane is 640 wide where the window allows and gives way where it does not, so the
// panes never hold the window wider than the screen.
class SummaryPane : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {kSummaryPaneWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
};

}  // namespace

void TForm1::buildStatusBar(QWidget* central) {
    auto* statusBar = new QFrame(central);
    statusBar->setObjectName(QStringLiteral("RzStatusBar1"));
    statusBar->setFixedHeight(19);
    // The panes are 19 pixels high: their text is set a size smaller than the window's.
    QFont paneFont = font();
    paneFont.setPixelSize(12);
    statusBar->setFont(paneFont);
    auto* panes = new QHBoxLayout(statusBar);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    auto makePane = [&](const char* name, int width) {
        auto* pane = width == kSummaryPaneWidth ? new SummaryPane(statusBar) : new QLabel(statusBar);
        pane->setObjectName(QString::fromLatin1(name));
        if (width != kSummaryPaneWidth)
            pane->setFixedWidth(width);
        pane->setFrameShape(QFrame::StyledPanel);
        pane->setContentsMargins(3, 0, 3, 0);
        panes->addWidget(pane);
        return pane;
    };
    userPane_ = makePane("edUserName", 100);
    clockPane_ = makePane("RzClockStatus1", 169);
    statusPane_ = makePane("RzStatusPane1", kSummaryPaneWidth);
    indexProgress_ = new QProgressBar(statusBar);
    indexProgress_->setObjectName(QStringLiteral("indexProgress"));
    indexProgress_->setRange(0, 1000);
    indexProgress_->setFixedWidth(150);
    indexProgress_->setFormat(QStringLiteral("整理索引 %p%"));
    indexProgress_->setToolTip(QStringLiteral("正在为旧版账本建立索引, 建好后查询和分类统计会更快。其间可以照常记账和查询。"));
    indexProgress_->hide();
    panes->addWidget(indexProgress_);
    panes->addStretch(1);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(statusBar);
}

QWidget* TForm1::makeHeader(QWidget* parent, const char* name, const QString& title) {
    auto* header = new QFrame(parent);
    header->setObjectName(QString::fromLatin1(name));
    header->setFixedHeight(30);
    header->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(6, 2, 4, 2);
    auto* label = new QLabel(title, header);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label);
    row->addStretch(1);
    return header;
}

SizePanel* TForm1::addStripPanel(const char* name, int width) {
    auto* panel = new SizePanel(strip_);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setPanelWidth(width);
    auto* layout = new QVBoxLayout(panel->content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(panel, &SizePanel::widthChanged, this, &TForm1::layoutStrip);
    return panel;
}

void TForm1::buildStrip(QWidget* central) {
    stripArea_ = new FocusScrollArea(central);
    stripArea_->setObjectName(QStringLiteral("ScrollBox1"));
    stripArea_->setFrameShape(QFrame::NoFrame);
    stripArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stripArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    stripArea_->setWidgetResizable(false);
    strip_ = new QWidget;
    strip_->setObjectName(QStringLiteral("Panel1"));

    // 1. Accounts.
    accountsPanel_ = addStripPanel("RzSizePanel4", 249);
    accountList_ = new TFinaListPanel(conn, accountsPanel_->content());
    accountsPanel_->content()->layout()->addWidget(accountList_);
    accountsGrid_ = accountList_->gridPart();

    // 2. Period statistics and their breakdown.
    statisticsPanel_ = addStripPanel("RzSizePanel2", 432);
    statistics_ = new TFinaStatPanel(conn, statisticsPanel_->content());
    statisticsPanel_->content()->layout()->addWidget(statistics_);
    statisticsHeader_ = statistics_->headerPart();
    statisticsGrid_ = statistics_->gridPart();

    // 3. Search.
    searchPanel_ = addStripPanel("RzSizePanel3", 384);
    search_ = new TFinaFindPanel(conn, searchPanel_->content());
    searchPanel_->content()->layout()->addWidget(search_);
    searchHeader_ = search_->headerPart();
    searchGrid_ = search_->resultsPart();
    statistics_->setFindPanel(search_);

    // 4. Entry editor, in a scroll area of its own: 369 wide, the editor over the recent list.
    editorPanel_ = addStripPanel("RzSizePanel5", 486);
    editorScrollArea_ = new FocusScrollArea(editorPanel_->content());
    editorScrollArea_->setObjectName(QStringLiteral("ScrollBox2"));
    editorScrollArea_->setFrameShape(QFrame::NoFrame);
    editorScrollArea_->setWidgetResizable(false);
    editor_ = new TFinaEditPanel(conn);
    editorScrollArea_->setWidget(editor_);
    editorArea_ = editor_->editorPart();
    recentGrid_ = editor_->recentPart();
    editorPanel_->content()->layout()->addWidget(editorScrollArea_);

    // 5. Settings lists.
    settingsPanel_ = addStripPanel("RzSizePanel1", 407);
    settingsHeader_ = makeHeader(settingsPanel_->content(), "RzPanel7", QStringLiteral("参数设置:"));
    settingsEditor_ = new TSysCfgPanel(conn, settingsPanel_->content());
    settingsGrid_ = settingsEditor_->gridPart();
    settingsPanel_->content()->layout()->addWidget(settingsHeader_);
    settingsPanel_->content()->layout()->addWidget(settingsEditor_);

    // A sixth panel, the transfer form, stays hidden and out of the strip's width.
    transferPanel_ = new QWidget(strip_);
    transferPanel_->setObjectName(QStringLiteral("RzSizePanel6"));
    auto* transferLayout = new QVBoxLayout(transferPanel_);
    transferLayout->addWidget(new QLabel(QStringLiteral("账户内部转账(存款, 取款)"), transferPanel_));
    transferPanel_->hide();

    stripArea_->setWidget(strip_);
    stripArea_->viewport()->installEventFilter(this);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(stripArea_, 1);
    layoutStrip();

    focusScroller_ = new FocusScroller(stripArea_, this);
    // Going into another panel brings that whole panel into view, where it fits, not only the
    // control: its grid's numbers and its chart show whole.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // A press that may start dragging the strip leaves it where it is.
        SizePanel* panel = stripPanelOf(now);
        if (panel)
            lastWorkingPanel_ = panel;
        if (old && panel && panel != stripPanelOf(old) && QApplication::mouseButtons() == Qt::NoButton)
            ScrollIntoView(panel, stripArea_);
    });
    dragScroller_ = new DragScroller(stripArea_, this);
    dragScroller_->setObjectName(QStringLiteral("dragScroller"));
    for (QWidget* surface :
         {accountList_->headerPart(), static_cast<QWidget*>(accountsGrid_), statisticsHeader_,
          static_cast<QWidget*>(statisticsGrid_), static_cast<QWidget*>(statistics_->detailGridPart()), searchHeader_,
          static_cast<QWidget*>(searchGrid_), settingsHeader_, static_cast<QWidget*>(settingsGrid_)})
        dragScroller_->addSurface(surface);
    wirePanels();
    for (DataGrid* grid : {accountsGrid_, statisticsGrid_, statistics_->detailGridPart(), searchGrid_, settingsGrid_})
        connect(grid, &DataGrid::widthNeededChanged, this, &TForm1::scheduleFitPanels);
    dragScroller_->addSurface(editorArea_, editorScrollArea_);
    dragScroller_->addSurface(recentGrid_, editorScrollArea_);
}

void TForm1::wirePanels() {
    connect(accountList_, &TFinaListPanel::accountsChanged, this, [this] {
        search_->refillAccounts();
        editor_->refillAccounts();
    });

    connect(statistics_, &TFinaStatPanel::statusTextRequested, statusPane_, &QLabel::setText);
    connect(statistics_, &TFinaStatPanel::dragCancelRequested, this, [this] { dragScroller_->cancelDrag(); });

    connect(search_, &TFinaFindPanel::statusTextRequested, statusPane_, &QLabel::setText);
    connect(search_, &TFinaFindPanel::dragCancelRequested, this, [this] { dragScroller_->cancelDrag(); });
    connect(search_, &TFinaFindPanel::entryOpenRequested, editor_, &TFinaEditPanel::LoadEntry);

    connect(editor_, &TFinaEditPanel::tipRequested, this, &TForm1::ShowTip);
    connect(editor_, &TFinaEditPanel::statusTextRequested, statusPane_, &QLabel::setText);
    // Every list that may show the entry follows every save, amendment, delete, undo, redo and
    // restore: the account balances, the statistics and the search list with its count and
    // sums (a new entry may match the search, a deleted one must leave it). Each reads again
    // only what it shows, at the row the user was on.
    auto followLedger = [this] {
        ReopenKeepRecNo(*accountList_->accountRows);
        search_->ReopenFindKeepPlace();
        statistics_->FollowLedger();
    };
    connect(editor_, &TFinaEditPanel::entrySaved, this, followLedger);
    connect(editor_, &TFinaEditPanel::entryDeleted, this, followLedger);
    followLedger_ = [this, followLedger] {
        followLedger();
        editor_->ReopenRecentList();
    };
}

void TForm1::onBudgetChosen() {
    if (!session_ || !conn.isOpen()) {
        WarningBox(QStringLiteral("尚未登录, 不能打开预算。"));
        return;
    }
    BudgetWindow budgets(conn, this);
    // A category's spent figure opens its entries in the search list: both directions, since a
    // refund in the category counts against what it spent.
    connect(&budgets, &BudgetWindow::entriesRequested, this,
            [this, &budgets](const QString& itemName, int, const QDate& from, const QDate& to) {
                FindFilter filter;
                filter.dirIndex = FindAll;
                filter.itemName = itemName;
                filter.from = from.toString(Qt::ISODate);
                filter.to = to.toString(Qt::ISODate);
                search_->showFind(filter);
                budgets.accept();
                focusFromToolbar(searchGrid_->view());
            });
    budgets.exec();
}

void TForm1::onImportChosen() {
    if (!session_ || conn.isReadOnly()) {
        WarningBox(QStringLiteral("账本只读或尚未登录, 不能导入。"));
        return;
    }
    if (ImportBillAsked(*session_, this) > 0 && followLedger_)
        followLedger_();
}

int TForm1::StripWidth() const {
    int width = 50;
    for (const SizePanel* panel : {accountsPanel_, statisticsPanel_, searchPanel_, editorPanel_, settingsPanel_})
        width += panel->width();
    return width;
}

void TForm1::layoutStrip() {
    if (!settingsPanel_)
        return;
    const int height = std::max(stripArea_->viewport()->height(), 100);
    // Where the strip is too low for the editor and a few rows under it (a small screen, or a
    // large scale), the recent list moves beside the editor and its panel widens by as much.
    const bool beside = height < TFinaEditPanel::kEditorHeight + 4 * recentGrid_->baseRowHeight();
    if (beside != editor_->recentBeside()) {
        editor_->setRecentBeside(beside);
        const int besideWidth = beside ? TFinaEditPanel::kWidth : -TFinaEditPanel::kWidth;
        QSignalBlocker quiet(editorPanel_);
        editorPanel_->setPanelWidth(editorPanel_->width() + besideWidth);
    }
    int x = 0;
    for (SizePanel* panel : {accountsPanel_, statisticsPanel_, searchPanel_, editorPanel_, settingsPanel_}) {
        panel->move(x, 0);
        panel->resize(panel->width(), height);
        x += panel->width();
    }
    strip_->resize(StripWidth(), height);
}

SizePanel* TForm1::stripPanelOf(QWidget* widget) const {
    for (SizePanel* panel : {accountsPanel_, statisticsPanel_, searchPanel_, editorPanel_, settingsPanel_})
        if (widget && panel && panel->isAncestorOf(widget))
            return panel;
    return nullptr;
}

void TForm1::showEditorPanel() {
    QScrollBar* bar = stripArea_->horizontalScrollBar();
    const int shown = stripArea_->viewport()->width();
    const int right = editorPanel_->geometry().right() + 1;
    if (right > bar->value() + shown)
        bar->setValue(std::min(bar->maximum(), right - shown));
    // The account list keeps the focus where it still shows whole beside the entry panel; on a
    // narrower screen typing starts in the entry.
    const QRect accounts = accountsPanel_->geometry().translated(-bar->value(), 0);
    if (!stripArea_->viewport()->rect().contains(accounts))
        editor_->focusFirstField();
}

void TForm1::scheduleFitPanels() {
    // Columns are fitted one grid at a time as lists open; the panels follow once they are done.
    if (fitPending_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        fitPanelsToGrids();
    });
}

void TForm1::fitPanelsToGrids() {
    if (!isVisible())
        return;
    const int limit = stripArea_->viewport()->width();
    const struct {
        SizePanel* panel;
        QList<DataGrid*> grids;
    } panels[] = {{accountsPanel_, {accountsGrid_}},
                  {statisticsPanel_, {statisticsGrid_, statistics_->detailGridPart()}},
                  {searchPanel_, {searchGrid_}},
                  {settingsPanel_, {settingsGrid_}}};
    // The panel being worked in stays where it is on the screen while panels left of it grow,
    // and comes whole into view when it grows itself.
    // While a write shows its progress the focus is in no panel: the one it left is still the
    // one worked in.
    SizePanel* working = stripPanelOf(QApplication::focusWidget());
    if (!working)
        working = lastWorkingPanel_;
    int grownLeftOfWorking = 0;
    bool workingGrew = false;
    for (const auto& p : panels) {
        int wanted = 0;
        for (DataGrid* grid : p.grids) {
            if (!grid->isVisibleTo(p.panel))
                continue;
            const int needed = grid->widthShowingNumbers();
            if (needed == 0)
                continue;
            // What the panel has around the grid (its grip, margins, a scroll bar beside a
            // breakdown) stays as it is; the grid gets what it lacks.
            wanted = std::max(wanted, p.panel->width() + needed - grid->width());
        }
        const int before = p.panel->width();
        p.panel->growForContent(std::min(wanted, limit));
        const int grown = p.panel->width() - before;
        if (grown <= 0 || !working)
            continue;
        if (p.panel == working)
            workingGrew = true;
        else if (p.panel->x() < working->x())
            grownLeftOfWorking += grown;
    }
    if (grownLeftOfWorking == 0 && !workingGrew)
        return;
    layoutStrip();
    QScrollBar* bar = stripArea_->horizontalScrollBar();
    bar->setValue(bar->value() + grownLeftOfWorking);
    if (workingGrew)
        ScrollIntoView(working, stripArea_);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (stripArea_ && watched == stripArea_->viewport() && event->type() == QEvent::Resize) {
        layoutStrip();
        scheduleFitPanels();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::buildToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("RzToolbar1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setFixedHeight(29);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar_->setFocusPolicy(Qt::NoFocus);
    addToolBar(Qt::BottomToolBarArea, toolBar_);
    auto makeButton = [this](const char* name, const QString& caption, bool shown) {
        auto* button = new QToolButton(toolBar_);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setFixedWidth(42);
        // The toolbar never takes the focus, so the panel's control keeps it.
        button->setFocusPolicy(Qt::NoFocus);
        QAction* action = toolBar_->addWidget(button);
        action->setVisible(shown);
        return button;
    };
    accountsButton_ = makeButton("btnFina", QStringLiteral("账户"), true);
    statisticsButton_ = makeButton("btnStat", QStringLiteral("统计"), true);
    searchButton_ = makeButton("btnFind", QStringLiteral("查询"), true);
    editorButton_ = makeButton("btnFinaEdit", QStringLiteral("收支"), true);
    settingsButton_ = makeButton("btnSysCfg", QStringLiteral("参数"), true);
    importButton_ = makeButton("btnImport", QStringLiteral("导入"), true);
    // Buttons of forms that never came to be; kept hidden.
    makeButton("btnTransfer", QStringLiteral("内转"), false);
    makeButton("btnLoan", QStringLiteral("借贷"), false);
    budgetButton_ = makeButton("btnBudget", QStringLiteral("预算"), true);
    // The recurring entries' list, beside the budgets: the rent and the bills are planned there.
    QToolButton* recurringButton = makeButton("btnRecurring", QStringLiteral("定期"), true);
    recurringButton->setToolTip(QStringLiteral("定期收支: 房租、工资、账单等按期重复的收支"));
    makeButton("btnHelp", QStringLiteral("帮助"), false);
    connect(accountsButton_, &QToolButton::clicked, this, [this] { focusFromToolbar(accountsGrid_->view()); });
    connect(statisticsButton_, &QToolButton::clicked, this, [this] { focusFromToolbar(statisticsGrid_->view()); });
    connect(searchButton_, &QToolButton::clicked, this, [this] { focusFromToolbar(searchGrid_->view()); });
    connect(editorButton_, &QToolButton::clicked, editor_, &TFinaEditPanel::focusFirstField);
    connect(settingsButton_, &QToolButton::clicked, this, [this] { focusFromToolbar(settingsGrid_->view()); });
    connect(importButton_, &QToolButton::clicked, this, &TForm1::onImportChosen);
    connect(budgetButton_, &QToolButton::clicked, this, &TForm1::onBudgetChosen);
    // Ctrl+I: bring a bill in, from wherever the focus is.
    auto* importShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    importShortcut->setObjectName(QStringLiteral("btnImportShortcut"));
    importShortcut->setContext(Qt::WindowShortcut);
    connect(importShortcut, &QShortcut::activated, importButton_, &QToolButton::click);
    importButton_->setToolTip(QStringLiteral("导入支付宝、微信支付账单或银行流水 (%1)")
                                  .arg(QKeySequence(Qt::CTRL | Qt::Key_I).toString(QKeySequence::NativeText)));
    // Ctrl+1 ... Ctrl+5 press the five buttons in the order they stand.
    int number = 1;
    for (QToolButton* button : {accountsButton_, statisticsButton_, searchButton_, editorButton_, settingsButton_}) {
        const QKeySequence keys(Qt::CTRL | Qt::Key(Qt::Key_0 + number++));
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
        button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    }

    aboutButton_ = new QToolButton(toolBar_);
    aboutButton_->setObjectName(QStringLiteral("btnAbout"));
    aboutButton_->setText(QStringLiteral("关于"));
    aboutButton_->setFocusPolicy(Qt::NoFocus);
    aboutMenu_ = new QMenu(this);
    aboutMenu_->setObjectName(QStringLiteral("PopupMenuAbout"));
    QAction* importBill = aboutMenu_->addAction(QStringLiteral("导入…"));
    importBill->setObjectName(QStringLiteral("miImport"));
    connect(importBill, &QAction::triggered, this, &TForm1::onImportChosen);
    QAction* importRules = aboutMenu_->addAction(QStringLiteral("导入规则…"));
    importRules->setObjectName(QStringLiteral("miImportRules"));
    connect(importRules, &QAction::triggered, this, [this] {
        if (!session_ || conn.isReadOnly())
            return;
        BillRulesDialog rules(conn, this);
        rules.exec();
    });
    QAction* recurring = aboutMenu_->addAction(QStringLiteral("定期收支…"));
    recurring->setObjectName(QStringLiteral("miRecurring"));
    connect(recurring, &QAction::triggered, this, [this] {
        if (!session_ || conn.isReadOnly()) {
            WarningBox(QStringLiteral("账本只读或尚未登录, 不能编辑定期收支。"));
            return;
        }
        RecurringDialog templates(conn, this);
        templates.exec();
        checkDueEntries(true);
    });
    connect(recurringButton, &QToolButton::clicked, recurring, &QAction::trigger);
    QAction* dueEntries = aboutMenu_->addAction(QStringLiteral("到期收支…"));
    dueEntries->setObjectName(QStringLiteral("miDueEntries"));
    connect(dueEntries, &QAction::triggered, this, [this] { checkDueEntries(false); });
    QAction* passphrase = aboutMenu_->addAction(QStringLiteral("设置账本密码…"));
    passphrase->setObjectName(QStringLiteral("miLedgerPassphrase"));
    connect(passphrase, &QAction::triggered, this, [this] {
        if (!conn.isOpen() || conn.isReadOnly()) {
            WarningBox(QStringLiteral("账本只读或没有打开, 不能设置账本密码。"));
            return;
        }
        // The other connections of the run (backups, background reads) still hold the old key:
        // the program closes, and the next start opens the ledger with the new one.
        if (ChangeLedgerPassphraseAsked(conn, this))
            close();
    });
    QAction* help = aboutMenu_->addAction(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("miHelp"));
    QAction* about = aboutMenu_->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("miAbout"));
    connect(help, &QAction::triggered, this, &TForm1::onHelpChosen);
    connect(about, &QAction::triggered, this, &TForm1::onAboutChosen);
    connect(aboutButton_, &QToolButton::clicked, this, [this] { aboutMenu_->popup(QCursor::pos()); });
    toolBar_->addWidget(aboutButton_);
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    contactLabel_ = new QLabel(QStringLiteral("%1   反馈感受建议").arg(kMakerEmail), toolBar_);
    contactLabel_->setObjectName(QStringLiteral("lbContact"));
    contactLabel_->setStyleSheet(QStringLiteral("color: navy;"));
    toolBar_->addWidget(contactLabel_);
}

void TForm1::focusFromToolbar(QWidget* control) {
    if (control && !control->hasFocus())
        control->setFocus(Qt::OtherFocusReason);
}

QString TForm1::ClockText(const QDateTime& now) {
    // Written out, not taken from the desktop's locale: the program is Chinese on any desktop.
    return QLocale::c().toString(now, QStringLiteral("yyyy年M月d日 HH:mm:ss"));
}

void TForm1::updateClock() { clockPane_->setText(ClockText(QDateTime::currentDateTime())); }

void TForm1::PlaceOnScreen() {
    // The window manager's frame is not known before the window is shown; the guess leaves room
    // for any usual one. A remembered place that fits keeps its exact size.
    const QMargins margins = WindowFrameMargins(this);
    QSettings settings(QSettings::UserScope, QStringLiteral("Vestamor"), QStringLiteral("Vestamor"));
    const QPoint savedPos = settings.value(QStringLiteral("MainWindow/position")).toPoint();
    const QSize savedSize = settings.value(QStringLiteral("MainWindow/size")).toSize();
    if (savedSize.isValid() && !savedSize.isEmpty()) {
        const QRect frame(savedPos, savedSize.grownBy(margins));
        const QRect fitted = RememberedFrame(frame, AvailableScreenAreas());
        resize(fitted.size() == frame.size() ? savedSize : fitted.size().shrunkBy(margins));
        move(fitted.topLeft());
    } else {
        const QRect frame = FirstStartFrame(AvailableScreenAreas().value(0), margins);
        resize(frame.size().shrunkBy(margins));
        move(frame.topLeft());
    }
    if (settings.value(QStringLiteral("MainWindow/maximized")).toBool())
        setWindowState(windowState() | Qt::WindowMaximized);
    placed_ = true;
}

void TForm1::SavePlace() {
    if (!placed_)
        return;
    QSettings settings(QSettings::UserScope, QStringLiteral("Vestamor"), QStringLiteral("Vestamor"));
    const bool maximized = isMaximized();
    // A window's position is that of its frame; its size is that of its inside.
    const QMargins margins = WindowFrameMargins(this);
    const QRect normal = maximized ? normalGeometry() : geometry();
    settings.setValue(QStringLiteral("MainWindow/position"),
                      maximized ? normal.topLeft() - QPoint(margins.left(), margins.top()) : pos());
    settings.setValue(QStringLiteral("MainWindow/size"), normal.size());
    settings.setValue(QStringLiteral("MainWindow/maximized"), maximized);
}

bool TForm1::FormCreate() {
    // 1-2. The ledger file and its connection. When it cannot be opened the window opens empty;
    // the user is told which file and why instead of facing an empty window without a word.
    const QString path = DataFilePathInUse();
    useLock_.holdShared(path);
    {
        // A stored file of an older shape is brought up to date as it opens, which takes a while
        // on a large ledger: a busy dialog shows meanwhile.
        OpenBusy busy;
        DataFileOpen = OpenDataFileAt(path, conn, FirstRun, &DataFileFailure, busy.runner(), EntryIndexes::Later);
    }
    if (!DataFileOpen && askLedgerPassphrase && OpenFailedOnKey(conn) && QFileInfo::exists(path)) {
        // A ledger with a passphrase: asked until it opens or the user gives up, before any
        // login, so that a wrong passphrase never leaves an empty window.
        QString prompt = QStringLiteral("账本 %1 设有账本密码 (或者它不是本程序的账本)。\n请输入账本密码:")
                             .arg(QDir::toNativeSeparators(path));
        while (!DataFileOpen) {
            const std::optional<QString> typed = askLedgerPassphrase(prompt);
            if (!typed) {
                UseLedgerKey(QByteArray());
                return false;
            }
            if (const auto salt = LedgerSalt(path)) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                UseLedgerKey(PassphraseKey(*typed, *salt));
                QApplication::restoreOverrideCursor();
                OpenBusy busy;
                DataFileOpen = OpenDataFileAt(path, conn, FirstRun, &DataFileFailure, busy.runner(), EntryIndexes::Later);
            }
            if (!DataFileOpen && !OpenFailedOnKey(conn))
                break;
            prompt = QStringLiteral("账本密码不对, 请再输入一次:");
        }
        if (!DataFileOpen)
            UseLedgerKey(QByteArray());
    }
    if (!DataFileOpen) {
        WarningBox(DataFileFailure);
        return true;
    }
    // The ledger may live beside the program, in the user's folder or where --data put it: the
    // title says which file this is.
    setWindowTitle(QStringLiteral("%1 - %2").arg(Caption(), QDir::toNativeSeparators(conn.path())));
    // The first start of a day keeps a copy of the ledger; its own thread and connection, so a
    // large ledger does not hold up the window.
    dailyBackup = std::make_unique<DailyBackupRunner>();
    dailyBackup->start(conn.path(), QDate::currentDate(), this, [this](const DailyBackup& backup) {
        if (backup.failure.isEmpty())
            return;
        // Nothing of it is left under the day's name, so the next start tries again.
        const QString notice = QStringLiteral("今天的自动备份没有做成: %1。下次启动时会再试。").arg(backup.failure);
        qCWarning(lcData) << "自动备份失败:" << backup.path << backup.failure;
        statusPane_->setText(notice);
        statusPane_->setToolTip(notice);
        ShowTip(notice);
    });

    // The panels' readers open their own connections while the user signs in, so the first
    // search or count read beside the window does not wait for a key to be derived.
    for (BackgroundQuery* reader : findChildren<BackgroundQuery*>())
        reader->openAhead();

    // 3. On the first run the guide comes first; it is modal, so the login waits for it.
    if (FirstRun && runGuide)
        runGuide();

    // 4-5. Sign in; leaving the login ends the program before any batch number is taken.
    QString userName;
    if (!runLogin || !runLogin(conn, userName))
        return false;
    LoginUser = userName;
    userPane_->setText(LoginUser);
    if (!conn.isReadOnly()) {
        const QString told = OfferToMakeLedgerPrivate(conn.path(), askToMakeLedgerPrivate);
        if (!told.isEmpty())
            statusPane_->setText(told);
    }

    // 6-7. Date, month and year selectors of the statistics and the search.
    SetReportSelectors(*statistics_, *search_, QDate::currentDate());

    // 9. The account list.
    OpenFinaList(*accountList_->accountRows);

    // 10. The settings editor opens on the income categories.
    settingsEditor_->openIncomeCategories();

    // 11. An empty new entry in the editor.
    editor_->StartNewEntry();

    // 12. Pick lists of the editor and the search, in this order.
    editor_->refillBeneficiaries();
    search_->refillBeneficiaries();
    editor_->refillHandlers();
    search_->refillCategories(static_cast<int>(TSysCfgKind::Pay));
    search_->refillAccounts();
    editor_->refillAccounts();

    // 13. The run's operation batch and what this run has saved (nothing yet). A ledger that
    // cannot be written hands out no batch: nothing will be saved under it.
    OperBatchNo = conn.isReadOnly() ? 0 : GetOperBatchNo(*batchQuery_);
    editor_->setRunState(OperBatchNo, LoginUser);
    session_ = std::make_unique<LedgerSession>(conn, OperBatchNo, LoginUser);
    editor_->setUndoLog(&session_->undoLog());
    settingsEditor_->followUndoLog(&session_->undoLog());
    editor_->OpenRecentList();

    // 14. Start-up is finished: change events from now on are the user's. The statistics show
    // the last eight days.
    Ready = true;
    statistics_->setReady(true);
    editor_->setReady(true);
    ShowStartupStat(*statistics_);

    // 15. The strip starts at its left end, the editor's area at its top.
    stripArea_->horizontalScrollBar()->setValue(0);
    editorScrollArea_->verticalScrollBar()->setValue(0);
    strip_->repaint();

    // 16. The update notice waits unseen; its own timer asks the service ten seconds from now.
    CreateUpdateNotice(updateNotice_, conn, this);

    if (conn.isReadOnly()) {
        statusPane_->setText(ReadOnlyNotice());
        ShowTip(ReadOnlyNotice());
    }
    // 17. The recurring entries due since the last run, once the window shows; and again at
    // every midnight while it runs.
    QTimer::singleShot(0, this, [this] { checkDueEntries(true); });
    armMidnightCheck();
    // 18. What an older file still lacks (the indexes that only make reads faster) is made beside
    // the window, now that the start-up has read what it shows.
    startEntryIndexes();
    return true;
}

void TForm1::startEntryIndexes() {
    if (!conn.isOpen() || conn.isReadOnly() || indexBuilder_)
        return;
    QVector<LedgerIndex> missing;
    try {
        missing = FindShapeGaps(conn).entryIndexes();
    } catch (const DbError& e) {
        qCInfo(lcData) << "无法读出账本的索引:" << e.text();
        return;
    }
    if (missing.isEmpty())
        return;
    indexBuilder_ = std::make_unique<EntryIndexBuilder>(conn.path(), DatabaseKey(), missing);
    // The window's own reads and writes come first: whenever they find the file held by the
    // build, it gives way.
    conn.setBusyHook([builder = indexBuilder_.get()] { builder->giveWay(); });
    indexBuilder_->start();
    indexProgress_->setValue(0);
    indexProgress_->show();
    if (!indexFollow_) {
        indexFollow_ = new QTimer(this);
        indexFollow_->setInterval(250);
        connect(indexFollow_, &QTimer::timeout, this, &TForm1::followEntryIndexes);
    }
    indexFollow_->start();
}

void TForm1::followEntryIndexes() {
    if (!indexBuilder_)
        return;
    indexProgress_->setValue(indexBuilder_->progress().permille());
    if (indexBuilder_->finished())
        stopEntryIndexes();
}

void TForm1::stopEntryIndexes() {
    if (indexFollow_)
        indexFollow_->stop();
    if (indexProgress_)
        indexProgress_->hide();
    if (!indexBuilder_)
        return;
    conn.setBusyHook({});
    // A build under way stops and is rolled back; the next open makes it.
    indexBuilder_.reset();
}

void TForm1::armMidnightCheck() {
    if (!midnight_) {
        midnight_ = new QTimer(this);
        midnight_->setSingleShot(true);
        connect(midnight_, &QTimer::timeout, this, [this] {
            checkDueEntries(true);
            armMidnightCheck();
        });
    }
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 0, 5));
    midnight_->start(static_cast<int>(std::min<qint64>(now.msecsTo(next), 24LL * 3600 * 1000)));
}

bool TForm1::LedgerIsFreshCopy() const {
    // A backup or a copy set aside by a restore or repair: its links describe another moment,
    // so what it would post by itself may already be in the household's own ledger.
    const QString name = QFileInfo(conn.path()).fileName();
    const QString folder = QFileInfo(conn.path()).absolutePath();
    return conn.isReadOnly() || folder.endsWith(QStringLiteral("/backups")) ||
           name.contains(QStringLiteral(".before-restore-")) || name.contains(QStringLiteral(".bak-"));
}

void TForm1::checkDueEntries(bool quietWhenNone) {
    if (!session_ || !conn.isOpen() || conn.isReadOnly())
        return;
    if (!restoredMarkTaken_) {
        restoredMarkTaken_ = true;
        try {
            restoredThisRun_ = TakeRestoredMark(conn);
        } catch (const DbError& e) {
            // Kept for the next start; this run behaves as on a restored ledger meanwhile.
            restoredThisRun_ = true;
            qCWarning(lcData) << "恢复标记未能清除:" << e.text();
        }
    }
    if (!HasRecurringTables(conn)) {
        if (!quietWhenNone)
            InfoDialog(QStringLiteral("还没有定期收支。可以点工具栏上的“定期”添加。"));
        return;
    }
    const QDate today = QDate::currentDate();
    const QDate lastRun = RecurringLastRun(conn);
    // A last run after today: a copy from another computer, or a clock set back.
    const bool copyElsewhere = LedgerIsFreshCopy() || (lastRun.isValid() && lastRun > today);
    // A restored ledger is the household's own again: its last run moves on, but what the days
    // since the backup would post by itself is listed for the household to decide.
    const bool freshCopy = copyElsewhere || restoredThisRun_;
    try {
        const QVector<LedgerEntry> posted = PostAutomatic(*session_, today, lastRun, freshCopy);
        if (!posted.isEmpty()) {
            statusPane_->setText(QStringLiteral("已自动记入 %1 条定期收支, 可以撤销。").arg(posted.size()));
            if (followLedger_)
                followLedger_();
        }
        QVector<DueOccurrence> due = DueOccurrences(conn, today, lastRun);
        QDate handledUpTo = today;
        if (!due.isEmpty()) {
            DueEntriesDialog dialog(*session_, due, this);
            connect(&dialog, &DueEntriesDialog::entriesPosted, this, [this] {
                if (followLedger_)
                    followLedger_();
            });
            dialog.exec();
            // What the household left on the list stays due: the last run stops before it.
            for (const DueOccurrence& o : dialog.remaining())
                handledUpTo = std::min(handledUpTo, o.occurDate.addDays(-1));
            if (!dialog.remaining().isEmpty())
                statusPane_->setText(QStringLiteral("有 %1 条定期收支到期未记, 可在“关于”菜单的“到期收支…”中处理。")
                                         .arg(dialog.remaining().size()));
        } else if (!quietWhenNone) {
            InfoDialog(QStringLiteral("没有到期的定期收支。"));
        }
        if (!copyElsewhere && (!lastRun.isValid() || handledUpTo > lastRun))
            SetRecurringLastRun(conn, handledUpTo);
    } catch (const DbError& e) {
        ShowTip(QStringLiteral("定期收支没有处理: %1").arg(e.text()));
    }
}

QString TForm1::ReadOnlyNotice() { return QStringLiteral("账本文件只读, 所做修改无法保存"); }

void TForm1::FormShow() {
    // The accounts panel is in view with its grid focused.
    accountsGrid_->view()->setFocus(Qt::OtherFocusReason);
    makerPage_->Navigate();
}

void TForm1::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    stopEntryIndexes();
    SavePlace();
    FreeUpdateNotice(updateNotice_);
    // An account row still being typed is stored as the list closes, as it is when the list is
    // re-read; a failure is shown, and the rest of the close goes on.
    if (conn.isOpen()) {
        DeliverGuarded([this] {
            accountList_->accountRows->close();
            return true;
        });
    }
    conn.close();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
        // Once the strip has its size: panels as wide as their lists need, then the entry
        // panel whole.
        QTimer::singleShot(0, this, [this] {
            fitPanelsToGrids();
            showEditorPanel();
        });
        // Once the window manager has framed the window, its real frame may be larger than the
        // one allowed for: the title bar and the toolbar must still be on the screen.
        if (placed_) {
            for (const int delay : {0, 500})
                QTimer::singleShot(delay, this, [this] {
                    if (!isMaximized() && !isFullScreen())
                        KeepOnScreen(this);
                });
        }
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    QMainWindow::closeEvent(event);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == CopyDataEvent::eventType()) {
        const auto* copyData = static_cast<CopyDataEvent*>(event);
        WMCopyData(copyData->identifier(), copyData->data());
        return true;
    }
    return QMainWindow::event(event);
}

void TForm1::WMCopyData(int identifier, const QByteArray& data) {
    if (identifier != kNotifyTextIdentifier)
        return;
    const int end = data.indexOf('\0');
    InfoDialog(QString::fromUtf8(end < 0 ? data : data.left(end)));
}

void TForm1::ShowTip(const QString& text) { tipPanel_->showTip(text); }

QString TForm1::Caption() { return QStringLiteral("Quillmoor V1.2"); }

QString TForm1::DataFilePathInUse() const {
    if (!options_.dataFile.isEmpty())
        return options_.dataFile;
    const QString folder = options_.dataFolder.isEmpty() ? DataFileFolder() : options_.dataFolder;
    return QDir(folder).filePath(QLatin1String(kDataFileName));
}

QString TForm1::AboutText() const {
    return Caption() + QStringLiteral("\r\n") +
           QStringLiteral("全中国最简洁实用的收支记账. 让您觉得记账是件轻松快乐的管理工作!") +
           QStringLiteral("\r\n") + QStringLiteral("感想与建议反馈:") + kMakerEmail + QStringLiteral("\r\n") +
           QStringLiteral("版本: %1").arg(kCurrentVersion) + QStringLiteral("\r\n") + ProgramNamesText();
}

void TForm1::onHelpChosen() { ShowGuide(this); }

void TForm1::onAboutChosen() { NotifyMainWindow(AboutText()); }

}  // namespace vestamor
