/*
 * Tests the navigation widgets in two ways. Parameterized tables check the pure arithmetic of
 * ScrollPositionToShow and DragScrollPosition. Live fixtures then check FocusScroller over nested
 * FocusScrollArea widgets, DragScroller over QScrollArea surfaces, TipPanel's hide timer and
 * SizePanel's resize grip. Each live fixture builds a real widget tree, shows it and pumps the
 * event loop with processEvents, so layout and focus settle before any check. Mouse input goes
 * straight to widgets through sendEvent, so no real pointer is needed, while the focus checks
 * depend on the shown window being active.
 */
#include "widgets/drag_scroller.h"
#include "widgets/scroll_into_view.h"
#include "widgets/size_panel.h"
#include "widgets/tip_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// One axis of ScrollPositionToShow: the current scroll position, the view length, the target's
// start and size in content coordinates, the scroll maximum, and the position the function must
// return.
struct AxisCase {
    const char* name;
    int position, view, start, size, maximum;
    int expected;
};

class ScrollAxisTest : public ::testing::TestWithParam<AxisCase> {};

// Worked row "partly right of the view": the view covers 0 to 300 and the item 250 to 350, so the
// right edges meet at 350 - 300 = 50.
TEST_P(ScrollAxisTest, MovesByTheLeastAmountWithoutMargin) {
    const AxisCase c = GetParam();
    EXPECT_EQ(ScrollPositionToShow(c.position, c.view, c.start, c.size, c.maximum), c.expected) << c.name;
}

