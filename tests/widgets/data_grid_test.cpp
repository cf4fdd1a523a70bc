/*
 * Exercises DataGrid over a Dataset on a temporary ledger, driving it the way a user would: mouse
 * clicks on each column's cell surface, F2 to edit, Return, Escape, Insert and Ctrl+Delete. Each
 * test then checks the dataset, the model and, where it matters, the drawn pixels. GridTest fills
 * dFinaInfo with three accounts and shows a five-column grid with a fixed first column: an
 * ellipsis button, text, money with a colour and a sum, a lookup, and an integer with a sum. Grid
 * rows count from 0 while ds.recNo() counts from 1. A second group builds a paged list of half a
 * million numbers to test how a huge row count reaches the views.
 */
#include "box_recorder.h"
#include "temp_ledger.h"

#include "data/dataset.h"
#include "widgets/data_grid.h"
#include "widgets/drag_scroller.h"
#include "widgets/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace vestamor;
using vestamor::testing::BoxRecorder;
using vestamor::testing::TempLedger;

namespace {

// Three accounts of 0.105 each: added exactly they make 0.315, shown so; added as binary
// fractions they make 0.31499..., which would show something else.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        // Clears any rows the ledger starts with, so that exactly these three remain.
        ledger.conn.exec("delete from dFinaInfo");
        // Money is kept in ten-thousandths, so 1050 units is 0.105.
        ledger.conn.exec(
            "insert into dFinaInfo(FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel) values"
            " (1, 'cash', 1050, 0, '', 0), (2, 'card', 1050, 1, '', 0), (3, 'fund', 1050, 2, '', 0)");
        ds.setSql("select * from dFinaInfo order by FinaID");
        // Names the table that edits are written back to.
        ds.setUpdateTable("dFinaInfo");
        ds.open();
        grid.setColumns({GridColumn::ellipsis(34),
                         GridColumn::text("FinaName", "账户", 90),
                         GridColumn::money("FinaBal", "余额", 80).withColor(kIncomeColor).withSum(),
                         GridColumn::lookupColumn("FinaProp", "类型", AccountTypeLookup(), 90),
                         GridColumn::integer("FinaID", "编号", 50).withSum()});
        grid.setDataset(&ds);
        // Column 0 is drawn by a second, frozen view, which stays in place when the rows are
        // scrolled sideways.
        grid.setFirstColumnFixed(true);
        grid.resize(520, 420);
        grid.show();
        // Lets layout finish, so cellRect and geometry are final before any test clicks.
        QApplication::processEvents();
    }

    // The ellipsis column has no field name and sits at index 0.
    int col(const char* field) const { return grid.columnIndex(QString::fromLatin1(field)); }
    QString cellText(int row, const char* field) const {
        return grid.model()->index(row, col(field)).data().toString();
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {}) {
        // The click lands on the surface the grid gives for that column, at the cell's centre as
        // cellRect reports it.
        QTest::mouseClick(grid.cellSurface(column), Qt::LeftButton, mods, grid.cellRect(row, column).center());
    }
    // Opens the cell's editor with F2, as a user does.
    QWidget* openEditor(int row, int column) {
        grid.view()->setCurrentIndex(grid.model()->index(row, column));
        QTest::keyClick(grid.view(), Qt::Key_F2);
        // Returns whatever has focus after F2. This is the editor when one opened, so callers cast
        // it and check for null.
        return QApplication::focusWidget();
    }

    TempLedger ledger;
    Dataset ds{&ledger.conn};
    DataGrid grid;
};

