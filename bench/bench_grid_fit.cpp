// What fitting a grid's amount column to its widest value costs on a long list, beside the
// least the grid does anyway: turning each amount into the text it shows.
#include "common/money.h"
#include "widgets/widest_text.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QVector>

#include <benchmark/benchmark.h>

using namespace vestamor;

namespace {

// Amounts as a household ledger holds them: mostly small, now and then a large one.
QVector<Money> Amounts(int count) {
    QRandomGenerator random(20261213);
    QVector<Money> amounts;
    amounts.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 yuan = random.bounded(100) == 0 ? random.bounded(Q_INT64_C(99999999999)) : random.bounded(5000);
        amounts.append(Money::fromUnits((yuan * 10000 + random.bounded(10000)) * (random.bounded(2) ? 1 : -1)));
    }
    return amounts;
}

// arg 0: the floor, formatting every amount; arg 1: formatting and measuring the widest.
void BM_FitAmountColumn(benchmark::State& state) {
    const QVector<Money> amounts = Amounts(static_cast<int>(state.range(0)));
    const bool fit = state.range(1) != 0;
    const QFont font = QApplication::font();
    for (auto _ : state) {
        WidestText widest(font);
        qsizetype length = 0;
        for (const Money& amount : amounts) {
            const QString text = amount.toGridText();
            length += text.size();
            if (fit)
                widest.add(text);
        }
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(fit ? widest.width() : 0);
    }
    state.SetItemsProcessed(state.iterations() * amounts.size());
}

}  // namespace

BENCHMARK(BM_FitAmountColumn)
    ->ArgNames({"rows", "fit"})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
