// A year of a busy household's bills, 5 000 rows each: an Alipay CSV in GB18030 and a WeChat
// workbook, read and judged (ReadBill, then PlanBill) as an import does before its preview
// shows. Each beside a floor, the least work any reader must do: the file's bytes read once and
// decoded (the CSV's text from GB18030; every file inside the workbook unpacked).

#include "bills/bill_read.h"
#include "bills/bill_verdict.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <memory>

using namespace vestamor;

namespace {

// Each bill is written with this many data rows. ReadAndPlan skips with an error unless the read
// bill holds exactly this many, and every benchmark reports it as the items processed per
// iteration, so the rates of the readers and their floors compare row for row.
constexpr int kRows = 5000;

// Rows of every kind a bill has, in turn: purchases, income, moving one's own money, refunds.
struct BillFilesOnDisk {
    // QTemporaryDir removes its directory and the two files when it is destroyed; since Files()
    // holds the one instance in a static, the files last until the program exits.
    QTemporaryDir dir;
    QString alipay;
    QString wechat;

    // The paths are set first because both writers read them; once the constructor returns, both
    // files are on disk.
    BillFilesOnDisk() {
        alipay = dir.filePath(QStringLiteral("alipay_record.csv"));
        wechat = dir.filePath(QStringLiteral("wechat.xlsx"));
        writeAlipay();
        writeWeChat();
    }

    // Twenty-three lines of preamble, then the header row, then kRows rows cycling on i % 5: 0 and
    // 1 purchases, 2 income, 3 a move marked 不计收支, 4 a refund. Every line ends in a comma, cells
    // carry a trailing space and order numbers a tab, so the reader must trim them.
    void writeAlipay() const {
        QString text = QStringLiteral("------------------------------------------------------------------------------------,\n"
                                      "导出信息：,\n姓名：张三,\n");
        for (int i = 0; i < 20; ++i)
            text += QStringLiteral("说明第%1行,\n").arg(i);
        text += QStringLiteral("交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n");
        const QDateTime start(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 0; i < kRows; ++i) {
            // Rows lie 6000 seconds apart, so 5000 rows span 30 000 000 seconds, about 347 days.
            const QString time = start.addSecs(i * 6000LL).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QString order = QStringLiteral("2024%1220014000%2").arg(i, 6, 10, QLatin1Char('0')).arg(i, 10, 10, QLatin1Char('0'));
            switch (i % 5) {
            case 0:
            case 1:
                // The amount is 10 + i % 97 yuan plus 0.16; for example i = 100 gives 3 + 10, that
                // is "13.16". Every %2 takes i.
                text += QStringLiteral("%1 ,餐饮美食 ,商户%2 ,m%2@shop.com ,商品%2 ,支出 ,%3 ,花呗&红包 ,交易成功 ,%4\t,M%2\t,,\n")
                            .arg(time).arg(i).arg(QString::number(10 + i % 97) + QStringLiteral(".16"), order);
                break;
            case 2:
                text += QStringLiteral("%1 ,收入 ,某公司 , ,报销 ,收入 ,%2.00 ,余额 ,交易成功 ,%3\t,,,\n").arg(time).arg(100 + i % 50).arg(order);
                break;
            case 3:
                text += QStringLiteral("%1 ,投资理财 ,余额宝 ,/ ,转入余额宝 ,不计收支 ,50.00 ,余额 ,交易成功 ,%2\t,,,\n").arg(time, order);
                break;
            default: {
                // A refund of part of the purchase four rows up.
                const QString purchase = QStringLiteral("2024%1220014000%2").arg(i - 4, 6, 10, QLatin1Char('0')).arg(i - 4, 10, 10, QLatin1Char('0'));
                // When i % 5 == 4, i - 4 is a multiple of 5 and so always a purchase row; for
                // example row 4 refunds 5.00 of row 0.
                text += QStringLiteral("%1 ,退款 ,商户%2 , ,退款-商品%2 ,不计收支 ,5.00 ,余额 ,退款成功 ,%3_R\t,,,\n").arg(time).arg(i - 4).arg(purchase);
                break;
            }
            }
        }
        QFile file(alipay);
        // Nothing is written if the file won't open.
        if (file.open(QIODevice::WriteOnly)) {
            // The text is held as UTF-16 and leaves as GB18030 bytes, which the reader must
            // decode.
            QStringEncoder encoder("GB18030");
            file.write(encoder(text));
        }
    }

