#include "shell/open_busy.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>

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
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QElapsedTimer started;
    started.start();
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer follower;
    follower.setInterval(kFollowEveryMs);
    QObject::connect(&follower, &QTimer::timeout, &wait, [&] { follow(progress, started.elapsed()); });
    worker->start();
    follower.start();
    // Nothing of the window takes input yet; the dialog, once it shows, is modal.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    follower.stop();
    worker->wait();
    dialog_.reset();
    bar_ = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace vestamor
