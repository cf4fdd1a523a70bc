// The lists of every panel, in the main window as the program builds it, exported through their
// pop-up menus and read back: each file holds the list's rows and sums as the grid has them. The
// search prints to a PDF of numbered pages.
#include "export_files.h"
#include "find_child.h"
#include "gui_helpers.h"
#include "save_dialog_answer.h"

#include "accounts/fina_list.h"
#include "accounts/fina_list_panel.h"
#include "data/dataset.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_edit_panel.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "reports/fina_stat_panel.h"
#include "settings/sys_cfg_panel.h"
#include "shell/main_form.h"
#include "widgets/data_grid.h"
#include "widgets/grid_export.h"
#include "widgets/grid_print.h"
#include "widgets/grid_report.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPainter>
#include <QPicture>
#include <QProcess>
#include <QTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

// One ledger entry to post: its date as days before today, account, direction (1 expense, 2
// income, as the test sums show), and amount, item, beneficiary and memo as text.
struct Entry {
    int daysAgo;
    int finaId;
    int busiDir;
    const char* amount;
    const char* itemName;
    const char* benifit;
    const char* memo;
};

// Memos that CSV must quote, a beneficiary named like the filters' "全部", amounts with four
// decimals, and an account spent below zero.
const Entry kEntries[] = {
    {0, 1, 2, "1234.5678", "工资", "全部", "say \"hi\", ok"},
    {0, 2, 1, "12.3456", "食品用餐", "孩子", "line one\nline two"},
    {1, 1, 1, "0.0015", "其他支出", "小乙", "a,b,c"},
    {2, 1, 1, "99999999999.99", "房屋贷款", "家庭共同", ""},
    {3, 1, 2, "100", "奖金", "小甲", "全部"},
};

class ReportWindow : public ::testing::Test {
protected:
    // The program's data lives in folder. The guide is skipped, and the login always succeeds as
    // "管理员", so FormCreate runs without dialogs.
    ReportWindow() : form({folder.path()}) {
        form.runGuide = [] {};
        form.runLogin = [](Database&, QString& user) {
            user = QStringLiteral("管理员");
            return true;
        };
    }
    // Account 2 has a comma and quotes in its name and a line break in its memo, so exports must
    // escape them. Its type is 1 and its balance starts at 0. dIDInfo's FinaID counter is set to 2
    // to match this account inserted by hand.
    void SetUp() override {
        ASSERT_TRUE(form.FormCreate());
        ASSERT_TRUE(ShowActive(&form));
        today = QDate::currentDate();
        form.conn.exec(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
                                      " (2, '信用卡, \"主卡\"', 0, 1, '透支\n还款日 5 日', 0)"));
        form.conn.exec(QStringLiteral("update dIDInfo set IDValue=2 where IDType='FinaID'"));
        for (const Entry& e : kEntries)
            post(e);
        // Each panel's list is then opened with the posted entries. The accounts, the recent
        // entries and the expense settings come from the "btnSysCfgPay" button. The statistics are
        // by day, and the search covers every direction over the last seven days. processEvents
        // lets the grids settle before the tests read them.
        OpenFinaList(*form.accountList()->accountRows);
        form.editor()->ReopenRecentList();
        Child<QAbstractButton>(form.settingsEditor(), "btnSysCfgPay")->click();
        form.statistics()->RefreshStat(StatKind::Day);
        FindFilter all;
        all.dirIndex = FindAll;
        all.from = today.addDays(-7).toString(QStringLiteral("yyyy-MM-dd"));
        all.to = today.toString(QStringLiteral("yyyy-MM-dd"));
        form.search()->showFind(all);
        QApplication::processEvents();
    }

    // The entry goes through NewFinaEdit and SaveFinaEdit under the form's OperBatchNo, as the
    // program saves an entry. Money::parse keeps all four decimals of each amount.
    void post(const Entry& e) {
        Dataset edit(&form.conn);
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDate"), today.addDays(-e.daysAgo));
        edit.setValue(QStringLiteral("FinaID"), e.finaId);
        edit.setValue(QStringLiteral("BusiDir"), e.busiDir);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(*Money::parse(QString::fromLatin1(e.amount))));
        edit.setValue(QStringLiteral("ItemName"), QString::fromUtf8(e.itemName));
        edit.setValue(QStringLiteral("Benifit"), QString::fromUtf8(e.benifit));
        edit.setValue(QStringLiteral("MyMemo"), QString::fromUtf8(e.memo));
        edit.setValue(QStringLiteral("DutyMan"), QStringLiteral("管理员"));
        SaveFinaEdit(edit, form.OperBatchNo, QStringLiteral("管理员"));
    }
    // Uses the yyyy-MM-dd form that the proposed file names and the PDF's date range use.
    QString day(int daysAgo) const { return today.addDays(-daysAgo).toString(QStringLiteral("yyyy-MM-dd")); }
    // Expanding statistics row 0 fills the breakdown grid, which the export test also checks. The
    // assertion ensures the grid has rows.
    void expandFirstStatRow() {
        form.statistics()->gridPart()->setRowExpanded(0, true);
        ASSERT_GT(form.statistics()->breakdown()->recordCount(), 0);
        QApplication::processEvents();
    }

    // Exports `grid` through its "导出…" entry and answers the path of the file written.
    QString exportThroughMenu(DataGrid* grid) {
        // Triggering the action asks saveDialog for a path, which records the proposed name. If no
        // name was proposed, value() gives an empty name and the path is the out folder itself.
        grid->exportAction()->trigger();
        return out.filePath(proposedNames.value(proposedNames.size() - 1));
    }

    // folder holds the program's data files; out receives every exported file.
    QTemporaryDir folder;
    QTemporaryDir out;
    TForm1 form;
    QDate today;
    QStringList proposedNames;
    // Each save dialog is answered with out plus the file name the program proposed. This keeps
    // the names comparable and puts the files where the test reads them.
    SaveDialogAnswer saveDialog{[this](const QString& proposed) {
        proposedNames << QFileInfo(proposed).fileName();
        return out.filePath(QFileInfo(proposed).fileName());
    }};
};

