// Every number a grid shows is whole: columns fit their widest value and footer sum, a column
// narrowed below that shows a mark and the value in a tooltip, and the widths a user drags are
// kept. Also the keyboard: Tab leaves a grid.
#include "grid_checks.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "widgets/data_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using namespace vestamor;
using vestamor::testing::ShowActive;
using vestamor::testing::TempLedger;

namespace {

// From a cent to a hundred thousand million, both signs, with totals that once came out cut.
const char* const kAmounts[] = {"0.01",          "1",         "-5",          "1619.55",
                                "-59107291.78",  "-88163694.15", "99999999999.99", "-99999999999.99",
                                "12345678901.23", "-0.01"};

Money Yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

using vestamor::testing::ExpectEveryNumberWhole;

// Ledger rows with every amount of the list, shown by a grid of the kind a case asks for.
struct GridKind {
    const char* name;
    bool footer;
    bool fixedFirst;
    bool detail;
};

class FitTest : public ::testing::TestWithParam<GridKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        int id = 0;
        for (const char* amount : kAmounts) {
            ++id;
            ledger.conn.exec(QStringLiteral("insert into tFinaDetail(BusiDate, OccurAmt, FinaID, ItemName, MyMemo,"
                                            " BusiDir, FinaBal, LogTime, DayRecNo) values"
                                            " ('2026-12-13', %1, 1, '食品用餐', '', 1, %2, '2026-12-13 23:59:59.000', %3)")
                                 .arg(Yuan(amount).units() < 0 ? -Yuan(amount).units() : Yuan(amount).units())
                                 .arg(Yuan(amount).units())
                                 .arg(id * 1000003));
        }
        ds.setSql(QStringLiteral("select * from tFinaDetail order by ID"));
        ds.setUpdateTable(QStringLiteral("tFinaDetail"));
        ds.open();
        const GridKind kind = GetParam();
        QList<GridColumn> columns;
        if (kind.fixedFirst)
            columns << GridColumn::ellipsis(34);
        GridColumn balance = GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 60);
        GridColumn amount = GridColumn::money(QStringLiteral("OccurAmt"), QStringLiteral("金额"), 60).withColor(kExpenseColor);
        GridColumn count = GridColumn::integer(QStringLiteral("DayRecNo"), QStringLiteral("笔数"), 30);
        if (kind.footer) {
            balance.withSum();
            amount.withSum();
            count.withSum();
        }
        columns << GridColumn::date(QStringLiteral("BusiDate"), QStringLiteral("日期"), 40) << amount << balance << count
                << GridColumn::date(QStringLiteral("LogTime"), QStringLiteral("记录时间"), 60)
                << GridColumn::text(QStringLiteral("ItemName"), QStringLiteral("科目"), 40);
        grid.setColumns(columns);
        grid.setDataset(&ds);
        grid.setFirstColumnFixed(kind.fixedFirst);
        grid.setFooterVisible(kind.footer);
        if (kind.detail)
            grid.setDetailWidget(new QWidget, 80);
        grid.resize(300, 400);
        grid.show();
        QApplication::processEvents();
    }

    int col(const char* field) const { return grid.columnIndex(QString::fromLatin1(field)); }
    // What a cell and a footer cell show once their column is scrolled into view.
    QString shown(int row, int column) {
        grid.scrollToColumn(column);
        QApplication::processEvents();
        return grid.shownText(row, column);
    }
    QString shown(int row, const char* field) { return shown(row, col(field)); }
    QString shownFooter(int column) {
        grid.scrollToColumn(column);
        QApplication::processEvents();
        return grid.shownFooterText(column);
    }

    TempLedger ledger;
    Dataset ds{&ledger.conn};
    DataGrid grid;
};