TEST_F(GridTest, FooterSumsAreExactAndFollowEdits) {
    const int bal = col("FinaBal");
    // 3 × 1050 units gives 3150, shown as "0.315". The FinaID sum is 1 + 2 + 3 = 6.
    EXPECT_EQ(grid.footerValue(bal).value<Money>(), Money::fromUnits(3150));
    EXPECT_EQ(grid.footerText(bal), "0.315");
    EXPECT_EQ(grid.footerText(col("FinaID")), "6");
    EXPECT_EQ(grid.footerText(0), "合计");
    EXPECT_EQ(grid.footerText(col("FinaName")), "");

    auto* editor = qobject_cast<QLineEdit*>(openEditor(1, bal));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // 1234.5678 is 12,345,678 units. The sum becomes 12,345,678 + 1050 + 1050 = 12,347,778, shown
    // as "1234.7778".
    QTest::keyClicks(editor, "1234.5678");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits an editor's Return after the key
    // Model row 1 is record 2.
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.money("FinaBal"), Money::fromUnits(12345678));
    EXPECT_EQ(grid.footerValue(bal).value<Money>(), Money::fromUnits(12345678 + 2100));
    EXPECT_EQ(grid.footerText(bal), "1234.7778");

    // Text that is no amount is refused and leaves the value as it was.
    editor = qobject_cast<QLineEdit*>(openEditor(0, bal));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "12abc");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(ds.valueAt(0, ds.fieldIndex("FinaBal")).value<Money>(), Money::fromUnits(1050));

    // Rows that leave the list leave the sum.
    ledger.conn.exec("delete from dFinaInfo where FinaID=3");
    ds.post();
    ds.refresh();
    EXPECT_EQ(grid.footerValue(bal).value<Money>(), Money::fromUnits(12345678 + 1050));
}

// Two decimals at most, but a third or fourth one is never rounded away: 0.0001 is no zero.
TEST_F(GridTest, MoneyCellsShowTheirDecimalsZeroEmptyInTheColumnColour) {
    struct Case {
        qint64 units;
        const char* shown;
    };
    // Trailing zeros are trimmed and zero shows as an empty cell: 125000 gives "12.5" and −50000
    // gives "−5".
    const Case cases[] = {{0, ""},         {125000, "12.5"}, {31400, "3.14"}, {31416, "3.1416"},
                          {-50000, "-5"},  {1, "0.0001"},    {50, "0.005"},   {100, "0.01"}};
    const int bal = col("FinaBal");
    for (const Case& c : cases) {
        // Puts the dataset back on record 1 each pass, so the value always goes into model row 0.
        ds.setRecNo(1);
        ds.setValue("FinaBal", QVariant::fromValue(Money::fromUnits(c.units)));
        ds.post();
        EXPECT_EQ(cellText(0, "FinaBal"), QString::fromLatin1(c.shown)) << c.units;
    }
    EXPECT_EQ(grid.model()->index(0, bal).data(Qt::ForegroundRole).value<QColor>(), kIncomeColor);
    EXPECT_FALSE(grid.model()->index(0, col("FinaName")).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(grid.model()->index(0, bal).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // The colour reaches the screen: the cell's text is drawn in red.
    ds.setValue("FinaBal", QVariant::fromValue(Money::fromYuan(888888)));
    ds.post();
    QApplication::processEvents();
    const QImage image = grid.view()->viewport()->grab(grid.cellRect(0, bal)).toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor p = image.pixelColor(x, y);
            // A pixel counts as red when its red channel is above 200 and its green and blue are
            // below 80, which leaves room for anti-aliased edges.
            red = p.red() > 200 && p.green() < 80 && p.blue() < 80;
        }
    EXPECT_TRUE(red);
}

TEST_F(GridTest, EllipsisColumnLooksLikeAButton) {
    const QModelIndex cell = grid.model()->index(0, 0);
    EXPECT_EQ(cell.data().toString(), "...");
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(234, 234, 234));
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_TRUE(cell.data(Qt::FontRole).value<QFont>().underline());
    EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable);

    // On the current row too it stays a grey button, not a selected cell.
    click(0, 0);
    QApplication::processEvents();
    const QRect button = grid.cellRect(0, 0);
    const QImage shot = grid.cellSurface(0)->grab().toImage();
    // A pixel three in from the cell's top-left corner keeps the button grey even though the row
    // is now current.
    EXPECT_EQ(QColor(shot.pixel(button.left() + 3, button.top() + 3)), QColor(234, 234, 234));
}

