/*
 * Works out the main window's outer rectangle for a first start and for a remembered place;
 * FitFrameInto does the fitting into a screen area.
 */
#include "shell/window_place.h"

#include "widgets/screen_fit.h"

namespace vestamor {

QRect FirstStartFrame(const QRect& area, const QMargins& frame) {
    QRect outer(QPoint(0, 0), kFirstStartInnerSize.grownBy(frame).expandedTo(kDesignedMainSize));
    outer.moveCenter(area.center());
    return FitFrameInto(outer, area);
}

QRect RememberedFrame(const QRect& saved, const QList<QRect>& areas) {
    return FitFrameInto(saved, AreaHolding(saved, areas));
}

}  // namespace vestamor
