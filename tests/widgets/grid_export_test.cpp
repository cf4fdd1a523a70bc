// A grid's rows written to CSV and Excel files and copied to the clipboard: exactly the columns
// shown in their order on screen, amounts as plain numbers with every decimal, texts with quotes,
// commas and line breaks intact, the sums row last; a cancelled or failed export leaves no file.
#include "box_recorder.h"
#include "export_files.h"
#include "save_dialog_answer.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "widgets/data_grid.h"
#include "widgets/grid_export.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <memory>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// One ledger row as the test inserts it. `amountUnits` counts ten-thousandths, so 12345678 is
// 1234.5678. `kind` 1 is expected to read as "支出" and any other value as "收入"; see ExpectedFields.
struct Row {
    const char* day;
    const char* name;
    qint64 amountUnits;  // ten-thousandths
    int count;
    int kind;
    const char* memo;
};

// Texts that CSV must quote, and amounts that a display format would round or hide.
const Row kRows[] = {
    {"2026-12-06", "say \"hi\", ok", 12345678, 3, 1, "line one\nline two"},
    {"2026-12-07", "全部", -123456, -2, 2, "a,b"},
    {"2026-12-08", "  padded  ", 1, 0, 1, "\"quoted\""},
    {"2026-12-09", "零", 0, 7, 2, ""},
    {"2026-12-10", "大额", 999999999999900, 1, 1, "cr\r\nlf"},
};

// Fixture for the export tests. It builds a table from kRows in a temporary ledger and shows it in
// a read-only DataGrid with a sums footer. It answers the save dialog with `chosenPath`, so each
// test sets that path before triggering an export.
class ExportGrid : public ::testing::Test {
protected:
    // The ledger must have opened before anything else runs. Amt is declared a money field before
    // `open()` so the dataset hands out Money values rather than raw integers.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        ledger.conn.exec(QStringLiteral(
            "create table tExport (ID integer primary key, Day text, Name text, Amt integer, Cnt integer,"
            " Kind integer, Memo text)"));
        int id = 1;
        for (const Row& r : kRows) {
            // The statement is built afresh for each row. IDs count from 1 in kRows order, which
            // is the order the select below reads them back.
            Statement insert(ledger.conn, QStringLiteral("insert into tExport values (:ID, :Day, :Name, :Amt, :Cnt,"
                                                         " :Kind, :Memo)"));
            insert.bind(":ID", id++).bind(":Day", QString::fromUtf8(r.day)).bind(":Name", QString::fromUtf8(r.name));
            insert.bind(":Amt", QVariant::fromValue(Money::fromUnits(r.amountUnits))).bind(":Cnt", r.count);
            insert.bind(":Kind", r.kind).bind(":Memo", QString::fromUtf8(r.memo));
            insert.run();
        }
        rows.setSql(QStringLiteral("select * from tExport order by ID"));
        rows.setFieldKind(QStringLiteral("Amt"), FieldKind::Money);
        rows.open();
        // Column 0 is the "..." button column and the last column, ID, starts hidden. Neither is
        // expected in an export, so the first written column is Day. Amt and Cnt carry sums, which
        // give the footer its two values.
        grid.setColumns({GridColumn::ellipsis(34),
                         GridColumn::date(QStringLiteral("Day"), QStringLiteral("日期"), 80),
                         GridColumn::text(QStringLiteral("Name"), QStringLiteral("名称"), 60),
                         GridColumn::money(QStringLiteral("Amt"), QStringLiteral("金额"), 60).withColor(kExpenseColor).withSum(),
                         GridColumn::integer(QStringLiteral("Cnt"), QStringLiteral("笔数"), 40).withSum(),
                         GridColumn::lookupColumn(QStringLiteral("Kind"), QStringLiteral("收支"), BusiDirLookup(), 40),
                         GridColumn::text(QStringLiteral("Memo"), QStringLiteral("备注"), 80),
                         GridColumn::text(QStringLiteral("ID"), QStringLiteral("编号"), 40).withVisible(false)});
        grid.setDataset(&rows);
        grid.setReadOnly(true);
        grid.setFooterVisible(true);
        grid.setFirstColumnFixed(true);
        grid.setObjectName(QStringLiteral("gridExport"));
        // The report name feeds the file name proposed by the save dialog. With no period it
        // becomes "测试.csv".
        grid.setReportName(QStringLiteral("测试"));
        grid.resize(640, 300);
        grid.show();
        QApplication::processEvents();
    }

    QString path(const char* name) const { return folder.filePath(QString::fromUtf8(name)); }
    // Hidden files are listed too, so a temporary file left behind by an export would show up in
    // the checks.
    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    TempLedger ledger;
    // Members are built in declaration order, so `ledger` must stay above `rows`, which takes its
    // connection. `rows` must stay above `grid`, which is destroyed first and so never outlives
    // its dataset.
    Dataset rows{&ledger.conn};
    DataGrid grid;
    QTemporaryDir folder;
    QString chosenPath;
    // The dialog's answer is read when the dialog asks, so a test can change `chosenPath` between
    // exports.
    SaveDialogAnswer saveDialog{[this](const QString&) { return chosenPath; }};
};

