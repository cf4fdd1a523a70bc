// Long printed reports: a PDF, a print to a file and the print preview of tens of thousands of
// rows are laid out and painted on a thread of their own while the window goes on, with a
// progress dialog whose "取消" stops them; a PDF or a printed file appears whole or not at all.
#include "box_recorder.h"
#include "save_dialog_answer.h"
#include "widgets/data_grid.h"
#include "widgets/grid_column.h"
#include "widgets/grid_export.h"
#include "widgets/grid_print.h"
#include "widgets/grid_report.h"

#include "common/money.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QMutex>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::SaveDialogAnswer;

namespace {

constexpr int kLongList = 20'000;

// Rows like the search list's, made up as they are asked for, the way a list read from a
// statement hands them out: amounts of four decimals in their colours, a balance below zero now
// and then, and every fiftieth memo long enough to wrap in its column.
RowSource SearchRows(int count) {
    RowSource source;
    source.columns = {{QStringLiteral("日期"), ExportKind::Date, {}},
                      {QStringLiteral("账户"), ExportKind::Text, {}},
                      {QStringLiteral("支出"), ExportKind::Amount, kExpenseColor},
                      {QStringLiteral("收入"), ExportKind::Amount, kIncomeColor},
                      {QStringLiteral("余额"), ExportKind::Amount, {}},
                      {QStringLiteral("科目"), ExportKind::Text, {}},
                      {QStringLiteral("备注"), ExportKind::Text, {}},
                      {QStringLiteral("记录时间"), ExportKind::Date, {}}};
    source.rowCount = count;
    source.next = [count, n = 0](QVariantList& row) mutable {
        if (n >= count)
            return false;
        const QString day = QDate(2006, 1, 1).addDays(n / 3).toString(Qt::ISODate);
        const bool out = n % 3 != 0;
        const QVariant amount = QVariant::fromValue(Money::fromUnits(qint64(n) * 7919 % 50'000'000 + 1));
        row = {day,
               QStringLiteral("账户%1").arg(n % 10),
               out ? amount : QVariant(),
               out ? QVariant() : amount,
               QVariant::fromValue(Money::fromUnits(qint64(n) * 104729 % 9'000'000'000 - 1'000'000'000)),
               out ? QStringLiteral("食品用餐") : QStringLiteral("工资"),
               n % 50 == 0 ? QStringLiteral("超市采购 牛奶 面包 鸡蛋 水果 蔬菜 共 %1 件").arg(n % 97)
                           : QStringLiteral("备注 %1").arg(n % 5000),
               day + QStringLiteral(" 12:00:00")};
        ++n;
        return true;
    };
    source.footer = {QStringLiteral("合计"), QVariant(), QVariant::fromValue(Money::fromYuan(1)), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant()};
    return source;
}

// The same rows as a list read from the ledger file beside the window hands them out: their count
// and sums come from `prepare`, and every thread that prepares or hands out a row is noted in
// `threads`.
RowSource SearchRowsBeside(int count, const std::shared_ptr<QSet<QThread*>>& threads) {
    RowSource source = SearchRows(count);
    source.rowCount = -1;
    source.footer[2] = QVariant();
    source.besideWindow = true;
    auto mutex = std::make_shared<QMutex>();
    auto note = [threads, mutex] {
        const QMutexLocker lock(mutex.get());
        threads->insert(QThread::currentThread());
    };
    source.next = [next = source.next, note](QVariantList& row) {
        note();
        return next(row);
    };
    source.prepare = [note, count](RowSource& rows) {
        note();
        rows.rowCount = count;
        rows.footer[2] = QVariant::fromValue(Money::fromYuan(1));
    };
    return source;
}

bool HavePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

// The number of pages of a PDF, as pdfinfo reads it; -1 when it cannot read the file.
int PdfPages(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {pdf});
    if (!tool.waitForFinished(120000) || tool.exitCode() != 0)
        return -1;
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(tool.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden); }

