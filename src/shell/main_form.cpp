#include "shell/main_form.h"

#include "common/maker.h"
#include "common/message_boxes.h"
#include "data/counters.h"
#include "data/data_file.h"
#include "data/dataset.h"
#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "help/help_forms.h"
#include "data/dataset_helpers.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/report_startup.h"
#include "widgets/pick_list.h"
#include "settings/sys_cfg_panel.h"
#include "shell/application.h"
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
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vestamor {

TForm1::TForm1(Options options, QWidget* parent) : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    qr = new Dataset(&conn, this);
    qr->setObjectName(QStringLiteral("qr"));
    runGuide = [this] { miHelpClick(); };
    runLogin = [](Database& conn, QString& userName) { return ExecuteLogin(conn, userName); };
    buildWindow();
    SetNotifyTarget(this);
}

TForm1::~TForm1() {
    FormClose();
    SetNotifyTarget(nullptr);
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

    panelTip = new TipPanel(this);
    panelTip->move(200, 232);
    timerTip = panelTip->timer();

    webFlow = new WebFlowView(this);
    webFlow->setObjectName(QStringLiteral("webFlow"));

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
    edUserName = makePane("edUserName", 100);
    RzClockStatus1 = makePane("RzClockStatus1", 169);
    RzStatusPane1 = makePane("RzStatusPane1", kSummaryPaneWidth);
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
    auto* panel = new SizePanel(Panel1);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setPanelWidth(width);
    auto* layout = new QVBoxLayout(panel->content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(panel, &SizePanel::widthChanged, this, &TForm1::layoutStrip);
    return panel;
}

void TForm1::buildStrip(QWidget* central) {
    ScrollBox1 = new FocusScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox1->setWidgetResizable(false);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));

    // 1. Accounts.
    accountsPanel = addStripPanel("RzSizePanel4", 249);
    finaListPanel = new TFinaListPanel(conn, accountsPanel->content());
    accountsPanel->content()->layout()->addWidget(finaListPanel);
    accountsGrid = finaListPanel->gridPart();

    // 2. Period statistics and their breakdown.
    statisticsPanel = addStripPanel("RzSizePanel2", 432);
    statPanel = new TFinaStatPanel(conn, statisticsPanel->content());
    statisticsPanel->content()->layout()->addWidget(statPanel);
    RzPanel2 = statPanel->headerPart();
    statGrid = statPanel->gridPart();

    // 3. Search.
    searchPanel = addStripPanel("RzSizePanel3", 384);
    findPanel = new TFinaFindPanel(conn, searchPanel->content());
    searchPanel->content()->layout()->addWidget(findPanel);
    RzPanel3 = findPanel->headerPart();
    gridFind = findPanel->resultsPart();
    statPanel->setFindPanel(findPanel);

    // 4. Entry editor, in a scroll area of its own: 369 wide, the editor over the recent list.
    editorPanel = addStripPanel("RzSizePanel5", 486);
    ScrollBox2 = new FocusScrollArea(editorPanel->content());
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    ScrollBox2->setFrameShape(QFrame::NoFrame);
    ScrollBox2->setWidgetResizable(false);
    editPanel = new TFinaEditPanel(conn);
    ScrollBox2->setWidget(editPanel);
    panelFinaEdit = editPanel->editorPart();
    gridFinaEditHist = editPanel->recentPart();
    editorPanel->content()->layout()->addWidget(ScrollBox2);

    // 5. Settings lists.
    settingsPanel = addStripPanel("RzSizePanel1", 407);
    RzPanel7 = makeHeader(settingsPanel->content(), "RzPanel7", QStringLiteral("参数设置:"));
    sysCfgPanel = new TSysCfgPanel(conn, settingsPanel->content());
    gridSysCfg = sysCfgPanel->gridPart();
    settingsPanel->content()->layout()->addWidget(RzPanel7);
    settingsPanel->content()->layout()->addWidget(sysCfgPanel);

    // A sixth panel, the transfer form, stays hidden and out of the strip's width.
    RzSizePanelTransfer = new QWidget(Panel1);
    RzSizePanelTransfer->setObjectName(QStringLiteral("RzSizePanel6"));
    auto* transferLayout = new QVBoxLayout(RzSizePanelTransfer);
    transferLayout->addWidget(new QLabel(QStringLiteral("账户内部转账(存款, 取款)"), RzSizePanelTransfer));
    RzSizePanelTransfer->hide();

    ScrollBox1->setWidget(Panel1);
    ScrollBox1->viewport()->installEventFilter(this);
    static_cast<QVBoxLayout*>(central->layout())->addWidget(ScrollBox1, 1);
    layoutStrip();

    focusScroller = new FocusScroller(ScrollBox1, this);
    dragScroller = new DragScroller(ScrollBox1, this);
    dragScroller->setObjectName(QStringLiteral("dragScroller"));
    for (QWidget* surface : {finaListPanel->headerPart(), static_cast<QWidget*>(accountsGrid), RzPanel2,
                             static_cast<QWidget*>(statGrid), static_cast<QWidget*>(statPanel->detailGridPart()),
                             RzPanel3, static_cast<QWidget*>(gridFind), RzPanel7, static_cast<QWidget*>(gridSysCfg)})
        dragScroller->addSurface(surface);
    wirePanels();
    dragScroller->addSurface(panelFinaEdit, ScrollBox2);
    dragScroller->addSurface(gridFinaEditHist, ScrollBox2);
}

