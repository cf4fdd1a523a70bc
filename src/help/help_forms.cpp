#include "help/help_forms.h"

#include "common/maker.h"
#include "common/passwords.h"
#include "common/pictures.h"
#include "widgets/screen_fit.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace vestamor {

namespace {

// The translucent pane: the button-face colour at 220 of 255.
class BackdropPane : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QColor pane = palette().color(QPalette::Button);
        pane.setAlphaF(TBaseHelpForm::kBackdropOpacity);
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), pane);
    }
};

}  // namespace

TBaseHelpForm::TBaseHelpForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("帮助"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The key colour of the background is see-through: the pane shows instead.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(343, 189, 590, 417);
    FormCreate();

    closeButton = new QPushButton(QStringLiteral("关闭帮助"), this);
    closeButton->setObjectName(QStringLiteral("RzButton1"));
    closeButton->setGeometry(256, 360, 177, 41);
    QFont buttonFont(QStringLiteral("新宋体"));
    buttonFont.setPixelSize(24);
    closeButton->setFont(buttonFont);
    closeButton->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255,255,193); }"
                                            "QPushButton:hover { background-color: rgb(255,240,150); }"));
    connect(closeButton, &QPushButton::clicked, this, &TBaseHelpForm::onCloseClicked);
}

TBaseHelpForm::~TBaseHelpForm() { FormDestroy(); }

void TBaseHelpForm::FormCreate() {
    auto* backdrop = new BackdropPane(this);
    backdrop->setObjectName(QStringLiteral("Backdrop"));
    backdrop_ = backdrop;
    AlignBackdrop();
}

void TBaseHelpForm::FormDestroy() { delete backdrop_.data(); }

void TBaseHelpForm::showEvent(QShowEvent* event) {
    AlignBackdrop();
    QDialog::showEvent(event);
    raise();
}

void TBaseHelpForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    AlignBackdrop();
}

void TBaseHelpForm::paintEvent(QPaintEvent* event) {
    // Whatever the style would paint as a background stays off: the pane is the background.
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    QDialog::paintEvent(event);
}

void TBaseHelpForm::AlignBackdrop() {
    if (!backdrop_)
        return;
    backdrop_->setGeometry(rect());
    // Beneath every control, whenever they were made.
    backdrop_->lower();
}

void TBaseHelpForm::onCloseClicked() { close(); }

TFinaHelpForm::TFinaHelpForm(QWidget* parent) : TBaseHelpForm(parent) {
    setWindowTitle(QStringLiteral("用户帮助指引"));
    // The guide has a normal border and title bar with only a close box, so it can be moved.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(638, 457);

    textArea = new QScrollArea(this);
    textArea->setObjectName(QStringLiteral("textArea"));
    textArea->setFrameShape(QFrame::NoFrame);
    textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea->setWidgetResizable(false);
    textArea->viewport()->setAutoFillBackground(false);
    auto* texts = new QWidget;
    texts->setObjectName(QStringLiteral("texts"));
    texts->setAutoFillBackground(false);

    QFont textFont(QStringLiteral("宋体"));
    textFont.setPixelSize(16);
    const QString blue = QStringLiteral("color: blue; background: transparent;");
    auto makeLabel = [&](const char* name, const QStringList& lines) {
        auto* label = new QLabel(lines.join(QLatin1Char('\n')), texts);
        label->setObjectName(QString::fromLatin1(name));
        label->setFont(textFont);
        label->setStyleSheet(blue);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    };
    signInText = makeLabel("Label1", SignInLines());
    bookPicture = new QLabel(texts);
    bookPicture->setObjectName(QStringLiteral("Image1"));
    bookPicture->setPixmap(LedgerBookPicture(QSize(105, 105)));
    panelsText = makeLabel("RzLabel1", PanelsLines());
    settingsText = makeLabel("RzLabel2", SettingsLines());
    textArea->setWidget(texts);
    // The scroll area paints what it holds opaque unless told not to: the pane must show through.
    texts->setAutoFillBackground(false);

    // Opened from the main window, the guide goes on the main window's screen.
    const QWidget* owner = parent ? parent->window() : nullptr;
    const QRect screenArea = owner ? AvailableAreaFor(owner) : AvailableScreenAreas().value(0);
    layOutTexts(screenArea);
    CentreOnScreen(this);
    backdropTimer = new QTimer(this);
    backdropTimer->setObjectName(QStringLiteral("Timer1"));
    backdropTimer->setInterval(50);
    connect(backdropTimer, &QTimer::timeout, this, &TFinaHelpForm::AlignBackdrop);
    backdropTimer->start();
}

void TFinaHelpForm::showEvent(QShowEvent* event) {
    TBaseHelpForm::showEvent(event);
    // The real frame is known once the window manager has framed the guide; its title bar and its
    // close button must be on the screen.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(this); });
}