// The fields of row `r` of kRows as the CSV must hold them, in the order the columns show.
QStringList ExpectedFields(const Row& r) {
    // A zero amount is expected as an empty field, as in the row for "零". Any other amount is
    // expected as plain text with every decimal: -123456 units gives "-12.3456".
    const Money amount = Money::fromUnits(r.amountUnits);
    return {QString::fromUtf8(r.day), QString::fromUtf8(r.name), amount.isZero() ? QString() : amount.toPlainText(),
            QString::number(r.count), r.kind == 1 ? QStringLiteral("支出") : QStringLiteral("收入"),
            QString::fromUtf8(r.memo)};
}

// Only texts with a comma, a quote, a line break or a leading space are expected to be quoted.
// Inner quotes are doubled: say "hi" becomes "say ""hi""".
TEST(CsvFieldTest, QuotesOnlyWhatRfc4180Needs) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"plain", "plain"},
        {"全部", "全部"},
        {"", ""},
        {"-1234.5678", "-1234.5678"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"one\ntwo", "\"one\ntwo\""},
        {"one\r\ntwo", "\"one\r\ntwo\""},
        {" lead", "\" lead\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvField(QString::fromUtf8(c.text)), QByteArray(c.field)) << c.text;
}

// Text cells that start with =, +, -, @, a tab or a CR are expected to gain a leading apostrophe.
// Values in an Amount column and numeric values are not. Money -355000 units is expected as
// "-35.5", with its trailing zeros dropped.
TEST(SpreadsheetCellTextTest, TextsThatASpreadsheetWouldRunAreKeptAsTextAndNumbersStayNumbers) {
    const ExportColumn text{QStringLiteral("备注"), ExportKind::Text, {}};
    const ExportColumn amount{QStringLiteral("金额"), ExportKind::Amount, {}};
    const struct {
        const char* name;
        ExportColumn column;
        QVariant value;
        QString cell;
    } cases[] = {
        {"formula", text, QStringLiteral("=1+2"), QStringLiteral("'=1+2")},
        {"hyperlink", text, QStringLiteral("=HYPERLINK(\"http://x\")"), QStringLiteral("'=HYPERLINK(\"http://x\")")},
        {"phone", text, QStringLiteral("+86 138"), QStringLiteral("'+86 138")},
        {"minus text", text, QStringLiteral("-找零"), QStringLiteral("'-找零")},
        {"at", text, QStringLiteral("@SUM(1)"), QStringLiteral("'@SUM(1)")},
        {"tab", text, QStringLiteral("\tx"), QStringLiteral("'\tx")},
        {"return", text, QStringLiteral("\rx"), QStringLiteral("'\rx")},
        {"plain", text, QStringLiteral("早饭"), QStringLiteral("早饭")},
        {"negative amount", amount, QVariant::fromValue(Money::fromUnits(-355000)), QStringLiteral("-35.5")},
        {"negative number", text, QVariant::fromValue(qlonglong(-3)), QStringLiteral("-3")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpreadsheetCellText(c.column, c.value), c.cell) << c.name;
}

// The stem joins the name, start and end with underscores and writes an equal start and end once.
// The period text puts "至" between them. Each character a file name cannot hold becomes "_", so
// "?" followed by a quote gives "__". An empty title falls back to "导出".
TEST(ReportTitleTest, NamesTheFileByReportAndPeriod) {
    const struct {
        ReportTitle title;
        const char* stem;
        const char* period;
    } cases[] = {
        {{QStringLiteral("收支查询"), QStringLiteral("2026-12-06"), QStringLiteral("2026-12-13"), {}},
         "收支查询_2026-12-06_2026-12-13", "2026-12-06 至 2026-12-13"},
        {{QStringLiteral("账户收支"), QStringLiteral("2026-3"), QStringLiteral("2026-3"), {}}, "账户收支_2026-3", "2026-3"},
        {{QStringLiteral("家庭成员账户"), {}, {}, {}}, "家庭成员账户", ""},
        // Characters a file name cannot hold.
        {{QStringLiteral("a/b\\c:d*e?\"f<g>h|i\nj"), {}, {}, {}}, "a_b_c_d_e__f_g_h_i_j", ""},
        {{}, "导出", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.title.fileStem(), QString::fromUtf8(c.stem));
        EXPECT_EQ(c.title.periodText(), QString::fromUtf8(c.period));
    }
}

// The expected output is one header record, five rows and a sums record, seven in all.
TEST_F(ExportGrid, CsvHoldsTheShownColumnsTheRowsAndTheSums) {
    chosenPath = path("out.csv");
    grid.exportAction()->trigger();
    ASSERT_EQ(saveDialog.proposed().size(), 1);
    EXPECT_EQ(QFileInfo(saveDialog.proposed()[0]).fileName(), QStringLiteral("测试.csv"));

    const QList<QStringList> records = ReadCsv(chosenPath);
    ASSERT_EQ(records.size(), static_cast<int>(std::size(kRows)) + 2);
    // The "..." buttons and the hidden column are not written.
    EXPECT_EQ(records.first(), QStringList({"日期", "名称", "金额", "笔数", "收支", "备注"}));
    // Row r of kRows is record r + 1, since record 0 holds the titles.
    for (size_t r = 0; r < std::size(kRows); ++r)
        EXPECT_EQ(records[static_cast<int>(r) + 1], ExpectedFields(kRows[r])) << "row " << r;
    // The footer's "合计" sits in the first column written, the sums are exact.
    qint64 units = 0;
    int count = 0;
    for (const Row& r : kRows) {
        units += r.amountUnits;
        count += r.count;
    }
    EXPECT_EQ(records.last(), QStringList({"合计", "", Money::fromUnits(units).toPlainText(), QString::number(count), "", ""}));
    EXPECT_EQ(records.last()[2], QStringLiteral("100000001222.2123"));
    // Amounts keep all four decimals, and the 0.0001 of row 3 is written rather than rounded away.
    EXPECT_EQ(records[1][2], QStringLiteral("1234.5678"));
    EXPECT_EQ(records[2][2], QStringLiteral("-12.3456"));
    EXPECT_EQ(records[3][2], QStringLiteral("0.0001"));
}

TEST_F(ExportGrid, ColumnsFollowTheirPlaceAndVisibilityOnScreen) {
    QHeaderView* header = grid.view()->horizontalHeader();
    // Visual index 0 holds the "..." column, so moving Memo to index 1 makes it the first column
    // written.
    header->moveSection(header->visualIndex(grid.columnIndex(QStringLiteral("Memo"))), 1);
    grid.setColumnVisible(QStringLiteral("Cnt"), false);
    // ID is a text column, so the first row's ID is expected as "1".
    grid.setColumnVisible(QStringLiteral("ID"), true);
    chosenPath = path("moved.csv");
    grid.exportAction()->trigger();
    const QList<QStringList> records = ReadCsv(chosenPath);
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records.first(), QStringList({"备注", "日期", "名称", "金额", "收支", "编号"}));
    EXPECT_EQ(records[1], QStringList({"line one\nline two", "2026-12-06", "say \"hi\", ok", "1234.5678", "支出", "1"}));
    EXPECT_EQ(records.last().first(), QStringLiteral("合计"));
}

