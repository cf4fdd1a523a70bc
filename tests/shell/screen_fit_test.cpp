// Every top-level window on a real screen of a given size and scale: the program is run once per
// screen (see tests.cmake), each time with the offscreen platform set to that screen.
#include "chart_reading.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "large_ledger.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "help/help_forms.h"
#include "ledger/fina_edit.h"
#include "login/login_form.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "reports/stat_chart.h"
#include "shell/main_form.h"
#include "shell/window_place.h"
#include "update/update_ver_form.h"
#include "widgets/data_grid.h"
#include "widgets/size_panel.h"
#include "accounts/fina_list_panel.h"
#include "ledger/fina_edit_panel.h"
#include "settings/sys_cfg_panel.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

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
    // The entry panel, the one used most, shows whole with the typing in it.
    auto* strip = Child<QScrollArea>(&form, "ScrollBox1");
    auto* entryPanel = Child<SizePanel>(&form, "RzSizePanel5");
    EXPECT_TRUE(strip->viewport()->rect().contains(
        QRect(entryPanel->mapTo(strip->viewport(), QPoint(0, 0)), entryPanel->size())));
    // The account list keeps the focus where it shows whole beside it; elsewhere typing starts
    // in the entry.
    auto* accountsPanel = Child<SizePanel>(&form, "RzSizePanel4");
    if (strip->viewport()->rect().contains(
            QRect(accountsPanel->mapTo(strip->viewport(), QPoint(0, 0)), accountsPanel->size()))) {
        EXPECT_TRUE(form.accountList()->gridPart()->view()->hasFocus());
    } else {
        EXPECT_TRUE(entryPanel->isAncestorOf(QApplication::focusWidget()));
    }
    // The first account's name shows whole in the window's own font.
    DataGrid* accounts = form.accountList()->gridPart();
    ASSERT_GT(accounts->model()->rowCount(), 0);
    EXPECT_EQ(accounts->shownText(0, accounts->columnIndex(QStringLiteral("FinaName"))), QStringLiteral("共同账户"));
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
    UpdateNotice notice;
    CreateUpdateNotice(notice, ledger.conn);
    notice->UpdateParam.ver = QStringLiteral("1.2");
    notice->UpdateParam.date = QStringLiteral("100");
    notice->ShowUpdateNotice();
    ASSERT_TRUE(notice->isVisible());
    QTest::qWait(20);
    const QRect area = Area();
    EXPECT_TRUE(area.contains(notice->frameGeometry()))
        << Describe(notice->frameGeometry()).toStdString();
    EXPECT_TRUE(area.contains(OnScreen(vestamor::testing::Child<QPushButton>(notice, "btnClose"))));
    FreeUpdateNotice(notice);
}