    // Column 0 of rows 0 to 15 holds the preamble, row 16 the header, and rows from 17 the data.
    // The amount goes in as a number cell, not text. Rows with i % 7 == 3 are neutral, those with
    // i % 7 == 5 income, and the rest spending; for example i = 33 is income and, being a multiple
    // of 11, refunded as well.
    void writeWeChat() const {
        // Held in a local so the pointer passed to workbook_new stays valid during the call.
        const QByteArray name = wechat.toUtf8();
        lxw_workbook* book = workbook_new(name.constData());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        auto text = [sheet](int r, int c, const QString& value) {
            // The temporary UTF-8 array lives until the end of the full expression, so its pointer
            // stays valid through the call.
            worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), value.toUtf8().constData(), nullptr);
        };
        text(0, 0, QStringLiteral("微信支付账单明细"));
        text(1, 0, QStringLiteral("微信昵称：[小明]"));
        for (int i = 2; i < 16; ++i)
            text(i, 0, QStringLiteral("说明第%1行").arg(i));
        const QStringList header = QStringLiteral("交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注")
                                       .split(QLatin1Char(','));
        for (int c = 0; c < header.size(); ++c)
            text(16, c, header[c]);
        const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
        for (int i = 0; i < kRows; ++i) {
            const int r = 17 + i;
            const bool neutral = i % 7 == 3;
            const bool income = i % 7 == 5;
            text(r, 0, start.addSecs(i * 6000LL).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            text(r, 1, neutral ? QStringLiteral("零钱通转入") : income ? QStringLiteral("微信红包") : QStringLiteral("商户消费"));
            text(r, 2, QStringLiteral("商户%1").arg(i % 300));
            text(r, 3, QStringLiteral("商品%1").arg(i));
            text(r, 4, neutral ? QStringLiteral("/") : income ? QStringLiteral("收入") : QStringLiteral("支出"));
            // A double of 10 + i % 97 + 0.16; for example i = 3 gives 13.16.
            worksheet_write_number(sheet, static_cast<lxw_row_t>(r), 5, 10 + (i % 97) + 0.16, nullptr);
            text(r, 6, QStringLiteral("零钱"));
            text(r, 7, i % 11 == 0 ? QStringLiteral("已退款(￥1.00)") : QStringLiteral("支付成功"));
            // "42000" followed by i padded to 20 digits, 25 characters in all.
            text(r, 8, QStringLiteral("42000%1").arg(i, 20, 10, QLatin1Char('0')));
            text(r, 9, QStringLiteral("/"));
            text(r, 10, QStringLiteral("/"));
        }
        // The workbook is only written to disk here, and book is freed.
        workbook_close(book);
    }
};

// Written once, on the first benchmark's setup, outside any timed loop.
const BillFilesOnDisk& Files() {
    // This is a function-local static, so it is built once, on the first call, and initialised
    // thread-safely.
    static const BillFilesOnDisk files;
    return files;
}

void ReadAndPlan(benchmark::State& state, const QString& path) {
    // Makes sure both files exist before the timed loop starts.
    benchmark::DoNotOptimize(Files());
    for (auto _ : state) {
        auto read = ReadBill(path);
        // A null pointer here means ReadBill returned something other than a BillFile.
        const auto* bill = std::get_if<BillFile>(&read);
        if (!bill || bill->rows.size() != kRows) {
            state.SkipWithError("the bill did not read whole");
            // SkipWithError doesn't leave the loop by itself, so the return is needed.
            return;
        }
        const BillPlan plan = PlanBill(*bill);
        benchmark::DoNotOptimize(plan.verdicts.size());
    }
    // Counts rows, so the report shows rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

QByteArray BytesOf(const QString& path) {
    QFile file(path);
    // An empty array stands for a file that failed to open.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_AlipayCsvReadAndPlan(benchmark::State& state) { ReadAndPlan(state, Files().alipay); }

void BM_AlipayCsvFloor(benchmark::State& state) {
    benchmark::DoNotOptimize(Files());
    for (auto _ : state) {
        // The decoder keeps state between calls, so a fresh one each iteration starts every decode
        // clean.
        QStringDecoder decoder("GB18030");
        const QString text = decoder(BytesOf(Files().alipay));
        benchmark::DoNotOptimize(text.size());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WeChatXlsxReadAndPlan(benchmark::State& state) { ReadAndPlan(state, Files().wechat); }

void BM_WeChatXlsxFloor(benchmark::State& state) {
    benchmark::DoNotOptimize(Files());
    for (auto _ : state) {
        const QByteArray bytes = BytesOf(Files().wechat);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
        zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        zip_error_fini(&error);
        if (!zip) {
            zip_source_free(source);
            state.SkipWithError("the workbook did not open");
            return;
        }
        zip_int64_t unpacked = 0;
        // One 64 KiB buffer is reused for every entry, and only the count of bytes unpacked is
        // kept.
        QByteArray buffer(1 << 16, Qt::Uninitialized);
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            // Reads until zip_fread returns 0 at the end or -1 on error; an entry that failed to
            // open is passed over.
            for (zip_int64_t got; file && (got = zip_fread(file, buffer.data(), static_cast<zip_uint64_t>(buffer.size()))) > 0;)
                unpacked += got;
            if (file)
                zip_fclose(file);
        }
        // Closes the archive without writing anything back, which also releases the source.
        zip_discard(zip);
        benchmark::DoNotOptimize(unpacked);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

BENCHMARK(BM_AlipayCsvReadAndPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlipayCsvFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeChatXlsxReadAndPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeChatXlsxFloor)->Unit(benchmark::kMillisecond);

// Defines main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
