// Importing a year of a busy household's Alipay bill (5 000 rows) into ledgers of 100 000 and
// 1 000 000 entries: the preview (the file read, each row judged and compared with the ledger,
// the rows the window then shows) and the posting (the ticked rows in one transaction with their
// links, one undo step). Beside them the floors: reading and decoding the file's bytes once,
// and the bulk posting of the same entries without links or learning. Each posting runs inside
// an outer transaction rolled back untimed, so every one starts from the same ledger.

#include "bench_ledger_builder.h"
#include "bills/bill_read.h"
#include "bills/bill_verdict.h"
#include "data/database.h"
#include "import/import_plan.h"
#include "import/import_post.h"
#include "ledger/fina_edit.h"
#include "ledger/ledger_session.h"
#include "ledger/undo_log.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace vestamor;
using namespace vestamor::bench;

namespace {

constexpr int kRows = 5000;

struct BenchLedger {
    QTemporaryDir dir;
    Database conn;
    std::unique_ptr<LedgerSession> session;
};

BenchLedger& Ledger(int entries) {
    return BenchLedgerOfSize<BenchLedger>(entries, [](BenchLedger& l) {
        l.session = std::make_unique<LedgerSession>(l.conn, 2, QStringLiteral("管理员"));
    });
}

// The ledger's last year as an Alipay bill, newest first: purchases, incomes, moves of one's own
// money and partial refunds.
const QString& BillPath() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("alipay_record.csv"));
        QString text = QStringLiteral("------------------------------------------------------------------------------------\n"
                                      "导出信息：\n姓名：张三\n");
        for (int i = 0; i < 18; ++i)
            text += QStringLiteral("说明第%1行\n").arg(i);
        text += QStringLiteral("交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n");
        const QDateTime newest(kToday, QTime(22, 0));
        for (int i = 0; i < kRows; ++i) {
            const QString time = newest.addSecs(-i * 6300LL).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QString order = QStringLiteral("2024%1").arg(i, 20, 10, QLatin1Char('0'));
            switch (i % 5) {
            case 0:
            case 1:
            case 4:
                text += QStringLiteral("%1,餐饮美食,商户%2 ,m%2@shop.com,商品%2,支出,%3.16,%4,交易成功,%5\t,M%2\t,,\n")
                            .arg(time).arg(i % 300).arg(10 + i % 97)
                            .arg(i % 2 ? QStringLiteral("余额") : QStringLiteral("招商银行储蓄卡(1234)"), order);
                break;
            case 2:
                text += QStringLiteral("%1,收入,某公司,,报销,收入,%2.00,余额,交易成功,%3\t,,,\n").arg(time).arg(100 + i % 50).arg(order);
                break;
            default:
                text += QStringLiteral("%1,投资理财,余额宝,/,转入余额宝,不计收支,50.00,余额,交易成功,%2\t,,,\n").arg(time, order);
                break;
            }
        }
        QStringEncoder gb("GB18030");
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(gb(text));
        return file;
    }();
    return path;
}

ImportProposal Preview(Database& db) {
    const auto bill = ReadBill(BillPath());
    const BillFile& file = std::get<BillFile>(bill);
    ImportOptions options;
    options.fallbackAccountId = 1;
    return ProposeImport(db, file, PlanBill(file), options);
}

void BM_ImportPreview(benchmark::State& state) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ImportProposal proposal = Preview(l.conn);
        benchmark::DoNotOptimize(proposal.rows.size());
    }
}

void BM_ImportPreview_Floor(benchmark::State& state) {
    for (auto _ : state) {
        QFile file(BillPath());
        file.open(QIODevice::ReadOnly);
        QStringDecoder gb("GB18030");
        const QString text = gb(file.readAll());
        benchmark::DoNotOptimize(text.size());
    }
}

enum class Timed { Post, BulkFloor };

void Measure(benchmark::State& state, Timed timed) {
    BenchLedger& l = Ledger(static_cast<int>(state.range(0)));
    const ImportProposal proposal = Preview(l.conn);
    QVector<LedgerEntry> entries;
    for (const ImportRow& r : proposal.rows) {
        if (r.ticked)
            entries << r.entry;
    }
    state.counters["posted"] = static_cast<double>(entries.size());
    for (auto _ : state) {
        state.PauseTiming();
        Exec(l.conn.handle(), "BEGIN IMMEDIATE");
        l.session->undoLog().clear();
        state.ResumeTiming();
        if (timed == Timed::Post)
            PostImport(*l.session, proposal);
        else
            PostEntries(l.conn, entries, 2);
        state.PauseTiming();
        Exec(l.conn.handle(), "ROLLBACK");
        state.ResumeTiming();
    }
}

void BM_ImportPost(benchmark::State& state) { Measure(state, Timed::Post); }
void BM_ImportPost_BulkFloor(benchmark::State& state) { Measure(state, Timed::BulkFloor); }

BENCHMARK(BM_ImportPreview)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPreview_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPost)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPost_BulkFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
