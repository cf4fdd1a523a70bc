// What the user waits for in the real main window on a lifetime ledger of 100 000 and 1 000 000
// entries: from the click or the key, given with QTest on the offscreen platform, until the
// answer is painted. The ledger is made by make_bench_ledger in a process of its own (the
// program's schema, never ANALYZEd, household memos); every timed run starts a new window on it,
// signed in with the default password, does what the action needs beforehand, and then has the
// system drop the file's pages from its cache, so the action reads the disk as the first action
// after a start does.
//
//   BM_SearchAll          查询 on everything (both directions, 2005 to 2024): the time is until
//                         the count and the footer's sums are painted ("共 N 条"); first_rows_ms
//                         until the first rows are.
//   BM_MemoSearch         the same with a memo word: /0 a common one, /1 a rare one.
//   BM_CtrlEndThenHome    Ctrl+End in the list of everything until its last row is painted,
//                         then (cache dropped again) Ctrl+Home until its first row is
//                         (ctrl_home_ms, ctrl_home_stall_ms); rss_peak_MiB is the process's peak
//                         resident memory over the Ctrl+End.
//   BM_Statistics         月统计 (/2) and 年度统计 (/3) over 2005-01 to 2024-12.
//   BM_Save               保存 of a new entry dated today (/0) or five years back (/5), until the
//                         editor stands on a new entry and the recent list and the search list's
//                         count (everything up to today, read before) show it.
//   BM_UndoSave           撤销 of that save, until both lists no longer show it.
//   BM_ExportAll          导出… of the search of everything, the file named in the save dialog,
//                         until the file is whole: /0 CSV and /1 Excel once the count is there,
//                         /2 CSV straight after 查询 while the sums are still read; rss_peak_MiB
//                         and file_MiB beside the time.
//   BM_PdfAll             导出PDF… of the search of everything, until the file is whole.
//   BM_PreviewAll         打印预览… of the search of everything, until the preview shows its pages or
//                         the program offers the PDF instead (asked_instead counts those).
//   BM_DuringBackup       while the day's copy of the ledger is written: /0 保存 of an entry, /1
//                         查询 on everything, /2 save, undo, save, undo; copy_ms is how long the copy
//                         took, copying_at_end in how many runs it was still under way.
//
// Counters of every window benchmark: stall_ms, the longest time the window could neither paint
// nor take a key (StallWatch) over all runs, and stall_ran_ms, how long the interface thread ran
// in it; frozen_ms, all such times over a frame (16 ms)
// added up, per run. Beside each, *_Floor: the least work the same answer needs, by direct
// statements on a connection opened afresh after the cache was dropped: the first screen and
// the count and sums of a search (/-1 everything, /0 the common word, /1 the rare one; the count
// of everything from the day totals), the last screen with its row number, the months or years
// from the day totals, and a save or its undo in one transaction with the rows the lists show.
//
// Where the ledgers are made: a temporary folder, or $VESTAMOR_BENCH_LEDGERS/window-N, kept for
// the next run (each action that writes takes its write back). VESTAMOR_WINDOW_RUNS sets how
// many runs each benchmark makes.

#include "bench_ledger_builder.h"
#include "household_texts.h"
#include "window_actions.h"

#include "common/message_boxes.h"
#include "common/stall_watch.h"
#include "data/backup.h"
#include "data/database.h"
#include "data/ledger_key.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace vestamor;
using namespace vestamor::bench;
using namespace vestamor::window_actions;

namespace {

// The searches cover the twenty years the ledger holds, as 2005-01-01 to 2024-12-31.
const QDate kSearchFrom(2005, 1, 1);
const QDate kSearchTo(2024, 12, 31);
constexpr int kFirstYear = 2005;
constexpr int kLastYear = 2024;
constexpr int kScreenRows = 30;
// A run that takes longer than this is reported as failed rather than waited for.
constexpr qint64 kLimitMsecs = 30 * 60 * 1000;
constexpr int kFrameMsecs = 16;

// --- The ledgers -------------------------------------------------------------------------------

QString LedgerFolder(int entries) {
    static std::unique_ptr<QTemporaryDir> temporary;
    static std::map<int, QString> made;
    if (auto it = made.find(entries); it != made.end())
        return it->second;
    QString root = qEnvironmentVariable("VESTAMOR_BENCH_LEDGERS");
    if (root.isEmpty()) {
        if (!temporary)
            temporary = std::make_unique<QTemporaryDir>();
        root = temporary->path();
    }
    const QString folder = QDir(root).filePath(QStringLiteral("window-%1").arg(entries));
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("vestamor.db")))) {
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedChannels);
        maker.start(QStringLiteral(VESTAMOR_MAKE_BENCH_LEDGER),
                    {folder, QString::number(entries), QStringLiteral("--memos")});
        if (!maker.waitForFinished(-1) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0) {
            std::fprintf(stderr, "make_bench_ledger failed for %d entries\n", entries);
            std::abort();
        }
    }
    made[entries] = folder;
    return folder;
}