// Cells are looked up by reference. Row 0 holds the titles and row r + 1 holds kRows[r].
TEST_F(ExportGrid, XlsxHoldsNumbersAsNumbersAndTextsWhole) {
    chosenPath = path("out.xlsx");
    grid.exportAction()->trigger();
    ASSERT_TRUE(QFileInfo::exists(chosenPath));
    const QMap<QString, SheetCell> cells = ReadSheet(chosenPath);
    const QStringList titles{"日期", "名称", "金额", "笔数", "收支", "备注"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(cells.value(CellRef(0, c)).value, titles[c]) << c;
    for (size_t r = 0; r < std::size(kRows); ++r) {
        const QStringList fields = ExpectedFields(kRows[r]);
        const int line = static_cast<int>(r) + 1;
        // Day, Name, Kind and Memo must not be number cells. Dates too are expected as text.
        for (const int c : {0, 1, 4, 5}) {
            // Row 3 has an empty memo, so there is no text to compare.
            if (fields[c].isEmpty())
                continue;
            EXPECT_NE(cells.value(CellRef(line, c)).type, QStringLiteral("n")) << "row " << r << " column " << c;
            // ReadSheet reads back _xHHHH_ escapes, so a memo such as "cr\r\nlf" compares whole.
            EXPECT_EQ(cells.value(CellRef(line, c)).value, fields[c]) << "row " << r << " column " << c;
        }
        // Numbers are numbers, written with every decimal of the amount.
        EXPECT_EQ(cells.value(CellRef(line, 3)).type, QStringLiteral("n"));
        EXPECT_EQ(cells.value(CellRef(line, 3)).value, fields[3]);
        if (kRows[r].amountUnits == 0) {
            EXPECT_TRUE(cells.value(CellRef(line, 2)).value.isEmpty());
            continue;
        }
        EXPECT_EQ(cells.value(CellRef(line, 2)).type, QStringLiteral("n"));
        // Amounts are compared as Money and not as strings, so the sheet may write them with fewer
        // digits as long as the value is exact.
        EXPECT_EQ(Money::parse(cells.value(CellRef(line, 2)).value), Money::fromUnits(kRows[r].amountUnits))
            << cells.value(CellRef(line, 2)).value.toStdString();
    }
    // The header, then five rows: the sums sit on zero-based row 6.
    const int footer = static_cast<int>(std::size(kRows)) + 1;
    EXPECT_EQ(cells.value(CellRef(footer, 0)).value, QStringLiteral("合计"));
    EXPECT_EQ(cells.value(CellRef(footer, 3)).value, QStringLiteral("9"));
    EXPECT_EQ(Money::parse(cells.value(CellRef(footer, 2)).value), Money::parse(QStringLiteral("100000001222.2123")));
    // Amounts show with two to four decimals.
    EXPECT_TRUE(ZipMember(chosenPath, QStringLiteral("xl/styles.xml")).contains("formatCode=\"0.00##\""));
}

// A million rows made up as they are asked for, the way a list read from a statement hands them out.
RowSource MillionRows(const std::function<void(qint64)>& onRow) {
    RowSource source;
    source.columns = {{QStringLiteral("序号"), ExportKind::Integer, {}},
                      {QStringLiteral("金额"), ExportKind::Amount, {}},
                      {QStringLiteral("备注"), ExportKind::Text, {}}};
    source.rowCount = 1'000'000;
    source.next = [onRow, n = qint64(0)](QVariantList& row) mutable {
        if (n >= 1'000'000)
            return false;
        onRow(n);
        row = {n, QVariant::fromValue(Money::fromUnits(n * 10001)), QStringLiteral("第%1行, \"备注\"").arg(n)};
        ++n;
        return true;
    };
    source.footer = {QStringLiteral("合计"), QVariant(), QVariant()};
    return source;
}

// Run once with a CSV name and once with an XLSX name.
class CancelledExport : public ExportGrid, public ::testing::WithParamInterface<const char*> {};

// Each format is exported twice: over a file that already exists and to a name that does not exist
// yet.
TEST_P(CancelledExport, HalfwayLeavesNoFileAndTheOldOneAsItWas) {
    const QString target = path(GetParam());
    {
        std::ofstream old(target.toStdString(), std::ios::binary);
        old << "the previous export";
    }
    const QString fresh = folder.filePath(QStringLiteral("new.") + QFileInfo(target).suffix());
    for (const QString& file : {target, fresh}) {
        bool clicked = false;
        // The click happens from inside `next` while the export is asking for row 500000, so rows
        // 0 to 499999 have already been handed out. That is why at least 500000 rows are expected.
        RowSource source = MillionRows([this, &clicked](qint64 n) {
            if (n != 500'000)
                return;
            // The user presses "取消" on the progress dialog.
            auto* dialog = grid.window()->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
            ASSERT_NE(dialog, nullptr);
            auto* cancel = dialog->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            cancel->click();
            clicked = true;
        });
        const ExportOutcome outcome = WriteRowsWithProgress(source, file, grid.window());
        EXPECT_TRUE(clicked);
        EXPECT_EQ(outcome.status, ExportOutcome::Status::Cancelled);
        EXPECT_GE(outcome.rows, 500'000);
        EXPECT_LT(outcome.rows, 1'000'000);
    }
    // The cancelled export over `target` must not have touched the old contents.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous export"));
    // No partial file under the new name, no temporary file beside them.
    EXPECT_EQ(filesInFolder(), QStringList{QFileInfo(target).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Formats, CancelledExport, ::testing::Values("big.csv", "big.xlsx"));

// WriteRows is called directly with a progress callback. Returning true lets the export go on, and
// the last report must equal the full row count.
TEST_F(ExportGrid, AMillionRowsAreWrittenWhole) {
    const QString target = path("million.csv");
    RowSource source = MillionRows([](qint64) {});
    qint64 lastReport = 0;
    const ExportOutcome outcome = WriteRows(source, target, [&lastReport](qint64 rows) {
        lastReport = rows;
        return true;
    });
    ASSERT_TRUE(outcome.written()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rows, 1'000'000);
    EXPECT_EQ(lastReport, 1'000'000);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qint64 lines = 0;
    // `last` ends up as the sums line and `beforeLast` as row 999999. There are 1,000,002 lines:
    // the header, a million rows and the sums.
    QByteArray last, beforeLast;
    while (!file.atEnd()) {
        beforeLast = last;
        last = file.readLine();
        ++lines;
    }
    EXPECT_EQ(lines, 1'000'002);
    // The memo has a comma and quotes, so it is quoted and its inner quotes are doubled.
    EXPECT_EQ(beforeLast, QByteArray("999999,1000098.9999,\"第999999行, \"\"备注\"\"\"\r\n"));
    EXPECT_EQ(last, QByteArray("合计,,\r\n"));
}

TEST_F(ExportGrid, AFailedExportShowsWhyAndLeavesNoFile) {
    BoxRecorder boxes;
    // The folder "missing" does not exist, so neither file can be created. Each export should show
    // one box.
    for (const char* name : {"missing/out.csv", "missing/out.xlsx"}) {
        chosenPath = path(name);
        grid.exportAction()->trigger();
        EXPECT_FALSE(QFileInfo::exists(chosenPath));
    }
    ASSERT_EQ(boxes.shown().size(), 2);
    for (const BoxRequest& box : boxes.shown())
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("导出失败"))) << box.text.toStdString();
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// --- Rows read beside the window -------------------------------------------------------------

// A million rows that say they are read on a connection of their own: their sums and count come
// from `prepare`, as a search's do when the list has not got them yet, and every thread that
// prepares or hands out a row is noted.
struct BesideRows {
    RowSource source;
    std::shared_ptr<QSet<QThread*>> threads = std::make_shared<QSet<QThread*>>();
    std::shared_ptr<std::atomic<int>> prepared = std::make_shared<std::atomic<int>>(0);
};

// A non-null `failure` makes `prepare` throw a DbError with that text instead of filling in the
// count and the sums.
BesideRows MillionRowsBeside(const char* failure = nullptr) {
    BesideRows rows;
    rows.source = MillionRows([](qint64) {});
    // -1 leaves the row count unknown until `prepare` sets it.
    rows.source.rowCount = -1;
    rows.source.footer = {QStringLiteral("合计"), QVariant(), QVariant()};
    rows.source.besideWindow = true;
    auto threads = rows.threads;
    auto mutex = std::make_shared<QMutex>();
    // The wrapper keeps the original `next` and adds a record of the calling thread. The mutex
    // guards the set because `prepare` and `next` both write to it.
    rows.source.next = [next = rows.source.next, threads, mutex](QVariantList& row) {
        {
            const QMutexLocker lock(mutex.get());
            threads->insert(QThread::currentThread());
        }
        return next(row);
    };
    rows.source.prepare = [threads, mutex, prepared = rows.prepared, failure](RowSource& source) {
        {
            const QMutexLocker lock(mutex.get());
            threads->insert(QThread::currentThread());
        }
        ++*prepared;
        if (failure)
            throw DbError(QString::fromUtf8(failure));
        source.rowCount = 1'000'000;
        // 123456789 units is the expected sums cell, 12345.6789.
        source.footer[1] = QVariant::fromValue(Money::fromUnits(123'456'789));
    };
    return rows;
}

class BesideExport : public ExportGrid, public ::testing::WithParamInterface<const char*> {};

// The rows are read and written on a thread of their own while the window's events go on, the
// sums row read there with them; the window's thread never touches them.
TEST_P(BesideExport, IsWrittenOnAThreadOfItsOwnWhileTheWindowGoesOn) {
    // A timer ticks every 5 ms while the export runs. More than ten ticks shows that the window's
    // event loop kept turning.
    const QString target = path(GetParam());
    BesideRows rows = MillionRowsBeside();
    int turns = 0;
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
    turn.start(5);
    const ExportOutcome outcome = WriteRowsWithProgress(rows.source, target, grid.window());
    turn.stop();
    ASSERT_TRUE(outcome.written()) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rows, 1'000'000);
    EXPECT_GT(turns, 10) << "the window's events waited for the export";
    // `prepare` runs once, and every recorded thread is a single one that is not the application's
    // thread.
    EXPECT_EQ(*rows.prepared, 1);
    EXPECT_EQ(rows.threads->size(), 1);
    EXPECT_FALSE(rows.threads->contains(QApplication::instance()->thread()));
    // What the rows were read with went on the thread that read them.
    EXPECT_FALSE(rows.source.next);
    EXPECT_FALSE(rows.source.prepare);
    if (ExportFormatOf(target) == ExportFormat::Csv) {
        const QList<QStringList> records = ReadCsv(target);
        ASSERT_EQ(records.size(), 1'000'002);
        // Index 1,000,000 is the last data row, because index 0 is the header.
        EXPECT_EQ(records.at(1'000'000), (QStringList{QStringLiteral("999999"), QStringLiteral("1000098.9999"),
                                                       QStringLiteral("第999999行, \"备注\"")}));
        EXPECT_EQ(records.last(), (QStringList{QStringLiteral("合计"), QStringLiteral("12345.6789"), QString()}));
    } else {
        // The sheet's last row is the sums row read beside the window.
        const QByteArray sheet = ZipMember(target, QStringLiteral("xl/worksheets/sheet1.xml"));
        // Sheet rows count from 1: the header is 1 and the data rows are 2 to 1000001, so the sums
        // row is 1000002 and nothing comes after it.
        const qsizetype footer = sheet.indexOf("<row r=\"1000002\"");
        ASSERT_GE(footer, 0);
        EXPECT_TRUE(sheet.mid(footer).contains("<v>12345.6789</v>")) << sheet.mid(footer, 400).toStdString();
        EXPECT_EQ(sheet.indexOf("<row r=\"1000003\""), -1);
    }
    EXPECT_EQ(filesInFolder(), QStringList{QFileInfo(target).fileName()});
}

// "取消" on the progress dialog stops the thread: no file under the new name, none beside it, and
// a file that had the name stays as it was.
TEST_P(BesideExport, CancelledLeavesNoFileAndTheOldOneAsItWas) {
    const QString target = path(GetParam());
    {
        std::ofstream old(target.toStdString(), std::ios::binary);
        old << "the previous export";
    }
    BesideRows rows = MillionRowsBeside();
    bool clicked = false;
    QTimer look;
    // The timer clicks "取消" only once, and only after the dialog is visible and has reported
    // progress. The click then lands while rows are being written, not before the export has
    // started.
    QObject::connect(&look, &QTimer::timeout, [this, &clicked] {
        auto* dialog = grid.window()->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
        if (clicked || !dialog || !dialog->isVisible() || dialog->value() <= 0)
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("取消"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked = true;
    });
    look.start(5);
    const ExportOutcome outcome = WriteRowsWithProgress(rows.source, target, grid.window());
    look.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(outcome.status, ExportOutcome::Status::Cancelled);
    EXPECT_LT(outcome.rows, 1'000'000);
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("the previous export"));
    EXPECT_EQ(filesInFolder(), QStringList{QFileInfo(target).fileName()});
    // Once the export has returned, the progress dialog must be gone or hidden.
    auto* dialog = grid.window()->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Formats, BesideExport, ::testing::Values("beside.csv", "beside.xlsx"));

// A ledger that cannot be read beside the window: the export says why, and leaves no file.
TEST_F(ExportGrid, ALedgerThatCannotBeReadBesideTheWindowShowsWhyAndLeavesNoFile) {
    BoxRecorder boxes;
    // Every export now reads its rows from a source whose `prepare` throws, so the message shown
    // is expected to carry that error.
    grid.setRowSourceMaker([] { return MillionRowsBeside("无法打开账本").source; });
    chosenPath = path("beside.csv");
    grid.exportAction()->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.lastText(), QStringLiteral("导出失败: 无法打开账本"));
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// `next` never returns false, so only the sheet's row limit can end the export. The error is
// expected to name 1048576.
TEST_F(ExportGrid, AnExcelSheetRefusesMoreRowsThanItHolds) {
    RowSource source;
    source.columns = {{QStringLiteral("序号"), ExportKind::Integer, {}}};
    source.next = [n = 0](QVariantList& row) mutable {
        row = {n++};
        return true;  // never ends: the sheet's limit stops it
    };
    const ExportOutcome outcome = WriteRows(source, path("endless.xlsx"));
    EXPECT_EQ(outcome.status, ExportOutcome::Status::Failed);
    EXPECT_TRUE(outcome.error.contains(QStringLiteral("1048576"))) << outcome.error.toStdString();
    EXPECT_TRUE(filesInFolder().isEmpty());
}

// The block is first two columns by two rows: Name and Amt of rows 0 and 1.
TEST_F(ExportGrid, CtrlCCopiesTheSelectedBlockAsTabSeparatedLines) {
    grid.view()->setFocus();
    // From the name of row 0 to the amount, with Shift and the arrow keys, then a wider block
    // with Shift and a click.
    grid.view()->setCurrentIndex(grid.model()->index(0, grid.columnIndex(QStringLiteral("Name"))));
    QTest::keyClick(grid.view(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid.view(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("say \"hi\", ok\t1234.5678\n全部\t-12.3456"));

    const int memo = grid.columnIndex(QStringLiteral("Memo"));
    // The Shift-click keeps the anchor on row 0, Name, and widens the block to row 4, Memo. Day is
    // left out and the hidden ID column is not copied. Row 3's zero amount copies as an empty
    // cell.
    QTest::mouseClick(grid.cellSurface(memo), Qt::LeftButton, Qt::ShiftModifier, grid.cellRect(4, memo).center());
    QTest::keyClick(grid.view(), Qt::Key_C, Qt::ControlModifier);
    // A line break inside a text would start a row: it becomes a space.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("say \"hi\", ok\t1234.5678\t3\t支出\tline one line two\n"
                                                                   "全部\t-12.3456\t-2\t收入\ta,b\n"
                                                                   "  padded  \t0.0001\t0\t支出\t\"quoted\"\n"
                                                                   "零\t\t7\t收入\t\n"
                                                                   "大额\t99999999999.99\t1\t支出\tcr  lf"));
}

// The menu is opened by sending a context-menu event to the viewport at the cell of row 1, column
// 2.
TEST_F(ExportGrid, ThePopUpMenuOffersCopyAndExportWithTheirKeys) {
    const QPoint at = grid.cellRect(1, 2).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, grid.view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid.view()->viewport(), &request);
    QMenu* menu = grid.contextMenu();
    ASSERT_TRUE(menu->isVisible());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text() + QLatin1Char(' ') + action->shortcut().toString();
    EXPECT_EQ(entries, QStringList({"复制 Ctrl+C", "导出… Ctrl+E"}));
    menu->close();

    // Ctrl+E in the grid exports.
    chosenPath = path("by_key.csv");
    grid.view()->setFocus();
    QTest::keyClick(grid.view(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(chosenPath));

    // A panel's own menu gets the same two entries after its own.
    QMenu own;
    own.addAction(QStringLiteral("上移"));
    // The standard actions follow the panel's own entry after a separator: its one action, the
    // separator, copy and export make four.
    grid.addStandardActions(&own);
    ASSERT_EQ(own.actions().size(), 4);
    EXPECT_TRUE(own.actions()[1]->isSeparator());
    EXPECT_EQ(own.actions()[2], grid.copyAction());
    EXPECT_EQ(own.actions()[3], grid.exportAction());
}

TEST_F(ExportGrid, AListReadFromElsewhereHandsOutItsOwnRows) {
    // The maker replaces the grid's own rows. `next` writes {n} and then returns whether n was
    // below 3, so the call that sees 3 writes {3} but reports no row. Only 0, 1 and 2 are
    // expected, and with no footer set there is no sums record.
    grid.setRowSourceMaker([] {
        RowSource source;
        source.columns = {{QStringLiteral("页"), ExportKind::Integer, {}}};
        source.next = [n = 0](QVariantList& row) mutable {
            row = {n};
            return n++ < 3;
        };
        return source;
    });
    chosenPath = path("paged.csv");
    grid.exportAction()->trigger();
    EXPECT_EQ(ReadCsv(chosenPath), QList<QStringList>({{"页"}, {"0"}, {"1"}, {"2"}}));
}

}  // namespace