void TForm1::wirePanels() {
    connect(finaListPanel, &TFinaListPanel::accountsChanged, this, [this] {
        findPanel->refillAccounts();
        editPanel->refillAccounts();
    });

    connect(statPanel, &TFinaStatPanel::statusTextRequested, RzStatusPane1, &QLabel::setText);
    connect(statPanel, &TFinaStatPanel::dragCancelRequested, this, [this] { dragScroller->cancelDrag(); });

    connect(findPanel, &TFinaFindPanel::statusTextRequested, RzStatusPane1, &QLabel::setText);
    connect(findPanel, &TFinaFindPanel::dragCancelRequested, this, [this] { dragScroller->cancelDrag(); });
    connect(findPanel, &TFinaFindPanel::entryOpenRequested, editPanel, &TFinaEditPanel::LoadEntry);

    connect(editPanel, &TFinaEditPanel::tipRequested, this, &TForm1::ShowTip);
    connect(editPanel, &TFinaEditPanel::statusTextRequested, RzStatusPane1, &QLabel::setText);
    // Balances shown in the account list follow every save and delete; an amendment may also
    // change what the search list shows.
    connect(editPanel, &TFinaEditPanel::entrySaved, this, [this](bool amended) {
        ReopenKeepRecNo(*finaListPanel->qrFinaInfo);
        if (amended)
            findPanel->ReopenFindKeepPlace();
    });
    connect(editPanel, &TFinaEditPanel::entryDeleted, this,
            [this] { ReopenKeepRecNo(*finaListPanel->qrFinaInfo); });
}

int TForm1::StripWidth() const {
    int width = 50;
    for (const SizePanel* panel : {accountsPanel, statisticsPanel, searchPanel, editorPanel, settingsPanel})
        width += panel->width();
    return width;
}

void TForm1::layoutStrip() {
    if (!settingsPanel)
        return;
    const int height = std::max(ScrollBox1->viewport()->height(), 100);
    int x = 0;
    for (SizePanel* panel : {accountsPanel, statisticsPanel, searchPanel, editorPanel, settingsPanel}) {
        panel->move(x, 0);
        panel->resize(panel->width(), height);
        x += panel->width();
    }
    Panel1->resize(StripWidth(), height);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (ScrollBox1 && watched == ScrollBox1->viewport() && event->type() == QEvent::Resize)
        layoutStrip();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::buildToolBar() {
    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("RzToolbar1"));
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setFixedHeight(29);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->setFocusPolicy(Qt::NoFocus);
    addToolBar(Qt::BottomToolBarArea, toolBar);
    auto makeButton = [this](const char* name, const QString& caption, bool shown) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setFixedWidth(42);
        // The toolbar never takes the focus, so the panel's control keeps it.
        button->setFocusPolicy(Qt::NoFocus);
        QAction* action = toolBar->addWidget(button);
        action->setVisible(shown);
        return button;
    };
    btnFina = makeButton("btnFina", QStringLiteral("账户"), true);
    btnStat = makeButton("btnStat", QStringLiteral("统计"), true);
    btnFind = makeButton("btnFind", QStringLiteral("查询"), true);
    btnFinaEdit = makeButton("btnFinaEdit", QStringLiteral("收支"), true);
    btnSysCfg = makeButton("btnSysCfg", QStringLiteral("参数"), true);
    // Buttons of forms that never came to be; kept hidden.
    makeButton("btnTransfer", QStringLiteral("内转"), false);
    makeButton("btnLoan", QStringLiteral("借贷"), false);
    makeButton("btnBudget", QStringLiteral("预算"), false);
    makeButton("btnHelp", QStringLiteral("帮助"), false);
    connect(btnFina, &QToolButton::clicked, this, [this] { focusFromToolbar(accountsGrid->view()); });
    connect(btnStat, &QToolButton::clicked, this, [this] { focusFromToolbar(statGrid->view()); });
    connect(btnFind, &QToolButton::clicked, this, [this] { focusFromToolbar(gridFind->view()); });
    connect(btnFinaEdit, &QToolButton::clicked, editPanel, &TFinaEditPanel::focusFirstField);
    connect(btnSysCfg, &QToolButton::clicked, this, [this] { focusFromToolbar(gridSysCfg->view()); });
    // Ctrl+1 ... Ctrl+5 press the five buttons in the order they stand.
    int number = 1;
    for (QToolButton* button : {btnFina, btnStat, btnFind, btnFinaEdit, btnSysCfg}) {
        const QKeySequence keys(Qt::CTRL | Qt::Key(Qt::Key_0 + number++));
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setObjectName(button->objectName() + QStringLiteral("Shortcut"));
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, button, &QToolButton::click);
        button->setToolTip(button->text() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
    }

    btnAbout = new QToolButton(toolBar);
    btnAbout->setObjectName(QStringLiteral("btnAbout"));
    btnAbout->setText(QStringLiteral("关于"));
    btnAbout->setFocusPolicy(Qt::NoFocus);
    aboutMenu = new QMenu(this);
    aboutMenu->setObjectName(QStringLiteral("PopupMenuAbout"));
    QAction* help = aboutMenu->addAction(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("miHelp"));
    QAction* about = aboutMenu->addAction(QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("miAbout"));
    connect(help, &QAction::triggered, this, &TForm1::miHelpClick);
    connect(about, &QAction::triggered, this, &TForm1::miAboutClick);
    connect(btnAbout, &QToolButton::clicked, this, [this] { aboutMenu->popup(QCursor::pos()); });
    toolBar->addWidget(btnAbout);
    auto* spacer = new QWidget(toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar->addWidget(spacer);
    lbContact = new QLabel(QStringLiteral("%1   反馈感受建议").arg(kMakerEmail), toolBar);
    lbContact->setObjectName(QStringLiteral("lbContact"));
    lbContact->setStyleSheet(QStringLiteral("color: navy;"));
    toolBar->addWidget(lbContact);
}

