// The search list on a ledger longer than one page: the pages join into exactly the list a
// single statement gives, the footer and count cover everything found, reads that take long go
// to the side while the window goes on, and moving, re-reading and the keyboard reach rows that
// were not read at first.
#include "find_child.h"
#include "gui_helpers.h"
#include "temp_ledger.h"

#include "data/background_query.h"
#include "data/columns.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/dataset.h"
#include "ledger/ledger_check.h"
#include "ledger/ledger_session.h"
#include "reports/fina_find.h"
#include "reports/fina_find_panel.h"
#include "reports/report_controls.h"
#include "widgets/data_grid.h"
#include "widgets/row_source.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <map>
#include <random>
#include <vector>

using namespace vestamor;
using namespace vestamor::testing;

namespace {

constexpr int kDays = 12;
constexpr int kPerDay = 90;
const QDate kFirstDay(2024, 1, 1);

// 1 080 entries, ninety a day over twelve days (so a page of 200 ends inside a day), spread over three accounts, numbered and
// balanced as the ledger keeps them; every seventh one carries "发票" in its memo. Written in one
// transaction straight into the tables, which a thousand saves would take long to do.
void BuildLongLedger(Database& conn) {
    conn.exec(QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, MyMemo, IsDel)"
                             " values (2, '工行卡', 0, 1, '', 0), (3, '存折', 0, 1, '', 0)"));
    conn.exec(QStringLiteral("update dIDInfo set IDValue=3 where IDType='FinaID'"));
    Transaction tx(conn);
    Statement insert(conn, QStringLiteral(
                               "insert into tFinaDetail (BusiDate, OccurAmt, FinaID, ItemName, MyMemo, Benifit, BusiDir,"
                               " FinaBal, DutyMan, LogMan, LogTime, DayRecNo, FinaRecNo, OperBatchNo) values"
                               " (:BusiDate, :OccurAmt, :FinaID, :ItemName, :MyMemo, '家庭共同', :BusiDir, :FinaBal,"
                               " '小甲', '管理员', :LogTime, :DayRecNo, :FinaRecNo, 1)"));
    std::map<int, int> recNo;
    std::map<int, qint64> balance;
    int n = 0;
    for (int d = 0; d < kDays; ++d) {
        const QDate day = kFirstDay.addDays(d);
        for (int i = 1; i <= kPerDay; ++i, ++n) {
            const int finaId = 1 + n % 3;
            const int dir = n % 4 == 0 ? 2 : 1;
            const qint64 units = (n % 50 + 1) * 10000 + n;
            balance[finaId] += dir == 1 ? -units : units;
            insert.bind(":BusiDate", day)
                .bind(":OccurAmt", QVariant::fromValue(Money::fromUnits(units)))
                .bind(":FinaID", finaId)
                .bind(":ItemName", dir == 1 ? QStringLiteral("食品用餐") : QStringLiteral("工资"))
                .bind(":MyMemo", n % 7 == 0 ? QStringLiteral("发票 %1").arg(n) : QStringLiteral("备注 %1").arg(n))
                .bind(":BusiDir", dir)
                .bind(":FinaBal", QVariant::fromValue(Money::fromUnits(balance[finaId])))
                .bind(":LogTime", QStringLiteral("%1 12:00:00.000").arg(day.toString(Qt::ISODate)))
                .bind(":DayRecNo", i)
                .bind(":FinaRecNo", ++recNo[finaId]);
            insert.run();
        }
    }
    for (const auto& [finaId, units] : balance) {
        Statement account(conn, QStringLiteral("update dFinaInfo set FinaBal=:FinaBal where FinaID=:FinaID"));
        account.bind(":FinaBal", QVariant::fromValue(Money::fromUnits(units))).bind(":FinaID", finaId);
        account.run();
    }
    tx.commit();
}

FindFilter Everything() {
    FindFilter f;
    f.dirIndex = FindAll;
    f.from = kFirstDay.toString(Qt::ISODate);
    f.to = kFirstDay.addDays(kDays - 1).toString(Qt::ISODate);
    return f;
}

FindFilter Filtered(int dir, const char* account, const char* item, const char* memo) {
    FindFilter f = Everything();
    f.dirIndex = dir;
    f.finaValue = QString::fromLatin1(account);
    f.itemName = QString::fromUtf8(item);
    f.memo = QString::fromUtf8(memo);
    return f;
}

