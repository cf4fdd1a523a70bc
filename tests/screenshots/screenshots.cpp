// Writes pictures of the main window scrolled to each panel, of the login window and of the
// user guide, as a person would see them, so that the layout can be looked at without a desktop.
// The ledger shown holds long names and amounts up to 99 999 999 999.99, so that every grid shows
// values as wide as they come.
#include "large_ledger.h"

#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "data/dataset.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "settings/sys_cfg_panel.h"
#include "widgets/data_grid.h"
#include "widgets/grid_report.h"
#include "help/help_forms.h"
#include "login/login_form.h"
#include "shell/main_form.h"
#include "widgets/screenshot.h"
#include "widgets/size_panel.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>
#include <QTest>

#include <cstdio>

using namespace vestamor;

namespace {

// A control of a panel by the name the window layout gives it.
template <typename T>
T* Child(const QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(out);
    QTemporaryDir folder;
    // The pictures show a first start: no window place remembered from a real run, and none left
    // behind for one.
    QTemporaryDir settingsFolder;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settingsFolder.path());
    bool ok = true;
    auto save = [&](QWidget* w, const QString& name) {
        QTest::qWait(50);
        const bool saved = SaveWidgetScreenshot(w, out + QLatin1Char('/') + name);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(out + QLatin1Char('/') + name));
        ok = ok && saved;
    };

    {
        TForm1 form({folder.path()});
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
        if (!form.FormCreate())
            return 1;
        const QDate today = QDate::currentDate();
        vestamor::testing::AddLargeValues(form.conn, form.OperBatchNo, QStringLiteral("管理员"), today);
        OpenFinaList(*form.accountList()->accountRows);
        form.editor()->ReopenRecentList();
        form.statistics()->RefreshStat(StatKind::Day);
        Child<QDateEdit>(form.search(), "dt11find")->setDate(today.addYears(-2));
        Child<QAbstractButton>(form.search(), "RzBitBtn3")->click();
        form.resize(849, 568);
        form.show();
        QTest::qWait(100);
        const struct {
            QWidget* panel;
            const char* name;
        } panels[] = {{Child<SizePanel>(&form, "RzSizePanel4"), "main-1-accounts.png"},
                      {Child<SizePanel>(&form, "RzSizePanel2"), "main-2-statistics.png"},
                      {Child<SizePanel>(&form, "RzSizePanel3"), "main-3-search.png"},
                      {Child<SizePanel>(&form, "RzSizePanel5"), "main-4-entry.png"},
                      {Child<SizePanel>(&form, "RzSizePanel1"), "main-5-settings.png"}};
        QScrollBar* stripBar = Child<QScrollArea>(&form, "ScrollBox1")->horizontalScrollBar();
        for (const auto& p : panels) {
            stripBar->setValue(std::min(p.panel->x(), stripBar->maximum()));
            save(&form, QString::fromLatin1(p.name));
        }
        // The search printed: its PDF, and the PDF's pages as pictures where poppler's pdftoppm
        // is installed.
        {
            const QString pdf = out + QStringLiteral("/search-report.pdf");
            const ReportOutcome outcome = WriteReportPdf(GridReport::ofGrid(*form.search()->resultsPart()), pdf);
            const bool written = outcome.done();
            std::printf("%s %s %s\n", written ? "wrote" : "FAILED", qPrintable(pdf), qPrintable(outcome.error));
            ok = ok && written;
            if (written && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
                QProcess render;
                render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"),
                                                           pdf, out + QStringLiteral("/search-report-page")});
                const bool rendered = render.waitForFinished(120000) && render.exitCode() == 0;
                std::printf("%s %s/search-report-page-*.png\n", rendered ? "wrote" : "FAILED", qPrintable(out));
                ok = ok && rendered;
            }
        }
        // The statistics opened down to a breakdown, and the year statistics.
        auto scrollTo = [&](QWidget* panel) {
            Child<QScrollArea>(&form, "ScrollBox1")->horizontalScrollBar()->setValue(
                std::min(panel->x(), Child<QScrollArea>(&form, "ScrollBox1")->horizontalScrollBar()->maximum()));
        };
        scrollTo(Child<SizePanel>(&form, "RzSizePanel2"));
        form.statistics()->gridPart()->setRowExpanded(form.statistics()->statRows->recordCount() - 1, true);
        save(&form, QStringLiteral("main-2-statistics-breakdown.png"));
        form.statistics()->gridPart()->setRowExpanded(form.statistics()->gridPart()->expandedRow(), false);
        Child<QAbstractButton>(form.statistics(), "RadioButton3")->click();
        auto* year = Child<QComboBox>(form.statistics(), "dt31");
        year->setCurrentIndex(year->findText(QString::number(today.year() - 1)));
        save(&form, QStringLiteral("main-2-statistics-year.png"));
        // The chart under the grid: the days, the months of two years, the newest month's
        // breakdown as pies, and the picture a page gets.
        QTest::mouseClick(Child<QAbstractButton>(form.statistics(), "btnStatChart"), Qt::LeftButton);
        Child<QAbstractButton>(form.statistics(), "RadioButton1")->click();
        save(&form, QStringLiteral("main-2-statistics-chart.png"));
        Child<QAbstractButton>(form.statistics(), "RadioButton2")->click();
        auto* fromYear = Child<QComboBox>(form.statistics(), "dt21");
        fromYear->setCurrentIndex(fromYear->findText(QString::number(today.year() - 1)));
        save(&form, QStringLiteral("main-2-statistics-chart-month.png"));
        form.statistics()->gridPart()->setRowExpanded(0, true);
        save(&form, QStringLiteral("main-2-statistics-chart-breakdown.png"));
        Child<QAbstractButton>(form.statistics(), "rdStatItem")->click();
        save(&form, QStringLiteral("main-2-statistics-chart-categories.png"));
        {
            const QString file = out + QStringLiteral("/statistics-chart-picture.png");
            const bool saved = form.statistics()->chartPicture(QSize(720, 400)).save(file);
            std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
            ok = ok && saved;
        }
        form.statistics()->gridPart()->setRowExpanded(form.statistics()->gridPart()->expandedRow(), false);
        Child<QAbstractButton>(form.statistics(), "rdStatFina")->click();
        QTest::mouseClick(Child<QAbstractButton>(form.statistics(), "btnStatChart"), Qt::LeftButton);
        form.ShowTip(QStringLiteral("保存成功!"));
        Child<QScrollArea>(&form, "ScrollBox1")->horizontalScrollBar()->setValue(0);
        save(&form, QStringLiteral("main-tip.png"));
        // The window as a first start places it on this screen, statistics on the day view.
        Child<QAbstractButton>(form.statistics(), "RadioButton1")->click();
        form.statistics()->RefreshStat(StatKind::Day);
        form.PlaceOnScreen();
        QTest::qWait(100);
        save(&form, QStringLiteral("main-first-start.png"));
        // VESTAMOR_SCREENSHOT_HOLD=ms keeps the window up, for a picture of the real screen.
        if (const int hold = qEnvironmentVariableIntValue("VESTAMOR_SCREENSHOT_HOLD"); hold > 0)
            QTest::qWait(hold);
    }
    {
        TLoginForm login;
        login.findChild<QComboBox*>(QStringLiteral("RzComboBox1"))->addItem(QStringLiteral("管理员"));
        login.show();
        save(&login, QStringLiteral("login.png"));
    }
    {
        TFinaHelpForm guide;
        guide.show();
        save(&guide, QStringLiteral("guide.png"));
    }
    return ok ? 0 : 1;
}
