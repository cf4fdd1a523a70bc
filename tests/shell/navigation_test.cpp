/*
 * Tests the main window's horizontal strip of resizable panels, which sits inside a scroll area,
 * together with the toolbar buttons and Ctrl+digit shortcuts that focus a panel and scroll it into
 * view. It also covers the status bar layout, the Chinese clock text, scrolling the strip by
 * dragging a grid, and the web flow view that requests a page from the configured site. The
 * ShownWindow fixture gives each test its own form, sized 849x568 and shown active, over a fresh
 * temporary folder. Its helpers convert widget positions into strip coordinates and compare them
 * with the part of the strip currently in view.
 */
#include "find_child.h"
#include "gui_helpers.h"

#include "accounts/fina_list_panel.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "settings/sys_cfg_panel.h"
#include "widgets/pick_list.h"
#include "shell/main_form.h"
#include "shell/web_flow.h"
#include "widgets/data_grid.h"
#include "widgets/size_panel.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::Child;
using vestamor::testing::ShowActive;

namespace {

struct ShownWindow : ::testing::Test {
    ShownWindow() : form({folder.path()}) {
        form.resize(849, 568);
        EXPECT_TRUE(ShowActive(&form));
    }
    QScrollArea* stripArea() const { return Child<QScrollArea>(&form, "ScrollBox1"); }
    QWidget* strip() const { return Child<QWidget>(&form, "Panel1"); }
    int stripPosition() const { return stripArea()->horizontalScrollBar()->value(); }
    // The viewport's rectangle is placed at the current horizontal scroll value, which gives the
    // part of the strip in view in strip coordinates.
    QRect visibleStrip() const {
        return QRect(stripPosition(), 0, stripArea()->viewport()->width(), stripArea()->viewport()->height());
    }
    // The widget's origin is mapped into the strip's coordinates, so the result can be compared
    // directly with visibleStrip.
    QRect inStrip(QWidget* w) const { return QRect(w->mapTo(strip(), QPoint(0, 0)), w->size()); }
    // folder is declared before form, so it is constructed first and its path is valid when the
    // constructor's initializer reads it.
    QTemporaryDir folder;
    TForm1 form;
};

}  // namespace

TEST_F(ShownWindow, StripIsTheSumOfThePanelsPlusFiftyAndFollowsAResize) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Quillmoor V1.2"));
    // The five panel widths plus 50 add up to 2008, which the strip's own width must match.
    EXPECT_EQ(form.StripWidth(), 249 + 432 + 384 + 486 + 407 + 50);
    EXPECT_EQ(strip()->width(), 2008);
    EXPECT_EQ(stripArea()->horizontalScrollBar()->maximum(), 2008 - stripArea()->viewport()->width());
    // Widening this panel from 384 to 484 grows the strip by 100 to 2108. RzSizePanel5 then starts
    // at 249+432+484 = 1165.
    Child<SizePanel>(&form, "RzSizePanel3")->setPanelWidth(484);
    EXPECT_EQ(strip()->width(), 2108);
    EXPECT_EQ(Child<SizePanel>(&form, "RzSizePanel5")->x(), 249 + 432 + 484);
}