QString LedgerPath(int entries) { return QDir(LedgerFolder(entries)).filePath(QStringLiteral("vestamor.db")); }

// Drops the ledger's pages from the system's file cache. Writing drop_caches needs root; without
// it the ledger's own pages are dropped by advice, which evicts them the same way (a copy under a
// new name would not: its pages stay cached as they were written).
void DropLedgerFromCache(const QString& ledger) {
    static bool systemWide = true;
    ::sync();
    if (systemWide) {
        const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
        if (fd >= 0 && ::write(fd, "1", 1) == 1) {
            ::close(fd);
            return;
        }
        if (fd >= 0)
            ::close(fd);
        systemWide = false;
        std::fprintf(stderr, "drop_caches cannot be written: dropping the ledger's own pages instead\n");
    }
    for (const QString& file : {ledger, ledger + QStringLiteral("-journal")}) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// --- Timing the window -----------------------------------------------------------------------

// Notes when one of `surfaces` starts painting while `done` holds: from then on the user sees
// the answer (the paint under way ends before the wait below looks again).
class PaintProbe : public QObject {
public:
    PaintProbe(std::initializer_list<QWidget*> surfaces, std::function<bool()> done) : done_(std::move(done)) {
        for (QWidget* surface : surfaces)
            surface->installEventFilter(this);
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted_ && done_())
            painted_ = true;
        return false;
    }

private:
    std::function<bool()> done_;
    bool painted_ = false;
};

// Keeps the window's event loop running until every probe has seen its answer painted; the
// time of each from `clock`, in milliseconds. False when the limit passed first.
bool WaitPainted(const std::vector<const PaintProbe*>& probes, const QElapsedTimer& clock,
                 std::vector<double>& atMsecs) {
    atMsecs.assign(probes.size(), -1);
    for (;;) {
        // The stall watch's heartbeat wakes the loop every 10 ms at the latest.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double now = clock.nsecsElapsed() / 1e6;
        bool all = true;
        for (size_t i = 0; i < probes.size(); ++i) {
            if (atMsecs[i] < 0 && probes[i]->painted())
                atMsecs[i] = now;
            all = all && atMsecs[i] >= 0;
        }
        if (all)
            return true;
        if (now > kLimitMsecs)
            return false;
    }
}

// Runs the loop for `msecs`: what start-up or a set-up left to do is done before the timing.
void Settle(int msecs = 300) { QTest::qWait(msecs); }

// The stalls of one timed action: the longest, and all over a frame added up.
struct StallTally {
    StallTally() : watch(kFrameMsecs) {
        QObject::connect(&watch, &StallWatch::stalled, [this](qint64 msecs, const QString&) {
            longest = std::max(longest, msecs);
            frozen += msecs;
        });
    }
    // The heartbeat notices a gap only at its next beat.
    void finish() { QTest::qWait(3 * kFrameMsecs); }
    StallWatch watch;
    qint64 longest = 0;
    qint64 frozen = 0;
};

// What a window benchmark reports beside its time.
struct WindowCounters {
    qint64 longestStall = 0;
    // How long the interface thread ran in that stall: far less than it means the thread waited
    // for the processor or the disk.
    qint64 longestStallRan = 0;
    double frozen = 0;
    int runs = 0;
    void add(const StallTally& tally) {
        for (const StallWatch::Stall& stall : tally.watch.stalls())
            if (stall.msecs > longestStall) {
                longestStall = stall.msecs;
                longestStallRan = stall.ranMsecs;
            }
        longestStall = std::max(longestStall, tally.longest);
        frozen += static_cast<double>(tally.frozen);
        ++runs;
    }
    void report(benchmark::State& state) const {
        state.counters["stall_ms"] = static_cast<double>(longestStall);
        state.counters["stall_ran_ms"] = static_cast<double>(longestStallRan);
        state.counters["frozen_ms"] = runs ? frozen / runs : 0;
    }
};

// A window started afresh on the ledger, for one timed run.
std::unique_ptr<TForm1> StartedWindow(const QString& folder) {
    auto form = std::make_unique<TForm1>(TForm1::Options{folder});
    if (!StartWindow(*form)) {
        std::fprintf(stderr, "the window did not start on %s\n", qPrintable(folder));
        std::abort();
    }
    Settle();
    return form;
}

