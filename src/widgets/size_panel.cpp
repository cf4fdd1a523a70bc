/*
 * A panel with a resize grip on its right edge. The grip's mouse events come to eventFilter, which
 * sets a fixed width from how far the pointer has moved since the press. growForContent widens the
 * panel only while the user has not dragged it, and resizeEvent reports each change of width.
 */
#include "widgets/size_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>

namespace vestamor {

SizePanel::SizePanel(QWidget* parent) : QWidget(parent) {
    content_ = new QWidget(this);
    grip_ = new QWidget(this);
    grip_->setFixedWidth(kGripWidth);
    grip_->setCursor(Qt::SizeHorCursor);
    grip_->setAutoFillBackground(true);
    QPalette palette = grip_->palette();
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    grip_->setPalette(palette);
    // The panel filters the grip's events itself, so the grip needs no class of its own.
    grip_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content_, 1);
    layout->addWidget(grip_);
}

// Every width, whether from content or from a drag, is raised to at least minimumWidth_ and made
// fixed. Example: with the default minimum, a drag down to 25 gives 40.
void SizePanel::setPanelWidth(int width) { setFixedWidth(std::max(width, minimumWidth_)); }

void SizePanel::growForContent(int width) {
    if (!sizedByUser_ && width > this->width())
        setPanelWidth(width);
}

void SizePanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width())
        Q_EMIT widthChanged(event->size().width());
}

bool SizePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grip_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        dragging_ = true;
        // Global coordinates are used because the grip moves with the panel's edge during a drag,
        // so local ones would shift under the pointer.
        pressX_ = qRound(mouse->globalPosition().x());
        pressWidth_ = width();
        return true;
    }
    case QEvent::MouseMove:
        if (dragging_) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // This is set on the first move, not on the press, so a click on the grip without
            // moving still lets growForContent widen the panel.
            sizedByUser_ = true;
            setPanelWidth(pressWidth_ + qRound(mouse->globalPosition().x()) - pressX_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            dragging_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vestamor
