// Every top-level window on a real screen of a given size and scale: the program is run once per
// screen (see tests.cmake), each time with the offscreen platform set to that screen.
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "help/help_forms.h"
#include "login/login_form.h"
#include "shell/main_form.h"
#include "shell/window_place.h"
#include "update/update_ver_form.h"
#include "widgets/size_panel.h"

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::Child;

namespace {

QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect OnScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The screen this run was started for, "WIDTHxHEIGHT" in the program's pixels.
QSize ExpectedScreen() {
    const QList<QByteArray> parts = qgetenv("VESTAMOR_TEST_SCREEN").split('x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// The main window's remembered place goes to a folder of the test's, never the user's.
struct OnThisScreen : ::testing::Test {
    OnThisScreen() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    }
    static void StartWithoutAsking(TForm1& form) {
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
    }
    QTemporaryDir settingsDir;
    QTemporaryDir folder;
};

}  // namespace

TEST_F(OnThisScreen, RunsOnTheScreenItWasStartedFor) {
    const QSize expected = ExpectedScreen();
    if (!expected.isValid())
        GTEST_SKIP() << "no screen given";
    const QRect area = Area();
    EXPECT_NEAR(area.width(), expected.width(), 1);
    EXPECT_NEAR(area.height(), expected.height(), 1);
}

TEST_F(OnThisScreen, TheMainWindowOpensWholeShowingAsMuchAsTheScreenAllows) {
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    QTest::qWait(50);
    const QRect area = Area();
    EXPECT_TRUE(area.contains(form.frameGeometry())) << Describe(form.frameGeometry()).toStdString() << " in "
                                                     << Describe(area).toStdString();
    const QRect toolBar = OnScreen(Child<QToolBar>(&form, "RzToolbar1"));
    EXPECT_TRUE(area.contains(toolBar)) << Describe(toolBar).toStdString();
    EXPECT_GE(form.width(), std::min(kDesignedMainSize.width() - 16, area.width() - 16));
    // On a screen 1280 wide the accounts, statistics and search panels show whole.
    if (area.width() >= 1280) {
        EXPECT_GE(Child<QScrollArea>(&form, "ScrollBox1")->viewport()->width(),
                  Child<SizePanel>(&form, "RzSizePanel3")->geometry().right() + 1);
    }
    // Nothing holds the window wider than the designed size.
    EXPECT_LE(form.minimumSizeHint().width(), kDesignedMainSize.width());
    EXPECT_LE(form.minimumSize().width(), kDesignedMainSize.width());
    form.resize(700, 450);
    QTest::qWait(20);
    EXPECT_EQ(form.width(), 700);
}

TEST_F(OnThisScreen, TheMainWindowOpensWhereItWasClosedOrBackOnTheScreen) {
    const QRect area = Area();
    QRect closedAt;
    {
        TForm1 form({folder.path()});
        StartWithoutAsking(form);
        form.PlaceOnScreen();
        ASSERT_TRUE(form.FormCreate());
        ASSERT_TRUE(vestamor::testing::ShowActive(&form));
        form.resize(std::min(760, area.width() - 40), std::min(500, area.height() - 60));
        form.move(area.topLeft() + QPoint(13, 17));
        QTest::qWait(20);
        closedAt = form.geometry();
        form.close();
    }
    {
        TForm1 form({folder.path()});
        StartWithoutAsking(form);
        form.PlaceOnScreen();
        ASSERT_TRUE(vestamor::testing::ShowActive(&form));
        QTest::qWait(20);
        EXPECT_EQ(form.geometry(), closedAt) << Describe(form.geometry()).toStdString();
        form.close();
    }
    // A place on a screen that is no longer there.
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("Vestamor"), QStringLiteral("Vestamor"));
        settings.setValue(QStringLiteral("MainWindow/position"), QPoint(area.right() + 500, area.bottom() + 300));
        settings.setValue(QStringLiteral("MainWindow/size"), QSize(3000, 2000));
    }
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    QTest::qWait(20);
    EXPECT_TRUE(area.contains(form.frameGeometry())) << Describe(form.frameGeometry()).toStdString();
    EXPECT_TRUE(area.contains(OnScreen(Child<QToolBar>(&form, "RzToolbar1"))));
}

TEST_F(OnThisScreen, TheLoginIsCentredOnTheScreen) {
    TLoginForm login;
    login.show();
    QTest::qWait(20);
    const QRect area = Area();
    EXPECT_TRUE(area.contains(login.frameGeometry())) << Describe(login.frameGeometry()).toStdString();
    EXPECT_LE(std::abs(login.frameGeometry().center().x() - area.center().x()), 30) << Describe(login.frameGeometry()).toStdString();
    EXPECT_LE(std::abs(login.frameGeometry().center().y() - area.center().y()), 30) << Describe(login.frameGeometry()).toStdString();
}

TEST_F(OnThisScreen, TheGuideFromTheMenuOpensWholeWithItsCloseButtonOnTheScreen) {
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* guide = qobject_cast<TFinaHelpForm*>(QApplication::activeModalWidget());
        if (!guide)
            return;
        poll.stop();
        QTest::qWait(20);
        seen = true;
        const QRect area = Area();
        EXPECT_TRUE(area.contains(guide->frameGeometry())) << Describe(guide->frameGeometry()).toStdString();
        QPushButton* closeButton = Child<QPushButton>(guide, "RzButton1");
        EXPECT_TRUE(area.contains(OnScreen(closeButton))) << Describe(OnScreen(closeButton)).toStdString();
        QTest::mouseClick(closeButton, Qt::LeftButton);
    });
    poll.start();
    Child<QMenu>(&form, "PopupMenuAbout")->findChild<QAction*>(QStringLiteral("miHelp"))->trigger();
    EXPECT_TRUE(seen);
}

TEST_F(OnThisScreen, TheUpdateNoticeOpensWhole) {
    vestamor::testing::TempLedger ledger;
    CreateUpdateNotice(ledger.conn);
    UpdateVerForm->UpdateParam.ver = QStringLiteral("1.2");
    UpdateVerForm->UpdateParam.date = QStringLiteral("100");
    UpdateVerForm->ShowUpdateNotice();
    ASSERT_TRUE(UpdateVerForm->isVisible());
    QTest::qWait(20);
    const QRect area = Area();
    EXPECT_TRUE(area.contains(UpdateVerForm->frameGeometry()))
        << Describe(UpdateVerForm->frameGeometry()).toStdString();
    EXPECT_TRUE(area.contains(OnScreen(vestamor::testing::Child<QPushButton>(UpdateVerForm, "btnClose"))));
    FreeUpdateNotice();
}
