#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

namespace vestamor {

// Top-level windows are placed at fixed spots and sizes meant for one desktop; on a smaller or
// scaled screen they must still open whole inside the area the desktop leaves free (without its
// panels). These work on outer rectangles, frame included, so a title bar is never lost.

// Moves `frame` into `area`, shrinking it first where it is larger: the result lies wholly in
// `area` and moves `frame` as little as possible.
QRect FitFrameInto(const QRect& frame, const QRect& area);

// Of the screens' available areas (the primary one first), the one that holds most of `frame`;
// the first when `frame` lies on none of them. Empty only when `areas` is.
QRect AreaHolding(const QRect& frame, const QList<QRect>& areas);

// The frame a window manager puts around `window`: the real one once the window has been shown
// with a frame, otherwise a generous guess so that a window placed before it is shown does not
// lose its title bar off the screen's edge. None for frameless windows.
QMargins WindowFrameMargins(const QWidget* window);

// The available areas of the screens, the primary screen's first.
QList<QRect> AvailableScreenAreas();

// The available area of the screen that holds most of `window` (the primary one if none).
QRect AvailableAreaFor(const QWidget* window);

// Moves and, if need be, shrinks a top-level window so that it lies wholly in the available
// area of its screen. True when it had to change.
bool KeepOnScreen(QWidget* window);

// Centres a top-level window in the available area of its screen.
void CentreOnScreen(QWidget* window);

}  // namespace vestamor
