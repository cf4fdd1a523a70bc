#include "update/update_ver_form.h"

#include "common/log_categories.h"
#include "common/shell_open.h"
#include "update/update_reply.h"
#include "update/update_store.h"
#include "update/update_worker.h"
#include "widgets/screen_fit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cmath>

namespace vestamor {


namespace {

QFont PixelFont(int pixels) {
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

TUpdateVerForm::TUpdateVerForm(Database& conn, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint),
      conn_(conn),
      opener_(ShellOpen) {
    setObjectName(QStringLiteral("UpdateVerForm"));
    setWindowTitle(QStringLiteral("新版本升级提示"));
    setFont(PixelFont(19));
    // 557 x 459 outside the frame; the client area is what is left inside a usual border.
    move(356, 200);
    resize(541, 420);

    currentVersionLabel = new QLabel(QStringLiteral("当前版本:"), this);
    currentVersionLabel->setObjectName(QStringLiteral("lbOldVer"));
    currentVersionLabel->move(24, 16);
    newVersionLabel = new QLabel(QStringLiteral("最新版本:"), this);
    // The version and its date come from the network: shown as the characters they are, never
    // read as markup.
    newVersionLabel->setTextFormat(Qt::PlainText);
    newVersionLabel->setObjectName(QStringLiteral("lbNewVer"));
    newVersionLabel->move(264, 16);
    contentCaption = new QLabel(QStringLiteral("版本更新内容:"), this);
    contentCaption->setObjectName(QStringLiteral("Label3"));
    contentCaption->move(24, 48);

    contentView = new QPlainTextEdit(this);
    contentView->setObjectName(QStringLiteral("Memo1"));
    contentView->setReadOnly(true);
    contentView->setFrameShape(QFrame::NoFrame);
    contentView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentView->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    contentView->setGeometry(24, 88, 497, 209);

    downloadButton = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("现在下载"), this);
    downloadButton->setObjectName(QStringLiteral("RzBitBtn1"));
    downloadButton->setFont(PixelFont(24));
    downloadButton->setGeometry(56, 328, 145, 57);
    downloadButton->setIconSize(QSize(24, 24));
    closeButton = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("btnClose"));
    closeButton->setFont(PixelFont(24));
    closeButton->setGeometry(304, 328, 145, 57);
    closeButton->setIconSize(QSize(24, 24));
    connect(downloadButton, &QPushButton::clicked, this, &TUpdateVerForm::onDownloadClicked);
    connect(closeButton, &QPushButton::clicked, this, &TUpdateVerForm::onCloseClicked);

    for (QLabel* label : {currentVersionLabel, newVersionLabel, contentCaption}) {
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
    }

    queryTimer = new QTimer(this);
    queryTimer->setObjectName(QStringLiteral("Timer1"));
    queryTimer->setInterval(10'000);
    connect(queryTimer, &QTimer::timeout, this, &TUpdateVerForm::queryNow);
    queryTimer->start();
}

TUpdateVerForm::~TUpdateVerForm() {
}

void TUpdateVerForm::queryNow() {
    queryTimer->stop();
    if (queryStarted_)
        return;
    queryStarted_ = true;
    ReqPara.Url = UpdateRequestUrl();
    ReqPara.OnSuccess = [this] { QueryDone(); };
    ReqPara.OnFail = [this] { QueryFailed(); };
    // Without a configured service nothing goes out on the network; the stored reply decides.
    if (ReqPara.Url.isEmpty()) {
        qCInfo(lcUpdate) << "VESTAMOR_SITE 未设置或不是 http/https 地址, 不查询更新";
        QueryFailed();
        return;
    }
    StartUpdateWorker(ReqPara, this);
}

// Errors here propagate: the worker's hand-over turns them into the failure path.
void TUpdateVerForm::QueryDone() {
    if (!ParseUpdateReply(ReqPara.Resp.Text, UpdateParam)) {
        emit updateCheckFinished();
        return;
    }
    SaveUpdateParam(conn_, ReqPara.Resp.Text);
    ShowUpdateNotice();
    emit updateCheckFinished();
}

void TUpdateVerForm::QueryFailed() {
    try {
        const QString stored = LoadUpdateParam(conn_);
        if (!stored.isEmpty() && ParseUpdateReply(stored, UpdateParam))
            ShowUpdateNotice();
    } catch (...) {
        // nothing of the update check is ever reported to the user
        qCInfo(lcUpdate) << "读取保存的更新回复出错";
    }
    emit updateCheckFinished();
}

void TUpdateVerForm::ShowUpdateNotice() {
    bool ok = false;
    double version = UpdateParam.ver.trimmed().toDouble(&ok);
    if (!ok)
        version = 0;
    if (std::abs(version - kCurrentVersion.toDouble()) < 0.001)
        return;
    if (UpdateShown(conn_, UpdateParam.ver, UpdateParam.date))
        return;
    currentVersionLabel->setText(QStringLiteral("当前版本: %1").arg(kCurrentVersion));
    newVersionLabel->setText(QStringLiteral("最新版本: %1(%2)").arg(UpdateParam.ver, UpdateParam.disdate));
    currentVersionLabel->adjustSize();
    newVersionLabel->adjustSize();
    QString content = UpdateParam.content;
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    contentView->setPlainText(content);
    // Its place is for a desktop of a given size; on a smaller or scaled screen it moves (and if
    // need be shrinks) to lie wholly on the screen.
    KeepOnScreen(this);
    show();
    MarkUpdateShown(conn_, UpdateParam.ver, UpdateParam.date);
}

void TUpdateVerForm::onDownloadClicked() {
    // The address comes from the network: only web addresses go to the browser.
    const QString address = UpdateParam.download.trimmed();
    if (!IsWebAddress(address) || !opener_)
        return;
    opener_(address);
}

void TUpdateVerForm::onCloseClicked() { close(); }

void CreateUpdateNotice(UpdateNotice& notice, Database& conn, QWidget* owner) {
    if (notice)
        return;
    notice = new TUpdateVerForm(conn, owner);
}

void FreeUpdateNotice(UpdateNotice& notice) {
    TUpdateVerForm* form = notice.data();
    notice.clear();
    delete form;
}

}  // namespace vestamor
