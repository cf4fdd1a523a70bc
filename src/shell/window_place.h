#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace vestamor {

// The main window's outer size on the desktop it was laid out for.
inline constexpr QSize kDesignedMainSize{849, 568};
// The inner size a first start asks for, as much of it as the screen has: the panels widen to
// show their amounts whole, so a first start gives them the room of a usual screen.
inline constexpr QSize kFirstStartInnerSize{1600, 760};

// Outer rectangle of the main window at its first start, on a screen whose free area is `area`,
// for a window manager frame of `frame`: the size above where it fits, never more than the area,
// centred in it.
QRect FirstStartFrame(const QRect& area, const QMargins& frame);

// Where a main window remembered at `saved` (outer rectangle) opens again: on the screen that
// holds most of it, moved and if need be shrunk to lie wholly in that screen's free area; on the
// primary screen (the first area) when it lies on none of them any more.
QRect RememberedFrame(const QRect& saved, const QList<QRect>& areas);

}  // namespace vestamor