void CloseWindow(std::unique_ptr<TForm1>& form) {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A search set up and run untimed, waited for until its count is there.
bool SearchSettled(TForm1& form, const QDate& to, const QString& memo = QString()) {
    SetSearchFilters(form, kSearchFrom, to, memo);
    ClickSearch(form);
    return QTest::qWaitFor([&] { return SearchShowsTotals(form); }, kLimitMsecs);
}

// The count of everything from 2005 to 2024, by a plain statement on the window's connection.
struct Totals {
    long long count = 0;
};

Totals TotalsOf(Database& conn) {
    Statement stmt(conn, QStringLiteral("select count(*) from tFinaDetail where BusiDate between :From and :To"));
    stmt.bind(":From", kSearchFrom.toString(Qt::ISODate)).bind(":To", kSearchTo.toString(Qt::ISODate));
    Totals t;
    if (stmt.step())
        t.count = stmt.int64(0);
    return t;
}

// --- The window benchmarks -----------------------------------------------------------------------

void Search(benchmark::State& state, const QString& memo) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    double firstRows = 0;
    for (auto _ : state) {
        auto form = StartedWindow(folder);
        SetSearchFilters(*form, kSearchFrom, kSearchTo, memo);
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        TForm1& f = *form;
        const PaintProbe rows({SearchView(f)->viewport()}, [&f] { return SearchRows(f).isOpen() && SearchShowsFirstRows(f); });
        const PaintProbe totals({SearchState(f), SearchView(f)->viewport()}, [&f] { return SearchShowsTotals(f); });
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        ClickSearch(f);
        std::vector<double> at;
        if (!WaitPainted({&rows, &totals}, clock, at)) {
            state.SkipWithError("the search did not finish in time");
            return;
        }
        state.SetIterationTime(at[1] / 1000);
        firstRows += at[0];
        stalls.finish();
        counters.add(stalls);
        state.counters["found"] = SearchRows(f).totalCount();
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["first_rows_ms"] = firstRows / std::max(1, counters.runs);
}

void BM_SearchAll(benchmark::State& state) { Search(state, QString()); }

void BM_MemoSearch(benchmark::State& state) {
    Search(state, QString::fromUtf8(state.range(1) == 0 ? kCommonMemoWord : kRareMemoWord));
}

void BM_CtrlEndThenHome(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    qint64 homeStall = 0;
    double homeMsecs = 0;
    double peakMiB = 0;
    for (auto _ : state) {
        auto form = StartedWindow(folder);
        TForm1& f = *form;
        if (!SearchSettled(f, kSearchTo)) {
            state.SkipWithError("the search of everything did not finish in time");
            return;
        }
        const int last = SearchRows(f).totalCount();
        SearchView(f)->setFocus(Qt::OtherFocusReason);
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        ResetPeakResident();
        {
            const PaintProbe atLast({SearchView(f)->viewport()}, [&f, last] { return SearchStandsOn(f, last); });
            StallTally stalls;
            QElapsedTimer clock;
            clock.start();
            PressInSearchList(f, Qt::Key_End);
            std::vector<double> at;
            if (!WaitPainted({&atLast}, clock, at)) {
                state.SkipWithError("Ctrl+End did not reach the last row in time");
                return;
            }
            state.SetIterationTime(at[0] / 1000);
            stalls.finish();
            counters.add(stalls);
            peakMiB = std::max(peakMiB, StatusKiB("VmHWM:") / 1024.0);
        }
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        {
            const PaintProbe atFirst({SearchView(f)->viewport()}, [&f] { return SearchStandsOn(f, 1); });
            StallTally stalls;
            QElapsedTimer clock;
            clock.start();
            PressInSearchList(f, Qt::Key_Home);
            std::vector<double> at;
            if (!WaitPainted({&atFirst}, clock, at)) {
                state.SkipWithError("Ctrl+Home did not reach the first row in time");
                return;
            }
            homeMsecs += at[0];
            stalls.finish();
            homeStall = std::max(homeStall, stalls.longest);
        }
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["ctrl_home_ms"] = homeMsecs / std::max(1, counters.runs);
    state.counters["ctrl_home_stall_ms"] = static_cast<double>(homeStall);
    state.counters["rss_peak_MiB"] = peakMiB;
}

// arg 1: StatKind 2 (months) or 3 (years).
void BM_Statistics(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const auto kind = static_cast<StatKind>(state.range(1));
    const int periods = (kLastYear - kFirstYear + 1) * (kind == StatKind::Month ? 12 : 1);
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    for (auto _ : state) {
        auto form = StartedWindow(folder);
        TForm1& f = *form;
        SetStatPeriods(f, kFirstYear, kLastYear);
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        const PaintProbe shown({StatView(f)->viewport()}, [&f, kind, periods] { return StatShows(f, kind, periods); });
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        ClickStatKind(f, kind);
        std::vector<double> at;
        if (!WaitPainted({&shown}, clock, at)) {
            state.SkipWithError("the statistics did not show in time");
            return;
        }
        state.SetIterationTime(at[0] / 1000);
        stalls.finish();
        counters.add(stalls);
        CloseWindow(form);
    }
    counters.report(state);
}

QDate EntryDay(int yearsBack) { return QDate::currentDate().addYears(-yearsBack); }

// A window with the search list on everything up to today, its count read, and a new entry
// typed into the editor, not yet saved; `found` is that count.
std::unique_ptr<TForm1> WindowReadyToSave(const QString& folder, int yearsBack, int& found) {
    auto form = StartedWindow(folder);
    if (!SearchSettled(*form, QDate::currentDate()))
        return nullptr;
    found = SearchRows(*form).totalCount();
    TypeNewEntry(*form, EntryDay(yearsBack), QStringLiteral("12.5"));
    Settle(50);
    return form;
}

bool SaveShown(TForm1& f, int found) {
    return RecentRows(f).recordCount() == 1 && EditorReady(f) && SearchCountIs(f, found + 1);
}

bool UndoShown(TForm1& f, int found) {
    return RecentRows(f).recordCount() == 0 && EditorReady(f) && SearchCountIs(f, found);
}

// arg 1: how many years back the entry is dated.
void BM_Save(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    for (auto _ : state) {
        int found = 0;
        auto form = WindowReadyToSave(folder, static_cast<int>(state.range(1)), found);
        if (!form) {
            state.SkipWithError("the search before the save did not finish in time");
            return;
        }
        TForm1& f = *form;
        DropLedgerFromCache(LedgerPath(entries));
        const PaintProbe shown({RecentView(f)->viewport(), SearchState(f)}, [&f, found] { return SaveShown(f, found); });
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        ClickSave(f);
        std::vector<double> at;
        if (!WaitPainted({&shown}, clock, at)) {
            state.SkipWithError("the save did not show in time");
            return;
        }
        state.SetIterationTime(at[0] / 1000);
        stalls.finish();
        counters.add(stalls);
        // The ledger as it was, for the next run.
        ClickUndo(f);
        if (!QTest::qWaitFor([&f, found] { return UndoShown(f, found); }, kLimitMsecs)) {
            state.SkipWithError("the save could not be undone");
            return;
        }
        CloseWindow(form);
    }
    counters.report(state);
}

void BM_UndoSave(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    for (auto _ : state) {
        int found = 0;
        auto form = WindowReadyToSave(folder, static_cast<int>(state.range(1)), found);
        if (!form) {
            state.SkipWithError("the search before the save did not finish in time");
            return;
        }
        TForm1& f = *form;
        ClickSave(f);
        if (!QTest::qWaitFor([&f, found] { return SaveShown(f, found); }, kLimitMsecs)) {
            state.SkipWithError("the save did not show in time");
            return;
        }
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        const PaintProbe shown({RecentView(f)->viewport(), SearchState(f)}, [&f, found] { return UndoShown(f, found); });
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        ClickUndo(f);
        std::vector<double> at;
        if (!WaitPainted({&shown}, clock, at)) {
            state.SkipWithError("the undo did not show in time");
            return;
        }
        state.SetIterationTime(at[0] / 1000);
        stalls.finish();
        counters.add(stalls);
        CloseWindow(form);
    }
    counters.report(state);
}

// --- Export, print and the daily copy --------------------------------------------------------

// A window with the search of everything: its count read (`settled`), or just asked for, the
// sums still on their way.
std::unique_ptr<TForm1> WindowWithSearchOfEverything(const QString& folder, bool settled) {
    auto form = StartedWindow(folder);
    if (settled) {
        if (!SearchSettled(*form, kSearchTo))
            return nullptr;
    } else {
        SetSearchFilters(*form, kSearchFrom, kSearchTo, QString());
        ClickSearch(*form);
        if (!QTest::qWaitFor([&form] { return SearchShowsFirstRows(*form); }, kLimitMsecs))
            return nullptr;
    }
    return form;
}

// arg 1: 0 CSV, 1 Excel, both once the count is there; 2 CSV straight after 查询, its sums still
// being read. The time runs from "导出…" with the file named until the file is whole.
void BM_ExportAll(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    double peakMiB = 0;
    for (auto _ : state) {
        auto form = WindowWithSearchOfEverything(folder, variant != 2);
        if (!form) {
            state.SkipWithError("the search of everything did not finish in time");
            return;
        }
        TForm1& f = *form;
        const Totals expected = TotalsOf(f.conn);
        QTemporaryDir out;
        const QString path = out.filePath(variant == 1 ? QStringLiteral("收支查询.xlsx") : QStringLiteral("收支查询.csv"));
        SaveDialogAnswerer answer(path);
        if (variant != 2)
            Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        ResetPeakResident();
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        SearchAction(f, "gridExportAction")->trigger();
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(path); }, kLimitMsecs)) {
            state.SkipWithError("the export did not finish in time");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        stalls.finish();
        counters.add(stalls);
        peakMiB = std::max(peakMiB, StatusKiB("VmHWM:") / 1024.0);
        state.counters["file_MiB"] = QFileInfo(path).size() / 1048576.0;
        if (variant != 1 && LinesOf(path) != expected.count + 2) {
            state.SkipWithError("the file does not hold every row with its title and sums rows");
            return;
        }
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["rss_peak_MiB"] = peakMiB;
}

// "导出PDF…" of the search of everything, until the file is whole.
void BM_PdfAll(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    double peakMiB = 0;
    for (auto _ : state) {
        auto form = WindowWithSearchOfEverything(folder, true);
        if (!form) {
            state.SkipWithError("the search of everything did not finish in time");
            return;
        }
        TForm1& f = *form;
        QTemporaryDir out;
        const QString path = out.filePath(QStringLiteral("收支查询.pdf"));
        SaveDialogAnswerer answer(path);
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        ResetPeakResident();
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        SearchAction(f, "gridPdfAction")->trigger();
        if (!QTest::qWaitFor([&] { return QFileInfo::exists(path); }, kLimitMsecs)) {
            state.SkipWithError("the PDF was not written in time");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        stalls.finish();
        counters.add(stalls);
        peakMiB = std::max(peakMiB, StatusKiB("VmHWM:") / 1024.0);
        state.counters["file_MiB"] = QFileInfo(path).size() / 1048576.0;
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["rss_peak_MiB"] = peakMiB;
}

// "打印预览…" of the search of everything, until the preview shows its pages or the program says
// what it offers instead; either is closed at once.
void BM_PreviewAll(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QString folder = LedgerFolder(entries);
    WindowCounters counters;
    double peakMiB = 0;
    int asked = 0;
    for (auto _ : state) {
        auto form = WindowWithSearchOfEverything(folder, true);
        if (!form) {
            state.SkipWithError("the search of everything did not finish in time");
            return;
        }
        TForm1& f = *form;
        Settle(50);
        DropLedgerFromCache(LedgerPath(entries));
        ResetPeakResident();
        StallTally stalls;
        QElapsedTimer clock;
        double shownAt = -1;
        SetBoxAnswerer([&](const BoxRequest&) {
            if (shownAt < 0)
                shownAt = clock.nsecsElapsed() / 1e6;
            ++asked;
            return QMessageBox::No;
        });
        QTimer look;
        look.setInterval(5);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            auto* pages = preview && preview->isVisible() ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
            if (!pages || pages->pageCount() == 0)
                return;
            if (shownAt < 0)
                shownAt = clock.nsecsElapsed() / 1e6;
            preview->reject();
        });
        look.start();
        clock.start();
        SearchAction(f, "gridPreviewAction")->trigger();
        look.stop();
        SetBoxAnswerer({});
        if (shownAt < 0) {
            state.SkipWithError("the preview showed nothing");
            return;
        }
        state.SetIterationTime(shownAt / 1000);
        stalls.finish();
        counters.add(stalls);
        peakMiB = std::max(peakMiB, StatusKiB("VmHWM:") / 1024.0);
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["rss_peak_MiB"] = peakMiB;
    state.counters["asked_instead"] = asked;
}

// A day whose copy no ledger folder holds: the daily copy runs afresh for it.
const QDate kBackupDay(2001, 2, 3);

// arg 1: what the user does while the day's copy of the ledger is written: 0 saves an entry dated
// today, 1 runs the search of everything, 2 saves, undoes, saves again and undoes again (each
// save by the window makes the copy start over). The time runs from the first click until the
// last answer is painted; copy_ms is how long the copy took, copying_at_end whether it was still
// under way when the answer was there.
void BM_DuringBackup(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const int variant = static_cast<int>(state.range(1));
    const QString folder = LedgerFolder(entries);
    const QString copy = DailyBackupPath(LedgerPath(entries), kBackupDay);
    WindowCounters counters;
    double copyMsecs = 0;
    int stillCopying = 0;
    for (auto _ : state) {
        int found = 0;
        std::unique_ptr<TForm1> form;
        if (variant == 1) {
            form = StartedWindow(folder);
            SetSearchFilters(*form, kSearchFrom, kSearchTo, QString());
        } else {
            form = WindowReadyToSave(folder, 0, found);
        }
        if (!form) {
            state.SkipWithError("the window was not ready in time");
            return;
        }
        TForm1& f = *form;
        QFile::remove(copy);
        DropLedgerFromCache(LedgerPath(entries));
        QElapsedTimer copyClock;
        copyClock.start();
        f.dailyBackup->start(f.conn.path(), kBackupDay);
        // The copy is under way when the user acts.
        Settle(100);
        StallTally stalls;
        QElapsedTimer clock;
        clock.start();
        bool shown = false;
        if (variant == 1) {
            ClickSearch(f);
            shown = QTest::qWaitFor([&f] { return SearchShowsTotals(f); }, kLimitMsecs);
        } else {
            const int rounds = variant == 2 ? 2 : 1;
            shown = true;
            for (int round = 0; round < rounds && shown; ++round) {
                if (round > 0)
                    TypeNewEntry(f, EntryDay(0), QStringLiteral("12.5"));
                ClickSave(f);
                shown = QTest::qWaitFor([&f, found] { return SaveShown(f, found); }, kLimitMsecs);
                if (shown && variant == 2) {
                    ClickUndo(f);
                    shown = QTest::qWaitFor([&f, found] { return UndoShown(f, found); }, kLimitMsecs);
                }
            }
        }
        if (!shown) {
            state.SkipWithError("the answer did not show in time");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        stillCopying += f.dailyBackup->wait(0) ? 0 : 1;
        stalls.finish();
        counters.add(stalls);
        f.dailyBackup->wait();
        copyMsecs += copyClock.nsecsElapsed() / 1e6;
        if (!f.dailyBackup->result().made) {
            state.SkipWithError(qPrintable(QStringLiteral("the copy failed: ") + f.dailyBackup->result().failure));
            return;
        }
        QFile::remove(copy);
        if (variant == 0) {
            ClickUndo(f);
            if (!QTest::qWaitFor([&f, found] { return UndoShown(f, found); }, kLimitMsecs)) {
                state.SkipWithError("the save could not be undone");
                return;
            }
        }
        CloseWindow(form);
    }
    counters.report(state);
    state.counters["copy_ms"] = copyMsecs / std::max(1, counters.runs);
    state.counters["copying_at_end"] = stillCopying;
}

// --- The floors --------------------------------------------------------------------------------

// A statement on the floor's connection, its values bound by position; every row is read whole.
class Query {
public:
    Query(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    Query& bind(int i, const QByteArray& text) {
        texts_.push_back(text);
        sqlite3_bind_text(stmt_, i, texts_.back().constData(), -1, SQLITE_STATIC);
        return *this;
    }
    Query& bind(int i, long long value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    // Steps through every row; the first column of the last row read.
    long long run() {
        long long first = 0;
        const int columns = sqlite3_column_count(stmt_);
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            first = sqlite3_column_int64(stmt_, 0);
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt_, c));
        }
        sqlite3_reset(stmt_);
        return first;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<QByteArray> texts_;
};

QByteArray Day(const QDate& day) { return day.toString(Qt::ISODate).toUtf8(); }

// A connection opened as the program opens one (key, journal, sync, cache), its schema read,
// after the ledger's pages left the cache.
std::unique_ptr<Database> FreshConnection(const QString& ledger) {
    DropLedgerFromCache(ledger);
    auto conn = std::make_unique<Database>();
    if (!conn->open(ledger, DefaultLedgerKey(), false))
        std::abort();
    return conn;
}

// The first or the last screen of the list in the list's order, optionally of a memo word.
void Screen(sqlite3* db, bool last, const QString& memo) {
    QByteArray sql =
        "select a.ID, a.BusiDate, b.FinaName, b.FinaProp,"
        " case when a.BusiDir=1 then a.OccurAmt else 0 end, case when a.BusiDir=2 then a.OccurAmt else 0 end,"
        " a.OccurAmt, a.MyMemo, a.BusiDir, a.Benifit, a.ItemName, a.FinaBal, a.DutyMan, a.LogMan, a.LogTime,"
        " a.DayRecNo, a.FinaRecNo, a.FinaID from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID"
        " where a.BusiDate between ?1 and ?2";
    if (!memo.isEmpty())
        sql += " and a.MyMemo like ?3";
    sql += last ? " order by a.BusiDate desc, a.DayRecNo desc, a.ID desc" : " order by a.BusiDate, a.DayRecNo, a.ID";
    sql += " limit " + QByteArray::number(kScreenRows);
    Query q(db, sql.constData());
    q.bind(1, Day(kSearchFrom)).bind(2, Day(kSearchTo));
    if (!memo.isEmpty())
        q.bind(3, ('%' + memo + '%').toUtf8());
    q.run();
}

// The count and sums of everything from 2005 to `to`: the day totals hold them, kept inside
// every write.
long long TotalsFromDays(sqlite3* db, const QDate& to) {
    Query q(db, "select sum(RecNum), sum(case when BusiDir=1 then SumAmt else 0 end),"
                " sum(case when BusiDir=2 then SumAmt else 0 end) from tFinaDaySum where BusiDate between ?1 and ?2");
    return q.bind(1, Day(kSearchFrom)).bind(2, Day(to)).run();
}

// The count and sums of the entries whose memo holds `memo`: no index helps, every memo is read.
void TotalsOfMemo(sqlite3* db, const QString& memo) {
    Query q(db, "select count(*), sum(case when BusiDir=1 then OccurAmt else 0 end),"
                " sum(case when BusiDir=2 then OccurAmt else 0 end) from tFinaDetail"
                " where BusiDate between ?1 and ?2 and MyMemo like ?3");
    q.bind(1, Day(kSearchFrom)).bind(2, Day(kSearchTo)).bind(3, ('%' + memo + '%').toUtf8()).run();
}

QString MemoOf(const benchmark::State& state) {
    if (state.range(1) < 0)
        return QString();
    return QString::fromUtf8(state.range(1) == 0 ? kCommonMemoWord : kRareMemoWord);
}

// arg 1: -1 everything, 0 the common memo word, 1 the rare one.
void BM_Search_Floor_FirstScreen(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    const QString memo = MemoOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        Screen(conn->handle(), false, memo);
    }
}

void BM_Search_Floor_Totals(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    const QString memo = MemoOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        if (memo.isEmpty())
            TotalsFromDays(conn->handle(), kSearchTo);
        else
            TotalsOfMemo(conn->handle(), memo);
    }
}

// The last screen of everything and its row number.
void BM_CtrlEnd_Floor(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        Screen(conn->handle(), true, QString());
        TotalsFromDays(conn->handle(), kSearchTo);
    }
}

