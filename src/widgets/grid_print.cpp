/*
 * Runs print preview, printing and PDF export of report grids as ReportJobs, each owning an
 * application-modal progress dialog with a stop flag that "取消" sets. A job's parts share one bar
 * of kBarSteps steps, weighted by kPartWeights. Reading comes first: either on the window's
 * thread, in short slices of a local event loop, or on a worker thread when the row source asks to
 * be read beside the window. The rows become a GridReport, and the laying-out and painting work
 * then runs on a worker thread while a timer hands its newest ReportStep to the dialog. Reports
 * with many rows are freed through RunOnItsOwnThread.
 */
#include "widgets/grid_print.h"

#include "common/message_boxes.h"
#include "common/work_priority.h"
#include "data/database.h"
#include "widgets/data_grid.h"
#include "widgets/grid_export.h"
#include "widgets/work_beside.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMenu>
#include <QMutex>
#include <QPaintEngine>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <memory>

namespace vestamor {

namespace {

// The bar runs from 0 to this; each part of a job takes a share of it by how long it usually
// takes (the search's 20 000 rows: reading 0.2 s, measuring 0.3 s, laying out 0.05 s, writing
// 600 pages of PDF 4 s).
constexpr int kBarSteps = 1000;
// show() counts every enabled part whose bit value is below the current one as already done, so
// the bar only rises steadily if the parts' bits increase in the order the parts run.
constexpr struct {
    unsigned part;
    double weight;
} kPartWeights[] = {{kReadingRows, 1}, {kMeasuringRows, 1}, {kLayingOutPages, 0.2}, {kPaintingPages, 13}};

// How long the rows are read before the window's events get their turn, and how many rows
// between two looks at the clock.
constexpr qint64 kReadSliceMs = 15;
// This many rows go into each read() call between two looks at the clock and the stop flag.
constexpr int kRowsPerRead = 32;
// How often the dialog shows the newest step of work running on its own thread.
constexpr int kShowEveryMs = 40;

// The painting stage, and any stage value not listed, maps to the painting part.
unsigned PartOf(ReportStep::Stage stage) {
    switch (stage) {
    case ReportStep::Stage::Reading:
        return kReadingRows;
    case ReportStep::Stage::Measuring:
        return kMeasuringRows;
    case ReportStep::Stage::LayingOut:
        return kLayingOutPages;
    case ReportStep::Stage::Painting:
        break;
    }
    return kPaintingPages;
}

// Also used for a list over the row limit and for a save dialog given up, not only for "取消".
ReportOutcome Stopped() {
    ReportOutcome outcome;
    outcome.status = ReportOutcome::Status::Cancelled;
    return outcome;
}

ReportOutcome Finished(ReportOutcome::Status status) {
    ReportOutcome outcome;
    outcome.status = status;
    return outcome;
}

// A total of 0 or less means the count is not known, so only the rows read so far are shown.
QString ReadingText(qint64 done, qint64 total) {
    return total > 0 ? QStringLiteral("正在读取第 %1 / %2 行…").arg(done).arg(total)
                     : QStringLiteral("正在读取第 %1 行…").arg(done);
}

// A report of more rows than this has its texts freed on a thread of its own: a million rows'
// take the better part of a second.
constexpr int kRowsFreedHere = 20'000;

// Only a report of more than kRowsFreedHere rows goes through RunOnItsOwnThread. The plain reset
// after it covers smaller reports, and resetting an already empty optional does nothing.
void LetGo(std::optional<GridReport>& report) {
    if (report && report->rowCount() > kRowsFreedHere)
        RunOnItsOwnThread([&report] { report.reset(); }, false);
    report.reset();
}

}  // namespace

// The flag lives beside the dialog behind dialog_'s unique_ptr, so the canceled connection can
// hold its address for as long as the dialog exists.
struct ReportJob::Dialog {
    explicit Dialog(QWidget* parent) : progress(QString(), QStringLiteral("取消"), 0, kBarSteps, parent) {}
    QProgressDialog progress;
    std::atomic<bool> stop{false};
};

// parts holds the kPartWeights bits this job will report; only those parts share the bar.
ReportJob::ReportJob(QWidget* parent, const QString& caption, const QString& paintingText, unsigned parts)
    : dialog_(std::make_unique<Dialog>(parent)), paintingText_(paintingText), parts_(parts) {
    QProgressDialog& dialog = dialog_->progress;
    dialog.setObjectName(QStringLiteral("reportProgress"));
    dialog.setWindowTitle(caption);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(300);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    // Pressing "取消" hides the dialog at once; the work stops at its next look at its progress.
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [stop = &dialog_->stop] { *stop = true; });
    // Starts the dialog's clock: it shows by itself once the job has taken a moment.
    dialog.setValue(0);
    // The hold is made only once the dialog is fully set up, and the destructor drops it first.
    hold_ = std::make_unique<InputHold>(&dialog);
}