// The CSV holds the grid's shown columns in their order on screen with their titles, then each of
// the model's rows (amounts exactly, as plain numbers), then the footer's sums.
void ExpectCsvIsTheGrid(const QList<QStringList>& records, const DataGrid& grid) {
    // Columns are walked in on-screen order, and hidden ones are skipped. The Ellipsis button
    // column is not written, but its footer text is kept: the first written column's sum cell
    // takes it when that column has no footer of its own.
    const DatasetModel* model = grid.model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    QList<int> columns;
    QStringList titles;
    QString buttonFooter;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (grid.view()->isColumnHidden(c))
            continue;
        if (model->column(c).kind == ColumnKind::Ellipsis) {
            buttonFooter = grid.footerText(c);
            continue;
        }
        columns << c;
        titles << model->column(c).title;
    }
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.first(), titles);
    // The expected count is one title row, then every model row, then one sums row if the footer
    // shows. For example, five entries with a footer give 7 records.
    const int footerRows = grid.footerVisible() ? 1 : 0;
    ASSERT_EQ(records.size(), 1 + model->rowCount() + footerRows);
    // An amount cell is empty for zero. Otherwise it is a plain number with at most four decimals,
    // such as -12.3456, and it parses back to exactly the grid's amount.
    static const QRegularExpression plainNumber(QStringLiteral("^-?[0-9]+(\\.[0-9]{1,4})?$"));
    auto expectAmount = [](const QString& field, const Money& amount, const std::string& where) {
        if (amount.isZero()) {
            EXPECT_EQ(field, QString()) << where;
            return;
        }
        EXPECT_TRUE(plainNumber.match(field).hasMatch()) << where << ": " << field.toStdString();
        EXPECT_EQ(Money::parse(field), amount) << where << ": " << field.toStdString();
    };
    for (int r = 0; r < model->rowCount(); ++r) {
        const QStringList& fields = records[r + 1];
        ASSERT_EQ(fields.size(), columns.size()) << "row " << r;
        for (int i = 0; i < columns.size(); ++i) {
            const int c = columns[i];
            const std::string where = "row " + std::to_string(r) + " " + model->column(c).field.toStdString();
            // A null raw value counts as zero, so its cell must be empty. Other columns must match
            // the model's display text.
            if (model->column(c).kind == ColumnKind::Money) {
                const QVariant raw = model->rawValue(r, c);
                expectAmount(fields[i], raw.isNull() ? Money() : Dataset::coerce(FieldKind::Money, raw).value<Money>(),
                             where);
            } else {
                EXPECT_EQ(fields[i], model->displayText(r, c)) << where;
            }
        }
    }
    if (!footerRows)
        return;
    const QStringList& sums = records.last();
    ASSERT_EQ(sums.size(), columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        const GridColumn& col = model->column(c);
        const std::string where = "footer " + col.field.toStdString();
        // Money sums are compared by value and count sums as integers. The first column, having no
        // footer, takes the button column's text, and every other column takes its footer text.
        if (col.footer == FooterKind::Sum && col.kind == ColumnKind::Money)
            expectAmount(sums[i], grid.footerValue(c).value<Money>(), where);
        else if (col.footer == FooterKind::Sum)
            EXPECT_EQ(sums[i], QString::number(grid.footerValue(c).toLongLong())) << where;
        else if (i == 0 && col.footer == FooterKind::None)
            EXPECT_EQ(sums[i], buttonFooter) << where;
        else
            EXPECT_EQ(sums[i], grid.footerText(c)) << where;
    }
}

