#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace vestamor {

// The scroll position while dragging: the content follows the pointer, so moving the pointer
// left by d moves the position right by d, kept within minimum..maximum.
int DragScrollPosition(int startPosition, int pressPointer, int pointer, int minimum, int maximum);

// Drag to scroll: a press on a surface starts a drag of `strip` (horizontally), and for the
// surfaces given a vertical area, of that area vertically too. The surfaces' own handling of the
// mouse goes on as usual: no event is taken from them.
class DragScroller : public QObject {
    Q_OBJECT
public:
    explicit DragScroller(QAbstractScrollArea* strip, QObject* parent = nullptr);

    // A DataGrid or an item view is watched where its mouse events arrive.
    void addSurface(QWidget* surface, QAbstractScrollArea* vertical = nullptr);
    bool isDragging() const { return pressed_; }

public Q_SLOTS:
    // A button that opens something ends the drag its press may have begun.
    void cancelDrag() { pressed_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* widget, QAbstractScrollArea* vertical);
    static void setPosition(QScrollBar* bar, int start, int pressPointer, int pointer);

    QPointer<QAbstractScrollArea> strip_;
    QHash<QObject*, QPointer<QAbstractScrollArea>> verticalOf_;
    bool pressed_ = false;
    int pressX_ = 0;
    int startX_ = 0;
    int pressY_ = 0;
    int startY_ = 0;
    QPointer<QAbstractScrollArea> vertical_;
};

}  // namespace vestamor
