/*
 * Pans by dragging. A press on any watched surface records the pointer and the strip's horizontal
 * scroll value, and later moves set that scroll bar so the content follows the pointer. A surface
 * may also name a vertical scroll area, which is scrolled the same way from its own press.
 * addSurface expands a DataGrid into its drag surfaces and a scroll area into its viewport, and
 * the filter never consumes an event.
 */
#include "widgets/drag_scroller.h"

#include "widgets/data_grid.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace vestamor {

// Moving the pointer right by d lowers the position by d, so the content follows the pointer:
// start 100, press at 50 and pointer at 80 give 70. The sum is taken in long long before clamping,
// and a maximum below minimum is treated as minimum.
int DragScrollPosition(int startPosition, int pressPointer, int pointer, int minimum, int maximum) {
    const long long wanted = static_cast<long long>(startPosition) + pressPointer - pointer;
    return static_cast<int>(std::clamp<long long>(wanted, minimum, std::max(minimum, maximum)));
}

DragScroller::DragScroller(QAbstractScrollArea* strip, QObject* parent) : QObject(parent), strip_(strip) {}

void DragScroller::addSurface(QWidget* surface, QAbstractScrollArea* vertical) {
    if (!surface)
        return;
    if (auto* grid = qobject_cast<DataGrid*>(surface)) {
        for (QWidget* w : grid->dragSurfaces())
            watch(w, vertical);
        return;
    }
    if (auto* area = qobject_cast<QAbstractScrollArea*>(surface)) {
        watch(area->viewport(), vertical);
        return;
    }
    watch(surface, vertical);
}

// Watching the same widget again only replaces its vertical area. The destroyed hook drops the
// widget from verticalOf_, which then holds only live widgets.
void DragScroller::watch(QWidget* widget, QAbstractScrollArea* vertical) {
    verticalOf_[widget] = vertical;
    widget->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, [this](QObject* gone) { verticalOf_.remove(gone); });
}

void DragScroller::setPosition(QScrollBar* bar, int start, int pressPointer, int pointer) {
    bar->setValue(DragScrollPosition(start, pressPointer, pointer, bar->minimum(), bar->maximum()));
}

bool DragScroller::eventFilter(QObject* watched, QEvent* event) {
    if (!strip_ || !verticalOf_.contains(watched))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        pressed_ = true;
        pressX_ = qRound(global.x());
        startX_ = strip_->horizontalScrollBar()->value();
        vertical_ = verticalOf_.value(watched);
        if (vertical_) {
            pressY_ = qRound(global.y());
            startY_ = vertical_->verticalScrollBar()->value();
        }
        break;
    }
    case QEvent::MouseMove: {
        if (!pressed_)
            break;
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        setPosition(strip_->horizontalScrollBar(), startX_, pressX_, qRound(global.x()));
        // Only the surfaces that were pressed on with a vertical area scroll it.
        if (vertical_ && verticalOf_.value(watched) == vertical_)
            setPosition(vertical_->verticalScrollBar(), startY_, pressY_, qRound(global.y()));
        strip_->viewport()->update();
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        break;
    default:
        break;
    }
    return false;
}

}  // namespace vestamor