TEST_P(FitTest, EveryAmountDateAndSumShowsWholeInItsCell) {
    ExpectEveryNumberWhole(grid);
    // The cells hold what the ledger holds, digit for digit.
    EXPECT_EQ(shown(7, "FinaBal"), "-99999999999.99");
    EXPECT_EQ(shown(5, "FinaBal"), "-88163694.15");
    EXPECT_EQ(shown(0, "LogTime"), "2026-12-13 23:59:59");
    if (GetParam().footer) {
        Money total;
        for (const char* amount : kAmounts)
            total += Yuan(amount);
        EXPECT_EQ(shownFooter(col("FinaBal")), total.toGridText());
    }

    // Scrolled sideways a step at a time, a number partly scrolled away or under the fixed
    // column still shows whole, or as the mark, or not at all: never a part of it.
    QScrollBar* bar = grid.view()->horizontalScrollBar();
    for (int value = bar->minimum(); value <= bar->maximum(); value += 7) {
        bar->setValue(value);
        for (const char* field : {"OccurAmt", "FinaBal", "BusiDate"})
            for (int r = 0; r < grid.model()->rowCount(); ++r) {
                const QString text = grid.shownText(r, col(field));
                EXPECT_TRUE(text.isEmpty() || text == "###" || text == grid.model()->displayText(r, col(field)))
                    << field << " at " << value << ": " << text.toStdString();
            }
    }

    // After a refresh with other values the columns fit those.
    ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=FinaBal*9 where ID=8"));
    ds.refresh();
    EXPECT_EQ(shown(7, "FinaBal"), "-899999999999.91");
    ExpectEveryNumberWhole(grid);

    // An edited row that holds a wider number widens its column at once.
    ds.setRecNo(1);
    ds.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(Yuan("-999999999999.99")));
    EXPECT_EQ(shown(0, "OccurAmt"), "-999999999999.99");
    ExpectEveryNumberWhole(grid);
}

TEST_P(FitTest, ANarrowedColumnShowsAMarkAndTheWholeValueAsTooltip) {
    const int bal = col("FinaBal");
    grid.view()->setColumnWidth(bal, 50);
    grid.view()->setColumnWidth(col("BusiDate"), 40);
    QApplication::processEvents();
    EXPECT_EQ(shown(7, bal), "###");
    EXPECT_EQ(grid.cellToolTip(7, bal), "-99999999999.99");
    EXPECT_EQ(shown(0, bal), "0.01") << "what still fits shows as it is";
    EXPECT_EQ(grid.cellToolTip(0, bal), "");
    EXPECT_EQ(shown(0, "BusiDate"), "###");
    EXPECT_EQ(grid.cellToolTip(0, col("BusiDate")), "2026-12-13");
    if (GetParam().footer) {
        EXPECT_EQ(shownFooter(bal), "###");
        EXPECT_EQ(grid.footerToolTip(bal), grid.footerText(bal));
    }
    // No width ever shows a part of the number.
    for (int width = 10; width < 200; width += 3) {
        grid.view()->setColumnWidth(bal, width);
        for (int r = 0; r < grid.model()->rowCount(); ++r) {
            const QString text = shown(r, bal);
            EXPECT_TRUE(text.isEmpty() || text == "###" || text == grid.model()->displayText(r, bal))
                << width << " " << text.toStdString();
        }
    }

    // Hovering shows the tooltip where the user points.
    grid.view()->setColumnWidth(bal, 50);
    QApplication::processEvents();
    QWidget* surface = grid.cellSurface(bal);
    grid.view()->scrollTo(grid.model()->index(7, bal));
    QApplication::processEvents();
    const QPoint point = grid.cellRect(7, bal).center();
    QHelpEvent help(QEvent::ToolTip, point, surface->mapToGlobal(point));
    QApplication::sendEvent(surface, &help);
    EXPECT_EQ(QToolTip::text(), "-99999999999.99");
    QToolTip::hideText();

    // The next refresh fits the amounts again.
    ds.refresh();
    EXPECT_EQ(shown(7, bal), "-99999999999.99");
    ExpectEveryNumberWhole(grid);
}

