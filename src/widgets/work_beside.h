#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace vestamor {

// Holds off the user's input to every window but `allowed` (a job's progress dialog) while it
// lives: such a dialog is modal only once it shows, a moment after the job started, and until
// then a click could start a second job or close the window the job works for. Only what comes
// from the user is held off (what the window system sends, and shortcuts), never what the
// program sends itself, such as a tip that closes; the windows get every other event, so they go
// on painting.
class InputHold : public QObject {
public:
    explicit InputHold(QObject* allowed);
    ~InputHold() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> allowed_;
};

// Runs `work` on a thread of its own while the window of `parent` goes on painting, the user's
// input held off, and "正在写入账本…" shows once it has taken a moment; returns when it is done. An
// exception `work` throws is thrown again here, on the window's thread. For a write that may
// take long on a large ledger (an entry dated years back moves every later balance): the window
// takes no input meanwhile, so nothing else uses the connection.
void RunBesideWindow(QWidget* parent, const std::function<void()>& work);

// Runs `work` on a thread of its own while this thread's event loop goes on (taking user input
// or not, as `userInput` says), calling `tick` every `tickMs` meanwhile when given; what `work`
// throws is thrown here once it is over.
void RunOnItsOwnThread(const std::function<void()>& work, bool userInput = true,
                       const std::function<void()>& tick = {}, int tickMs = 0);

}  // namespace vestamor
