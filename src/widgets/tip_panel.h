#pragma once

#include <QLabel>
#include <QTimer>

namespace vestamor {

// The transient notice over the main window: dark blue, orange text, shown for 1.5 seconds.
class TipPanel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kShowMilliseconds = 1500;

    explicit TipPanel(QWidget* parent = nullptr);

    // Shows `text` at once. The timer runs from the first of several quick tips: a tip that
    // comes while one is showing replaces the text and leaves the timer as it is.
    void showTip(const QString& text);
    QTimer* timer() { return &timer_; }

private:
    QTimer timer_;
};

}  // namespace vestamor