// Rows where the item is wider than the view align left edges even if the item starts inside it
// (100 stays 100). The range end clamps 1300 - 300 to the maximum 1000, and a maximum of 0 forces
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrollAxisTest,
    ::testing::Values(AxisCase{"already visible", 100, 300, 150, 100, 1000, 100},
                      AxisCase{"exactly filling the view", 100, 300, 100, 300, 1000, 100},
                      AxisCase{"left of the view: left edges meet", 400, 300, 250, 100, 1000, 250},
                      AxisCase{"partly left of the view", 400, 300, 350, 100, 1000, 350},
                      AxisCase{"right of the view: right edges meet", 0, 300, 500, 100, 1000, 300},
                      AxisCase{"partly right of the view", 0, 300, 250, 100, 1000, 50},
                      AxisCase{"wider than the view: left edges meet", 0, 300, 500, 400, 1000, 500},
                      AxisCase{"wider, starting inside the view", 0, 300, 100, 400, 1000, 100},
                      AxisCase{"limited to the range end", 0, 300, 1200, 100, 1000, 1000},
                      AxisCase{"nothing to scroll", 0, 300, 100, 400, 0, 0}),
    [](const auto& info) {
        // gtest parameter names may hold only letters, digits and underscores, so every other
        // character of the case name becomes '_'.
        std::string n = info.param.name;
        // The cast to unsigned char keeps isalnum defined for bytes above 127, which a plain char
        // may hold as negative.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Each axis is solved on its own: x needs 600 - 300 = 300 and y needs 300 - 200 = 100 for the
// rectangle's far edges to meet the view's.
TEST(ScrollIntoView, RectangleFormHandlesBothAxes) {
    EXPECT_EQ(ScrollPositionToShow(QPoint(0, 0), QSize(300, 200), QRect(500, 250, 100, 50), QPoint(1000, 1000)),
              QPoint(300, 100));
}

// An outer horizontal strip holding, at x 600, an inner vertical area whose content holds an
// edit at y 400: the shape of the panel strip with the entry editor's own area.
class NestedAreas : public ::testing::Test {
protected:
    // The strip and the content widget pass to their scroll areas through setWidget, and every
    // control is parented to one of them, so the fixture never deletes them itself.
    void SetUp() override {
        outer.setFixedSize(300, 250);
        outer.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        outer.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* strip = new QWidget;
        strip->setFixedSize(1200, 220);
        first = new QLineEdit(strip);
        first->setGeometry(10, 10, 100, 24);
        wide = new QLineEdit(strip);
        wide->setGeometry(150, 10, 400, 24);
        inner = new FocusScrollArea(strip);
        inner->setGeometry(600, 0, 200, 150);
        inner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        inner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        content->setFixedSize(180, 600);
        deep = new QLineEdit(content);
        deep->setGeometry(20, 400, 100, 24);
        inner->setWidget(content);
        outer.setWidget(strip);
        // The window must be shown and active for setFocus to produce real focus changes, which
        // are what the scrollers react to.
        outer.show();
        outer.activateWindow();
        QApplication::processEvents();
        // Focus starts on the leftmost edit at scroll 0, so every test begins from a focus change
        // away from a control already in view.
        first->setFocus();
        QApplication::processEvents();
    }

    // The outer strip's horizontal scroll position, the value most checks read.
    int h() const { return outer.horizontalScrollBar()->value(); }

    FocusScrollArea outer;
    // Members are built in declaration order, so outer exists before the scroller takes its
    // address, and the scroller is destroyed first.
    FocusScroller scroller{&outer};
    FocusScrollArea* inner = nullptr;
    QLineEdit* first = nullptr;
    QLineEdit* wide = nullptr;
    QLineEdit* deep = nullptr;
};

TEST_F(NestedAreas, InnermostAreaScrollsFirstThenTheStrip) {
    ASSERT_EQ(h(), 0);
    // The edit's bottom is 400 + 24 = 424 in the inner content, so the inner area must scroll
    // until that bottom meets its viewport's bottom.
    deep->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    const int innerView = inner->viewport()->height();
    EXPECT_EQ(inner->verticalScrollBar()->value(), 424 - innerView);
    // Then the strip: the edit's right edge meets the view's right edge.
    const int right = deep->mapTo(outer.widget(), QPoint(0, 0)).x() + deep->width();
    // At least 600 + 20 + 100 = 720 minus nothing, so beyond the 300-wide view: the strip really
    // must move.
    EXPECT_GT(right, 700);
    EXPECT_EQ(h(), right - outer.viewport()->width());
}

TEST_F(NestedAreas, WideControlAlignsItsLeftEdge) {
    outer.setFixedSize(300, 250);
    outer.horizontalScrollBar()->setValue(0);
    // The edit spans 150 to 550, wider than the view, so its left edge is aligned and the expected
    // value is 150 rather than 550 minus the view width.
    wide->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(h(), 150);
}

TEST_F(NestedAreas, FocusAlreadyThereScrollsNothing) {
    // Focus is already on this edit, so these calls change no focus and the hand-set scroll value
    // must survive them.
    first->setFocus();
    outer.horizontalScrollBar()->setValue(500);
    first->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(h(), 500);
    // A visible control scrolls nothing either.
    outer.horizontalScrollBar()->setValue(100);
    // The wide edit spans 150 to 550, more than the view shows from 100, so the expected value is
    // its left edge, 150.
    wide->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(h(), 150);
    wide->clearFocus();
}

TEST_F(NestedAreas, TabMovesWithoutAddedMargin) {
    first->setFocus();
    QApplication::processEvents();
    // Tab follows the focus chain, which here is creation order, so focus moves from the first
    // edit to the wide one.
    QTest::keyClick(first, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), wide);
    // 150 is exactly the wide edit's left edge, with no extra margin added.
    EXPECT_EQ(h(), 150);
}

// One DragScrollPosition case: the scroll value at press, the pointer coordinate at press and now,
// the scroll range, and the expected value.
struct DragCase {
    const char* name;
    int start, press, pointer, minimum, maximum;
    int expected;
};

class DragArithmetic : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragArithmetic, ContentFollowsThePointerWithinTheRange) {
    const DragCase c = GetParam();
    EXPECT_EQ(DragScrollPosition(c.start, c.press, c.pointer, c.minimum, c.maximum), c.expected) << c.name;
}

// The result is start + press - pointer clamped to the range: 200 + 500 - 400 = 300, 950 + 100 =
// 1050 clamps to 1000, and 50 - 100 = -50 clamps to 0.
INSTANTIATE_TEST_SUITE_P(Cases, DragArithmetic,
                         ::testing::Values(DragCase{"left 100", 200, 500, 400, 0, 1000, 300},
                                           DragCase{"right 100", 200, 500, 600, 0, 1000, 100},
                                           DragCase{"past the end", 950, 500, 400, 0, 1000, 1000},
                                           DragCase{"past the start", 50, 500, 600, 0, 1000, 0},
                                           DragCase{"no range", 0, 500, 100, 0, 0, 0}));

