#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QScrollArea>
#include <QSize>

namespace vestamor {

// The scroll position that shows a control by the least movement, no margin added. Positions
// and the control's extent are in the content's coordinates; the result lies in 0..maximum.
// Left of the visible area: the left edges meet. Right of it: the right edges meet, or the left
// edges when the control is wider than the visible area. Already visible: no change.
int ScrollPositionToShow(int position, int viewSize, int controlStart, int controlSize, int maximum);
QPoint ScrollPositionToShow(QPoint position, QSize viewSize, const QRect& control, QPoint maximum);

// Scrolls every QScrollArea that contains `control`, innermost first, so that it shows the
// control. With `root`, areas outside `root` are left alone.
void ScrollIntoView(QWidget* control, QWidget* root = nullptr);

// Follows the focus through the application: when it moves from one control to another inside
// `root`, the areas around the new control scroll to show it.
class FocusScroller : public QObject {
    Q_OBJECT
public:
    explicit FocusScroller(QWidget* root, QObject* parent = nullptr);

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    QWidget* root_;
};

// A scroll area whose Tab navigation leaves the scrolling to FocusScroller (QScrollArea's own
// adds a margin of 50 pixels).
class FocusScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // A click on the area's background leaves the focus in the control that has it.
    explicit FocusScrollArea(QWidget* parent = nullptr) : QScrollArea(parent) { setFocusPolicy(Qt::NoFocus); }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

}  // namespace vestamor