// The IDs of the entries a search finds, in the list's order, from one plain statement.
std::vector<int> ExpectedIds(Database& conn, const FindFilter& f) {
    QString sql = QStringLiteral("select a.ID from tFinaDetail a inner join dFinaInfo b on a.FinaID=b.FinaID"
                                 " where a.BusiDate between :FromDate and :ToDate");
    if (f.dirIndex != FindAll)
        sql += QStringLiteral(" and a.BusiDir=%1").arg(f.dirIndex == FindOut ? 1 : 2);
    if (f.finaValue != QLatin1String("0"))
        sql += QStringLiteral(" and a.FinaID=%1").arg(f.finaValue.toInt());
    if (f.itemName != QStringLiteral("全部"))
        sql += QStringLiteral(" and a.ItemName=:ItemName");
    if (!f.memo.isEmpty())
        sql += QStringLiteral(" and a.MyMemo like :MyMemo");
    Statement stmt(conn, sql + QStringLiteral(" order by a.BusiDate, a.DayRecNo, a.ID"));
    stmt.bind(":FromDate", f.from).bind(":ToDate", f.to);
    if (f.itemName != QStringLiteral("全部"))
        stmt.bind(":ItemName", f.itemName);
    if (!f.memo.isEmpty())
        stmt.bind(":MyMemo", QStringLiteral("%") + f.memo + QStringLiteral("%"));
    std::vector<int> ids;
    while (stmt.step())
        ids.push_back(static_cast<int>(stmt.int64(0)));
    return ids;
}

// The IDs of the rows a paged list holds, in its order.
std::vector<int> HeldIds(const Dataset& d) {
    std::vector<int> ids;
    const int id = d.fieldIndex(col::ID);
    for (int r = d.firstHeld(); r < d.firstHeld() + d.heldCount(); ++r)
        ids.push_back(d.valueAt(r, id).toInt());
    return ids;
}

// The IDs the whole list has at the places of the rows held.
std::vector<int> IdsAtHeldPlaces(const Dataset& d, const std::vector<int>& all) {
    const auto from = all.begin() + std::min<std::size_t>(d.firstHeld(), all.size());
    return std::vector<int>(from, from + std::min<std::size_t>(d.heldCount(), all.end() - from));
}

struct LongLedger : ::testing::Test {
    LongLedger() { BuildLongLedger(ledger.conn); }
    TempLedger ledger;
};

// Every filter, read in a first page of 3 and then pages of 7: the pages join into the one statement's list, each page
// after the last row read, and the totals are those of every entry found.
TEST_F(LongLedger, PagesJoinIntoTheWholeListAndTotalsCoverEverythingFound) {
    // Two entries of one day with the same place, as only a damaged file has: the ID keeps
    // both in the list, in a fixed order, across a page boundary.
    ledger.conn.exec(QStringLiteral("update tFinaDetail set DayRecNo=7 where BusiDate='2024-01-03' and DayRecNo=8"));
    const FindFilter cases[] = {
        Everything(),
        Filtered(FindOut, "0", "全部", ""),
        Filtered(FindIn, "2", "全部", ""),
        Filtered(FindAll, "3", "食品用餐", ""),
        Filtered(FindAll, "0", "全部", "发票"),
        Filtered(FindOut, "1", "全部", "发票 1"),
        Filtered(FindAll, "0", "全部", "没有这样的备注"),
    };
    for (const FindFilter& f : cases) {
        SCOPED_TRACE(QStringLiteral("dir %1 account %2 item %3 memo %4")
                         .arg(f.dirIndex)
                         .arg(f.finaValue, f.itemName, f.memo)
                         .toStdString());
        const std::vector<int> expected = ExpectedIds(ledger.conn, f);
        Dataset found(&ledger.conn);
        OpenFinaFind(found, f, 7, 3);
        EXPECT_EQ(found.recordCount(), std::min<int>(3, static_cast<int>(expected.size())));
        while (found.canFetchMore())
            found.fetchMore();
        EXPECT_EQ(HeldIds(found), expected);

        std::vector<int> streamed;
        ForEachFoundRow(ledger.conn, f, [&streamed](const QVector<QVariant>& row) {
            streamed.push_back(row.at(0).toInt());
            return true;
        });
        EXPECT_EQ(streamed, expected);

        const FindTotals totals = ReadFindTotals(ledger.conn, f);
        Money out, in;
        for (int r = 0; r < found.recordCount(); ++r) {
            out += found.valueAt(r, found.fieldIndex(col::OutAmt)).value<Money>();
            in += found.valueAt(r, found.fieldIndex(col::InAmt)).value<Money>();
        }
        EXPECT_EQ(totals.count, static_cast<int>(expected.size()));
        EXPECT_EQ(totals.outAmt, out);
        EXPECT_EQ(totals.inAmt, in);
    }
}

