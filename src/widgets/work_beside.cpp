#include "widgets/work_beside.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <exception>
#include <memory>

namespace vestamor {

namespace {

// A quick write never shows the dialog; a slow one says at once that the program is working.
constexpr int kShowAfterMs = 300;

}  // namespace

InputHold::InputHold(QObject* allowed) : allowed_(allowed) { qApp->installEventFilter(this); }

InputHold::~InputHold() { qApp->removeEventFilter(this); }

bool InputHold::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    if (!event->spontaneous() && event->type() != QEvent::Shortcut)
        return false;
    const QObject* target = watched;
    if (const auto* window = qobject_cast<const QWindow*>(watched)) {
        // The window system's events come to a window first, and a close goes on to its widget
        // as the program's own: they are held off there, for the widget it shows.
        target = nullptr;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                target = widget;
        if (!target)
            return false;
    }
    for (const QObject* o = target; o; o = o->parent())
        if (o == allowed_)
            return false;
    event->ignore();
    return true;
}

void RunBesideWindow(QWidget* parent, const std::function<void()>& work) {
    QProgressDialog progress(QStringLiteral("正在写入账本…"), QString(), 0, 0, parent ? parent->window() : nullptr);
    progress.setObjectName(QStringLiteral("writeProgress"));
    progress.setWindowTitle(QStringLiteral("请稍候"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setCancelButton(nullptr);
    progress.setMinimumDuration(kShowAfterMs);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Starts the dialog's clock: it shows by itself once the write has taken a moment.
    progress.setValue(0);
    const InputHold hold(&progress);
    struct Reset {
        QProgressDialog& dialog;
        ~Reset() { dialog.reset(); }
    } reset{progress};
    RunOnItsOwnThread(work);
}

void RunOnItsOwnThread(const std::function<void()>& work, bool userInput, const std::function<void()>& tick,
                       int tickMs) {
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer ticker;
    if (tick && tickMs > 0) {
        ticker.setInterval(tickMs);
        QObject::connect(&ticker, &QTimer::timeout, &wait, tick);
    }
    worker->start();
    if (tick && tickMs > 0)
        ticker.start();
    wait.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    ticker.stop();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace vestamor