// A strip 300 wide over 1000 of content, with a surface on it, and a second vertical area.
class DragTest : public ::testing::Test {
protected:
    // plain is registered with no vertical area, editor with column as its vertical area, so only
    // editor drags can move column's vertical bar.
    void SetUp() override {
        strip.setFixedSize(300, 200);
        auto* content = new QWidget;
        content->setFixedSize(1000, 180);
        plain = new QWidget(content);
        plain->setGeometry(0, 0, 400, 180);
        editor = new QWidget(content);
        editor->setGeometry(400, 0, 400, 180);
        strip.setWidget(content);
        column.setFixedSize(200, 200);
        auto* tall = new QWidget;
        tall->setFixedSize(180, 900);
        column.setWidget(tall);
        drag.addSurface(plain);
        drag.addSurface(editor, &column);
        strip.show();
        column.show();
        QApplication::processEvents();
    }

    // Presses and moves report the button as held and a release reports none held; a move event
    // has no triggering button of its own. Local coordinates come from the global point, so a drag
    // can leave the widget.
    static void send(QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button = Qt::LeftButton) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(w->mapFromGlobal(global)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &event);
    }

    QScrollArea strip;
    QScrollArea column;
    // Declared after strip so the scroller is built with a live area and destroyed before it.
    DragScroller drag{&strip};
    QWidget* plain = nullptr;
    QWidget* editor = nullptr;
};

TEST_F(DragTest, DragLeftMovesTheStripByThePointerDistanceUpToTheEnd) {
    QScrollBar* bar = strip.horizontalScrollBar();
    bar->setValue(200);
    send(plain, QEvent::MouseButtonPress, QPoint(500, 100));
    // Moving the pointer 100 left moves the content 100: 200 + 500 - 400 = 300.
    send(plain, QEvent::MouseMove, QPoint(400, 100));
    EXPECT_EQ(bar->value(), 300);
    // A far-off pointer clamps at the scroll bar's maximum instead of overshooting.
    send(plain, QEvent::MouseMove, QPoint(-2000, 100));
    EXPECT_EQ(bar->value(), bar->maximum());
    send(plain, QEvent::MouseButtonRelease, QPoint(-2000, 100));
    // After release, moves no longer scroll.
    send(plain, QEvent::MouseMove, QPoint(500, 100));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(DragTest, AnyButtonStartsADragAndCancelEndsIt) {
    QScrollBar* bar = strip.horizontalScrollBar();
    send(plain, QEvent::MouseButtonPress, QPoint(500, 100), Qt::RightButton);
    // A right-button drag scrolls like a left one: 0 + 500 - 450 = 50.
    send(plain, QEvent::MouseMove, QPoint(450, 100), Qt::RightButton);
    EXPECT_EQ(bar->value(), 50);
    drag.cancelDrag();
    send(plain, QEvent::MouseMove, QPoint(300, 100), Qt::RightButton);
    EXPECT_EQ(bar->value(), 50);
}

TEST_F(DragTest, OnlyMarkedSurfacesScrollVertically) {
    QScrollBar* v = column.verticalScrollBar();
    // plain has no vertical area, so a drag 100 up must leave column untouched.
    send(plain, QEvent::MouseButtonPress, QPoint(500, 500));
    send(plain, QEvent::MouseMove, QPoint(500, 400));
    send(plain, QEvent::MouseButtonRelease, QPoint(500, 400));
    EXPECT_EQ(v->value(), 0);

    send(editor, QEvent::MouseButtonPress, QPoint(500, 500));
    // The pointer moves 20 left and 120 up, so both axes scroll at once: column to 120, the strip
    // to 20.
    send(editor, QEvent::MouseMove, QPoint(480, 380));
    EXPECT_EQ(v->value(), 120);
    EXPECT_EQ(strip.horizontalScrollBar()->value(), 20);
}

TEST_F(DragTest, SurfaceStillGetsItsMouseEvents) {
    struct Counter : QObject {
        int presses = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts presses and returns false so it never consumes an event.
            presses += e->type() == QEvent::MouseButtonPress;
            return false;
        }
    } counter;
    // Installed first, so it runs after the drag scroller.
    plain->installEventFilter(&counter);
    // Qt runs the most recently installed filter first, so reinstalling the drag scroller puts it
    // ahead of the counter; the count then shows the press was passed on rather than eaten.
    plain->removeEventFilter(&drag);
    plain->installEventFilter(&drag);
    send(plain, QEvent::MouseButtonPress, QPoint(500, 100));
    EXPECT_EQ(counter.presses, 1);
    EXPECT_TRUE(drag.isDragging());
}