// hold_ is reset explicitly so it goes before the dialog it was made over, whatever the member
// order.
ReportJob::~ReportJob() { hold_.reset(); }

// Once stopped, the dialog is no longer touched, so a dialog hidden by "取消" is not brought back by
// a later value.
void ReportJob::show(const QString& text, unsigned part, double fraction) {
    if (dialog_->stop)
        return;
    // Example: for the whole job, with parts in rising order, the total is 1+1+0.2+13=15.2;
    // painting half done gives before=2.2 and share=13, so value=(2.2+6.5)/15.2≈0.572, which sets
    // the bar to 572.
    double before = 0, total = 0, share = 0;
    for (const auto& p : kPartWeights) {
        if (!(parts_ & p.part))
            continue;
        total += p.weight;
        if (p.part < part)
            before += p.weight;
        else if (p.part == part)
            share = p.weight;
    }
    QProgressDialog& dialog = dialog_->progress;
    if (dialog.labelText() != text)
        dialog.setLabelText(text);
    // A fraction outside 0..1 is clamped, and a job with none of the weighted parts stays at the
    // bottom.
    const double value = total > 0 ? (before + share * std::clamp(fraction, 0.0, 1.0)) / total : 0;
    // At least one step, so that the dialog's clock, started at 0, goes on.
    dialog.setValue(std::clamp(static_cast<int>(value * kBarSteps), 1, kBarSteps));
}

// Reads on the window's thread. A zero-interval timer runs slices of up to kReadSliceMs inside a
// local event loop, so the window's events are handled between slices.
std::optional<ReportRows> ReportJob::readHere(RowSource source, qint64 mostRows) {
    ReportRows rows(std::move(source));
    const qint64 total = rows.rowCount();
    // A mostRows of -1 means no limit; a known count over the limit stops the job before any row
    // is read.
    if (mostRows >= 0 && total > mostRows) {
        tooManyRows_ = total;
        return std::nullopt;
    }
    QEventLoop loop;
    QTimer slice;
    slice.setInterval(0);
    QObject::connect(&slice, &QTimer::timeout, &loop, [&] {
        QElapsedTimer clock;
        clock.start();
        while (!dialog_->stop && clock.elapsed() < kReadSliceMs && rows.read(kRowsPerRead)) {
        }
        // Progress is shown only for slices that leave rows still to read; the last slice quits
        // the loop instead.
        if (dialog_->stop || rows.atEnd()) {
            loop.quit();
            return;
        }
        show(ReadingText(rows.rowsRead(), total), kReadingRows, total > 0 ? static_cast<double>(rows.rowsRead()) / total : 0);
    });
    show(QStringLiteral("正在读取…"), kReadingRows, 0);
    slice.start();
    loop.exec();
    if (dialog_->stop)
        return std::nullopt;
    // The count known before reading may be unknown or short, so the rows actually read are
    // checked against the limit as well.
    if (mostRows >= 0 && rows.rowsRead() > mostRows) {
        tooManyRows_ = rows.rowsRead();
        return std::nullopt;
    }
    return rows;
}