void WriteOld(const QString& path) {
    std::ofstream old(path.toStdString(), std::ios::binary);
    old << "the previous report";
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReportPdf, TwentyThousandRowsTellEveryPageAndTheirCount) {
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    const GridReport report(ReportTitle{QStringLiteral("收支查询"), QStringLiteral("2006-01-01"),
                                        QStringLiteral("2024-04-07"), {QStringLiteral("收支: 全部")}},
                            SearchRows(kLongList));
    ASSERT_EQ(report.rowCount(), kLongList);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("search.pdf"));
    QList<ReportStep> steps;
    const ReportOutcome outcome = WriteReportPdf(report, pdf, [&steps](const ReportStep& step) {
        steps << step;
        return true;
    });
    ASSERT_TRUE(outcome.done()) << outcome.error.toStdString();

    // The rows are measured, then laid out onto ever more pages, then every page is painted in
    // its order, each told with the page count.
    QList<int> painted;
    int lastStage = 0, lastMeasured = -1, lastLaidOut = -1, pagesFilled = 0;
    for (const ReportStep& step : std::as_const(steps)) {
        const int stage = static_cast<int>(step.stage);
        ASSERT_GE(stage, lastStage);
        lastStage = stage;
        switch (step.stage) {
        case ReportStep::Stage::Reading:
            ADD_FAILURE() << "a report's rows are read before it is painted, not while";
            break;
        case ReportStep::Stage::Measuring:
            EXPECT_GE(step.done, lastMeasured);
            EXPECT_EQ(step.total, kLongList);
            lastMeasured = step.done;
            break;
        case ReportStep::Stage::LayingOut:
            EXPECT_GE(step.done, lastLaidOut);
            EXPECT_GE(step.pages, pagesFilled);
            lastLaidOut = step.done;
            pagesFilled = step.pages;
            break;
        case ReportStep::Stage::Painting:
            EXPECT_EQ(step.total, outcome.pages);
            EXPECT_EQ(step.pages, outcome.pages);
            painted << step.done;
            break;
        }
    }
    EXPECT_EQ(lastMeasured, kLongList);
    EXPECT_EQ(lastLaidOut, kLongList);
    EXPECT_EQ(pagesFilled, outcome.pages);
    ASSERT_GT(outcome.pages, 300);
    ASSERT_EQ(painted.size(), outcome.pages);
    for (int page = 0; page < painted.size(); ++page)
        ASSERT_EQ(painted[page], page + 1);
    EXPECT_EQ(PdfPages(pdf), outcome.pages);
    EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("search.pdf")});
}

// A printer that writes to a file: stopped part-way, neither the file nor a temporary one is
// left and a file of that name stays as it was; done, the file holds every page.
TEST(PrintReport, AFileOfThePrinterAppearsWholeOrNotAtAll) {
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    const GridReport report(ReportTitle{QStringLiteral("收支查询"), {}, {}, {}}, SearchRows(2'000));
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("printed.pdf"));
    WriteOld(target);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(target);
    SetReportPage(printer, false);
    int paintedWhenStopped = 0;
    const ReportOutcome stopped = PrintReport(report, printer, [&](const ReportStep& step) {
        paintedWhenStopped = step.done;
        return step.stage != ReportStep::Stage::Painting || step.done < 3;
    });
    EXPECT_EQ(stopped.status, ReportOutcome::Status::Cancelled);
    EXPECT_EQ(paintedWhenStopped, 3);
    EXPECT_EQ(Contents(target), QByteArray("the previous report"));
    EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("printed.pdf")});
    EXPECT_EQ(printer.outputFileName(), target);

    const ReportOutcome done = PrintReport(report, printer);
    ASSERT_TRUE(done.done()) << done.error.toStdString();
    EXPECT_GT(done.pages, 3);
    EXPECT_EQ(PdfPages(target), done.pages);
    EXPECT_EQ(FilesIn(out.path()), QStringList{QStringLiteral("printed.pdf")});
}

