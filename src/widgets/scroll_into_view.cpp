/*
 * Works out the least scrolling that shows a control and applies it to each QScrollArea around the
 * control. FocusScroller does this on its own whenever the focus moves. ScrollPositionToShow does
 * the arithmetic for one axis at a time. ScrollIntoView walks outward from the control's parent to
 * `root`, scrolling every area whose content holds the control.
 */
#include "widgets/scroll_into_view.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>

namespace vestamor {

int ScrollPositionToShow(int position, int viewSize, int controlStart, int controlSize, int maximum) {
    int target = position;
    if (controlStart < position)
        target = controlStart;
    else if (controlStart + controlSize > position + viewSize)
        target = controlSize > viewSize ? controlStart : controlStart + controlSize - viewSize;
    // The max with 0 keeps clamp's bounds in order when the scroll bar's maximum is negative.
    return std::clamp(target, 0, std::max(maximum, 0));
}

QPoint ScrollPositionToShow(QPoint position, QSize viewSize, const QRect& control, QPoint maximum) {
    return QPoint(ScrollPositionToShow(position.x(), viewSize.width(), control.x(), control.width(), maximum.x()),
                  ScrollPositionToShow(position.y(), viewSize.height(), control.y(), control.height(), maximum.y()));
}

void ScrollIntoView(QWidget* control, QWidget* root) {
    if (!control)
        return;
    // Starts at the parent and walks outward, so inner areas scroll before the ones around them.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(control)) {
            QWidget* content = area->widget();
            // The control's rectangle is taken in the content widget's coordinates, the same space
            // the scroll bars' values use.
            const QRect rect(control->mapTo(content, QPoint(0, 0)), control->size());
            QScrollBar* h = area->horizontalScrollBar();
            QScrollBar* v = area->verticalScrollBar();
            const QPoint target = ScrollPositionToShow(QPoint(h->value(), v->value()), area->viewport()->size(), rect,
                                                       QPoint(h->maximum(), v->maximum()));
            h->setValue(target.x());
            v->setValue(target.y());
        }
        // `root` itself is still handled before the walk stops; with a null root the walk goes up
        // to the top-level window.
        if (w == root)
            break;
    }
}

FocusScroller::FocusScroller(QWidget* root, QObject* parent) : QObject(parent), root_(root) {
    connect(qApp, &QApplication::focusChanged, this, &FocusScroller::onFocusChanged);
}

void FocusScroller::onFocusChanged(QWidget* old, QWidget* now) {
    // Only a move from one control to another: the window regaining the focus scrolls nothing.
    if (!old || !now || !root_ || !(root_ == now || root_->isAncestorOf(now)))
        return;
    ScrollIntoView(now, root_);
}

}  // namespace vestamor