void TForm1::focusFromToolbar(QWidget* control) {
    if (control && !control->hasFocus())
        control->setFocus(Qt::OtherFocusReason);
}

QString TForm1::ClockText(const QDateTime& now) {
    // Written out, not taken from the desktop's locale: the program is Chinese on any desktop.
    return QLocale::c().toString(now, QStringLiteral("yyyy年M月d日 HH:mm:ss"));
}

void TForm1::updateClock() { RzClockStatus1->setText(ClockText(QDateTime::currentDateTime())); }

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
    DataFileOpen = OpenDataFileAt(path, conn, FirstRun, &DataFileFailure);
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
    dailyBackup->start(conn.path(), QDate::currentDate());

    // 3. On the first run the guide comes first; it is modal, so the login waits for it.
    if (FirstRun && runGuide)
        runGuide();

    // 4-5. Sign in; leaving the login ends the program before any batch number is taken.
    QString userName;
    if (!runLogin || !runLogin(conn, userName))
        return false;
    LoginUser = userName;
    edUserName->setText(LoginUser);

    // 6-7. Date, month and year selectors of the statistics and the search.
    SetReportSelectors(*statPanel, *findPanel, QDate::currentDate());

    // 9. The account list.
    OpenFinaList(*finaListPanel->qrFinaInfo);

    // 10. The settings editor opens on the income categories.
    sysCfgPanel->openIncomeCategories();

    // 11. An empty new entry in the editor.
    editPanel->StartNewEntry();

    // 12. Pick lists of the editor and the search, in this order.
    editPanel->refillBeneficiaries();
    findPanel->refillBeneficiaries();
    editPanel->refillHandlers();
    findPanel->refillCategories(static_cast<int>(TSysCfgKind::Pay));
    findPanel->refillAccounts();
    editPanel->refillAccounts();

    // 13. The run's operation batch and what this run has saved (nothing yet). A ledger that
    // cannot be written hands out no batch: nothing will be saved under it.
    OperBatchNo = conn.isReadOnly() ? 0 : GetOperBatchNo(*qr);
    editPanel->setRunState(OperBatchNo, LoginUser);
    editPanel->OpenRecentList();

    // 14. Start-up is finished: change events from now on are the user's. The statistics show
    // the last eight days.
    Ready = true;
    statPanel->setReady(true);
    editPanel->setReady(true);
    ShowStartupStat(*statPanel);

    // 15. The strip starts at its left end, the editor's area at its top.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox2->verticalScrollBar()->setValue(0);
    Panel1->repaint();

    // 16. The update notice waits unseen; its own timer asks the service ten seconds from now.
    CreateUpdateNotice(conn, this);

    if (conn.isReadOnly()) {
        RzStatusPane1->setText(ReadOnlyNotice());
        ShowTip(ReadOnlyNotice());
    }
    return true;
}

QString TForm1::ReadOnlyNotice() { return QStringLiteral("账本文件只读, 所做修改无法保存"); }

void TForm1::FormShow() {
    // The accounts panel is in view with its grid focused.
    accountsGrid->view()->setFocus(Qt::OtherFocusReason);
    webFlow->Navigate();
}

void TForm1::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    SavePlace();
    FreeUpdateNotice();
    // An account row still being typed is stored as the list closes, as it is when the list is
    // re-read; a failure is shown, and the rest of the close goes on.
    if (conn.isOpen()) {
        DeliverGuarded([this] {
            finaListPanel->qrFinaInfo->close();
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

void TForm1::ShowTip(const QString& text) { panelTip->showTip(text); }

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
           QStringLiteral("版本: %1").arg(kCurrentVersion);
}

void TForm1::miHelpClick() { vestamor::miHelpClick(this); }

void TForm1::miAboutClick() { NotifyMainWindow(AboutText()); }

}  // namespace vestamor
