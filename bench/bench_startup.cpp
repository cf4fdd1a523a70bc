// Opening the program on a lifetime ledger: from creating the main window to an idle window with
// the account list, the statistics, the settings and the editor filled (the login answered at
// once), beside the least work the same first window needs: opening the file with its key and
// reading the account list and the statistics of the last eight days.

#include "bench_ledger_builder.h"
#include "data/data_file.h"
#include "data/database.h"
#include "shell/main_form.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlcipher/sqlite3.h>

#include <map>
#include <memory>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

// A ledger folder per size, built once and closed again so that each start opens it anew.
const QString& LedgerFolder(int entries) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> built;
    auto& slot = built[entries];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        Database conn;
        MakeBenchLedger(slot->path(), conn, entries);
    }
    static QString path;
    path = slot->path();
    return path;
}

void BM_OpenProgram(benchmark::State& state) {
    const QString folder = LedgerFolder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<TForm1>(TForm1::Options{folder});
        form->runGuide = [] {};
        form->runLogin = [](Database&, QString& userName) {
            userName = QStringLiteral("管理员");
            return true;
        };
        if (!form->FormCreate())
            std::abort();
        form->show();
        QCoreApplication::processEvents();
        state.PauseTiming();
        form.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenProgram_Floor(benchmark::State& state) {
    const QString folder = LedgerFolder(static_cast<int>(state.range(0)));
    const QByteArray from = QDate::currentDate().addDays(-7).toString(Qt::ISODate).toUtf8();
    const QByteArray to = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        Database conn;
        bool firstRun = false;
        if (!OpenDataFileIn(folder, conn, firstRun))
            std::abort();
        Exec(conn.handle(), "select FinaID, FinaName, FinaBal, FinaProp, IsDel from dFinaInfo order by FinaID");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(conn.handle(),
                           "select BusiDate, sum(case when BusiDir=1 then OccurAmt else 0 end),"
                           " sum(case when BusiDir=2 then OccurAmt else 0 end) from tFinaDetail"
                           " where BusiDate between ?1 and ?2 group by BusiDate",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, from.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, to.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        state.PauseTiming();
        conn.close();
        state.ResumeTiming();
    }
}

#define STARTUP ->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5)
BENCHMARK(BM_OpenProgram) STARTUP;
BENCHMARK(BM_OpenProgram_Floor) STARTUP;

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