void BM_Statistics_Floor(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    const char* sql = state.range(1) == static_cast<int>(StatKind::Month)
                          ? "select substr(BusiDate,1,7), sum(RecNum), sum(case when BusiDir=1 then SumAmt else 0 end),"
                            " sum(case when BusiDir=2 then SumAmt else 0 end) from tFinaDaySum"
                            " where BusiDate between ?1 and ?2 group by substr(BusiDate,1,7)"
                          : "select substr(BusiDate,1,4), sum(RecNum), sum(case when BusiDir=1 then SumAmt else 0 end),"
                            " sum(case when BusiDir=2 then SumAmt else 0 end) from tFinaDaySum"
                            " where BusiDate between ?1 and ?2 group by substr(BusiDate,1,4)";
    for (auto _ : state) {
        state.PauseTiming();
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        Query(conn->handle(), sql).bind(1, Day(QDate(kFirstYear, 1, 1))).bind(2, Day(QDate(kLastYear, 12, 31))).run();
    }
}

constexpr int kFloorAccount = 1;
constexpr long long kFloorAmount = 125'000;  // 12.5 yuan, an expense
constexpr int kFloorBatch = 999'999;

// The least a save of an expense needs: its place in the day and in the account, the account's
// later entries moved by one place and the amount, the entry, the account's balance, in one
// transaction; then what the lists show of it: the recent list's row, the balances and the
// count of everything. Returns the entry's ID.
long long FloorSave(sqlite3* db, const QDate& day) {
    Exec(db, "BEGIN IMMEDIATE");
    const long long dayRecNo =
        Query(db, "select coalesce(max(DayRecNo),0) from tFinaDetail where BusiDate=?1").bind(1, Day(day)).run() + 1;
    const long long finaRecNo = Query(db, "select coalesce(max(FinaRecNo),0) from tFinaDetail where FinaID=?1 and BusiDate<=?2")
                                    .bind(1, kFloorAccount)
                                    .bind(2, Day(day))
                                    .run() + 1;
    const long long before = Query(db, "select FinaBal from tFinaDetail where FinaID=?1 and FinaRecNo=?2")
                                 .bind(1, kFloorAccount)
                                 .bind(2, finaRecNo - 1)
                                 .run();
    Query(db, "update tFinaDetail set FinaRecNo=FinaRecNo+1, FinaBal=FinaBal-?1 where FinaID=?2 and BusiDate>?3")
        .bind(1, kFloorAmount)
        .bind(2, kFloorAccount)
        .bind(3, Day(day))
        .run();
    Query(db, "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir, FinaBal, DutyMan,"
              " LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values (?1, ?2, ?3, '食品用餐', '', '家庭共同', 1, ?4,"
              " '小甲', '管理员', ?5, ?6, ?7, ?8)")
        .bind(1, Day(day))
        .bind(2, kFloorAmount)
        .bind(3, kFloorAccount)
        .bind(4, before - kFloorAmount)
        .bind(5, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8())
        .bind(6, dayRecNo)
        .bind(7, finaRecNo)
        .bind(8, kFloorBatch)
        .run();
    const long long id = sqlite3_last_insert_rowid(db);
    Query(db, "update dFinaInfo set FinaBal=FinaBal-?1 where FinaID=?2").bind(1, kFloorAmount).bind(2, kFloorAccount).run();
    Exec(db, "COMMIT");
    Query(db, "select * from tFinaDetail where OperBatchNo=?1").bind(1, kFloorBatch).run();
    Query(db, "select FinaID, FinaName, FinaBal from dFinaInfo").run();
    TotalsFromDays(db, QDate::currentDate());
    return id;
}