TEST_F(GridTest, LookupColumnShowsNamesAndTheDropDownWritesTheCode) {
    EXPECT_EQ(cellText(0, "FinaProp"), "现金");
    EXPECT_EQ(cellText(1, "FinaProp"), "银行储蓄");
    EXPECT_EQ(cellText(2, "FinaProp"), "公积金");

    auto* combo = qobject_cast<QComboBox*>(openEditor(1, col("FinaProp")));
    ASSERT_NE(combo, nullptr);
    // The drop-down lists nine account types. The first three rows hold codes 0, 1 and 2.
    EXPECT_EQ(combo->count(), 9);
    EXPECT_EQ(combo->currentText(), "银行储蓄");
    // Down alone moves to the next type, code 2, and writes it to the record without Return.
    QTest::keyClick(combo, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.value("FinaProp").toInt(), 2);
    EXPECT_EQ(cellText(1, "FinaProp"), "公积金");

    // A code outside the list shows nothing rather than a wrong name.
    ds.setValue("FinaProp", 42);
    EXPECT_EQ(cellText(1, "FinaProp"), "");
}

TEST_F(GridTest, ClicksReportTheRowAndFieldAndMoveTheRecord) {
    QSignalSpy ellipsis(&grid, &DataGrid::ellipsisClicked);
    QSignalSpy cells(&grid, &DataGrid::cellClicked);
    click(2, 0);
    ASSERT_EQ(ellipsis.count(), 1);
    // The ellipsis signal carries the 0-based row, and the click moves the dataset to record 3.
    EXPECT_EQ(ellipsis.at(0).at(0).toInt(), 2);
    EXPECT_EQ(ds.recNo(), 3);

    click(1, col("FinaBal"));
    EXPECT_EQ(ellipsis.count(), 1);
    // Two cellClicked signals after two clicks, so the ellipsis click emits cellClicked as well.
    // The second signal carries row 1 and the field name.
    ASSERT_EQ(cells.count(), 2);
    EXPECT_EQ(cells.at(1).at(0).toInt(), 1);
    EXPECT_EQ(cells.at(1).at(1).toString(), "FinaBal");
    EXPECT_EQ(ds.recNo(), 2);

    // And the other way: moving the record moves the grid's current row.
    ds.setRecNo(3);
    EXPECT_EQ(grid.view()->currentIndex().row(), 2);
}

TEST_F(GridTest, FixedColumnStaysWhenScrolledSideways) {
    // Narrow enough that the columns no longer fit, so a sideways scroll range exists.
    grid.resize(200, 300);
    QApplication::processEvents();
    QScrollBar* bar = grid.view()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(grid.frozenView()->isVisible());
    // At the far right the frozen view still shows column 0 at the main view's width, and its
    // button still takes clicks.
    EXPECT_EQ(grid.frozenView()->columnWidth(0), grid.view()->columnWidth(0));
    QSignalSpy ellipsis(&grid, &DataGrid::ellipsisClicked);
    click(0, 0);
    EXPECT_EQ(ellipsis.count(), 1);
}

TEST_F(GridTest, ReadOnlyGridAndColumnsRefuseEdits) {
    grid.setReadOnly(true);
    const int name = col("FinaName");
    grid.view()->setCurrentIndex(grid.model()->index(0, name));
    QTest::keyClick(grid.view(), Qt::Key_F2);
    // Neither F2, typing nor a double-click may open an editor on a read-only grid.
    QTest::keyClicks(grid.view(), "x");
    QTest::mouseDClick(grid.cellSurface(name), Qt::LeftButton, {}, grid.cellRect(0, name).center());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, name), "changed"));
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(cellText(0, "FinaName"), "cash");

    grid.setReadOnly(false);
    GridColumn locked = grid.columns().at(name);
    // A single column locked by withReadOnly refuses edits while other columns still take them.
    // Here "7" becomes 7 yuan.
    grid.setColumn(name, locked.withReadOnly());
    EXPECT_FALSE(grid.model()->setData(grid.model()->index(0, name), "changed"));
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, col("FinaBal")), "7"));
    EXPECT_EQ(ds.money("FinaBal"), Money::fromYuan(7));
}

struct KeyCase {
    bool insertOn;
    bool deleteOn;
};

class GridKeysTest : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