// A window with a grid whose report reads `rows` rows, as the search list reads every row
// found while it holds only a page, and a button beside it.
class PrintWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        grid = new DataGrid(&window);
        grid->setObjectName(QStringLiteral("gridLong"));
        grid->setReportName(QStringLiteral("收支查询"));
        grid->setColumns({GridColumn::date(QStringLiteral("BusiDate"), QStringLiteral("日期"), 80),
                          GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 120)});
        grid->setRowSourceMaker([this] { return beside ? SearchRowsBeside(rows, readOn) : SearchRows(rows); });
        AddReportActions(grid->contextMenu(), grid);
        button = new QPushButton(QStringLiteral("按钮"), &window);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        layout->addWidget(grid);
        layout->addWidget(button);
        window.resize(640, 480);
        window.show();
        QApplication::processEvents();
        pdf = out.filePath(QStringLiteral("收支查询.pdf"));
    }

    QAction* action(const char* name) const {
        return grid->contextMenu()->findChild<QAction*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }
    static QProgressDialog* progressDialog() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QProgressDialog*>(w); dialog && dialog->objectName() == "reportProgress")
                return dialog;
        return nullptr;
    }
    // Runs `look` on every turn of the window's event loop while `start` runs. A modal window
    // still open after a minute is closed, so that a failing test ends.
    static void WhileRunning(const std::function<void()>& start, const std::function<void()>& look) {
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, look);
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            ADD_FAILURE() << "still running after a minute";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        turn.start();
        giveUp.start(60000);
        start();
    }

    QWidget window;
    DataGrid* grid = nullptr;
    QPushButton* button = nullptr;
    int buttonClicks = 0;
    int rows = kLongList;
    // The rows are read from the ledger file beside the window, noting the threads they are read on.
    bool beside = false;
    std::shared_ptr<QSet<QThread*>> readOn = std::make_shared<QSet<QThread*>>();
    QTemporaryDir out;
    SaveDialogAnswer saveDialog{
        [this](const QString& proposed) { return out.filePath(QFileInfo(proposed).fileName()); }};
    QString pdf;
};

// The progress dialog's page and page count while the pages are painted ("正在写入第 12 页 / 共
// 589 页…"); nothing before.
std::optional<std::pair<int, int>> PaintingPage(const QString& label, const QString& verb) {
    const QRegularExpressionMatch m =
        QRegularExpression(verb + QStringLiteral("第 (\\d+) 页 / 共 (\\d+) 页")).match(label);
    if (!m.hasMatch())
        return std::nullopt;
    return std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
}

TEST_F(PrintWindow, APdfOfALongListKeepsTheWindowGoing) {
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    rows = 5'000;
    int turns = 0;
    int turnsWhilePainting = 0;
    bool triedInput = false;
    bool closed = true;
    QList<std::pair<int, int>> pagesShown;
    WhileRunning([this] { action("gridPdfAction")->trigger(); },
                 [&] {
                     ++turns;
                     const QProgressDialog* dialog = progressDialog();
                     const auto page = dialog ? PaintingPage(dialog->labelText(), QStringLiteral("正在写入"))
                                              : std::nullopt;
                     if (!page)
                         return;
                     ++turnsWhilePainting;
                     if (pagesShown.isEmpty() || pagesShown.last() != *page)
                         pagesShown << *page;
                     if (!triedInput) {
                         // The window is not to be used meanwhile: a click does nothing, and its
                         // close button does not close it under the export.
                         triedInput = true;
                         QTest::mouseClick(button, Qt::LeftButton);
                         closed = window.windowHandle()->close();
                     }
                 });
    // The window's events went on all along, also while the pages were painted.
    EXPECT_GT(turns, 100);
    EXPECT_GT(turnsWhilePainting, 20);
    EXPECT_TRUE(triedInput);
    EXPECT_FALSE(closed);
    EXPECT_EQ(buttonClicks, 0);
    EXPECT_TRUE(window.isVisible());
    // The dialog told ever later pages of one page count, the count the file has.
    ASSERT_GE(pagesShown.size(), 2);
    for (int i = 1; i < pagesShown.size(); ++i) {
        EXPECT_GT(pagesShown[i].first, pagesShown[i - 1].first);
        EXPECT_EQ(pagesShown[i].second, pagesShown[0].second);
    }
    EXPECT_EQ(PdfPages(pdf), pagesShown[0].second);
    EXPECT_EQ(FilesIn(out.path()), QStringList{QFileInfo(pdf).fileName()});
    // Once it is done the window is the user's again.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(buttonClicks, 1);
    EXPECT_EQ(progressDialog(), nullptr);
}