TEST_F(ReportWindow, EveryListExportsItsRowsAndSums) {
    expandFirstStatRow();
    const QList<DataGrid*> grids = {form.accountList()->gridPart(), form.statistics()->gridPart(),
                                    form.statistics()->detailGridPart(), form.search()->resultsPart(),
                                    form.editor()->recentPart(), form.settingsEditor()->gridPart()};
    for (DataGrid* grid : grids) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_GT(grid->model()->rowCount(), 0);
        const QString path = exportThroughMenu(grid);
        ExpectCsvIsTheGrid(ReadCsv(path), *grid);
    }
    EXPECT_EQ(proposedNames, QStringList({
                                 QStringLiteral("家庭成员账户.csv"),
                                 QStringLiteral("收支统计(日统计)_%1_%2.csv").arg(day(7), day(0)),
                                 QStringLiteral("账户收支_%1.csv").arg(day(0)),
                                 QStringLiteral("收支查询_%1_%2.csv").arg(day(7), day(0)),
                                 QStringLiteral("最近记录列表.csv"),
                                 QStringLiteral("支出科目.csv"),
                             }));
}

TEST_F(ReportWindow, TheSearchFileHoldsTheEntriesAsTyped) {
    // The expected values are traced from kEntries. "全部" is exported as a beneficiary's name, and
    // the memo "全部" is not read as the filter.
    const QList<QStringList> records = ReadCsv(exportThroughMenu(form.search()->resultsPart()));
    // Both directions shown: 支出 and 收入 are both written, the "..." is not.
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records.first().mid(0, 5), QStringList({"日期", "账户", "支出", "收入", "余额"}));
    auto rowWithMemo = [&records](const QString& memo) {
        for (const QStringList& r : records)
            if (r.value(records.first().indexOf(QStringLiteral("备注"))) == memo)
                return r;
        ADD_FAILURE() << "no row with memo " << memo.toStdString();
        return QStringList();
    };
    const QStringList salary = rowWithMemo(QStringLiteral("say \"hi\", ok"));
    EXPECT_EQ(salary.value(3), QStringLiteral("1234.5678"));
    EXPECT_EQ(salary.value(2), QString());
    EXPECT_EQ(salary.value(records.first().indexOf(QStringLiteral("受益人"))), QStringLiteral("全部"));
    const QStringList food = rowWithMemo(QStringLiteral("line one\nline two"));
    // The account name with its comma and quotes reads back whole, so the CSV quoted it.
    EXPECT_EQ(food.value(1), QStringLiteral("信用卡, \"主卡\""));
    EXPECT_EQ(food.value(2), QStringLiteral("12.3456"));
    // The card had nothing: it is 12.3456 below zero.
    EXPECT_EQ(food.value(4), QStringLiteral("-12.3456"));
    EXPECT_EQ(rowWithMemo(QStringLiteral("a,b,c")).value(2), QStringLiteral("0.0015"));
    EXPECT_EQ(rowWithMemo(QStringLiteral("全部")).value(3), QStringLiteral("100"));
    // The sums: expense 99999999999.99 + 12.3456 + 0.0015 = 100000000012.3371, and income
    // 1234.5678 + 100 = 1334.5678.
    EXPECT_EQ(records.last().mid(0, 4), QStringList({"合计", "", "100000000012.3371", "1334.5678"}));
}

