#include "find_child.h"
#include "gui_helpers.h"

#include "help/help_forms.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::Child;

namespace {

QRect ScreenArea(const QWidget* w) {
    const QScreen* screen = w->screen();
    return screen ? screen->availableGeometry() : QRect();
}

}  // namespace

// The pane is part of the guide itself, its bottom-most child over the whole window, so no
// window manager can stack anything between the pane and the texts.
TEST(HelpGuide, ThePaneLiesInsideTheGuideBeneathEveryControl) {
    TFinaHelpForm guide;
    QWidget* pane = guide.Backdrop();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->objectName(), QStringLiteral("Backdrop"));
    EXPECT_FALSE(pane->isWindow());
    EXPECT_EQ(pane->parentWidget(), &guide);
    ASSERT_TRUE(vestamor::testing::ShowActive(&guide));
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->geometry(), guide.rect());
    const QList<QWidget*> children = guide.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.isEmpty());
    EXPECT_EQ(children.first(), pane) << "something lies beneath the pane";
    // The pane goes with the guide wherever it is moved.
    guide.move(guide.pos() + QPoint(-20, -10));
    EXPECT_EQ(pane->geometry(), guide.rect());
    // Only one window: the guide.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) {
            EXPECT_EQ(top, &guide) << top->objectName().toStdString();
        }
    }
}

// What the guide paints between its texts is the pane: the button-face colour at 220 of 255,
// nothing of what lies under the window.
TEST(HelpGuide, TheGuidePaintsTheTranslucentPaneUnderItsTexts) {
    TFinaHelpForm guide;
    ASSERT_TRUE(vestamor::testing::ShowActive(&guide));
    const QImage image = guide.grab().toImage();
    // Below the last text and beside the close button nothing else is drawn.
    const QPoint spot(4, Child<QPushButton>(&guide, "RzButton1")->geometry().center().y());
    ASSERT_EQ(guide.childAt(spot), guide.Backdrop());
    // And between the texts, beside the main guide under the picture.
    QWidget* texts = Child<QScrollArea>(&guide, "textArea")->widget();
    const int belowPicture = Child<QLabel>(&guide, "Image1")->geometry().bottom() + 12;
    const QPoint betweenTexts = texts->mapTo(&guide, QPoint(texts->width() - 6, belowPicture));
    const QColor face = guide.palette().color(QPalette::Button);
    for (const QPoint& at : {spot, betweenTexts}) {
        const QColor seen = image.pixelColor(at * image.devicePixelRatio());
        EXPECT_NEAR(seen.alpha(), 220, 2) << at.x() << "," << at.y();
        EXPECT_NEAR(seen.red(), face.red(), 3);
        EXPECT_NEAR(seen.blue(), face.blue(), 3);
    }
}

// The guide is never higher than the screen leaves free; when the texts do not fit they scroll,
// and the close button stays on the screen and closes the guide.
TEST(HelpGuide, NeverTallerThanTheScreenAndItsCloseButtonReachable) {
    TFinaHelpForm guide;
    ASSERT_TRUE(vestamor::testing::ShowActive(&guide));
    QTest::qWait(20);
    const QRect area = ScreenArea(&guide);
    EXPECT_TRUE(area.contains(guide.frameGeometry())) << "guide " << guide.frameGeometry().height() << " screen "
                                                      << area.height();
    QPushButton* closeButton = Child<QPushButton>(&guide, "RzButton1");
    QScrollArea* textArea = Child<QScrollArea>(&guide, "textArea");
    const QRect button(closeButton->mapToGlobal(QPoint(0, 0)), closeButton->size());
    EXPECT_TRUE(area.contains(button));
    EXPECT_TRUE(guide.rect().contains(closeButton->geometry()));
    EXPECT_FALSE(textArea->geometry().intersects(closeButton->geometry()));
    // All of every text is there to be read: shown whole, or reachable by scrolling.
    QWidget* texts = textArea->widget();
    for (const char* name : {"Label1", "RzLabel1", "RzLabel2"}) {
        const QLabel* label = Child<QLabel>(&guide, name);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->objectName().toStdString();
        EXPECT_LE(label->geometry().bottom(), texts->height());
    }
    const int hidden = texts->height() - textArea->viewport()->height();
    EXPECT_EQ(textArea->verticalScrollBar()->maximum(), std::max(0, hidden));
    QTest::mouseClick(closeButton, Qt::LeftButton);
    EXPECT_FALSE(guide.isVisible());
}
