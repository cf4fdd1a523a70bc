// Makes a ledger like the benchmarks' (the program's own schema, never ANALYZEd, entries over
// twenty years and ten accounts) in a folder, for timing the real window on it from outside:
//   make_bench_ledger FOLDER [ENTRIES] [--memos]   (default 1 000 000)
// --memos writes categories, beneficiaries and memos as a household does (household_texts.h),
// for timing the memo search; without it every entry says the same.
// The program then opens it with --data FOLDER/vestamor.db and the password "123".

#include "bench_ledger_builder.h"
#include "household_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool memos = args.removeAll(QStringLiteral("--memos")) > 0;
    QTextStream err(stderr);
    if (args.size() < 2) {
        err << "usage: make_bench_ledger FOLDER [ENTRIES] [--memos]\n";
        return 2;
    }
    const QString folder = QDir(args.at(1)).absolutePath();
    const int entries = args.size() > 2 ? args.at(2).toInt() : 1'000'000;
    if (entries <= 0 || !QDir().mkpath(folder)) {
        err << "no such folder or count\n";
        return 2;
    }
    vestamor::Database conn;
    vestamor::bench::MakeBenchLedger(folder, conn, entries, 42,
                                     memos ? vestamor::bench::HouseholdEntryTexts : vestamor::bench::PlainEntryTexts);
    QTextStream(stdout) << QDir(folder).filePath(QStringLiteral("vestamor.db")) << '\n';
    return 0;
}