// The least the undo of that save needs, and what the lists then show.
void FloorUndo(sqlite3* db, long long id) {
    Exec(db, "BEGIN IMMEDIATE");
    const QByteArray day = [&] {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "select BusiDate from tFinaDetail where ID=?1", -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, id);
        QByteArray text;
        if (sqlite3_step(stmt) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return text;
    }();
    Query(db, "delete from tFinaDetail where ID=?1").bind(1, id).run();
    Query(db, "update tFinaDetail set FinaRecNo=FinaRecNo-1, FinaBal=FinaBal+?1 where FinaID=?2 and BusiDate>?3")
        .bind(1, kFloorAmount)
        .bind(2, kFloorAccount)
        .bind(3, day)
        .run();
    Query(db, "update dFinaInfo set FinaBal=FinaBal+?1 where FinaID=?2").bind(1, kFloorAmount).bind(2, kFloorAccount).run();
    Exec(db, "COMMIT");
    Query(db, "select * from tFinaDetail where OperBatchNo=?1").bind(1, kFloorBatch).run();
    Query(db, "select FinaID, FinaName, FinaBal from dFinaInfo").run();
    TotalsFromDays(db, QDate::currentDate());
}

void BM_Save_Floor(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    const QDate day = EntryDay(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        const long long id = FloorSave(conn->handle(), day);
        state.PauseTiming();
        FloorUndo(conn->handle(), id);
        state.ResumeTiming();
    }
}