// Reads on a worker thread through runFrom. Results come back through the captured locals, which
// stay valid because runFrom waits for the thread to finish.
std::optional<ReportRows> ReportJob::readBeside(RowSource source, qint64 mostRows) {
    std::optional<ReportRows> read;
    QString failure;
    qint64 tooMany = -1;
    runFrom(QStringLiteral("正在读取…"), kReadingRows, [&](const ReportProgress& progress) {
        // The rows, and the connection they are read with, live and go on this thread.
        RowSource rows = std::move(source);
        try {
            PrepareRows(rows);
            if (mostRows >= 0 && rows.rowCount > mostRows) {
                tooMany = rows.rowCount;
                return Stopped();
            }
            ReportRows taken(std::move(rows));
            // An unknown count becomes 0, and ReadingText then shows only the rows read so far.
            const int total = static_cast<int>(std::max<qint64>(0, taken.rowCount()));
            while (taken.read(kRowsPerRead)) {
                if (mostRows >= 0 && taken.rowsRead() > mostRows) {
                    tooMany = taken.rowsRead();
                    return Stopped();
                }
                if (!progress(ReportStep{ReportStep::Stage::Reading, taken.rowsRead(), total, 0}))
                    return Stopped();
            }
            // The source and its connection are dropped here on the worker, before the rows are
            // handed to the window's thread.
            taken.letGoOfSource();
            read.emplace(std::move(taken));
            return Finished(ReportOutcome::Status::Done);
        } catch (const DbError& e) {
            failure = e.text();
            return Finished(ReportOutcome::Status::Failed);
        }
    });
    // tooMany stays -1 unless the limit was passed, and tooManyRows() reports that value.
    tooManyRows_ = tooMany;
    // A database error is shown here, and read stays empty.
    if (!failure.isEmpty())
        ErrorBox(failure);
    return read;
}

std::optional<GridReport> ReportJob::read(const ReportSource& source, qint64 mostRows) {
    // The window may close while rows are read with events running. The QPointer then becomes null
    // and no report is built.
    const QPointer<QWidget> guard(source.window);
    RowSource rowSource = source.rows();
    std::optional<ReportRows> rows = rowSource.besideWindow ? readBeside(std::move(rowSource), mostRows)
                                                            : readHere(std::move(rowSource), mostRows);
    if (!rows || dialog_->stop || !guard)
        return std::nullopt;
    GridReport report(source.title, std::move(*rows), source.font);
    if (source.chart) {
        const QPicture picture = source.chart();
        // A null picture from the chart source leaves the report without a chart.
        if (!picture.isNull())
            report.setChart(picture);
    }
    return report;
}

std::optional<GridReport> ReportJob::read(DataGrid* grid, const ReportChartSource& chart) {
    return read(GridReportSource(grid, chart));
}

ReportSource GridReportSource(DataGrid* grid, const ReportChartSource& chart) {
    // rows() is called once, at the start of read(), so the grid's rows are taken when the job
    // starts.
    return {grid->window(), grid->reportTitle(), [grid] { return grid->exportRows(); }, grid->view()->font(), chart};
}

ReportOutcome ReportJob::run(const std::function<ReportOutcome(const ReportProgress&)>& work) {
    // The work starts by laying the rows out; its own steps follow as they come.
    if (parts_ & (kMeasuringRows | kLayingOutPages))
        return runFrom(QStringLiteral("正在排版…"), parts_ & kMeasuringRows ? kMeasuringRows : kLayingOutPages, work);
    return runFrom(QString(), 0, work);
}

