#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace vestamor {

// A busy dialog for long work the start-up does on the window's own thread before the main
// window shows (a stored file of an older shape getting its indexes and day totals): nothing
// for work that is over in a moment; once it has taken longer than `delayMs`, a small dialog
// with a running bar, kept painted by every tick() the work sends.
class OpenBusy {
public:
    explicit OpenBusy(QWidget* parent = nullptr, int delayMs = 400);
    ~OpenBusy();
    OpenBusy(const OpenBusy&) = delete;
    OpenBusy& operator=(const OpenBusy&) = delete;

    void tick();
    // tick() as the data layer takes it.
    std::function<void()> ticker() {
        return [this] { tick(); };
    }
    // The dialog while it shows; nullptr before (and when the work was quick).
    QProgressDialog* dialog() const { return dialog_.get(); }

    static QString text();

private:
    QWidget* parent_;
    int delayMs_;
    QElapsedTimer started_;
    QElapsedTimer painted_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace vestamor