void BM_UndoSave_Floor(benchmark::State& state) {
    const QString ledger = LedgerPath(static_cast<int>(state.range(0)));
    const QDate day = EntryDay(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        long long id = 0;
        {
            auto conn = FreshConnection(ledger);
            id = FloorSave(conn->handle(), day);
        }
        auto conn = FreshConnection(ledger);
        state.ResumeTiming();
        FloorUndo(conn->handle(), id);
    }
}

// Each run starts a window and empties the cache: a few runs say enough; another number for a
// first look at a slow action.
int Runs(int usual) {
    const int asked = qEnvironmentVariableIntValue("VESTAMOR_WINDOW_RUNS");
    return asked > 0 ? asked : usual;
}

#define WINDOW(args) ->Apply(args)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(Runs(3))
#define FLOOR(args) ->Apply(args)->Unit(benchmark::kMillisecond)->Iterations(Runs(5))

void Sizes(benchmark::internal::Benchmark* b) {
    for (const int entries : {100'000, 1'000'000})
        b->Args({entries});
}

template <int... variants>
void SizesBy(benchmark::internal::Benchmark* b) {
    for (const int entries : {100'000, 1'000'000})
        for (const int variant : {variants...})
            b->Args({entries, variant});
}

BENCHMARK(BM_SearchAll) WINDOW(Sizes);
BENCHMARK(BM_MemoSearch) WINDOW((SizesBy<0, 1>));
BENCHMARK(BM_Search_Floor_FirstScreen) FLOOR((SizesBy<-1, 0, 1>));
BENCHMARK(BM_Search_Floor_Totals) FLOOR((SizesBy<-1, 0, 1>));
BENCHMARK(BM_CtrlEndThenHome) WINDOW(Sizes);
BENCHMARK(BM_CtrlEnd_Floor) FLOOR(Sizes);
BENCHMARK(BM_Statistics) WINDOW((SizesBy<2, 3>));
BENCHMARK(BM_Statistics_Floor) FLOOR((SizesBy<2, 3>));
BENCHMARK(BM_Save) WINDOW((SizesBy<0, 5>));
BENCHMARK(BM_Save_Floor) FLOOR((SizesBy<0, 5>));
BENCHMARK(BM_UndoSave) WINDOW((SizesBy<0, 5>));
BENCHMARK(BM_UndoSave_Floor) FLOOR((SizesBy<0, 5>));
BENCHMARK(BM_ExportAll) WINDOW((SizesBy<0, 1, 2>));
BENCHMARK(BM_PdfAll) WINDOW(Sizes);
BENCHMARK(BM_PreviewAll) WINDOW(Sizes);
BENCHMARK(BM_DuringBackup) WINDOW((SizesBy<0, 1, 2>));

}  // namespace

// The offscreen platform says on every window that it cannot pass size hints on; the table is
// easier to read without it.
QtMessageHandler g_messages = nullptr;

void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    g_messages(type, context, message);
}

int main(int argc, char** argv) {
    g_messages = qInstallMessageHandler(QuietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No network: the update check and the maker's page take their quiet paths.
    qputenv("VESTAMOR_SITE", "");
    QApplication app(argc, argv);
    // The window remembers places and column widths: in a folder of this run's, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