ReportOutcome ReportJob::runFrom(const QString& firstText, unsigned firstPart,
                                 const std::function<ReportOutcome(const ReportProgress&)>& work) {
    // A job already stopped, for instance by "取消" while reading, runs no more work.
    if (dialog_->stop)
        return Stopped();
    QMutex mutex;
    std::optional<ReportStep> latest;
    std::atomic<bool>& stop = dialog_->stop;
    // Called from the worker: it only stores the newest step under the mutex and says whether to
    // go on. Steps between two ticks are dropped, and only the latest is shown.
    const ReportProgress progress = [&](const ReportStep& step) {
        const QMutexLocker lock(&mutex);
        latest = step;
        return !stop;
    };
    ReportOutcome outcome;
    // YieldToTheWindow runs first on the new thread, before any of the work.
    const std::unique_ptr<QThread> thread(QThread::create([&] {
        YieldToTheWindow();
        outcome = work(progress);
    }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer tick;
    tick.setInterval(kShowEveryMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        std::optional<ReportStep> step;
        {
            const QMutexLocker lock(&mutex);
            // The swap empties latest, so each step is shown at most once and an idle tick does
            // nothing.
            step.swap(latest);
        }
        if (!step)
            return;
        QString text;
        switch (step->stage) {
        case ReportStep::Stage::Reading:
            text = ReadingText(step->done, step->total);
            break;
        case ReportStep::Stage::Measuring:
            text = QStringLiteral("正在排版…");
            break;
        case ReportStep::Stage::LayingOut:
            text = QStringLiteral("正在排版第 %1 页…").arg(step->pages);
            break;
        case ReportStep::Stage::Painting:
            // paintingText_ must hold %1 and %2, for the pages done and the total pages.
            text = paintingText_.arg(step->done).arg(step->total);
            break;
        }
        show(text, PartOf(step->stage), step->total > 0 ? static_cast<double>(step->done) / step->total : 0);
    });
    if (!firstText.isEmpty())
        show(firstText, firstPart, 0);
    thread->start();
    tick.start();
    loop.exec();
    // The loop ends early only when the program is quitting: the work need not finish then.
    if (thread->isRunning())
        stop = true;
    // The wait keeps the mutex, latest and outcome, all captured by reference, alive until the
    // work has returned.
    thread->wait();
    return outcome;
}

namespace {

constexpr unsigned kWholeJob = kReadingRows | kMeasuringRows | kLayingOutPages | kPaintingPages;

// Reads the report and sets `printer`'s page for it, as one job; nothing when stopped, or when
// there were more than `mostRows` rows (when not -1), which `tooMany` then tells.
std::optional<GridReport> ReadForPrinter(const ReportSource& source, QPrinter& printer, const QString& caption,
                                         qint64 mostRows = -1, qint64* tooMany = nullptr) {
    // This job covers only reading and measuring, so both parts fill the whole bar.
    ReportJob job(source.window, caption, QString(), kReadingRows | kMeasuringRows);
    std::optional<GridReport> report = job.read(source, mostRows);
    if (tooMany)
        *tooMany = job.tooManyRows();
    if (!report)
        return std::nullopt;
    // The printer's document name comes from the report title's file stem.
    printer.setDocName(report->title().fileStem());
    const GridReport& read = *report;
    // Setting the page orientation is the measuring part; a stop or a failure frees the report and
    // returns nothing.
    if (!job.run([&read, &printer](const ReportProgress& progress) { return OrientReportPage(read, printer, progress); })
             .done()) {
        LetGo(report);
        return std::nullopt;
    }
    return report;
}

}  // namespace

void PreviewGrid(DataGrid* grid, const ReportChartSource& chart) { PreviewReport(GridReportSource(grid, chart)); }

void PrintGrid(DataGrid* grid, const ReportChartSource& chart) { PrintReportAsked(GridReportSource(grid, chart)); }

ReportOutcome ExportGridPdf(DataGrid* grid, const ReportChartSource& chart) {
    return ExportReportPdf(GridReportSource(grid, chart));
}

void PreviewReport(const ReportSource& source) {
    QWidget* parent = source.window;
    QPrinter printer(QPrinter::HighResolution);
    qint64 tooMany = -1;
    // Above kPreviewRowsAtMost rows, the preview is not built, and the user is offered a PDF
    // export instead.
    const std::optional<GridReport> report =
        ReadForPrinter(source, printer, QStringLiteral("打印预览"), kPreviewRowsAtMost, &tooMany);
    // This case comes before the empty-report check, because a list over the limit also leaves
    // report empty.
    if (tooMany >= 0) {
        if (ConfirmDialog(QStringLiteral("这份列表共 %1 行, 打印预览要先把每一页都生成出来, 会很慢, 还会占用大量内存。\n"
                                         "改为导出PDF, 再用PDF阅读器查看吗?")
                              .arg(tooMany)))
            ExportReportPdf(source);
        return;
    }
    if (!report)
        return;
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // The preview asks for its pages when it first shows and whenever its page setup changes;
        // its print button asks for them on the printer.
        const bool previewing = target->paintEngine() && target->paintEngine()->type() == QPaintEngine::Picture;
        // Painting the preview anew throws its old pages away while the window's events go on:
        // the preview must not paint from them meanwhile.
        auto* view = dialog.findChild<QPrintPreviewWidget*>();
        if (view)
            view->setUpdatesEnabled(false);
        ReportOutcome outcome;
        {
            // The progress dialog sits over the preview once it is visible, and over the window
            // for the request that comes before it shows.
            ReportJob job(dialog.isVisible() ? static_cast<QWidget*>(&dialog) : parent,
                          previewing ? QStringLiteral("打印预览") : QStringLiteral("打印"),
                          previewing ? QStringLiteral("正在生成第 %1 页 / 共 %2 页…")
                                     : QStringLiteral("正在打印第 %1 页 / 共 %2 页…"),
                          kMeasuringRows | kLayingOutPages | kPaintingPages);
            outcome = job.run([&](const ReportProgress& progress) {
                return previewing ? report->paint(target, progress) : PrintReport(*report, *target, progress);
            });
        }
        if (view)
            view->setUpdatesEnabled(true);
        if (previewing && !outcome.done()) {
            // "取消" gives the preview up rather than show some of its pages; the first time, before
            // it ever showed.
            if (!dialog.isVisible())
                dialog.setAttribute(Qt::WA_DontShowOnScreen);
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        // A preview that fails is not reported here; only a failed print shows a warning.
        if (!previewing && outcome.status == ReportOutcome::Status::Failed)
            WarningBox(QStringLiteral("打印失败: 无法使用打印机 %1").arg(target->printerName()));
    });
    dialog.exec();
}