TEST(TipPanel, SecondTipReplacesTheTextButKeepsTheFirstDeadline) {
    // Parent window for the tip; the tip stays hidden until showTip is called even after the
    // window is shown.
    QWidget window;
    window.resize(600, 400);
    TipPanel tip(&window);
    window.show();
    EXPECT_FALSE(tip.isVisible());
    EXPECT_EQ(tip.size(), QSize(241, 81));

    QElapsedTimer clock;
    clock.start();
    tip.showTip("保存成功!");
    EXPECT_TRUE(tip.isVisible());
    QTest::qWait(500);
    // Half a second into the first tip, the second one must change only the text.
    tip.showTip("删除成功!");
    const qint64 sinceFirst = clock.elapsed();
    EXPECT_EQ(tip.text(), "删除成功!");
    EXPECT_TRUE(tip.timer()->isActive());
    // Not restarted: what is left is what was left of the first tip's 1.5 seconds.
    EXPECT_LE(tip.timer()->remainingTime(), 1500 - sinceFirst + 5);
    // The tip must hide near 1.5 seconds after the first call: well before the 3 second wait, and
    // within 700 ms of the deadline.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip.isVisible(); }, 3000));
    EXPECT_LT(clock.elapsed(), 1500 + 700);
    EXPECT_FALSE(tip.timer()->isActive());

    // A tip after it has hidden runs for a full 1.5 seconds again.
    tip.showTip("again");
    // A fresh start, so nearly all of the 1500 ms remains.
    EXPECT_GT(tip.timer()->remainingTime(), 1400);
}

TEST(SizePanel, DraggingTheGripChangesTheWidthAndTellsIt) {
    QWidget strip;
    auto* layout = new QHBoxLayout(&strip);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel lives in a layout with a stretch after it, so the layout honours its set width
    // rather than filling the strip.
    auto* panel = new SizePanel;
    panel->setPanelWidth(249);
    layout->addWidget(panel);
    layout->addStretch();
    strip.resize(900, 300);
    QSignalSpy widths(panel, &SizePanel::widthChanged);
    strip.show();
    QApplication::processEvents();
    ASSERT_EQ(panel->width(), 249);
    // The spy is made before show, so it catches the width reported when the panel is first laid
    // out.
    ASSERT_GE(widths.count(), 1);  // the first size counts too
    widths.clear();

    QWidget* grip = panel->grip();
    // The grip sits on the panel's right edge, so dragging it right by n widens the panel by n.
    EXPECT_EQ(grip->geometry().right(), panel->width() - 1);
    const QPoint at = grip->mapToGlobal(grip->rect().center());
    auto send = [&](QEvent::Type type, QPoint global) {
        QMouseEvent e(type, QPointF(grip->mapFromGlobal(global)), QPointF(global),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grip, &e);
    };
    // Press, move 100 right and release: 249 + 100 = 349.
    send(QEvent::MouseButtonPress, at);
    send(QEvent::MouseMove, at + QPoint(100, 0));
    send(QEvent::MouseButtonRelease, at + QPoint(100, 0));
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), 349);
    ASSERT_GE(widths.count(), 1);
    EXPECT_EQ(widths.last().at(0).toInt(), 349);

    // The second press is at the grip's new centre, now 100 to the right, and the move goes 1100
    // left, far past any width, so the width stops at the minimum.
    send(QEvent::MouseButtonPress, grip->mapToGlobal(grip->rect().center()));
    send(QEvent::MouseMove, at - QPoint(1000, 0));
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), panel->minimumPanelWidth());
}

}  // namespace