// Runs for all four on/off combinations. With handlers set, the handlers replace the grid's own
// insert and delete, so the record count stays at 3.
TEST_P(GridKeysTest, InsertAndCtrlDeleteCallTheHandlersOnlyWhenSwitchedOn) {
    const KeyCase c = GetParam();
    int inserts = 0, deletes = 0;
    grid.setKeyboardInsert(c.insertOn);
    grid.setKeyboardDelete(c.deleteOn);
    grid.setInsertHandler([&] { ++inserts; });
    grid.setDeleteHandler([&] { ++deletes; });
    QTest::keyClick(grid.view(), Qt::Key_Insert);
    QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);
    // Sent last, so a plain Delete that wrongly deleted would show up as a lower record count.
    QTest::keyClick(grid.view(), Qt::Key_Delete);  // plain Delete never deletes a row
    EXPECT_EQ(inserts, c.insertOn ? 1 : 0);
    EXPECT_EQ(deletes, c.deleteOn ? 1 : 0);
    EXPECT_EQ(ds.recordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Switches, GridKeysTest,
                         ::testing::Values(KeyCase{false, false}, KeyCase{true, false}, KeyCase{false, true},
                                           KeyCase{true, true}));

TEST_F(GridTest, KeysWithoutHandlersAppendAndDeleteAfterAQuestion) {
    grid.setKeyboardInsert(true);
    grid.setKeyboardDelete(true);
    QTest::keyClick(grid.view(), Qt::Key_Insert);
    // Without an insert handler, Insert appends a row in Insert state and makes model row 3
    // current. cancel() takes the row back before the delete checks.
    EXPECT_EQ(ds.state(), DatasetState::Insert);
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.view()->currentIndex().row(), 3);
    ds.cancel();

    BoxRecorder boxes;
    ds.setRecNo(2);
    QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);  // answered No
    EXPECT_EQ(ds.recordCount(), 3);
    // One question was shown and answered No, so nothing was deleted.
    ASSERT_EQ(boxes.shown().size(), 1);
    boxes.answerNext(QMessageBox::Yes);
    QTest::keyClick(grid.view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.recordCount(), 2);
    // Answered Yes, record 2 (FinaID 2) leaves both the list and the table.
    EXPECT_EQ(vestamor::testing::ScalarInt(ledger.conn, "select count(*) from dFinaInfo where FinaID=2"), 0);
}

TEST_F(GridTest, EscapeTakesBackTheRowBeingEdited) {
    // Typed into a cell and confirmed: the row is being edited, nothing is stored yet.
    auto* editor = qobject_cast<QLineEdit*>(openEditor(1, col("FinaName")));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "wallet");
    QTest::keyClick(editor, Qt::Key_Escape);  // the editor's own Escape drops only the typing
    QApplication::processEvents();
    EXPECT_EQ(cellText(1, "FinaName"), "card");
    EXPECT_EQ(ds.state(), DatasetState::Browse);

    editor = qobject_cast<QLineEdit*>(openEditor(1, col("FinaName")));
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "wallet");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits an editor's Return after the key
    ASSERT_EQ(ds.state(), DatasetState::Edit);
    EXPECT_EQ(cellText(1, "FinaName"), "wallet");
    // Escape on the view takes back the whole row edit, so nothing reaches the table.
    QTest::keyClick(grid.view(), Qt::Key_Escape);
    EXPECT_EQ(ds.state(), DatasetState::Browse);
    EXPECT_EQ(cellText(1, "FinaName"), "card");
    EXPECT_EQ(vestamor::testing::ScalarInt(ledger.conn, "select count(*) from dFinaInfo where FinaName='wallet'"), 0);

    // A row just added goes away again.
    grid.setKeyboardInsert(true);
    QTest::keyClick(grid.view(), Qt::Key_Insert);
    ASSERT_EQ(grid.model()->rowCount(), 4);
    // On a freshly inserted row, Escape removes the row itself.
    QTest::keyClick(grid.view(), Qt::Key_Escape);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(ds.recordCount(), 3);
}

