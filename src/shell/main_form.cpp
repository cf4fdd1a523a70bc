#include "shell/main_form.h"

#include "common/maker.h"
#include "common/message_boxes.h"
#include "data/counters.h"
#include "data/data_file.h"
#include "data/dataset.h"
#include "data/default_connection.h"
#include "help/help_forms.h"
#include "login/login_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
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
    runLogin = [](Dataset& query, QString& userName) { return ExecuteLogin(query, userName); };
    buildWindow();
    SetNotifyTarget(this);
}

TForm1::~TForm1() {
    FormClose();
    SetNotifyTarget(nullptr);
}

void TForm1::buildWindow() {
    setWindowTitle(QStringLiteral("Quillmoor V1.2"));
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

    auto* statusBar = new QFrame(central);
    statusBar->setObjectName(QStringLiteral("RzStatusBar1"));
    statusBar->setFixedHeight(19);
    auto* panes = new QHBoxLayout(statusBar);
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    auto makePane = [&](const char* name, int width) {
        auto* pane = new QLabel(statusBar);
        pane->setObjectName(QString::fromLatin1(name));
        pane->setFixedWidth(width);
        pane->setFrameShape(QFrame::StyledPanel);
        panes->addWidget(pane);
        return pane;
    };
    edUserName = makePane("edUserName", 100);
    RzClockStatus1 = makePane("RzClockStatus1", 169);
    RzStatusPane1 = makePane("RzStatusPane1", 640);
    panes->addStretch(1);
    column->addWidget(statusBar);

    ScrollBox1 = new QScrollArea(central);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox1->setWidgetResizable(false);
    Panel1 = new QWidget;
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* strip = new QHBoxLayout(Panel1);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    RzSizePanel4 = makeStripPanel("RzSizePanel4", "RzPanel1", QStringLiteral("账户:"), 249);
    RzSizePanel2 = makeStripPanel("RzSizePanel2", "RzPanel2", QStringLiteral("收支统计:"), 432);
    RzSizePanel3 = makeStripPanel("RzSizePanel3", "RzPanel3", QStringLiteral("收支查询:"), 384);
    RzSizePanel5 = makeStripPanel("RzSizePanel5", "RzPanel5", QStringLiteral("收支记账:"), 486);
    RzSizePanel1 = makeStripPanel("RzSizePanel1", "RzPanel7", QStringLiteral("参数设置:"), 407);
    for (QWidget* panel : {RzSizePanel4, RzSizePanel2, RzSizePanel3, RzSizePanel5, RzSizePanel1})
        strip->addWidget(panel);
    strip->addStretch(1);
    int stripWidth = 50;
    for (QWidget* panel : {RzSizePanel4, RzSizePanel2, RzSizePanel3, RzSizePanel5, RzSizePanel1})
        stripWidth += panel->width();
    Panel1->resize(stripWidth, 500);
    ScrollBox1->setWidget(Panel1);
    column->addWidget(ScrollBox1, 1);

    ScrollBox2 = new QScrollArea(RzSizePanel5);
    ScrollBox2->setObjectName(QStringLiteral("ScrollBox2"));
    ScrollBox2->setFrameShape(QFrame::NoFrame);
    auto* editorContent = new QWidget;
    editorContent->setObjectName(QStringLiteral("ScrollBox2Content"));
    editorContent->setFixedSize(369, 600);
    ScrollBox2->setWidget(editorContent);
    RzSizePanel5->layout()->addWidget(ScrollBox2);

    setCentralWidget(central);

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("RzToolbar1"));
    toolBar->setMovable(false);
    toolBar->setFixedHeight(29);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addToolBar(Qt::BottomToolBarArea, toolBar);
    const std::pair<const char*, QString> buttons[] = {
        {"btnFina", QStringLiteral("账户")}, {"btnStat", QStringLiteral("统计")},
        {"btnFind", QStringLiteral("查询")}, {"btnFinaEdit", QStringLiteral("收支")},
        {"btnSysCfg", QStringLiteral("参数")}};
    for (const auto& [name, caption] : buttons) {
        auto* button = new QToolButton(toolBar);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(caption);
        button->setFixedWidth(42);
        // The toolbar never takes the focus, so the panel's control keeps it.
        button->setFocusPolicy(Qt::NoFocus);
        toolBar->addWidget(button);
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
    lbContact = new QLabel(QStringLiteral("联系: %1   反馈感受建议").arg(kMakerEmail), toolBar);
    lbContact->setObjectName(QStringLiteral("lbContact"));
    lbContact->setStyleSheet(QStringLiteral("color: navy;"));
    toolBar->addWidget(lbContact);

    panelTip = new QLabel(this);
    panelTip->setObjectName(QStringLiteral("panelTip"));
    panelTip->setGeometry(200, 232, 241, 81);
    panelTip->setAlignment(Qt::AlignCenter);
    panelTip->setWordWrap(true);
    QFont tipFont(QStringLiteral("宋体"));
    tipFont.setPixelSize(15);
    panelTip->setFont(tipFont);
    panelTip->setStyleSheet(QStringLiteral("background-color: rgb(0,64,128); color: rgb(255,128,0);"));
    panelTip->hide();
    timerTip = new QTimer(this);
    timerTip->setObjectName(QStringLiteral("timerTip"));
    timerTip->setInterval(1500);
    connect(timerTip, &QTimer::timeout, this, [this] {
        timerTip->stop();
        panelTip->hide();
    });

    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &TForm1::updateClock);
    clock->start(1000);
    updateClock();
}