// Rows read wherever they are looked at (next to those held, from either end, in the middle),
// with few rows held at once: every row held is the one the whole list has at its place, the
// list counts every row found, and no more than the limit is ever held.
TEST_F(LongLedger, RowsReadWhereverLookedAtStandInTheirPlace) {
    const FindFilter cases[] = {Everything(), Filtered(FindOut, "2", "全部", ""), Filtered(FindAll, "0", "全部", "发票")};
    for (const FindFilter& f : cases) {
        SCOPED_TRACE(QStringLiteral("dir %1 account %2 memo %3").arg(f.dirIndex).arg(f.finaValue, f.memo).toStdString());
        const std::vector<int> expected = ExpectedIds(ledger.conn, f);
        const int count = static_cast<int>(expected.size());
        ASSERT_GT(count, 40);
        Dataset found(&ledger.conn);
        OpenFinaFind(found, f, 7, 3);
        found.setHeldLimit(20);
        SetFindTotals(found, ReadFindTotals(ledger.conn, f));
        EXPECT_EQ(found.recordCount(), count);

        std::vector<int> looks = {count - 1, 0, count / 2, count - 8, count - 9, 1, count / 3};
        for (int r = count - 1; r > count - 40; --r)
            looks.push_back(r);  // up from the end, a page before the other
        for (int r = count / 2; r < count / 2 + 40; ++r)
            looks.push_back(r);  // down from the middle
        std::mt19937 rng(11);
        for (int i = 0; i < 60; ++i)
            looks.push_back(static_cast<int>(rng() % count));
        for (int r : looks) {
            found.holdRows(r, r);
            ASSERT_TRUE(found.isHeld(r)) << r;
            EXPECT_LE(found.heldCount(), 20);
            ASSERT_EQ(HeldIds(found), IdsAtHeldPlaces(found, expected)) << "after row " << r;
            found.setRecNo(r + 1);
            EXPECT_EQ(found.integer(col::ID), expected.at(r));
        }
        // Rows not held read as empty, not as another row's.
        found.holdRows(0, 0);
        EXPECT_FALSE(found.valueAt(count - 1, found.fieldIndex(col::ID)).isValid());
    }
}

// On a file that was never ANALYZEd (a user's), a page is read through the day index in the
// list's order and stops when full: no sort of everything found, whatever the filter.
TEST_F(LongLedger, PagesReadTheDayIndexInOrderWithoutSorting) {
    ASSERT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from sqlite_master where name='sqlite_stat1'")), 0);
    const FindFilter cases[] = {Everything(), Filtered(FindOut, "2", "全部", ""), Filtered(FindAll, "0", "食品用餐", "发票")};
    for (const FindFilter& f : cases) {
        Dataset found(&ledger.conn);
        OpenFinaFind(found, f, 7);
        for (int page = 0; page < 2; ++page) {
            const PageStatement statement = found.nextPageStatement();
            Statement plan(ledger.conn, QStringLiteral("explain query plan ") + statement.sql);
            QStringList steps;
            while (plan.step())
                steps << plan.text(3);
            const QString all = steps.join(QStringLiteral("; "));
            EXPECT_TRUE(all.contains(QStringLiteral("IX_tFinaDetailDay"))) << all.toStdString();
            EXPECT_FALSE(all.contains(QStringLiteral("TEMP B-TREE"))) << all.toStdString();
            found.fetchMore();
        }
    }
}