TEST_F(GridTest, DetailAreaOpensUnderTheRowAtItsHeightAndCloses) {
    auto* detail = new QLabel("detail");
    grid.setDetailWidget(detail, 220);
    QSignalSpy expanded(&grid, &DataGrid::rowExpanded);
    QSignalSpy collapsed(&grid, &DataGrid::rowCollapsed);
    QTableView* view = grid.view();
    const int base = grid.baseRowHeight();
    const int row2Before = view->rowViewportPosition(2);

    // The toggle sits inside the column-0 cell of the row.
    const QRect toggle = DataGrid::toggleRect(grid.cellRect(1, 0));
    QTest::mouseClick(grid.cellSurface(0), Qt::LeftButton, {}, toggle.center());
    ASSERT_EQ(expanded.count(), 1);
    EXPECT_EQ(expanded.at(0).at(0).toInt(), 1);
    EXPECT_EQ(grid.expandedRow(), 1);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_TRUE(detail->isVisible());
    EXPECT_EQ(detail->height(), 220);

    // Directly under row 1, across the whole visible width, pushing row 2 down by its height.
    const QPoint rowTop = view->viewport()->mapTo(&grid, QPoint(0, view->rowViewportPosition(1)));
    // The area starts one base row height below the top of row 1, so it sits directly under the
    // row's own cells.
    EXPECT_EQ(detail->mapTo(&grid, QPoint(0, 0)), rowTop + QPoint(0, base));
    EXPECT_EQ(detail->width(), view->viewport()->width());
    EXPECT_EQ(grid.detailRect(), QRect(rowTop + QPoint(0, base), QSize(view->viewport()->width(), 220)));
    EXPECT_EQ(view->rowViewportPosition(2), row2Before + 220);
    // The frozen view's row grows by the same 220 pixels, keeping both views' rows level.
    EXPECT_EQ(grid.frozenView()->rowHeight(1), base + 220);
    // The row's own cells keep their place and still take clicks.
    QSignalSpy cells(&grid, &DataGrid::cellClicked);
    click(1, grid.columnIndex("FinaName"));
    EXPECT_EQ(cells.count(), 1);
    EXPECT_EQ(grid.expandedRow(), 1);

    // Expanding another row closes the first.
    grid.setRowExpanded(0, true);
    EXPECT_EQ(grid.expandedRow(), 0);
    ASSERT_EQ(collapsed.count(), 1);
    EXPECT_EQ(collapsed.at(0).at(0).toInt(), 1);
    EXPECT_EQ(view->rowHeight(1), base);

    // The toggle closes it again.
    QTest::mouseClick(grid.cellSurface(0), Qt::LeftButton, {}, DataGrid::toggleRect(grid.cellRect(0, 0)).center());
    // -1 means no row is expanded.
    EXPECT_EQ(grid.expandedRow(), -1);
    EXPECT_EQ(collapsed.count(), 2);
    EXPECT_FALSE(detail->isVisible());
    EXPECT_EQ(view->rowViewportPosition(2), row2Before);

    // A refresh replaces the rows and closes the area.
    grid.setRowExpanded(2, true);
    // A refresh rebuilds the rows, so any open area is closed.
    ds.refresh();
    EXPECT_EQ(grid.expandedRow(), -1);
    EXPECT_FALSE(detail->isVisible());
}

TEST_F(GridTest, DetailAreaScrollsWithItsRow) {
    auto* detail = new QLabel("detail");
    grid.setDetailWidget(detail, 220);
    // Short enough that the expanded area makes the rows taller than the view, so a vertical
    // scroll range exists.
    grid.resize(520, 200);
    QApplication::processEvents();
    grid.setRowExpanded(0, true);
    QApplication::processEvents();
    QScrollBar* bar = grid.view()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QPoint before = detail->mapTo(&grid, QPoint(0, 0));
    bar->setValue(40);
    QApplication::processEvents();
    // Scrolling by 40 moves the area up by exactly 40 pixels, together with its row.
    EXPECT_EQ(detail->mapTo(&grid, QPoint(0, 0)), before - QPoint(0, 40));
    EXPECT_EQ(grid.detailRect().top(), before.y() - 40);
}

TEST_F(GridTest, ColumnsCanBeHiddenRetitledAndKeepUserWidthsOverARefresh) {
    grid.setColumnVisible("FinaBal", false);
    EXPECT_FALSE(grid.isColumnVisible("FinaBal"));
    grid.setColumnVisible("FinaBal", true);
    EXPECT_TRUE(grid.isColumnVisible("FinaBal"));
    grid.setColumnTitle("FinaName", "用户");
    EXPECT_EQ(grid.model()->headerData(col("FinaName"), Qt::Horizontal).toString(), "用户");

    grid.view()->setColumnWidth(col("FinaName"), 150);
    ds.refresh();
    // A width the user set survives the refresh. The ellipsis column keeps its declared 34.
    EXPECT_EQ(grid.view()->columnWidth(col("FinaName")), 150);
    EXPECT_EQ(grid.view()->columnWidth(0), 34);

    grid.setRowNumbersVisible(true);
    // Row numbers count from 1, so model row 2 is headed 3.
    EXPECT_EQ(grid.model()->headerData(2, Qt::Vertical).toInt(), 3);
}