TEST_F(ShownWindow, ToolbarButtonsFocusTheirControlsAndNeverTakeTheFocus) {
    // Too narrow for the accounts beside the entry panel: the entry panel shows with the focus.
    EXPECT_TRUE(form.editor()->isAncestorOf(QApplication::focusWidget()));
    QTest::mouseClick(Child<QToolButton>(&form, "btnSysCfg"), Qt::LeftButton);
    QWidget* settings = QApplication::focusWidget();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(form.settingsEditor()->gridPart()->isAncestorOf(settings));
    // The settings panel is fully in view when the window is wide enough for it.
    const QRect grid = inStrip(settings);
    EXPECT_TRUE(visibleStrip().contains(grid)) << stripPosition();
    // The right edge of the view lines up with the right edge of RzSizePanel1, so the strip
    // scrolls just far enough to show it.
    EXPECT_EQ(visibleStrip().right(), inStrip(Child<SizePanel>(&form, "RzSizePanel1")).right());

    // Dragged away, the button of the control that has the focus scrolls nothing.
    stripArea()->horizontalScrollBar()->setValue(0);
    // The settings control already has the focus here, so clicking its button again leaves the
    // strip at 0.
    QTest::mouseClick(Child<QToolButton>(&form, "btnSysCfg"), Qt::LeftButton);
    EXPECT_EQ(stripPosition(), 0);

    QTest::mouseClick(Child<QToolButton>(&form, "btnFina"), Qt::LeftButton);
    EXPECT_TRUE(form.accountList()->gridPart()->view()->hasFocus());
    QTest::mouseClick(Child<QToolButton>(&form, "btnFind"), Qt::LeftButton);
    EXPECT_TRUE(form.search()->resultsPart()->view()->hasFocus());
    EXPECT_TRUE(visibleStrip().contains(inStrip(form.search()->resultsPart()->view())));
    // Each toolbar button has the NoFocus policy, so clicking one never takes the focus away from
    // the panels.
    for (const char* name : {"btnFina", "btnStat", "btnFind", "btnFinaEdit", "btnSysCfg", "btnAbout"})
        EXPECT_EQ(Child<QToolButton>(&form, name)->focusPolicy(), Qt::NoFocus) << name;
}

// Ctrl+1 ... Ctrl+5 do what the five toolbar buttons do, in the order the buttons stand, from
// wherever the focus is in the window.
TEST_F(ShownWindow, CtrlOneToFiveBringThePanelsAsTheirButtonsDo) {
    // Each case pairs a digit key with a test for the widget that should end up focused. The keys
    // are in mixed order, so each press starts from a different panel.
    const struct {
        Qt::Key key;
        std::function<bool(QWidget*)> focused;
    } cases[] = {
        {Qt::Key_5, [this](QWidget* w) { return form.settingsEditor()->gridPart()->isAncestorOf(w); }},
        {Qt::Key_1, [this](QWidget* w) { return w == form.accountList()->gridPart()->view(); }},
        {Qt::Key_3, [this](QWidget* w) { return w == form.search()->resultsPart()->view(); }},
        {Qt::Key_4,
         [this](QWidget* w) { return w == static_cast<QWidget*>(Child<PickList>(form.editor(), "cbFinaName")); }},
        {Qt::Key_2, [this](QWidget* w) { return w == form.statistics()->gridPart()->view(); }},
    };
    for (const auto& c : cases) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        // The shortcut is sent to whichever widget holds the focus, which shows it works from
        // anywhere in the window.
        QTest::keyClick(from, c.key, Qt::ControlModifier);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << c.key;
        EXPECT_TRUE(c.focused(now)) << "Ctrl+" << (c.key - Qt::Key_0) << " focused "
                                    << now->objectName().toStdString();
        // The newly focused widget only has to overlap the visible part of the strip, not lie
        // fully inside it.
        EXPECT_TRUE(visibleStrip().intersects(inStrip(now))) << c.key;
    }
    EXPECT_TRUE(Child<QToolButton>(&form, "btnFina")->toolTip().contains(QStringLiteral("Ctrl+1")));
}

// The status panes give way: they never hold the window wider than it was designed, and the
// clock reads Chinese whatever the desktop's language.
TEST_F(ShownWindow, StatusPanesLetTheWindowNarrowAndTheClockReadsChinese) {
    EXPECT_LE(form.minimumSizeHint().width(), 849);
    form.resize(640, 480);
    QTest::qWait(20);
    // The width stays at 640 after narrowing, so the status panes impose no larger minimum width.
    EXPECT_EQ(form.width(), 640);
    form.resize(1200, 600);
    QTest::qWait(20);
    // After widening, the first pane takes a width of 640, while the user-name pane and the clock
    // pane stay at 100 and 169.
    EXPECT_EQ(Child<QLabel>(&form, "RzStatusPane1")->width(), 640);
    EXPECT_EQ(Child<QLabel>(&form, "edUserName")->width(), 100);
    EXPECT_EQ(Child<QLabel>(&form, "RzClockStatus1")->width(), 169);

    const QLocale before;
    // The default locale is switched to US English only while the clock text is built, and is
    // restored before any assertion. The result must still use the Chinese date format, with
    // 9:05:07 padded to 09:05:07.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString clock = TForm1::ClockText(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    QLocale::setDefault(before);
    EXPECT_EQ(clock, QStringLiteral("2026年12月13日 09:05:07"));
    const int room = Child<QLabel>(&form, "RzClockStatus1")->contentsRect().width();
    // The clock string must fit inside the label's content width.
    EXPECT_LE(Child<QLabel>(&form, "RzClockStatus1")->fontMetrics().horizontalAdvance(clock), room);
    EXPECT_TRUE(Child<QLabel>(&form, "RzClockStatus1")->text().contains(QStringLiteral("年")));
}