// A grid wider than the area around it (the panel strip, the window's edge): a number half
// hidden by the area's edge shows whole, as the mark or not at all, and each one shows whole
// somewhere as the area scrolls across.
TEST_P(FitTest, ANumberHalfHiddenByAnEnclosingAreaIsNeverShownCut) {
    grid.resize(grid.view()->verticalHeader()->width() + grid.view()->horizontalHeader()->length() + 40, 400);
    QScrollArea area;
    area.resize(220, 460);
    area.setWidget(&grid);
    area.show();
    QApplication::processEvents();
    QScrollBar* bar = area.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QSet<QString> seenWhole;
    const QFontMetrics metrics(grid.view()->font());
    for (int value = bar->minimum(); value <= bar->maximum() + 8; value += 9) {
        bar->setValue(value);
        QApplication::processEvents();
        for (const char* field : {"OccurAmt", "FinaBal", "BusiDate"}) {
            for (int r = 0; r < grid.model()->rowCount(); ++r) {
                const QString whole = grid.model()->displayText(r, col(field));
                const QString text = grid.shownText(r, col(field));
                EXPECT_TRUE(text.isEmpty() || text == "###" || text == whole)
                    << field << " at " << value << ": " << text.toStdString();
                // What a cell shows fits the part of it that the area does not hide.
                QWidget* surface = grid.cellSurface(col(field));
                const QRect cell = grid.cellRect(r, col(field));
                const QRect inArea(surface->mapTo(area.viewport(), cell.topLeft()), cell.size());
                const QRect uncovered = inArea.intersected(area.viewport()->rect());
                if (!text.isEmpty()) {
                    EXPECT_LE(metrics.horizontalAdvance(text), vestamor::testing::TextRoom(grid.view(), uncovered.width()))
                        << field << " at " << value << ": " << text.toStdString();
                }
                if (text == whole)
                    seenWhole.insert(QStringLiteral("%1/%2").arg(QString::fromLatin1(field)).arg(r));
            }
            if (GetParam().footer) {
                const QString foot = grid.shownFooterText(col(field));
                EXPECT_TRUE(foot.isEmpty() || foot == "###" || foot == grid.footerText(col(field)))
                    << field << " footer at " << value << ": " << foot.toStdString();
            }
        }
    }
    EXPECT_EQ(seenWhole.size(), 3 * grid.model()->rowCount());
    area.takeWidget();
}

INSTANTIATE_TEST_SUITE_P(Kinds, FitTest,
                         ::testing::Values(GridKind{"plain", false, false, false}, GridKind{"sums", true, false, false},
                                           GridKind{"fixed_first", true, true, false},
                                           GridKind{"detail_toggle", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A long account name: the text column keeps at least its own width, is cut with an ellipsis
// only when the name is longer than it can grow to, and then shows it whole in a tooltip.
TEST(GridText, LongTextIsCutWithAnEllipsisAndShownWholeInATooltip) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    ledger.conn.exec(QStringLiteral("delete from dFinaInfo"));
    ledger.conn.exec(QStringLiteral(
        "insert into dFinaInfo(FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
        " (1, '共同账户', 0, 0, '', 0), (2, '工商银行储蓄卡尾号六六八八家庭共同备用金账户', 0, 1, '', 0)"));
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dFinaInfo order by FinaID"));
    ds.open();
    DataGrid grid;
    grid.setColumns({GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 66),
                     GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 60)});
    grid.setDataset(&ds);
    grid.resize(400, 200);
    grid.show();
    QApplication::processEvents();
    EXPECT_GE(grid.view()->columnWidth(0), 66);
    EXPECT_EQ(grid.shownText(0, 0), "共同账户");
    EXPECT_EQ(grid.cellToolTip(0, 0), "");
    const QString shown = grid.shownText(1, 0);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(grid.cellToolTip(1, 0), "工商银行储蓄卡尾号六六八八家庭共同备用金账户");
}

// Grids inside a named panel, as the program builds them.
struct NamedGrid {
    explicit NamedGrid(Dataset* ds) {
        panel.setObjectName(QStringLiteral("panelWidthTest"));
        auto* layout = new QVBoxLayout(&panel);
        grid = new DataGrid(&panel);
        grid->setObjectName(QStringLiteral("gridWidthTest"));
        layout->addWidget(grid);
        grid->setColumns({GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 66),
                          GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 60).withSum(),
                          GridColumn::text(QStringLiteral("MyMemo"), QStringLiteral("备注"), 60)});
        grid->setDataset(ds);
        panel.resize(500, 300);
        panel.show();
        QApplication::processEvents();
    }
    QWidget panel;
    DataGrid* grid = nullptr;
};