// The newest request wins: an older one still running is stopped and its result never
// delivered; a request's failure reaches its own handler.
TEST_F(LongLedger, BackgroundQueryDeliversOnlyTheNewestRequest) {
    BackgroundQuery reader(ledger.conn);
    QSignalSpy busy(&reader, &BackgroundQuery::busyChanged);
    std::vector<int> delivered;
    auto countWhere = [](const QString& condition) {
        return [condition](Database& db) {
            Statement stmt(db, QStringLiteral("select count(*) from tFinaDetail a, tFinaDetail b where ") + condition);
            return stmt.step() ? static_cast<int>(stmt.int64(0)) : -1;
        };
    };
    // A self-join of 1 080 × 1 080 rows: long enough to be stopped on its way.
    reader.run<int>(countWhere(QStringLiteral("a.ID<>b.ID")), [&delivered](int n) { delivered.push_back(n); });
    EXPECT_TRUE(reader.isBusy());
    reader.run<int>(countWhere(QStringLiteral("a.ID=b.ID")), [&delivered](int n) { delivered.push_back(n); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.isBusy(); }, 30000));
    EXPECT_EQ(delivered, (std::vector<int>{kDays * kPerDay}));
    EXPECT_EQ(busy.count(), 2);  // busy once, idle once

    QString failure;
    reader.run<int>([](Database& db) { return static_cast<int>(Statement(db, QStringLiteral("select nothing")).step()); },
                    [&delivered](int n) { delivered.push_back(n); }, [&failure](const QString& m) { failure = m; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failure.isEmpty(); }, 30000));
    EXPECT_EQ(delivered.size(), 1u);

    reader.run<int>(countWhere(QStringLiteral("a.ID<>b.ID")), [&delivered](int n) { delivered.push_back(n); });
    reader.cancel();
    EXPECT_FALSE(reader.isBusy());
    // Whatever the cancelled read would have delivered, it would come before this one.
    reader.run<int>(countWhere(QStringLiteral("a.ID=b.ID and a.ID<=5")), [&delivered](int n) { delivered.push_back(n); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.isBusy(); }, 30000));
    EXPECT_EQ(delivered, (std::vector<int>{kDays * kPerDay, 5}));
}

// A runner made before its connection opens, as a window builds its panels before it opens the
// ledger, still reads on a thread of its own once the ledger is open.
TEST_F(LongLedger, ARunnerMadeBeforeItsLedgerOpensReadsOnTheSide) {
    Database later;
    BackgroundQuery reader(later);
    QString why;
    ASSERT_TRUE(OpenDataFileForReading(ledger.conn.path(), later, &why)) << why.toStdString();
    QThread* ranOn = nullptr;
    int counted = 0;
    reader.run<int>(
        [&ranOn](Database& db) {
            ranOn = QThread::currentThread();
            Statement stmt(db, QStringLiteral("select count(*) from tFinaDetail"));
            return stmt.step() ? static_cast<int>(stmt.int64(0)) : -1;
        },
        [&counted](int n) { counted = n; });
    EXPECT_TRUE(reader.isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.isBusy(); }, 30000));
    EXPECT_EQ(counted, kDays * kPerDay);
    EXPECT_NE(ranOn, QThread::currentThread());
}

// The panel over the long ledger, its day range covering all of it.
struct SearchPanel : LongLedger {
    SearchPanel() : find(new TFinaFindPanel(ledger.conn, &window)) {
        window.resize(600, 500);
        find->resize(600, 500);
        QObject::connect(find, &TFinaFindPanel::entryOpenRequested, [this](int id) { opened.push_back(id); });
        find->refillAccounts();
        EXPECT_TRUE(ShowActive(&window));
        Child<QDateEdit>(find, "dt11find")->setDate(kFirstDay);
        Child<QDateEdit>(find, "dt12find")->setDate(kFirstDay.addDays(kDays - 1));
        QTest::mouseClick(Child<RadioGroup>(find, "rgBusiDirFind")->button(FindAll), Qt::LeftButton);
    }
    void search() { QTest::mouseClick(Child<QToolButton>(find, "RzBitBtn3"), Qt::LeftButton); }
    DataGrid* grid() { return Child<DataGrid>(find, "gridFind"); }
    Dataset& rows() { return *find->findChild<Dataset*>(QStringLiteral("qrFinaFind")); }
    QString state() { return Child<QLabel>(find, "lbFindState")->text(); }
    Money footer(const QString& field) { return grid()->footerValue(grid()->columnIndex(field)).value<Money>(); }
    int currentId() { return rows().integer(col::ID); }