TEST_F(ShownWindow, DraggingAGridMovesTheStripWithThePointerWithinItsRange) {
    // From the strip's left end, where the window opened on the entry panel further right.
    stripArea()->horizontalScrollBar()->setValue(0);
    QWidget* surface = form.statistics()->gridPart()->view()->viewport();
    const QPoint start(200, 40);
    QTest::mousePress(surface, Qt::LeftButton, Qt::NoModifier, start);
    // Moving the pointer 100 pixels left scrolls the strip 100 pixels right. Moving it 5000 pixels
    // left stops at the scroll bar's maximum. After the release, moving the pointer does not
    // scroll.
    QTest::mouseMove(surface, start - QPoint(100, 0));
    EXPECT_EQ(stripPosition(), 100);
    QTest::mouseMove(surface, start - QPoint(5000, 0));
    EXPECT_EQ(stripPosition(), stripArea()->horizontalScrollBar()->maximum());
    QTest::mouseRelease(surface, Qt::LeftButton, Qt::NoModifier, start - QPoint(5000, 0));
    const int after = stripPosition();
    QTest::mouseMove(surface, start);
    EXPECT_EQ(stripPosition(), after);
}

TEST(WebFlow, PageAddressFollowsTheSiteSetting) {
    // The page path and the ver query are appended to the site, with or without a trailing slash,
    // and a base path in the site is kept. An empty site or a file URL gives an empty result.
    EXPECT_EQ(WebFlowView::PageAddress(QStringLiteral("http://127.0.0.1:8080")).toString(),
              QStringLiteral("http://127.0.0.1:8080/vestamor/flow.html?ver=1.1"));
    EXPECT_EQ(WebFlowView::PageAddress(QStringLiteral("https://example.test/base/")).toString(),
              QStringLiteral("https://example.test/base/vestamor/flow.html?ver=1.1"));
    EXPECT_TRUE(WebFlowView::PageAddress(QString()).isEmpty());
    EXPECT_TRUE(WebFlowView::PageAddress(QStringLiteral("file:///etc/passwd")).isEmpty());
}

TEST(WebFlow, ShowingTheWindowRequestsThePageOnlyWhenASiteIsSet) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    // The local server collects each request until the blank line that ends the headers, then
    // sends a minimal 200 reply and closes the connection.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
            request += socket->readAll();
            if (request.contains("\r\n\r\n")) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            }
        });
    });
    {
        // With the site variable unset, showing the window starts no request. The scoped block
        // destroys this form and its folder before the variable is set.
        qunsetenv("VESTAMOR_SITE");
        QTemporaryDir folder;
        TForm1 form({folder.path()});
        ASSERT_TRUE(ShowActive(&form));
        EXPECT_EQ(Child<WebFlowView>(&form, "webFlow")->pendingReply(), nullptr);
    }
    // The site variable points at the local server's port. The test waits for finished and then
    // checks the request line the server received.
    qputenv("VESTAMOR_SITE", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()).toUtf8());
    QTemporaryDir folder;
    TForm1 form({folder.path()});
    QSignalSpy done(Child<WebFlowView>(&form, "webFlow"), &WebFlowView::finished);
    ASSERT_TRUE(ShowActive(&form));
    EXPECT_TRUE(done.wait(5000));
    qunsetenv("VESTAMOR_SITE");
    EXPECT_TRUE(request.startsWith("GET /vestamor/flow.html?ver=1.1 HTTP/1.1")) << request.constData();
}