TEST_F(ReportWindow, TheStatisticsShowANegativeDifferenceAsANumber) {
    const QList<QStringList> records = ReadCsv(exportThroughMenu(form.statistics()->gridPart()));
    ASSERT_GE(records.size(), 3);
    // Rows run by day: today, then day 1 with 0.0015 spent, then day 2 with the large expense,
    // which leaves a negative difference.
    EXPECT_EQ(records.first(), QStringList({"日期", "支出", "收入", "差额", "笔数"}));
    // Today: 1234.5678 in, 12.3456 out.
    EXPECT_EQ(records[1], QStringList({day(0), "12.3456", "1234.5678", "1222.2222", "2"}));
    EXPECT_EQ(records[3], QStringList({day(2), "99999999999.99", "", "-99999999999.99", "1"}));
    // The total difference is 1334.5678 − 100000000012.3371 = −99999998677.7693, over all 5
    // entries.
    EXPECT_EQ(records.last(), QStringList({"合计", "100000000012.3371", "1334.5678", "-99999998677.7693", "5"}));
}

TEST_F(ReportWindow, TheReportListsOfferPrintAndPdfBesideTheirOwnEntries) {
    auto texts = [](const QMenu* menu) {
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return entries;
    };
    // The print entries follow a separator after copy and export. The search adds moving up and
    // down ahead of them, and the accounts list has only copy and export.
    const QStringList report{"复制", "导出…", "-", "打印预览…", "打印…", "导出PDF…"};
    EXPECT_EQ(texts(Child<QMenu>(form.search(), "PopupMenu1")), QStringList({"上移", "下移", "-"}) + report);
    EXPECT_EQ(texts(form.statistics()->gridPart()->contextMenu()), report);
    EXPECT_EQ(texts(form.statistics()->detailGridPart()->contextMenu()), report);
    EXPECT_EQ(texts(form.accountList()->gridPart()->contextMenu()), QStringList({"复制", "导出…"}));
    // The search keeps its own menu on a right click.
    QTableView* view = form.search()->resultsPart()->view();
    // The right click is sent to the viewport at the centre of row 0, column 2, where the view
    // takes context-menu requests.
    const QPoint at = view->visualRect(view->model()->index(0, 2)).center();
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &request);
    EXPECT_TRUE(Child<QMenu>(form.search(), "PopupMenu1")->isVisible());
    EXPECT_FALSE(form.search()->resultsPart()->contextMenu()->isVisible());
    Child<QMenu>(form.search(), "PopupMenu1")->close();
}

// The text of a PDF's pages, by pdftotext. Where the font maps a glyph to a radical as well as
// to the character ("⽀" for "支", "⻚" for "页"), the text reads the radical: NFKC makes most of
// them the character again, "⻚" is mapped by hand.
QString PdfText(const QString& pdf) {
    QProcess tool;
    // -layout keeps each page's columns in place. "-" sends the text to standard output, with a
    // form feed after each page.
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(tool.waitForFinished(120000));
    return QString::fromUtf8(tool.readAllStandardOutput())
        .normalized(QString::NormalizationForm_KC)
        .replace(QChar(0x2EDA), QChar(0x9875));
}