    QWidget window;
    TFinaFindPanel* find;
    std::vector<int> opened;
};

TEST_F(SearchPanel, ShowsOnePageWithTheFooterAndCountOfEverythingFound) {
    search();
    const FindTotals totals = ReadFindTotals(ledger.conn, Everything());
    EXPECT_EQ(rows().recordCount(), kFindFirstPageSize);
    EXPECT_EQ(grid()->model()->rowCount(), kFindFirstPageSize);
    // More than a page found: the totals are read on the side and come a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(kDays * kPerDay); }, 30000));
    EXPECT_EQ(footer(col::OutAmt), totals.outAmt);
    EXPECT_EQ(footer(col::InAmt), totals.inAmt);
    EXPECT_FALSE(find->isSearching());

    // The list counts every row found, so the scroll bar spans them all; scrolling to its bottom
    // reads the rows shown there, from the end; the footer stays that of everything.
    EXPECT_EQ(grid()->model()->rowCount(), kDays * kPerDay);
    // The view lays its rows out again a moment after it is told of them.
    QScrollBar* bar = grid()->view()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > grid()->view()->rowHeight(0) * kDays * kPerDay / 2; }, 10000));
    bar->setValue(bar->maximum());
    const int last = kDays * kPerDay - 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().isHeld(last); }, 10000));
    const std::vector<int> all = ExpectedIds(ledger.conn, Everything());
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), all));
    EXPECT_EQ(grid()->model()->index(last, 0).data().toString(), QStringLiteral("..."));
    EXPECT_EQ(footer(col::OutAmt), totals.outAmt);

    // "..." on a row of that page opens that entry.
    const int row = last - 3;
    Q_EMIT grid()->ellipsisClicked(row);
    EXPECT_EQ(opened, (std::vector<int>{all.at(row)}));
}

TEST_F(SearchPanel, KeyboardReachesTheLastRowReadingPagesOnTheWay) {
    search();
    grid()->view()->setFocus();
    QTest::keyClick(grid()->view(), Qt::Key_End, Qt::ControlModifier);
    const int last = kDays * kPerDay;
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().recNo() == last; }, 30000));
    EXPECT_EQ(currentId(), ExpectedIds(ledger.conn, Everything()).back());
    EXPECT_EQ(grid()->view()->currentIndex().row(), last - 1);

    // Page Down in a fresh search goes on past the rows read, to the end.
    search();
    ASSERT_EQ(rows().recordCount(), kFindFirstPageSize);
    grid()->view()->setFocus();
    for (int i = 0; i < 400 && rows().recNo() < last; ++i) {
        QTest::keyClick(grid()->view(), Qt::Key_PageDown);
        QApplication::processEvents();
    }
    EXPECT_EQ(rows().recNo(), last);
    EXPECT_EQ(currentId(), ExpectedIds(ledger.conn, Everything()).back());
}

TEST_F(SearchPanel, MovesAndReReadsReachRowsBeyondThePagesRead) {
    search();
    // The last row read and the first of the next page are one day's neighbours.
    const int edge = kFindFirstPageSize;
    grid()->view()->setCurrentIndex(grid()->model()->index(edge - 1, 2));
    ASSERT_EQ(rows().recNo(), edge);
    const int moving = currentId();
    const std::vector<int> before = ExpectedIds(ledger.conn, Everything());
    Child<QAction>(find, "N2")->trigger();
    const std::vector<int> after = ExpectedIds(ledger.conn, Everything());
    EXPECT_EQ(after.at(edge), moving);
    EXPECT_EQ(after.at(edge - 1), before.at(edge));
    // Read again in place: the list stands on the row the entry went to, and holds it.
    EXPECT_EQ(rows().recNo(), edge + 1);
    EXPECT_EQ(currentId(), moving);
    EXPECT_EQ(grid()->view()->currentIndex().row(), edge);
    EXPECT_TRUE(CheckLedger(ledger.conn).ok()) << CheckLedger(ledger.conn).summary().toStdString();

    // A save elsewhere, then the editor's re-read in place, three pages down.
    while (rows().recordCount() < 450)
        grid()->model()->fetchMore(QModelIndex());
    rows().setRecNo(450);
    const int there = currentId();
    ledger.conn.exec(QStringLiteral("update tFinaDetail set MyMemo='改过' where ID=%1").arg(there));
    find->ReopenFindKeepPlace();
    EXPECT_EQ(rows().recNo(), 450);
    EXPECT_EQ(currentId(), there);
    EXPECT_EQ(rows().text(col::MyMemo), QStringLiteral("改过"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(kDays * kPerDay); }, 30000));
}