TEST_F(GridTest, FooterCellsStayUnderTheirColumns) {
    QTableView* view = grid.view();
    auto headerRect = [&](int c) {
        const QHeaderView* header = view->horizontalHeader();
        return QRect(header->mapTo(&grid, QPoint(header->sectionViewportPosition(c), 0)),
                     QSize(header->sectionSize(c), header->height()));
    };
    // The footer cell spans what shows of the column's header section.
    auto aligned = [&](int c) {
        const QRect foot = grid.footerCellRect(c);
        const QWidget* vp = view->viewport();
        // The visible area starts at the viewport's left edge for column 0, and just right of the
        // fixed column for every other column.
        const int left = vp->mapTo(&grid, QPoint(0, 0)).x() + (c == 0 ? 0 : view->columnWidth(0));
        const int right = vp->mapTo(&grid, QPoint(vp->width() - 1, 0)).x();
        const QRect head = headerRect(c);
        // A footer cell covers its header section clipped to that visible area. A column scrolled
        // partly under the fixed column starts at the fixed column's right edge.
        return foot.left() == std::max(head.left(), left) && foot.right() == std::min(head.right(), right);
    };
    const int bal = col("FinaBal");
    EXPECT_TRUE(aligned(bal));
    view->setColumnWidth(col("FinaName"), 200);
    EXPECT_TRUE(aligned(bal));
    EXPECT_EQ(grid.footerCellRect(bal).width(), view->columnWidth(bal));

    grid.resize(260, 300);
    QApplication::processEvents();
    view->horizontalScrollBar()->setValue(120);
    QApplication::processEvents();
    EXPECT_TRUE(aligned(col("FinaProp")));
    // The fixed column's "合计" stays at the left edge; scrolled cells never cover it.
    const QRect fixed = grid.footerCellRect(0);
    EXPECT_EQ(fixed.left(), view->viewport()->mapTo(&grid, QPoint(0, 0)).x());
    for (int c = 1; c < grid.columns().size(); ++c) {
        const QRect r = grid.footerCellRect(c);
        // Each other footer cell is either empty or wholly to the right of the fixed cell.
        EXPECT_TRUE(r.isEmpty() || r.left() > fixed.right()) << c;
    }
}

TEST_F(GridTest, SidewaysBarSitsUnderTheFooterAndScrollsTheRows) {
    // Found by its object name, as the grid's own sideways bar.
    auto* sideBar = grid.findChild<QScrollBar*>(QStringLiteral("gridSideBar"));
    ASSERT_NE(sideBar, nullptr);
    grid.resize(900, 300);
    QApplication::processEvents();
    EXPECT_FALSE(sideBar->isVisible()) << "every column fits: no bar";

    // Narrower than the numbers need even with the text cut to two characters.
    grid.resize(180, 300);
    // Waits because the bar appears only once the new, narrow layout has been applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sideBar->isVisible() && sideBar->height() > 0; }, 5000));
    EXPECT_EQ(sideBar->geometry().bottom(), grid.height() - 1);
    QWidget* footer = grid.footerBar();
    EXPECT_EQ(footer->geometry().top(), grid.view()->geometry().bottom() + 1);
    EXPECT_EQ(sideBar->geometry().top(), footer->geometry().bottom() + 1);
    // The grid shows its own bar below the footer and hides the view's bar.
    EXPECT_FALSE(grid.view()->horizontalScrollBar()->isVisible());

    // Dragging the bar scrolls the rows and their sums; the keys scroll the bar along.
    QScrollBar* viewBar = grid.view()->horizontalScrollBar();
    ASSERT_EQ(sideBar->maximum(), viewBar->maximum());
    const int before = grid.footerCellRect(col("FinaProp")).left();
    // A click 25 pixels from the bar's right end moves it right, and the view's bar follows with
    // the same value.
    QTest::mouseClick(sideBar, Qt::LeftButton, {}, QPoint(sideBar->width() - 25, sideBar->height() / 2));
    QApplication::processEvents();
    EXPECT_GT(viewBar->value(), 0);
    EXPECT_EQ(viewBar->value(), sideBar->value());
    EXPECT_LT(grid.footerCellRect(col("FinaProp")).left(), before);
    // Works the other way too: setting the view's bar moves the grid's bar.
    viewBar->setValue(0);
    EXPECT_EQ(sideBar->value(), 0);
}