void PrintReportAsked(const ReportSource& source) {
    QWidget* parent = source.window;
    QPrinter printer(QPrinter::HighResolution);
    // The report is read and the printer's page set before the print dialog opens, so the dialog
    // starts from the report's page setup.
    std::optional<GridReport> report = ReadForPrinter(source, printer, QStringLiteral("打印"));
    if (!report)
        return;
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted) {
        // Giving up the print dialog frees the report without printing.
        LetGo(report);
        return;
    }
    ReportOutcome outcome;
    {
        ReportJob job(parent, QStringLiteral("打印"), QStringLiteral("正在打印第 %1 页 / 共 %2 页…"),
                      kMeasuringRows | kLayingOutPages | kPaintingPages);
        outcome = job.run([&](const ReportProgress& progress) { return PrintReport(*report, printer, progress); });
        // The report is freed inside the block, so the job's dialog is still up while a large
        // report is let go.
        LetGo(report);
    }
    if (outcome.status == ReportOutcome::Status::Failed)
        WarningBox(outcome.error.isEmpty() ? QStringLiteral("打印失败: 无法使用打印机 %1").arg(printer.printerName())
                                           : QStringLiteral("打印失败: %1").arg(outcome.error));
}

ReportOutcome ExportReportPdf(const ReportSource& source) {
    // The path is asked for before any rows are read, so giving up costs nothing.
    const QString path = ChooseSaveFile(source.window, QStringLiteral("导出PDF"),
                                        ProposedExportPath(source.window, source.title.fileStem(), QStringLiteral("pdf")),
                                        QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return Stopped();
    ReportOutcome outcome;
    {
        // kWholeJob puts reading, measuring, laying out and writing on one bar.
        ReportJob job(source.window, QStringLiteral("导出PDF"), QStringLiteral("正在写入第 %1 页 / 共 %2 页…"), kWholeJob);
        std::optional<GridReport> report = job.read(source);
        // A read that was stopped, went over a limit, lost its window or failed is returned as
        // cancelled.
        if (!report)
            return Stopped();
        outcome = job.run([&](const ReportProgress& progress) { return WriteReportPdf(*report, path, progress); });
        LetGo(report);
    }
    if (outcome.status == ReportOutcome::Status::Failed)
        WarningBox(QStringLiteral("导出PDF失败: %1").arg(outcome.error));
    return outcome;
}

void AddReportActions(QMenu* menu, DataGrid* grid, ReportChartSource chart) {
    // A separator is added only when the menu already holds other entries.
    if (!menu->isEmpty())
        menu->addSeparator();
    QAction* preview = menu->addAction(QStringLiteral("打印预览…"));
    preview->setObjectName(QStringLiteral("gridPreviewAction"));
    QAction* print = menu->addAction(QStringLiteral("打印…"));
    print->setObjectName(QStringLiteral("gridPrintAction"));
    print->setShortcut(QKeySequence::Print);
    // The print action is also added to the grid's view with a widget shortcut, so the print key
    // works only while the view has focus.
    print->setShortcutContext(Qt::WidgetShortcut);
    print->setShortcutVisibleInContextMenu(true);
    grid->view()->addAction(print);
    QAction* pdf = menu->addAction(QStringLiteral("导出PDF…"));
    pdf->setObjectName(QStringLiteral("gridPdfAction"));
    // The grid is the context object of each connection, so the actions do nothing once the grid
    // is destroyed.
    QObject::connect(preview, &QAction::triggered, grid, [grid, chart] { PreviewGrid(grid, chart); });
    QObject::connect(print, &QAction::triggered, grid, [grid, chart] { PrintGrid(grid, chart); });
    QObject::connect(pdf, &QAction::triggered, grid, [grid, chart] { ExportGridPdf(grid, chart); });
}

}  // namespace vestamor