// After a change the list is read again where the user stands: the views keep their rows and
// their place (a reset would cost them a pass over every row of a long list), the rows shown
// are read again, and the count follows the entry that went once the new totals come.
TEST_F(SearchPanel, AReReadKeepsTheViewsRowsAndPlaceAndFollowsTheNewCount) {
    search();
    const int count = kDays * kPerDay;
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(count); }, 30000));
    QTableView* view = grid()->view();
    view->setFocus();
    view->setCurrentIndex(grid()->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().recNo() == count && rows().isHeld(count - 1); }, 30000));
    QTest::keyClick(view, Qt::Key_PageUp);
    const int standing = rows().recNo();
    ASSERT_LT(standing, count);
    const int scrolled = view->verticalScrollBar()->value();
    const int there = currentId();
    const int gone = ExpectedIds(ledger.conn, Everything()).front();

    LedgerSession session(ledger.conn, 1, QStringLiteral("管理员"));
    session.remove(gone);
    QSignalSpy resets(grid()->model(), &QAbstractItemModel::modelReset);
    find->ReopenFindKeepPlace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(count - 1); }, 30000));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(grid()->model()->rowCount(), count - 1);
    // The first entry went, so the one the user stood on is a row nearer the start.
    EXPECT_EQ(rows().recNo(), standing);
    const std::vector<int> all = ExpectedIds(ledger.conn, Everything());
    EXPECT_EQ(currentId(), all.at(standing - 1));
    EXPECT_EQ(all.at(standing - 2), there);
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), all));
    EXPECT_NEAR(view->verticalScrollBar()->value(), scrolled, view->rowHeight(0));
}

// Ctrl+End reads the last page from the end, not every page before it; Ctrl+Home the first;
// Page Up from the end reads the page before, each row in its place.
TEST_F(SearchPanel, CtrlEndAndCtrlHomeReadOnlyTheEndsOfTheList) {
    search();
    const int count = kDays * kPerDay;
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(count); }, 30000));
    const std::vector<int> all = ExpectedIds(ledger.conn, Everything());
    QTableView* view = grid()->view();
    view->setFocus();
    view->setCurrentIndex(grid()->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().recNo() == count && rows().isHeld(count - 1); }, 30000));
    EXPECT_EQ(currentId(), all.back());
    EXPECT_EQ(view->currentIndex().row(), count - 1);
    EXPECT_EQ(view->currentIndex().column(), 2);
    EXPECT_EQ(rows().firstHeld() + rows().heldCount(), count);
    EXPECT_LE(rows().heldCount(), rows().pageSize());
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), all));

    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(view, Qt::Key_PageUp);
        QApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().isHeld(rows().recNo() - 1); }, 30000));
    EXPECT_LT(rows().recNo(), count - rows().pageSize());
    EXPECT_EQ(currentId(), all.at(rows().recNo() - 1));
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), all));

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().recNo() == 1 && rows().isHeld(0); }, 30000));
    EXPECT_EQ(currentId(), all.front());
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), all));

    // Re-read in place near the end after the list's first entry went: the list stands on the
    // same row of the list, read from the end where it lies, and its rows move up by one when
    // the new count comes.
    rows().setRecNo(count - 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().isHeld(count - 6); }, 30000));
    ledger.conn.exec(QStringLiteral("delete from tFinaDetail where ID=%1").arg(all.front()));
    const std::vector<int> fewer = ExpectedIds(ledger.conn, Everything());
    find->ReopenFindKeepPlace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find->isSearching() && rows().isHeld(count - 6); }, 30000));
    EXPECT_EQ(rows().recordCount(), count - 1);
    EXPECT_EQ(rows().recNo(), count - 5);
    EXPECT_EQ(currentId(), fewer.at(count - 6));
    EXPECT_EQ(HeldIds(rows()), IdsAtHeldPlaces(rows(), fewer));
}

