#pragma once

#include "data/ledger_upgrade.h"

#include <QString>

#include <functional>
#include <memory>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace vestamor {

// The progress of the work the start-up does before the main window shows (a stored file of an
// older shape getting its day totals): the work runs on a thread of its own while the window's
// thread shows how far it is and goes on painting. Nothing shows for work that is over in a
// moment; once it has taken longer than `delayMs`, a small dialog with the bar.
class OpenBusy {
public:
    explicit OpenBusy(QWidget* parent = nullptr, int delayMs = 400);
    ~OpenBusy();
    OpenBusy(const OpenBusy&) = delete;
    OpenBusy& operator=(const OpenBusy&) = delete;

    // Runs `work` on a thread of its own and returns when it has finished, the dialog gone again;
    // what `work` throws is thrown again here, on the window's thread.
    void run(const std::function<void()>& work, const UpgradeProgress& progress);
    // run() as the data layer takes it.
    UpgradeRunner runner() {
        return [this](const std::function<void()>& work, const UpgradeProgress& progress) { run(work, progress); };
    }
    // The dialog while it shows; nullptr before (and when the work was quick).
    QProgressDialog* dialog() const { return dialog_.get(); }

    static QString text();

private:
    void follow(const UpgradeProgress& progress, qint64 elapsedMs);

    QWidget* parent_;
    int delayMs_;
    std::unique_ptr<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;
};

}  // namespace vestamor
