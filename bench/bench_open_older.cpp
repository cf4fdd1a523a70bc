// Opening a lifetime ledger that an older version wrote (no day totals, none of the indexes the
// statistics and breakdowns read), as the program does up to its login: the day totals built
// before anyone reads the figures, the indexes over the entries left for after the login. Beside
// it the floor, the least work the same answer needs (opening the file with its key and reading
// the entries' day, direction, account and amount once), the indexes made after the login, and
// the whole upgrade done before the login as one piece.
//
// Each run opens a fresh copy of the older file, whose pages are first dropped from the system's
// cache, in a process of its own (this program started again), so that neither the file's pages
// nor memory left by an earlier run count. The process reports the time the open took and its
// peak resident memory (peak_rss_MiB); the program's window adds its own (some 60 MiB) to that.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_upgrade.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

// What an older version lacked: the totals with their triggers, and the statistics' indexes.
const char* const kLacked[] = {
    "drop trigger TR_tFinaDaySumInsert", "drop trigger TR_tFinaDaySumDelete", "drop trigger TR_tFinaDaySumUpdate",
    "drop table tFinaDaySum", "drop table tFinaDayFinaSum", "drop index IX_tFinaDetailStat",
    "drop index IX_tFinaDetailItemDay", "drop index IX_tFinaDetailBenifitDay",
};

// In the child: makes the older ledger in `folder`. The totals go before the entries (an older
// version wrote them without), the indexes after (the builder makes them all), and the file is
// packed, as a file that never had them would be.
int MakeOlderLedger(const QString& folder, int entries) {
    Database conn;
    bool firstRun = false;
    if (!OpenDataFileIn(folder, conn, firstRun))
        return 1;
    for (int i = 0; i < 5; ++i)
        conn.exec(QString::fromLatin1(kLacked[i]));
    BuildBenchLedger(conn, entries, 42, PlainEntryTexts);
    for (int i = 5; i < 8; ++i)
        conn.exec(QString::fromLatin1(kLacked[i]));
    conn.exec(QStringLiteral("vacuum"));
    return 0;
}

long PeakRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// In the child: one way of opening the file at `path`; prints the seconds it took and the peak
// memory of the process.
int OpenInChild(const std::string& how, const QString& path) {
    QElapsedTimer took;
    took.start();
    Database conn;
    bool firstRun = false;
    if (how == "login") {
        if (!OpenDataFileAt(path, conn, firstRun, nullptr, {}, EntryIndexes::Later))
            return 1;
    } else if (how == "whole") {
        if (!OpenDataFileAt(path, conn, firstRun, nullptr, {}, EntryIndexes::AtOpen))
            return 1;
    } else if (how == "indexes") {
        if (!OpenDataFileAt(path, conn, firstRun, nullptr, {}, EntryIndexes::Later))
            return 1;
        took.restart();
        EntryIndexBuilder builder(path, DatabaseKey(), FindShapeGaps(conn).entryIndexes());
        builder.start();
        builder.wait(3'600'000);
    } else {
        if (!conn.open(path, DatabaseKey(), false))
            return 1;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(conn.handle(), "select BusiDate, BusiDir, FinaID, OccurAmt from tFinaDetail", -1, &stmt, nullptr);
        long long sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_bytes(stmt, 0) + sqlite3_column_int64(stmt, 1) + sqlite3_column_int64(stmt, 2) +
                   sqlite3_column_int64(stmt, 3);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
    std::printf("%.6f %ld\n", took.nsecsElapsed() / 1e9, PeakRssKiB());
    return 0;
}

std::string SelfPath() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Runs this program again with `arguments` and returns what it printed; stops the run when it
// fails.
std::string RunChild(const std::string& arguments) {
    const std::string command = "'" + SelfPath() + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        std::abort();
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    if (pclose(pipe) != 0) {
        std::fprintf(stderr, "%s failed\n", command.c_str());
        std::abort();
    }
    return output;
}

// The older ledger of each size, made once by a child process.
const QString& OlderLedger(int entries) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto& slot = made[entries];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        RunChild("--make-older '" + slot->path().toStdString() + "' " + std::to_string(entries));
    }
    static QString path;
    path = slot->path() + QStringLiteral("/vestamor.db");
    return path;
}

// A fresh copy of the older ledger whose pages are not in the system's cache.
QString FreshCopy(const QString& older, const QTemporaryDir& into) {
    const QString copy = into.path() + QStringLiteral("/vestamor.db");
    QFile::remove(copy);
    QFile::remove(copy + QStringLiteral("-journal"));
    if (!QFile::copy(older, copy))
        std::abort();
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    return copy;
}

void OpenOlder(benchmark::State& state, const char* how) {
    const QString& older = OlderLedger(static_cast<int>(state.range(0)));
    const QTemporaryDir run;
    double peakMiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = FreshCopy(older, run);
        state.ResumeTiming();
        const std::string output = RunChild(std::string(how) + " '" + copy.toStdString() + "'");
        double seconds = 0;
        long rssKiB = 0;
        if (std::sscanf(output.c_str(), "%lf %ld", &seconds, &rssKiB) != 2)
            std::abort();
        state.SetIterationTime(seconds);
        peakMiB = std::max(peakMiB, rssKiB / 1024.0);
    }
    state.counters["peak_rss_MiB"] = peakMiB;
}

void BM_OpenOlderToLogin(benchmark::State& state) { OpenOlder(state, "login"); }
void BM_OpenOlderToLogin_Floor(benchmark::State& state) { OpenOlder(state, "floor"); }
void BM_EntryIndexesAfterLogin(benchmark::State& state) { OpenOlder(state, "indexes"); }
void BM_OpenOlderWholeBeforeLogin(benchmark::State& state) { OpenOlder(state, "whole"); }

BENCHMARK(BM_OpenOlderToLogin)->ArgName("entries")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOlderToLogin_Floor)->ArgName("entries")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryIndexesAfterLogin)->ArgName("entries")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOlderWholeBeforeLogin)->ArgName("entries")->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--make-older") == 0)
        return MakeOlderLedger(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && argv[1][0] != '-')
        return OpenInChild(argv[1], QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