QWidget* TForm1::makeStripPanel(const char* name, const char* headerName, const QString& title, int width) {
    auto* panel = new QFrame(Panel1);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFixedWidth(width);
    panel->resize(width, 500);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* header = new QLabel(title, panel);
    header->setObjectName(QString::fromLatin1(headerName));
    header->setFixedHeight(24);
    layout->addWidget(header);
    return panel;
}

void TForm1::updateClock() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    RzClockStatus1->setText(locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                            locale.toString(now.time(), QLocale::LongFormat));
}

bool TForm1::FormCreate() {
    // 1-2. The ledger file and its connection. When it cannot be opened the window opens empty;
    // the user is told which file and why instead of facing an empty window without a word.
    const QString folder = options_.dataFolder.isEmpty() ? DataFileFolder() : options_.dataFolder;
    DataFileOpen = OpenDataFileIn(folder, conn, FirstRun, &DataFileFailure);
    if (!DataFileOpen) {
        WarningBox(DataFileFailure);
        return true;
    }
    SetDefaultConnection(&conn);

    // 3. On the first run the guide comes first; it is modal, so the login waits for it.
    if (FirstRun && runGuide)
        runGuide();

    // 4-5. Sign in; leaving the login ends the program before any batch number is taken.
    QString userName;
    if (!runLogin || !runLogin(*qr, userName))
        return false;
    LoginUser = userName;
    edUserName->setText(LoginUser);

    // 13. The run's operation batch.
    OperBatchNo = GetOperBatchNo(*qr);

    // 14. Start-up is finished: change events from now on are the user's.
    Ready = true;

    // 15. The strip starts at its left end, the editor's area at its top.
    ScrollBox1->horizontalScrollBar()->setValue(0);
    ScrollBox2->verticalScrollBar()->setValue(0);
    Panel1->repaint();
    return true;
}

void TForm1::FormShow() {
    // The accounts panel is in view with its grid focused.
    RzSizePanel4->setFocus(Qt::OtherFocusReason);
}

void TForm1::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    if (DefaultConnection() == &conn)
        SetDefaultConnection(nullptr);
    conn.close();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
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

void TForm1::ShowTip(const QString& text) {
    panelTip->setText(text);
    panelTip->show();
    panelTip->raise();
    // A tip during a tip replaces the text; the panel still goes 1.5 s after the first.
    if (!timerTip->isActive())
        timerTip->start();
}

QString TForm1::AboutText() const {
    return windowTitle() + QStringLiteral("\r\n") +
           QStringLiteral("全中国最简洁实用的收支记账. 让您觉得记账是件轻松快乐的管理工作!") +
           QStringLiteral("\r\n") + QStringLiteral("感想与建议反馈:") + kMakerEmail;
}

void TForm1::miHelpClick() { vestamor::miHelpClick(this); }

void TForm1::miAboutClick() { NotifyMainWindow(AboutText()); }

}  // namespace vestamor
