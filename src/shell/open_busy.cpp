#include "shell/open_busy.h"

#include "widgets/work_beside.h"

#include <QElapsedTimer>
#include <QProgressBar>
#include <QProgressDialog>


namespace vestamor {

namespace {

// Often enough for the bar to move smoothly, seldom enough to cost the work nothing.
constexpr int kFollowEveryMs = 40;

}  // namespace

OpenBusy::OpenBusy(QWidget* parent, int delayMs) : parent_(parent), delayMs_(delayMs) {}

OpenBusy::~OpenBusy() = default;

QString OpenBusy::text() { return QStringLiteral("正在整理账本, 为统计建立日合计, 请稍候…"); }

void OpenBusy::follow(const UpgradeProgress& progress, qint64 elapsedMs) {
    if (!dialog_) {
        if (elapsedMs < delayMs_)
            return;
        dialog_ = std::make_unique<QProgressDialog>(text(), QString(), 0, 1000, parent_);
        dialog_->setObjectName(QStringLiteral("dlgOpenBusy"));
        dialog_->setWindowTitle(QStringLiteral("请稍候"));
        // A bar of our own: the dialog's setValue() runs the event loop itself when it is modal,
        // inside the loop that already runs here.
        bar_ = new QProgressBar(dialog_.get());
        bar_->setRange(0, 1000);
        dialog_->setBar(bar_);
        // The work cannot stop half way (it is one transaction that either builds everything or
        // nothing), so the dialog offers no way out and takes no input meanwhile.
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    bar_->setValue(progress.permille());
}

void OpenBusy::run(const std::function<void()>& work, const UpgradeProgress& progress) {
    QElapsedTimer started;
    started.start();
    struct Close {
        OpenBusy& busy;
        ~Close() {
            busy.dialog_.reset();
            busy.bar_ = nullptr;
        }
    } close{*this};
    // Nothing of the window takes input yet; the dialog, once it shows, is modal.
    RunOnItsOwnThread(work, false, [&] { follow(progress, started.elapsed()); }, kFollowEveryMs);
}

}  // namespace vestamor
