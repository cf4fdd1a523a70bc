#include "shell/open_busy.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace vestamor {

namespace {

// Often enough for the bar to move smoothly, seldom enough to cost the work nothing.
constexpr int kPaintEveryMs = 40;

}  // namespace

OpenBusy::OpenBusy(QWidget* parent, int delayMs) : parent_(parent), delayMs_(delayMs) { started_.start(); }

OpenBusy::~OpenBusy() = default;

QString OpenBusy::text() { return QStringLiteral("正在整理账本, 为统计建立日合计, 请稍候…"); }

void OpenBusy::tick() {
    if (!dialog_) {
        if (started_.elapsed() < delayMs_)
            return;
        dialog_ = std::make_unique<QProgressDialog>(text(), QString(), 0, 0, parent_);
        dialog_->setObjectName(QStringLiteral("dlgOpenBusy"));
        dialog_->setWindowTitle(QStringLiteral("请稍候"));
        // The work cannot stop half way (it is one transaction that either builds everything or
        // nothing), so the dialog offers no way out and takes no input meanwhile.
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->show();
        painted_.invalidate();
    }
    if (painted_.isValid() && painted_.elapsed() < kPaintEveryMs)
        return;
    painted_.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace vestamor