// With every read sent to the side: the panel says it is searching and shows the rows and the
// totals when they come; a newer search replaces an older one, whose rows are never shown.
TEST_F(SearchPanel, ReadsOnTheSideShowBusyAndOnlyTheNewestSearch) {
    find->setForegroundBudget(0);
    // Pages read on the side show what they found after a moment: the rows come in pieces,
    // each in its place.
    find->setPartPageAfter(1);
    std::vector<int> shown;
    auto show = [this, &shown](int first, int last) {
        for (int r = first; r <= last; ++r)
            if (rows().isHeld(r))
                shown.push_back(rows().valueAt(r, rows().fieldIndex(col::ID)).toInt());
    };
    QObject::connect(find->results(), &Dataset::rowsAppended, show);
    QObject::connect(find->results(), &Dataset::rowsRead, show);
    search();
    EXPECT_TRUE(find->isSearching());
    EXPECT_EQ(state(), QStringLiteral("正在查询…"));
    EXPECT_EQ(grid()->cursor().shape(), Qt::BusyCursor);
    // Meanwhile a narrower search; the first one's rows never arrive.
    Child<QLineEdit>(find, "edMemoFind")->setText(QStringLiteral("发票"));
    search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find->isSearching(); }, 30000));
    const FindFilter memo = Filtered(FindAll, "0", "全部", "发票");
    const std::vector<int> expected = ExpectedIds(ledger.conn, memo);
    ASSERT_EQ(rows().recordCount(), static_cast<int>(expected.size()));
    for (int r = 0; r < rows().recordCount(); r += 50) {
        rows().setRecNo(r + 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rows().isHeld(r) && !find->isSearching(); }, 30000));
    }
    EXPECT_EQ(HeldIds(rows()), expected);
    EXPECT_EQ(shown, expected);
    const FindTotals totals = ReadFindTotals(ledger.conn, memo);
    EXPECT_EQ(footer(col::OutAmt), totals.outAmt);
    EXPECT_EQ(state(), QStringLiteral("共 %1 条").arg(expected.size()));
    EXPECT_NE(grid()->cursor().shape(), Qt::BusyCursor);

    // Re-read in place with reads on the side: the wanted row comes when its page does.
    Child<QLineEdit>(find, "edMemoFind")->clear();
    search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find->isSearching(); }, 30000));
    rows().setRecNo(300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().isHeld(299) && !find->isSearching(); }, 30000));
    const int there = currentId();
    EXPECT_EQ(there, ExpectedIds(ledger.conn, Everything()).at(299));
    find->ReopenFindKeepPlace();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find->isSearching(); }, 30000));
    EXPECT_EQ(rows().recNo(), 300);
    EXPECT_EQ(currentId(), there);
}

}  // namespace

// An export or a print of the list reads every entry found, in the list's order, without
// loading them into the list, which keeps holding only its first page.
TEST_F(SearchPanel, ExportReadsEveryRowFoundNotOnlyThePagesHeld) {
    search();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == QStringLiteral("共 %1 条").arg(kDays * kPerDay); }, 30000));
    RowSource source = grid()->exportRows();
    EXPECT_EQ(source.rowCount, kDays * kPerDay);
    int dateColumn = -1;
    int outColumn = -1;
    for (int c = 0; c < source.columns.size(); ++c) {
        if (source.columns[c].title == QStringLiteral("日期"))
            dateColumn = c;
        if (source.columns[c].title == QStringLiteral("支出"))
            outColumn = c;
    }
    ASSERT_GE(dateColumn, 0);
    ASSERT_GE(outColumn, 0);

    QStringList dates;
    Money outSum;
    QVariantList row;
    while (source.next(row)) {
        dates << row.value(dateColumn).toString();
        if (row.value(outColumn).isValid() && !row.value(outColumn).isNull())
            outSum += row.value(outColumn).value<Money>();
    }
    Statement expected(ledger.conn, QStringLiteral("select BusiDate from tFinaDetail order by BusiDate, DayRecNo, ID"));
    QStringList expectedDates;
    while (expected.step())
        expectedDates << expected.text(0).left(10);
    EXPECT_EQ(dates, expectedDates);
    EXPECT_EQ(outSum, ReadFindTotals(ledger.conn, Everything()).outAmt);
    EXPECT_EQ(source.footer.value(outColumn).value<Money>(), outSum);
    EXPECT_EQ(rows().heldCount(), kFindFirstPageSize);
}