// The statistics with their chart on: an expanded row's breakdown keeps three rows in sight
// beside it, and the chart shows its columns' legend and its pies' key whole.
TEST_F(OnThisScreen, TheStatisticsChartLeavesTheBreakdownItsRowsAndShowsItsKeyWhole) {
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(form.FormCreate());
    const struct {
        int dir;
        const char* amount;
        const char* category;
    } entries[] = {{1, "40", "食品用餐"}, {1, "20", "房租水电物业"}, {1, "11", "行车交通"}, {1, "10.1", "手机电话"},
                   {1, "5", "生活用品"},  {1, "4", "医疗保健"},      {1, "3", "学习培训"},  {1, "3", "旅游休闲"},
                   {1, "2", "人情往来"},  {1, "1.9", "宠物"},        {2, "8000", "工资"},   {2, "500", "奖金"}};
    for (const auto& e : entries) {
        Dataset edit(&form.conn);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDate"), QDate::currentDate());
        edit.setValue(QStringLiteral("FinaID"), 1);
        edit.setValue(QStringLiteral("BusiDir"), e.dir);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(*Money::parse(QString::fromLatin1(e.amount))));
        edit.setValue(QStringLiteral("ItemName"), QString::fromUtf8(e.category));
        edit.setValue(QStringLiteral("Benifit"), QStringLiteral("家庭共同"));
        SaveFinaEdit(edit, 1, QStringLiteral("管理员"));
    }
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    TFinaStatPanel* stat = form.statistics();
    // The window opens on the entry panel; 统计 brings the statistics whole into view.
    Child<QToolButton>(&form, "btnStat")->click();
    QTest::mouseClick(Child<QRadioButton>(stat, "RadioButton2"), Qt::LeftButton);
    QTest::mouseClick(Child<QToolButton>(stat, "btnStatChart"), Qt::LeftButton);
    ASSERT_TRUE(stat->chartPart()->isVisible());
    const QRect area = Area();
    auto waitForPlot = [](QChartView* view) {
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible() && !view->chart()->plotArea().isEmpty(); }, 10000));
        QTest::qWait(20);
    };
    // Every text of the chart on the screen and inside the chart, the columns' legend whole.
    auto expectShownWhole = [&area](QChartView* view) {
        for (const vestamor::testing::DrawnText& t : vestamor::testing::DrawnTexts(view)) {
            EXPECT_TRUE(view->viewport()->rect().contains(t.place)) << t.text.toStdString();
            EXPECT_TRUE(area.contains(QRect(view->viewport()->mapToGlobal(t.place.topLeft()), t.place.size())))
                << t.text.toStdString();
            EXPECT_FALSE(t.text.endsWith(QLatin1String("..."))) << t.text.toStdString();
        }
    };
    QChartView* periods = Child<QChartView>(stat, "chartStatPeriods");
    waitForPlot(periods);
    expectShownWhole(periods);

    DataGrid* statGrid = stat->gridPart();
    ASSERT_GE(statGrid->model()->rowCount(), 1);
    QRect toggle = statGrid->cellRect(0, 0);
    toggle.setHeight(statGrid->baseRowHeight());
    QTest::mouseClick(statGrid->cellSurface(0), Qt::LeftButton, {}, DataGrid::toggleRect(toggle).center());
    ASSERT_TRUE(statGrid->isRowExpanded(0));
    QTest::mouseClick(Child<QRadioButton>(stat, "rdStatItem"), Qt::LeftButton);
    QChartView* pies = Child<QChartView>(stat, "chartStatDetail");
    waitForPlot(pies);
    EXPECT_GE(vestamor::testing::BreakdownRowsShown(statGrid, stat->detailGridPart()), 3);
    expectShownWhole(pies);
    const StatChart* chart = stat->chartPart();
    const int slices = static_cast<int>(chart->ownSliceRows().size() + (chart->othersRows().isEmpty() ? 0 : 1));
    EXPECT_GE(slices, 3);
    // A line for each slice, under a line naming the columns where there is room for it.
    const QStringList lines = vestamor::testing::KeyLines(pies);
    EXPECT_EQ(lines.size(), (lines.value(0) == QStringLiteral("支出 收入") ? 1 : 0) + slices);
    const QRect key = vestamor::testing::KeyPlace(pies);
    for (const vestamor::testing::DrawnText& t : vestamor::testing::DrawnTexts(pies)) {
        if (t.place.left() >= key.left()) {
            EXPECT_TRUE(key.contains(t.place)) << t.text.toStdString();
        }
    }
}

namespace {

// What the grid shows of its numbers, dates and sums where it stands now, without scrolling it:
// amounts, counts and sums whole, and the dates before them; a time stamp after the text may lie
// past the edge (shown as nothing until scrolled to), never as the overflow mark.
void ExpectNumbersWholeAsShown(DataGrid* grid, const char* where) {
    SCOPED_TRACE(where);
    SCOPED_TRACE(grid->objectName().toStdString());
    DatasetModel* model = grid->model();
    static const QRegularExpression number(QStringLiteral("^[-+0-9.:/ ]*[0-9][-+0-9.:/ ]*$"));
    const int rows = std::min(model->rowCount(), 8);
    int lastAmount = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->view()->isColumnHidden(c) && model->column(c).kind == ColumnKind::Money)
            lastAmount = c;
    for (int c = 0; c < model->columnCount(); ++c) {
        const GridColumn& col = model->column(c);
        if (grid->view()->isColumnHidden(c) || col.kind == ColumnKind::Ellipsis)
            continue;
        const bool mayLiePastTheEdge = col.kind == ColumnKind::Date && c > lastAmount;
        const bool numeric = col.kind == ColumnKind::Money || col.kind == ColumnKind::Integer || col.kind == ColumnKind::Date;
        for (int r = 0; r < rows; ++r) {
            const QString whole = model->displayText(r, c);
            if (!numeric && !number.match(whole).hasMatch())
                continue;
            const QString shown = grid->shownText(r, c);
            if (mayLiePastTheEdge && shown.isEmpty())
                continue;
            EXPECT_EQ(shown.toStdString(), whole.toStdString()) << col.field.toStdString() << " row " << r;
        }
        if (col.footer != FooterKind::None && grid->footerVisible()) {
            EXPECT_EQ(grid->shownFooterText(c).toStdString(), grid->footerText(c).toStdString())
                << col.field.toStdString() << " footer";
        }
    }
}

}  // namespace