// Drags the right border of a column's header section by `dx` pixels with the mouse.
void DragBorder(DataGrid* grid, int column, int dx) {
    QHeaderView* header = grid->view()->horizontalHeader();
    QWidget* surface = header->viewport();
    const QPoint from(header->sectionViewportPosition(column) + header->sectionSize(column) - 1, header->height() / 2);
    const QPoint to = from + QPoint(dx, 0);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(surface->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

void ForgetWidths() {
    const QString app = QCoreApplication::applicationName();
    QSettings(app, app).remove(QStringLiteral("gridColumns"));
}

TEST(GridWidths, WidthsDraggedByTheUserAreKeptForTheNextRun) {
    ForgetWidths();  // nothing from an earlier test
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    Dataset ds(&ledger.conn);
    ds.setSql(QStringLiteral("select * from dFinaInfo order by FinaID"));
    ds.open();
    int memoWidth = 0;
    int nameWidth = 0;
    {
        NamedGrid first(&ds);
        DataGrid* grid = first.grid;
        nameWidth = grid->view()->columnWidth(0);
        DragBorder(grid, 2, 57);
        memoWidth = grid->view()->columnWidth(2);
        ASSERT_GT(memoWidth, 60 + 40) << "the drag widened the column";
        // Widths set by the program itself are not the user's and are not kept.
        grid->view()->setColumnWidth(0, 200);
        ds.refresh();
        EXPECT_EQ(grid->view()->columnWidth(2), memoWidth) << "a refresh keeps the user's width";
    }
    NamedGrid second(&ds);
    EXPECT_EQ(second.grid->view()->columnWidth(2), memoWidth);
    EXPECT_EQ(second.grid->view()->columnWidth(0), nameWidth);

    // An amount column dragged narrower shows the mark until the next refresh fits it again.
    ds.close();
    ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaBal=-999999999999900"));
    ds.open();
    const int bal = second.grid->columnIndex(QStringLiteral("FinaBal"));
    const int fitted = second.grid->view()->columnWidth(bal);
    DragBorder(second.grid, bal, -(fitted - 50));
    EXPECT_LT(second.grid->view()->columnWidth(bal), fitted);
    EXPECT_EQ(second.grid->shownText(0, bal), "###");
    EXPECT_EQ(second.grid->shownFooterText(bal), "###");
    ds.refresh();
    EXPECT_EQ(second.grid->view()->columnWidth(bal), fitted);
    ForgetWidths();
}

// Two line edits around a grid, as a panel has controls before and after its grid.
struct TabFixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        ds.setSql(QStringLiteral("select * from dFinaInfo order by FinaID"));
        ds.setUpdateTable(QStringLiteral("dFinaInfo"));
        ds.open();
        auto* layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        grid = new DataGrid(&window);
        after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        grid->setColumns({GridColumn::text(QStringLiteral("FinaName"), QStringLiteral("账户"), 66),
                          GridColumn::money(QStringLiteral("FinaBal"), QStringLiteral("余额"), 60).withSum(),
                          GridColumn::lookupColumn(QStringLiteral("FinaProp"), QStringLiteral("类型"), AccountTypeLookup(), 62)});
        grid->setDataset(&ds);
        ASSERT_TRUE(ShowActive(&window));
    }
    TempLedger ledger;
    Dataset ds{&ledger.conn};
    QWidget window;
    QLineEdit* before = nullptr;
    DataGrid* grid = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(TabFixture, TabAndShiftTabLeaveTheGridFromACellOrAnOpenEditor) {
    grid->view()->setFocus();
    grid->view()->setCurrentIndex(grid->model()->index(0, 0));
    QTest::keyClick(grid->view(), Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "Tab went to " << QApplication::focusWidget()->metaObject()->className();

    grid->view()->setFocus();
    QTest::keyClick(grid->view(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(before->hasFocus());

    // From an open editor: what was typed is kept, then the focus leaves.
    grid->editCell(0, QStringLiteral("FinaName"));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "wallet");
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(after->hasFocus());
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex(QStringLiteral("FinaName"))).toString(), "wallet");

    grid->editCell(0, QStringLiteral("FinaProp"));
    QWidget* combo = QApplication::focusWidget();
    ASSERT_NE(combo, grid->view());
    QTest::keyClick(combo, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_TRUE(before->hasFocus());
}

}  // namespace