TEST_F(ReportWindow, TheSearchPrintsToAPdfOfNumberedPages) {
    // Both poppler tools are needed: pdftoppm counts the pages and pdftotext reads them.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // Enough entries for more than one page.
    for (int i = 0; i < 90; ++i)
        post({i % 7, 1 + i % 2, 1, "3.25", "食品用餐", "孩子", "第二页的行"});
    // The 90 extra expenses of 3.25 fall on the last seven days, across accounts 1 and 2. The
    // search is reloaded so it shows them.
    form.search()->ReopenFindKeepPlace();
    QApplication::processEvents();
    Child<QAction>(form.search(), "gridPdfAction")->trigger();
    ASSERT_EQ(proposedNames.size(), 1);
    EXPECT_EQ(proposedNames[0], QStringLiteral("收支查询_%1_%2.pdf").arg(day(7), day(0)));
    const QString pdf = out.filePath(proposedNames[0]);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the file's header is checked here; its content is read through the tools below.
    EXPECT_TRUE(file.read(5) == "%PDF-");

    QProcess render;
    // At 30 dpi the page images are small. Only how many there are matters, one file per page.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-png"), pdf,
                                               out.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    const QStringList pages = QDir(out.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_GE(pages.size(), 2);
    const QImage first(out.filePath(pages.first()));
    EXPECT_FALSE(first.isNull());

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("收支查询"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1 至 %2").arg(day(7), day(0))));
    EXPECT_TRUE(text.contains(QStringLiteral("收支: 全部")));
    // pdftotext reads the page numbers without their spaces.
    const QString unspaced = QString(text).remove(QLatin1Char(' '));
    for (int page = 1; page <= pages.size(); ++page)
        EXPECT_TRUE(unspaced.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages.size()))) << page;
    // The largest amount whole, and the sums on the last page after the last row.
    EXPECT_TRUE(text.contains(QStringLiteral("99999999999.99")));
    // The search starts before the final character, so it skips the form feed that closes the last
    // page. tail is then the last page's text.
    const qsizetype lastPage = text.lastIndexOf(QChar(u'\f'), text.size() - 2);
    const QString tail = text.mid(lastPage);
    EXPECT_TRUE(tail.contains(QStringLiteral("合计"))) << tail.toStdString();
    // A sum with a third or fourth decimal is printed with every one of them.
    EXPECT_TRUE(tail.contains(QStringLiteral("100000000304.8371"))) << tail.toStdString();
}

// The printed statistics carry the chart while it is shown: the expense columns (pure blue) fill
// far more of the page than the blue amounts of the table alone.
TEST_F(ReportWindow, ThePrintedStatisticsCarryTheChartWhileItIsShown) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    DataGrid* statistics = form.statistics()->gridPart();
    int rendering = 0;
    // Each call writes a fresh PDF through the grid's own PDF action and renders its first page
    // alone (-singlefile) to a new prefix. It then counts the near-pure blue pixels.
    auto bluePixelsOfPdf = [&]() {
        auto* pdf = statistics->contextMenu()->findChild<QAction*>(QStringLiteral("gridPdfAction"),
                                                                   Qt::FindDirectChildrenOnly);
        EXPECT_NE(pdf, nullptr);
        if (!pdf)
            return -1;
        pdf->trigger();
        const QString prefix = out.filePath(QStringLiteral("stat%1").arg(++rendering));
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), out.filePath(proposedNames.last()),
                                                   prefix});
        EXPECT_TRUE(render.waitForFinished(120000));
        const QImage page(prefix + QStringLiteral(".png"));
        EXPECT_FALSE(page.isNull());
        int blue = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return blue;
    };
    const int tableOnly = bluePixelsOfPdf();
    // Clicking the chart button shows the chart before the second PDF is made.
    QTest::mouseClick(Child<QAbstractButton>(form.statistics(), "btnStatChart"), Qt::LeftButton);
    QApplication::processEvents();
    const int withChart = bluePixelsOfPdf();
    EXPECT_GT(withChart, tableOnly + 300) << tableOnly << " " << withChart;
}

}  // namespace