// A ledger of 11-digit amounts, opened as a household opens it: every panel, brought into view by
// its toolbar key, shows every amount, sum and date whole; the entry panel is whole at the start
// and its recent list on the screen.
TEST_F(OnThisScreen, EveryPanelShowsItsAmountsWholeAsItComesIntoView) {
    {
        TForm1 first({folder.path()});
        StartWithoutAsking(first);
        ASSERT_TRUE(first.FormCreate());
        vestamor::testing::AddLargeValues(first.conn, first.OperBatchNo, QStringLiteral("管理员"),
                                          QDate::currentDate());
        first.close();
    }
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    QTest::qWait(50);
    const QRect area = Area();
    auto* strip = Child<QScrollArea>(&form, "ScrollBox1");
    (void)QTest::qWaitFor([&] { return strip->horizontalScrollBar()->value() > 0 || strip->horizontalScrollBar()->maximum() == 0; }, 2000);
    auto inStrip = [strip](QWidget* w) {
        return QRect(w->mapTo(strip->viewport(), QPoint(0, 0)), w->size());
    };
    // The entry panel, the one used most, shows whole as the window opens.
    SizePanel* editorPanel = Child<SizePanel>(&form, "RzSizePanel5");
    EXPECT_TRUE(strip->viewport()->rect().contains(inStrip(editorPanel))) << Describe(inStrip(editorPanel)).toStdString();
    DataGrid* recent = form.editor()->recentPart();
    const QRect recentOnScreen = OnScreen(recent->view()->viewport()).intersected(area);
    EXPECT_GE(recentOnScreen.height(), recent->baseRowHeight() * 2) << Describe(OnScreen(recent)).toStdString();
    ExpectNumbersWholeAsShown(recent, "at the start");

    const struct {
        const char* key;
        QList<DataGrid*> grids;
    } panels[] = {{"btnFina", {form.accountList()->gridPart()}},
                  {"btnStat", {form.statistics()->gridPart()}},
                  {"btnFind", {form.search()->resultsPart()}},
                  {"btnFinaEdit", {form.editor()->recentPart()}},
                  {"btnSysCfg", {form.settingsEditor()->gridPart()}}};
    for (const auto& panel : panels) {
        Child<QToolButton>(&form, panel.key)->click();
        QTest::qWait(20);
        for (DataGrid* grid : panel.grids)
            ExpectNumbersWholeAsShown(grid, panel.key);
    }

    // The statistics by day, month and year, each with its largest row opened to its breakdown.
    TFinaStatPanel* stat = form.statistics();
    Child<QToolButton>(&form, "btnStat")->click();
    for (const char* period : {"RadioButton1", "RadioButton2", "RadioButton3"}) {
        QTest::mouseClick(Child<QRadioButton>(stat, period), Qt::LeftButton);
        QTest::qWait(20);
        ExpectNumbersWholeAsShown(stat->gridPart(), period);
        if (stat->gridPart()->model()->rowCount() == 0)
            continue;
        stat->gridPart()->setRowExpanded(0, true);
        QTest::qWait(20);
        ExpectNumbersWholeAsShown(stat->gridPart(), period);
        ExpectNumbersWholeAsShown(stat->detailGridPart(), period);
    }

    // A search over the last two years.
    Child<QToolButton>(&form, "btnFind")->click();
    Child<QDateEdit>(form.search(), "dt11find")->setDate(QDate::currentDate().addYears(-2));
    QTest::mouseClick(Child<QAbstractButton>(form.search(), "RzBitBtn3"), Qt::LeftButton);
    // The search may read on a thread of its own; the panel follows its columns once it is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.search()->resultsPart()->model()->rowCount() > 0; }, 10000));
    QTest::qWait(50);
    ExpectNumbersWholeAsShown(form.search()->resultsPart(), "search");
}

// An 11-digit amount saved in the entry panel widens the statistics to its left; the entry panel
// the user is typing in stays whole where it was.
TEST_F(OnThisScreen, TheEntryPanelStaysInPlaceWhilePanelsBesideItWiden) {
    TForm1 form({folder.path()});
    StartWithoutAsking(form);
    form.PlaceOnScreen();
    ASSERT_TRUE(form.FormCreate());
    ASSERT_TRUE(vestamor::testing::ShowActive(&form));
    auto* strip = Child<QScrollArea>(&form, "ScrollBox1");
    auto* entryPanel = Child<SizePanel>(&form, "RzSizePanel5");
    auto shownInStrip = [&] {
        return strip->viewport()->rect().contains(QRect(entryPanel->mapTo(strip->viewport(), QPoint(0, 0)), entryPanel->size()));
    };
    ASSERT_TRUE(QTest::qWaitFor(shownInStrip, 2000));
    const QPoint before = entryPanel->mapToGlobal(QPoint(0, 0));
    const int statisticsWidth = Child<SizePanel>(&form, "RzSizePanel2")->width();

    auto* amount = Child<QLineEdit>(form.editor(), "RzDBNumericEdit2");
    amount->setFocus(Qt::TabFocusReason);
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("99999999999.99"));
    QTest::keyClick(amount, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Child<SizePanel>(&form, "RzSizePanel2")->width() > statisticsWidth; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(shownInStrip());
    EXPECT_EQ(entryPanel->mapToGlobal(QPoint(0, 0)), before);
}