void TFinaHelpForm::layOutTexts(const QRect& screenArea) {
    // The texts are stacked by the height they need in the font at hand, so that no line is cut
    // or drawn over another whatever font stands in for 宋体; the picture keeps the right margin
    // beside the main guide. The window is as high as the texts need, but never higher than the
    // screen leaves free: then the texts scroll above the close button.
    constexpr int kMargin = 3;
    constexpr int kPictureSide = 105;
    constexpr int kDesignedWidth = 638;
    constexpr int kDesignedHeight = 457;
    const QMargins frame = WindowFrameMargins(this);
    const QSize room = screenArea.isEmpty() ? QSize(kDesignedWidth, 10000) : screenArea.size().shrunkBy(frame);
    const int width = std::min(kDesignedWidth, room.width());
    const int scrollBarWidth = textArea->verticalScrollBar()->sizeHint().width();
    auto stackTexts = [&](int textWidth) {
        const int fullWidth = textWidth - 2 * kMargin;
        const int guideWidth = fullWidth - kPictureSide - 12;
        int y = 5;
        signInText->setGeometry(kMargin, y, fullWidth, signInText->heightForWidth(fullWidth));
        y += signInText->height() + 4;
        bookPicture->setGeometry(textWidth - kMargin - kPictureSide, y, kPictureSide, kPictureSide);
        panelsText->setGeometry(kMargin, y, guideWidth, panelsText->heightForWidth(guideWidth));
        y += std::max(panelsText->height(), kPictureSide);
        settingsText->setGeometry(kMargin, y, fullWidth, settingsText->heightForWidth(fullWidth));
        y += settingsText->height() + 4;
        textArea->widget()->resize(textWidth, y);
        return y;
    };
    constexpr int kButtonGap = 8;
    const int buttonBand = kButtonGap + closeButton->height() + kButtonGap;
    int height = std::max(kDesignedHeight, stackTexts(width) + buttonBand);
    if (height > room.height()) {
        // Too low for everything: the texts scroll, so they give up the scroll bar's width.
        height = room.height();
        stackTexts(width - scrollBarWidth);
    }
    const int areaHeight = height - buttonBand;
    textArea->setGeometry(0, 0, width, areaHeight);
    closeButton->move((width - closeButton->width()) / 2, areaHeight + kButtonGap);
    closeButton->raise();
    setFixedSize(width, height);
}

QStringList TFinaHelpForm::SignInLines() {
    return {
        QStringLiteral("登录: 默认用户名是管理员, 密码是") + DefaultPassword() +
            QStringLiteral(". 登录成功后, 可以在参数管理中修改或增加用户. "),
        QStringLiteral("    如果不同的电脑上共用, 只要把软件加一个数据文件放U盘上即可. 方便携带!"),
    };
}

QStringList TFinaHelpForm::PanelsLines() {
    return {
        QStringLiteral("账户管理:"),
        QStringLiteral("    建立用户自己的账户, 以及家庭共有的账户. 点击\"+\"号创建, 点击\"-\"号删除.创建时, 只能输入账户名, 账户类型, 及备注. 余额初始为0. 类型包括: 现金, 银行储蓄, 公积金, 医保, 社保, 借出款, 借入款(贷款), 理财, 保险等. "),
        QStringLiteral("      "),
        QStringLiteral("收支统计:"),
        QStringLiteral("    有日统计, 月统计和年度统计. 每个统计结果, 点击\"+\"号可以看到统计的进一步统计. 点击\"...\"号, 可以看到明细记录. 此外, 点击支出金额或收入金额, 也可以看到明细记录. 明细记录在查询列表中显示."),
        QStringLiteral("收支查询:"),
        QStringLiteral("    可以根据支出, 收入或全部类别进行查询. 查询时, 可按日期, 账户, 科目, 受益人, 备注进行查询. 查询结果, 点击\"...\"可以进入编辑修改. 右键点击后, 有个弹出菜单, 可以对当日记录的记录进行上移或下移."),
        QStringLiteral("收支记账:"),
        QStringLiteral("     选择支出或收入类别, 输入金额, 选择发生的账户, 选择收入或支出科目, 选择受益人, 选择这笔收支的日期, 可以填入备注信息, 选择经手人. 再点击\"保存\"完成记账."),
        QStringLiteral("     记账的下方是最近记录列表, 可以看记账的顺序显示出来, 点击它后, 进行修改."),
    };
}

QStringList TFinaHelpForm::SettingsLines() {
    return {
        QString(),
        QStringLiteral("配置参数:"),
        QStringLiteral("     可以自由设置收入科目, 支出科目, 受益人, 经手人, 以及登录的账户. 输入完毕, 要点击\"保存\"按钮. 其中\"+\"为增加一行, \"-\"为删除一行, 另2个是上移和下移."),
        QString(),
        QStringLiteral("还有什么不明白的地方, 或您有好的意见或建议, 或使用中有什么感想, 请给我发邮件, 我的邮箱是: ") +
            kMakerEmail + QStringLiteral("   "),
    };
}

void ShowGuide(QWidget* owner) {
    TFinaHelpForm guide(owner);
    guide.AlignBackdrop();
    guide.exec();
}

}  // namespace vestamor