namespace {

// The place a chart takes in a printed report: a picture given to the report is drawn under the
// title, above the table.
TEST(GridReportChart, IsDrawnUnderTheTitle) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    QPicture chart;
    {
        // The painter is closed at the end of the block, so the picture is finished before it is
        // handed to the report.
        QPainter painter(&chart);
        painter.fillRect(QRect(0, 0, 400, 200), QColor(255, 0, 0));
    }
    RowSource rows;
    rows.columns = {{QStringLiteral("日期"), ExportKind::Date, {}}, {QStringLiteral("支出"), ExportKind::Amount, kExpenseColor}};
    // Rows are built for n = 0, 1 and 2. On the fourth call the row is set, but false ends the
    // rows, giving three amounts of 0, 1 and 2 yuan.
    rows.next = [n = 0](QVariantList& row) mutable {
        row = {QStringLiteral("2026-12-13"), QVariant::fromValue(Money::fromYuan(n))};
        return n++ < 3;
    };
    GridReport report(ReportTitle{QStringLiteral("收支统计(日统计)"), {}, {}, {}}, rows);
    report.setChart(chart);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("chart.pdf"));
    const ReportOutcome outcome = WriteReportPdf(report, pdf);
    ASSERT_TRUE(outcome.done()) << outcome.error.toStdString();
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                                               QStringLiteral("-singlefile"), pdf, out.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    const QImage page(out.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());
    // Red rows from just under the title down to above the table, across the page.
    int firstRed = -1, lastRed = -1, blueRow = -1, redWidth = 0;
    // A row of pixels counts as red when more than half the page width is red. blueRow is the
    // first row with bluish pixels after the red begins.
    for (int y = 0; y < page.height(); ++y) {
        int red = 0, blue = 0;
        for (int x = 0; x < page.width(); ++x) {
            const QColor pixel = page.pixelColor(x, y);
            red += pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
            blue += pixel.blue() > pixel.red() + 60 && pixel.blue() > pixel.green() + 60;
        }
        if (red > page.width() / 2) {
            if (firstRed < 0)
                firstRed = y;
            redWidth = std::max(redWidth, red);
            lastRed = y;
        }
        if (blue > 0 && blueRow < 0 && firstRed >= 0)
            blueRow = y;
    }
    ASSERT_GT(firstRed, 0);
    // As wide as the page less its margins, as high as the picture's proportions make it.
    EXPECT_GT(redWidth, page.width() * 8 / 10);
    // The picture is 400 by 200, so when drawn across the page its height is half its width,
    // within 3 pixels.
    EXPECT_NEAR(lastRed - firstRed + 1, redWidth / 2.0, 3);
    // The amounts, in the expense colour, come after it.
    EXPECT_GT(blueRow, lastRed);
}

TEST_F(ReportWindow, ThePrintPreviewShowsTheStatisticsPages) {
    int previewPages = -1;
    bool seen = false;
    // The preview is modal: it is read and closed from inside its own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        if (!preview || preview->pageCount() == 0)
            return;
        seen = true;
        previewPages = preview->pageCount();
        dialog->reject();
    });
    poll.start(20);
    // If the preview never shows pages, any modal window is closed after a minute so the test
    // ends.
    QTimer::singleShot(60000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // The statistics grid's own entry, not the one of the breakdown grid inside it.
    auto* entry = form.statistics()->gridPart()->contextMenu()->findChild<QAction*>(QStringLiteral("gridPreviewAction"),
                                                                                    Qt::FindDirectChildrenOnly);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(seen);
    // Four dated rows and the sums fit on one page.
    EXPECT_EQ(previewPages, 1);
}

}  // namespace