TEST_F(GridTest, PressingOnTheGridDragsTheStripAndStillSelectsTheCell) {
    QScrollArea strip;
    // A 300-pixel strip over 1200-pixel-wide content, so the strip can scroll sideways.
    strip.setFixedSize(300, 450);
    auto* content = new QWidget;
    content->setFixedSize(1200, 430);
    grid.setParent(content);
    grid.move(0, 0);
    strip.setWidget(content);
    DragScroller drag(&strip);
    drag.addSurface(&grid);
    strip.show();
    grid.show();
    QApplication::processEvents();
    QSignalSpy ellipsis(&grid, &DataGrid::ellipsisClicked);
    // A press on the ellipsis starts a drag too. This connection ends it when the button's click
    // is reported.
    QObject::connect(&grid, &DataGrid::ellipsisClicked, &drag, &DragScroller::cancelDrag);

    QWidget* surface = grid.cellSurface(col("FinaName"));
    const QPoint at = grid.cellRect(2, col("FinaName")).center();
    QTest::mousePress(surface, Qt::LeftButton, {}, at);
    // A press both starts the strip's drag and selects the cell: record 3 for model row 2.
    EXPECT_TRUE(drag.isDragging());
    EXPECT_EQ(ds.recNo(), 3);
    const QPoint global = surface->mapToGlobal(at);
    // A move 100 pixels to the left with the left button held, as during a drag. It scrolls the
    // strip by exactly 100.
    QMouseEvent move(QEvent::MouseMove, QPointF(at - QPoint(100, 0)), QPointF(global - QPoint(100, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &move);
    EXPECT_EQ(strip.horizontalScrollBar()->value(), 100);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, at - QPoint(100, 0));
    EXPECT_FALSE(drag.isDragging());

    // The "..." button ends the drag its press began.
    QWidget* buttons = grid.cellSurface(0);
    QTest::mousePress(buttons, Qt::LeftButton, {}, grid.cellRect(0, 0).center());
    QTest::mouseRelease(buttons, Qt::LeftButton, {}, grid.cellRect(0, 0).center());
    EXPECT_EQ(ellipsis.count(), 1);
    EXPECT_FALSE(drag.isDragging());
    // The strip owns the content it was given, and the content is the grid's parent. Unparenting
    // keeps the fixture's grid from being deleted along with the strip.
    grid.setParent(nullptr);
}

TEST_F(GridTest, LeavingTheGridIsReportedButItsOwnEditorIsNot) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* outside = new QLineEdit;
    layout->addWidget(&grid);
    layout->addWidget(outside);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    QSignalSpy exited(&grid, &DataGrid::exited);
    QString nameWhenLeft;
    // Reads the record at the moment the signal fires, to show what the grid had written by then.
    QObject::connect(&grid, &DataGrid::exited, &grid, [&] { nameWhenLeft = ds.text("FinaName"); });
    grid.view()->setFocus();
    QWidget* editor = openEditor(0, col("FinaName"));
    // The editor takes focus away from the view but stays inside the grid, so no exit is reported
    // for it.
    ASSERT_NE(editor, grid.view());
    EXPECT_EQ(exited.count(), 0);
    qobject_cast<QLineEdit*>(editor)->setText("renamed");
    outside->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(exited.count(), 1);
    // The editor's text reached the row before anyone hears that the grid was left.
    EXPECT_EQ(nameWhenLeft, "renamed");
    layout->removeWidget(&grid);
    // The grid is taken out of the window first, because the window would otherwise delete the
    // fixture's grid.
    grid.setParent(nullptr);
}