// "取消" pressed while the rows are read, laid out, or written: no PDF under the name, no
// temporary file beside it, and the file that had the name stays as it was.
class CancelledPdf : public PrintWindow, public ::testing::WithParamInterface<const char*> {};

TEST_P(CancelledPdf, LeavesNoFileAndTheOldOneAsItWas) {
    WriteOld(pdf);
    const QString stage = QString::fromUtf8(GetParam());
    bool pressed = false;
    WhileRunning([this] { action("gridPdfAction")->trigger(); },
                 [&] {
                     QProgressDialog* dialog = progressDialog();
                     if (pressed || !dialog || !dialog->labelText().startsWith(stage))
                         return;
                     auto* cancel = dialog->findChild<QPushButton*>();
                     ASSERT_NE(cancel, nullptr);
                     EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
                     cancel->click();
                     pressed = true;
                 });
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Contents(pdf), QByteArray("the previous report"));
    EXPECT_EQ(FilesIn(out.path()), QStringList{QFileInfo(pdf).fileName()});
    EXPECT_EQ(progressDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Stages, CancelledPdf,
                         ::testing::Values("正在读取", "正在排版", "正在写入"));

// The preview lays out and paints every page behind the progress dialog, then shows them all.
TEST_F(PrintWindow, ThePreviewShowsEveryPageItLaidOut) {
    rows = 5'000;
    int turnsWhilePainting = 0;
    int pageCount = -1;
    int previewPages = -1;
    WhileRunning([this] { action("gridPreviewAction")->trigger(); },
                 [&] {
                     if (const QProgressDialog* dialog = progressDialog()) {
                         if (const auto page = PaintingPage(dialog->labelText(), QStringLiteral("正在生成"))) {
                             ++turnsWhilePainting;
                             pageCount = page->second;
                         }
                     }
                     auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                     if (!preview || !preview->isVisible())
                         return;
                     auto* pages = preview->findChild<QPrintPreviewWidget*>();
                     if (!pages || pages->pageCount() == 0)
                         return;
                     previewPages = pages->pageCount();
                     preview->reject();
                 });
    EXPECT_GT(turnsWhilePainting, 0);
    EXPECT_GT(pageCount, 100);
    EXPECT_EQ(previewPages, pageCount);
}

