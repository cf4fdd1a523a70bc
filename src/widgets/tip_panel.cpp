/*
 * A hidden label that showTip fills with text and shows, together with a timer that hides it
 * again. A new tip that arrives while one is showing changes only the text.
 */
#include "widgets/tip_panel.h"

namespace vestamor {

TipPanel::TipPanel(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("panelTip"));
    setFixedSize(241, 81);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0, 64, 128));
    palette.setColor(QPalette::WindowText, QColor(255, 128, 0));
    setPalette(palette);
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(15);
    setFont(font);
    hide();

    timer_.setObjectName(QStringLiteral("timerTip"));
    timer_.setInterval(kShowMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    // The timer repeats, but its timeout handler stops it before hiding the label, so it fires
    // once for each showing.
    timer_.setSingleShot(false);
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        hide();
    });
}

void TipPanel::showTip(const QString& text) {
    setText(text);
    show();
    raise();
    if (!timer_.isActive())
        timer_.start();
}

}  // namespace vestamor