TEST_F(GridTest, ScreenshotWritesAPicture) {
    auto* detail = new QLabel("明细区域");
    grid.setDetailWidget(detail, 120);
    grid.setRowNumbersVisible(true);
    grid.setRowExpanded(1, true);
    QApplication::processEvents();
    QTemporaryDir dir;
    // The shots folder does not exist in the fresh temporary directory, so the save must create
    // it.
    const QString path = dir.filePath("shots/grid.png");
    ASSERT_TRUE(SaveWidgetScreenshot(&grid, path));
    const QImage image(path);
    // The picture is measured in device pixels, so its size is the widget's size scaled by the
    // pixel ratio.
    EXPECT_EQ(image.size(), grid.size() * grid.devicePixelRatio());
    if (qEnvironmentVariableIsSet("VESTAMOR_KEEP_SHOTS"))
        SaveWidgetScreenshot(&grid, qEnvironmentVariable("VESTAMOR_KEEP_SHOTS") + "/grid.png");
}

}  // namespace

namespace {

// A paged list of the numbers 1..`count`, read a page at a time from either end.
Dataset::PageSource NumberPages() {
    // Builds one page statement per request. Start and End read by offset in ascending or
    // descending order. After and Before read the `size` numbers past the key held in column 0 of
    // `where.row`: after a row holding 50, a size of 50 gives 51 to 100.
    return [](const Dataset& list, const PageAnchor& where, int size) {
        PageStatement page;
        page.params[QStringLiteral("Size")] = size;
        page.params[QStringLiteral("Skip")] = where.skip;
        switch (where.from) {
        case PageAnchor::From::Start:
            page.sql = QStringLiteral("select n from numbers order by n limit :Size offset :Skip");
            break;
        case PageAnchor::From::End:
            page.sql = QStringLiteral("select n from numbers order by n desc limit :Size offset :Skip");
            // Marked backwards because rows read from the end arrive in descending order.
            page.backwards = true;
            break;
        case PageAnchor::From::After:
        case PageAnchor::From::Before: {
            const bool after = where.from == PageAnchor::From::After;
            page.params[QStringLiteral("Key")] = list.valueAt(where.row, 0);
            page.sql = after ? QStringLiteral("select n from numbers where n > :Key order by n limit :Size")
                             : QStringLiteral("select n from numbers where n < :Key order by n desc limit :Size");
            // Before reads in descending order, so only that direction is marked backwards.
            page.backwards = !after;
            break;
        }
        }
        return page;
    };
}

// A list counted at half a million rows: the views (two, with a fixed column) are told of them a
// share at a time, each share on a turn of the event loop, until they know of every row; the
// row the list stands on meanwhile is reached once it is told.
TEST(LongGridTest, AHugeCountReachesTheViewsAShareAtATime) {
    TempLedger ledger;
    ASSERT_TRUE(ledger.opened);
    constexpr int kCount = 500'000;
    ledger.conn.exec(QStringLiteral("create table numbers (n integer primary key)"));
    // Fills the table with 1 to kCount through a recursive CTE in one statement.
    ledger.conn.exec(QStringLiteral("insert into numbers(n) with recursive seq(n) as"
                                    " (select 1 union all select n + 1 from seq where n < %1) select n from seq")
                         .arg(kCount));
    Dataset numbers(&ledger.conn);
    numbers.setFieldKind(QStringLiteral("n"), FieldKind::Integer);
    numbers.setPaging(50, NumberPages());
    DataGrid grid;
    grid.setColumns({GridColumn::integer("n", "数", 120)});
    grid.setDataset(&numbers);
    grid.setFirstColumnFixed(true);
    grid.resize(300, 300);
    grid.show();
    numbers.open();
    // Opening reads one page of 50 rows, and the model shows just those.
    ASSERT_EQ(grid.model()->rowCount(), 50);

    // After the total count is given, the model reports more than the page it holds but not yet
    // all of the rows. The rest are added on later turns of the event loop.
    numbers.setTotals({}, kCount);
    EXPECT_LT(grid.model()->rowCount(), kCount);
    EXPECT_GT(grid.model()->rowCount(), 50);
    // Asks for the last record before the views know of it. The grid reaches it once its share has
    // been told.
    numbers.setRecNo(kCount);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.model()->rowCount() == kCount; }, 10000));
    for (QTableView* view : {grid.view(), grid.frozenView()})
        EXPECT_EQ(view->verticalHeader()->count(), kCount);
    // Waits for the page holding the last row to be loaded before its text is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return numbers.isHeld(kCount - 1); }, 10000));
    EXPECT_EQ(grid.view()->currentIndex().row(), kCount - 1);
    EXPECT_EQ(grid.model()->index(kCount - 1, 0).data().toString(), QString::number(kCount));
}

}  // namespace