// "取消" while the preview's pages are painted gives the preview up: it closes by itself, and
// its window never shows.
TEST_F(PrintWindow, CancellingThePreviewClosesItUnseen) {
    bool pressed = false;
    bool previewShown = false;
    WhileRunning([this] { action("gridPreviewAction")->trigger(); },
                 [&] {
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (qobject_cast<QPrintPreviewDialog*>(w) && w->windowHandle() && w->windowHandle()->isVisible())
                             previewShown = true;
                     QProgressDialog* dialog = progressDialog();
                     if (pressed || !dialog || !PaintingPage(dialog->labelText(), QStringLiteral("正在生成")))
                         return;
                     dialog->findChild<QPushButton*>()->click();
                     pressed = true;
                 });
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(previewShown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Rows read from the ledger file beside the window are read on a thread of their own, as the
// pages are painted: the window's events go on all along, "正在读取第 … 行" shows how far the
// reading has come, and the PDF holds every page.
TEST_F(PrintWindow, RowsReadBesideTheWindowAreReadOnAThreadOfTheirOwn) {
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils is not installed";
    beside = true;
    int turnsWhileReading = 0;
    QList<std::pair<int, int>> rowsShown;
    const QRegularExpression reading(QStringLiteral("正在读取第 (\\d+) / (\\d+) 行"));
    WhileRunning([this] { action("gridPdfAction")->trigger(); },
                 [&] {
                     const QProgressDialog* dialog = progressDialog();
                     const QRegularExpressionMatch m = dialog ? reading.match(dialog->labelText()) : QRegularExpressionMatch();
                     if (!m.hasMatch())
                         return;
                     ++turnsWhileReading;
                     rowsShown << std::make_pair(m.captured(1).toInt(), m.captured(2).toInt());
                 });
    EXPECT_GT(turnsWhileReading, 0);
    for (const auto& [read, total] : std::as_const(rowsShown)) {
        EXPECT_LE(read, total);
        EXPECT_EQ(total, kLongList);
    }
    EXPECT_EQ(readOn->size(), 1);
    EXPECT_FALSE(readOn->contains(QApplication::instance()->thread()));
    EXPECT_GT(PdfPages(pdf), 300);
    EXPECT_EQ(FilesIn(out.path()), QStringList{QFileInfo(pdf).fileName()});
}

TEST_F(PrintWindow, CancelledWhileReadingBesideTheWindowLeavesNoFileAndTheOldOneAsItWas) {
    beside = true;
    WriteOld(pdf);
    bool pressed = false;
    WhileRunning([this] { action("gridPdfAction")->trigger(); },
                 [&] {
                     QProgressDialog* dialog = progressDialog();
                     if (pressed || !dialog || !dialog->labelText().startsWith(QStringLiteral("正在读取第")))
                         return;
                     dialog->findChild<QPushButton*>()->click();
                     pressed = true;
                 });
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Contents(pdf), QByteArray("the previous report"));
    EXPECT_EQ(FilesIn(out.path()), QStringList{QFileInfo(pdf).fileName()});
    EXPECT_EQ(progressDialog(), nullptr);
}

// A list longer than the preview holds is not previewed: the user is asked whether to export the
// PDF instead, and gets it, or nothing, as answered. A count the list knows is asked about before
// a row is read; one read beside the window, as soon as the count is there.
struct LongPreviewCase {
    const char* name;
    bool beside;
    QMessageBox::StandardButton answer;
};

void PrintTo(const LongPreviewCase& c, std::ostream* os) { *os << c.name; }

class LongPreview : public PrintWindow, public ::testing::WithParamInterface<LongPreviewCase> {};

TEST_P(LongPreview, OffersThePdfInstead) {
    const LongPreviewCase c = GetParam();
    beside = c.beside;
    rows = static_cast<int>(kPreviewRowsAtMost) + 1;
    BoxRecorder boxes;
    boxes.answerNext(c.answer);
    bool previewShown = false;
    WhileRunning([this] { action("gridPreviewAction")->trigger(); },
                 [&] {
                     for (QWidget* w : QApplication::topLevelWidgets())
                         if (qobject_cast<QPrintPreviewDialog*>(w) && w->isVisible())
                             previewShown = true;
                 });
    EXPECT_FALSE(previewShown);
    ASSERT_GE(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().text.contains(QString::number(rows))) << boxes.shown().first().text.toStdString();
    EXPECT_TRUE(boxes.shown().first().text.contains(QStringLiteral("导出PDF")));
    EXPECT_EQ(boxes.shown().size(), 1) << boxes.lastText().toStdString();
    if (c.answer == QMessageBox::Yes) {
        EXPECT_EQ(FilesIn(out.path()), QStringList{QFileInfo(pdf).fileName()});
        if (HavePoppler()) {
            EXPECT_GT(PdfPages(pdf), 300);
        }
    } else {
        EXPECT_TRUE(FilesIn(out.path()).isEmpty());
    }
    EXPECT_EQ(progressDialog(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Answers, LongPreview,
                         ::testing::Values(LongPreviewCase{"CountKnownYes", false, QMessageBox::Yes},
                                           LongPreviewCase{"CountKnownNo", false, QMessageBox::No},
                                           LongPreviewCase{"ReadBesideYes", true, QMessageBox::Yes},
                                           LongPreviewCase{"ReadBesideNo", true, QMessageBox::No}),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest list the preview takes is still previewed.
TEST_F(PrintWindow, TheLongestListThePreviewTakesIsPreviewed) {
    beside = true;
    rows = static_cast<int>(kPreviewRowsAtMost);
    BoxRecorder boxes;
    int previewPages = -1;
    WhileRunning([this] { action("gridPreviewAction")->trigger(); },
                 [&] {
                     auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
                     auto* pages = preview && preview->isVisible() ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
                     if (!pages || pages->pageCount() == 0)
                         return;
                     previewPages = pages->pageCount();
                     preview->reject();
                 });
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.lastText().toStdString();
    EXPECT_GT(previewPages, 300);
}

}  // namespace
