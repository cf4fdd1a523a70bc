/*
 * Places top-level windows wholly inside the free area of a screen, working on outer rectangles
 * that include the window manager's frame. AreaHolding picks the screen area that overlaps a frame
 * most, and FitFrameInto pulls the frame into that area. KeepOnScreen and CentreOnScreen then turn
 * the result back into a widget size and position by taking off or adding WindowFrameMargins.
 * Nothing is kept between calls; the screens are read again each time.
 */
#include "widgets/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vestamor {

QRect FitFrameInto(const QRect& frame, const QRect& area) {
    if (area.isEmpty())
        return frame;
    // The size is cut first so that the moves below can always make it fit. Example: a 1200x900
    // frame at (100,100) in a 1024x768 area at (0,0) becomes 1024x768; its right edge 1123 moves
    // to 1023, giving left 0, and its bottom edge 867 moves to 767, giving top 0.
    QRect fitted(frame.topLeft(), QSize(std::min(frame.width(), area.width()), std::min(frame.height(), area.height())));
    if (fitted.right() > area.right())
        fitted.moveRight(area.right());
    if (fitted.bottom() > area.bottom())
        fitted.moveBottom(area.bottom());
    // Left and top are checked after right and bottom, so a frame that starts outside the area
    // ends on the area's left or top edge.
    if (fitted.left() < area.left())
        fitted.moveLeft(area.left());
    if (fitted.top() < area.top())
        fitted.moveTop(area.top());
    return fitted;
}

QRect AreaHolding(const QRect& frame, const QList<QRect>& areas) {
    if (areas.isEmpty())
        return {};
    QRect best = areas.first();
    // Because this starts at zero, another area replaces the first only if it overlaps with a
    // positive share, and ties keep the earlier area. With no overlap at all, the first area
    // stays.
    qint64 bestShare = 0;
    for (const QRect& area : areas) {
        const QRect common = area.intersected(frame);
        // The product is taken in 64 bits, so multiplying two int sides cannot overflow.
        const qint64 share = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        if (share > bestShare) {
            bestShare = share;
            best = area;
        }
    }
    return best;
}

QMargins WindowFrameMargins(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    // The real margins are read only when the native window exists, is visible and is actually
    // framed; otherwise the fixed guess below is used.
    if (window->testAttribute(Qt::WA_WState_Created) && window->isVisible() && frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    // Before the window manager has framed it: a title bar and a border of a usual desktop.
    return {8, 32, 8, 8};
}

namespace {

// The outer rectangle the window has, or will have once framed: a window's position is that of
// its frame.
QRect OuterRect(const QWidget* window, const QMargins& margins) {
    return QRect(window->pos(), window->size().grownBy(margins));
}

}  // namespace

QList<QRect> AvailableScreenAreas() {
    // The primary area goes first, so AreaHolding falls back to it for a window that lies on no
    // screen.
    QList<QRect> areas;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    return areas;
}

QRect AvailableAreaFor(const QWidget* window) {
    return AreaHolding(OuterRect(window, WindowFrameMargins(window)), AvailableScreenAreas());
}

bool KeepOnScreen(QWidget* window) {
    const QMargins margins = WindowFrameMargins(window);
    const QRect frame = OuterRect(window, margins);
    const QRect fitted = FitFrameInto(frame, AreaHolding(frame, AvailableScreenAreas()));
    if (fitted == frame)
        return false;
    // Converts from the outer size back to the widget's own size. The resize is clamped to the
    // minimum and maximum sizes, so a large minimum can leave the window bigger than the fitted
    // frame.
    const QSize inner = fitted.size().shrunkBy(margins);
    if (inner != window->size())
        window->resize(inner.expandedTo(window->minimumSize()).boundedTo(window->maximumSize()));
    // A window's position is that of its frame.
    window->move(fitted.topLeft());
    return true;
}

void CentreOnScreen(QWidget* window) {
    const QMargins margins = WindowFrameMargins(window);
    const QRect area = AvailableAreaFor(window);
    QRect frame = OuterRect(window, margins);
    // Centres first and then fits. A window bigger than the area lands on the area's top-left
    // corner and keeps its size, because only the position is applied.
    frame.moveCenter(area.center());
    window->move(FitFrameInto(frame, area).topLeft());
}

}  // namespace vestamor
