// The real main window on a ledger of a household's twenty years (100 000 entries, ten accounts,
// memos as people write them): every action a user takes there answers right and never holds
// the window up for more than 200 ms, in which it could neither paint nor take a key. The
// searches (everything, a common memo word, a rare one), Ctrl+End and Ctrl+Home in the list of
// everything, the month and year statistics, saving an entry dated today or five years back,
// undoing that save, saving while the day's copy of the ledger is written, and exporting the
// search of everything to CSV and to PDF. Ctrl+End also keeps the process's resident memory
// within a generous bound.

#include "../widgets/export_files.h"
#include "temp_ledger.h"

#include "bench_ledger_builder.h"
#include "household_texts.h"
#include "window_actions.h"

#include "accounts/fina_list_panel.h"
#include "common/money.h"
#include "common/stall_watch.h"
#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"
#include "ledger/ledger_check.h"
#include "widgets/row_source.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <ostream>
#include <vector>

using namespace vestamor;
using namespace vestamor::window_actions;
using vestamor::testing::ReadCsv;
using vestamor::testing::ScalarInt;

namespace {

constexpr int kEntries = 100'000;
// The longest the window may be held up by any one action.
constexpr int kStallLimitMsecs = 200;
// A household program holding a lifetime of entries has no reason to need more.
constexpr long long kResidentLimitMiB = 512;
// How long an answer is waited for before the case fails: far beyond any usable figure.
constexpr int kWaitMsecs = 300'000;
const QDate kFrom(2005, 1, 1);
const QDate kTo(2024, 12, 31);

std::string Describe(const StallWatch& watch) {
    std::string text;
    for (const StallWatch::Stall& stall : watch.stalls())
        text += "\n  " + std::to_string(stall.msecs) + " ms during " + stall.during.toStdString();
    return text;
}

// The heartbeat notices the last gap only at its next beat.
void LetWatchSeeLastGap() { QTest::qWait(60); }

#define EXPECT_WINDOW_NEVER_HELD_UP(watch)                                                                  \
    do {                                                                                                     \
        LetWatchSeeLastGap();                                                                                \
        EXPECT_TRUE((watch).stalls().isEmpty()) << "longest stall " << (watch).longestMsecs() << " ms"      \
                                                << Describe(watch);                                         \
    } while (0)

struct Totals {
    int count = 0;
    Money out;
    Money in;
};

// What a search over `from`..`to` with `memo` finds, from one plain statement: its count and sums.
Totals ExpectedTotals(Database& conn, const QDate& from, const QDate& to, const QString& memo) {
    Statement stmt(conn, QStringLiteral("select count(*), coalesce(sum(case when BusiDir=1 then OccurAmt else 0 end), 0),"
                                        " coalesce(sum(case when BusiDir=2 then OccurAmt else 0 end), 0) from tFinaDetail"
                                        " where BusiDate between :From and :To and MyMemo like :Memo"));
    stmt.bind(":From", from.toString(Qt::ISODate))
        .bind(":To", to.toString(Qt::ISODate))
        .bind(":Memo", QStringLiteral("%") + memo + QStringLiteral("%"));
    Totals t;
    if (stmt.step()) {
        t.count = static_cast<int>(stmt.int64(0));
        t.out = Money::fromUnits(stmt.int64(1));
        t.in = Money::fromUnits(stmt.int64(2));
    }
    return t;
}

// The IDs of the first `limit` entries with `memo` from 2005 to 2024 in `order`.
std::vector<int> ExpectedIds(Database& conn, const QString& memo, const char* order, int limit) {
    Statement stmt(conn, QStringLiteral("select ID from tFinaDetail where BusiDate between :From and :To"
                                        " and MyMemo like :Memo order by %1 limit :Limit")
                             .arg(QString::fromLatin1(order)));
    stmt.bind(":From", kFrom.toString(Qt::ISODate))
        .bind(":To", kTo.toString(Qt::ISODate))
        .bind(":Memo", QStringLiteral("%") + memo + QStringLiteral("%"))
        .bind(":Limit", limit);
    std::vector<int> ids;
    while (stmt.step())
        ids.push_back(static_cast<int>(stmt.int64(0)));
    return ids;
}

const char* const kListOrder = "BusiDate, DayRecNo, ID";
const char* const kListOrderBack = "BusiDate desc, DayRecNo desc, ID desc";

std::vector<int> HeldIds(const Dataset& rows, int count) {
    std::vector<int> ids;
    const int id = rows.fieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < std::min(count, rows.recordCount()); ++r)
        ids.push_back(rows.valueAt(r, id).toInt());
    return ids;
}

Money Footer(TForm1& form, const char* field) {
    const DataGrid* grid = form.search()->resultsPart();
    return grid->footerValue(grid->columnIndex(QString::fromLatin1(field))).value<Money>();
}

Money AccountBalance(Database& conn, int finaId) {
    Statement stmt(conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=:FinaID"));
    stmt.bind(":FinaID", finaId);
    return stmt.step() ? Money::fromUnits(stmt.int64(0)) : Money();
}

// The entry `id` as the file holds it: day, amount in units, direction, account and batch; an
// empty day when it is not there.
struct StoredEntry {
    QString day;
    qint64 units = 0;
    int busiDir = 0;
    int finaId = 0;
    int operBatchNo = 0;
};

StoredEntry ReadStored(Database& conn, int id) {
    Statement stmt(conn, QStringLiteral("select BusiDate, OccurAmt, BusiDir, FinaID, OperBatchNo from tFinaDetail"
                                        " where ID=:ID"));
    stmt.bind(":ID", id);
    StoredEntry e;
    if (stmt.step()) {
        e.day = stmt.text(0);
        e.units = stmt.int64(1);
        e.busiDir = static_cast<int>(stmt.int64(2));
        e.finaId = static_cast<int>(stmt.int64(3));
        e.operBatchNo = static_cast<int>(stmt.int64(4));
    }
    return e;
}

// The ledger is made once for the whole program, as the benchmarks make theirs, and taken away
// as the program ends; each case starts a window of its own on it, signed in, shown and idle.
class LifetimeWindow : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        static QTemporaryDir folder;
        if (folder_)
            return;
        QElapsedTimer clock;
        clock.start();
        Database conn;
        bench::MakeBenchLedger(folder.path(), conn, kEntries, 42, bench::HouseholdEntryTexts);
        conn.close();
        std::printf("[ ledger   ] %d entries made in %lld ms\n", kEntries, static_cast<long long>(clock.elapsed()));
        folder_ = &folder;
    }

protected:
    LifetimeWindow() : form(TForm1::Options{folder_->path()}) {}
    void SetUp() override {
        ASSERT_TRUE(StartWindow(form));
        QTest::qWait(300);
    }
    // The search of everything from 2005 to `to` (and `memo`), waited for until its count came.
    void searchSettled(const QDate& to, const QString& memo = QString()) {
        SetSearchFilters(form, kFrom, to, memo);
        ClickSearch(form);
        ASSERT_TRUE(QTest::qWaitFor([this] { return SearchShowsTotals(form); }, kWaitMsecs));
    }

    static QTemporaryDir* folder_;
    TForm1 form;
};

QTemporaryDir* LifetimeWindow::folder_ = nullptr;

// --- The searches ----------------------------------------------------------------------------

struct SearchCase {
    const char* name;
    const char* memo;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class SearchOnLifetimeLedger : public LifetimeWindow, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchOnLifetimeLedger, ShowsFirstRowsThenCountAndSumsWithoutHoldingUpTheWindow) {
    const QString memo = QString::fromUtf8(GetParam().memo);
    const Totals expected = ExpectedTotals(form.conn, kFrom, kTo, memo);
    ASSERT_GT(expected.count, 0);
    SetSearchFilters(form, kFrom, kTo, memo);
    StallWatch watch(kStallLimitMsecs);
    ClickSearch(form);
    // More than one page found: the count and sums are read on a connection of the panel's own,
    // so they are still coming when the click is done, whatever the size of the ledger.
    if (expected.count > kFindFirstPageSize) {
        EXPECT_TRUE(form.search()->isSearching()) << "the totals were read before the click returned";
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return SearchRows(form).isOpen() && SearchShowsFirstRows(form); }, kWaitMsecs));
    ASSERT_TRUE(QTest::qWaitFor([this] { return SearchShowsTotals(form); }, kWaitMsecs));
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    EXPECT_EQ(SearchRows(form).totalCount(), expected.count);
    EXPECT_EQ(SearchState(form)->text(), QStringLiteral("共 %1 条").arg(expected.count));
    EXPECT_EQ(Footer(form, "OutAmt"), expected.out);
    EXPECT_EQ(Footer(form, "InAmt"), expected.in);
    const int shown = std::min(kFindFirstPageSize, expected.count);
    EXPECT_EQ(HeldIds(SearchRows(form), shown), ExpectedIds(form.conn, memo, kListOrder, shown));
}

INSTANTIATE_TEST_SUITE_P(Searches, SearchOnLifetimeLedger,
                         ::testing::Values(SearchCase{"Everything", ""},
                                           SearchCase{"CommonMemoWord", bench::kCommonMemoWord},
                                           SearchCase{"RareMemoWord", bench::kRareMemoWord}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Moving to the ends of the list of everything ---------------------------------------------

TEST_F(LifetimeWindow, CtrlEndThenCtrlHomeReachTheLastAndFirstRowsWithoutHoldingUpTheWindow) {
    searchSettled(kTo);
    const int last = SearchRows(form).totalCount();
    ASSERT_EQ(last, ExpectedTotals(form.conn, kFrom, kTo, QString()).count);
    SearchView(form)->setFocus(Qt::OtherFocusReason);
    QTest::qWait(50);
    ResetPeakResident();

    StallWatch watch(kStallLimitMsecs);
    PressInSearchList(form, Qt::Key_End);
    const bool reachedEnd = QTest::qWaitFor([&] { return SearchStandsOn(form, last); }, kWaitMsecs);
    EXPECT_WINDOW_NEVER_HELD_UP(watch);
    const long long peakMiB = StatusKiB("VmHWM:") / 1024;
    RecordProperty("peak_resident_MiB_over_ctrl_end", static_cast<int>(peakMiB));
    EXPECT_LT(peakMiB, kResidentLimitMiB) << "peak resident memory over Ctrl+End";
    ASSERT_TRUE(reachedEnd) << "stands on row " << SearchRows(form).recNo() << " of " << last << ", "
                            << SearchRows(form).recordCount() << " read";
    EXPECT_EQ(SearchRows(form).integer(QStringLiteral("ID")), ExpectedIds(form.conn, QString(), kListOrderBack, 1).at(0));

    watch.clear();
    PressInSearchList(form, Qt::Key_Home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return SearchStandsOn(form, 1); }, kWaitMsecs));
    EXPECT_WINDOW_NEVER_HELD_UP(watch);
    EXPECT_EQ(SearchRows(form).integer(QStringLiteral("ID")), ExpectedIds(form.conn, QString(), kListOrder, 1).at(0));
    EXPECT_LT(StatusKiB("VmHWM:") / 1024, kResidentLimitMiB) << "peak resident memory over Ctrl+End and Ctrl+Home";
}

// --- The statistics ------------------------------------------------------------------------------

struct StatCase {
    const char* name;
    StatKind kind;
    int periods;
};

void PrintTo(const StatCase& c, std::ostream* os) { *os << c.name; }

class StatisticsOnLifetimeLedger : public LifetimeWindow, public ::testing::WithParamInterface<StatCase> {};

TEST_P(StatisticsOnLifetimeLedger, CountEveryPeriodWithoutHoldingUpTheWindow) {
    const StatCase c = GetParam();
    SetStatPeriods(form, kFrom.year(), kTo.year());
    StallWatch watch(kStallLimitMsecs);
    ClickStatKind(form, c.kind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatShows(form, c.kind, c.periods); }, kWaitMsecs))
        << form.statistics()->statRows->recordCount() << " periods shown";
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    const Dataset& rows = *form.statistics()->statRows;
    long long count = 0;
    Money out, in;
    for (int r = 0; r < rows.recordCount(); ++r) {
        count += rows.valueAt(r, rows.fieldIndex(QStringLiteral("RecNum"))).toLongLong();
        out += rows.valueAt(r, rows.fieldIndex(QStringLiteral("OutAmt"))).value<Money>();
        in += rows.valueAt(r, rows.fieldIndex(QStringLiteral("InAmt"))).value<Money>();
    }
    const Totals expected = ExpectedTotals(form.conn, kFrom, kTo, QString());
    EXPECT_EQ(count, expected.count);
    EXPECT_EQ(out, expected.out);
    EXPECT_EQ(in, expected.in);
    // The newest period first, as the list shows them.
    EXPECT_EQ(rows.valueAt(0, rows.fieldIndex(QStringLiteral("BusiDate"))).toString(),
              c.kind == StatKind::Month ? QStringLiteral("2024-12") : QStringLiteral("2024"));
}

INSTANTIATE_TEST_SUITE_P(Periods, StatisticsOnLifetimeLedger,
                         ::testing::Values(StatCase{"Months", StatKind::Month, 240}, StatCase{"Years", StatKind::Year, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Saving an entry and undoing the save --------------------------------------------------------

struct SaveCase {
    const char* name;
    int yearsBack;
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// The search list holds everything up to today, its count read, and an expense of 12.5 on the
// first account is typed into the editor, dated `yearsBack` years before today.
class SaveOnLifetimeLedger : public LifetimeWindow, public ::testing::WithParamInterface<SaveCase> {
protected:
    void SetUp() override {
        LifetimeWindow::SetUp();
        if (HasFatalFailure())
            return;
        searchSettled(QDate::currentDate());
        if (HasFatalFailure())
            return;
        found = SearchRows(form).totalCount();
        balance = AccountBalance(form.conn, 1);
        day = QDate::currentDate().addYears(-GetParam().yearsBack);
        TypeNewEntry(form, day, QStringLiteral("12.5"));
        QTest::qWait(50);
    }
    bool saveShown() { return RecentRows(form).recordCount() == 1 && EditorReady(form) && SearchCountIs(form, found + 1); }
    bool undoShown() { return RecentRows(form).recordCount() == 0 && EditorReady(form) && SearchCountIs(form, found); }
    int savedId() { return RecentRows(form).integer(QStringLiteral("ID")); }

    int found = 0;
    Money balance;
    QDate day;
};

TEST_P(SaveOnLifetimeLedger, SavingShowsTheEntryInEveryListWithoutHoldingUpTheWindow) {
    StallWatch watch(kStallLimitMsecs);
    ClickSave(form);
    ASSERT_TRUE(QTest::qWaitFor([this] { return saveShown(); }, kWaitMsecs))
        << RecentRows(form).recordCount() << " recent, search says " << SearchState(form)->text().toStdString();
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    const int id = savedId();
    EXPECT_EQ(ScalarInt(form.conn, QStringLiteral("select max(ID) from tFinaDetail")), id);
    const StoredEntry stored = ReadStored(form.conn, id);
    EXPECT_EQ(stored.day, day.toString(Qt::ISODate));
    EXPECT_EQ(stored.units, 125000);
    EXPECT_EQ(stored.busiDir, 1);
    EXPECT_EQ(stored.finaId, 1);
    EXPECT_EQ(stored.operBatchNo, form.OperBatchNo);
    EXPECT_EQ(AccountBalance(form.conn, 1), balance - Money::fromUnits(125000));
    EXPECT_EQ(form.accountList()->accountRows->money(QStringLiteral("FinaBal")), balance - Money::fromUnits(125000));

    // Taken back, for the cases after this one.
    ClickUndo(form);
    ASSERT_TRUE(QTest::qWaitFor([this] { return undoShown(); }, kWaitMsecs));
}

TEST_P(SaveOnLifetimeLedger, UndoingTheSaveTakesItOutOfEveryListWithoutHoldingUpTheWindow) {
    ClickSave(form);
    ASSERT_TRUE(QTest::qWaitFor([this] { return saveShown(); }, kWaitMsecs));
    const int id = savedId();
    QTest::qWait(50);

    StallWatch watch(kStallLimitMsecs);
    ClickUndo(form);
    ASSERT_TRUE(QTest::qWaitFor([this] { return undoShown(); }, kWaitMsecs))
        << RecentRows(form).recordCount() << " recent, search says " << SearchState(form)->text().toStdString();
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    EXPECT_TRUE(ReadStored(form.conn, id).day.isEmpty()) << "entry " << id << " is still in the file";
    EXPECT_EQ(AccountBalance(form.conn, 1), balance);
    EXPECT_EQ(form.accountList()->accountRows->money(QStringLiteral("FinaBal")), balance);
    const LedgerCheck check = CheckLedger(form.conn);
    EXPECT_TRUE(check.ok()) << check.summary().toStdString();
}

// A day whose copy the ledger's folder does not hold: the day's copy is written afresh for it.
const QDate kCopyDay(2001, 2, 3);

// The entries of a copy of the ledger, and whether its numbers and balances hold.
long long EntriesIn(const QString& copy, bool* sound) {
    Database conn;
    if (!OpenDataFileForReading(copy, conn))
        return -1;
    *sound = CheckLedger(conn).ok();
    return ScalarInt(conn, QStringLiteral("select count(*) from tFinaDetail"));
}

// The user saves, undoes, saves again and undoes again while the day's copy is written: each
// write by the window makes the copy start over, and neither the window nor the copy may be held
// up for long by the other. The copy is the ledger of one moment.
TEST_P(SaveOnLifetimeLedger, SavingWhileTheDailyCopyIsWrittenNeverHoldsUpTheWindow) {
    const QString copy = DailyBackupPath(form.conn.path(), kCopyDay);
    QFile::remove(copy);
    const long long entries = ScalarInt(form.conn, QStringLiteral("select count(*) from tFinaDetail"));
    form.dailyBackup->start(form.conn.path(), kCopyDay);
    QTest::qWait(20);
    const bool copyingAtFirstSave = !form.dailyBackup->wait(0);

    StallWatch watch(kStallLimitMsecs);
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            TypeNewEntry(form, day, QStringLiteral("12.5"));
        ClickSave(form);
        ASSERT_TRUE(QTest::qWaitFor([this] { return saveShown(); }, kWaitMsecs)) << "save " << round + 1;
        ClickUndo(form);
        ASSERT_TRUE(QTest::qWaitFor([this] { return undoShown(); }, kWaitMsecs)) << "undo " << round + 1;
    }
    EXPECT_WINDOW_NEVER_HELD_UP(watch);
    EXPECT_TRUE(copyingAtFirstSave) << "the copy was over before the first save";

    ASSERT_TRUE(form.dailyBackup->wait(kWaitMsecs));
    const DailyBackup& made = form.dailyBackup->result();
    ASSERT_TRUE(made.made) << made.failure.toStdString();
    bool sound = false;
    const long long copied = EntriesIn(copy, &sound);
    EXPECT_TRUE(copied == entries || copied == entries + 1) << copied << " entries copied of " << entries;
    EXPECT_TRUE(sound);
    EXPECT_EQ(AccountBalance(form.conn, 1), balance);
    QFile::remove(copy);
}

INSTANTIATE_TEST_SUITE_P(Days, SaveOnLifetimeLedger,
                         ::testing::Values(SaveCase{"Today", 0}, SaveCase{"FiveYearsBack", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Exporting and printing the search of everything ------------------------------------------

// The amount of a sums cell as the file writes it, and as a page shows it.
QString PlainAmount(const Money& amount) {
    return PlainCellText(ExportColumn{QString(), ExportKind::Amount, QColor()}, QVariant::fromValue(amount));
}
QString ShownAmount(const Money& amount) {
    return ShownCellText(ExportColumn{QString(), ExportKind::Amount, QColor()}, QVariant::fromValue(amount));
}

// The text of a PDF, laid out as on its pages, by pdftotext; empty when it cannot read it.
QString PdfText(const QString& pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(kWaitMsecs) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

struct ExportCase {
    const char* name;
    // The export starts once the count and sums came, or straight after 查询 while they come.
    bool countFirst;
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

class ExportOnLifetimeLedger : public LifetimeWindow, public ::testing::WithParamInterface<ExportCase> {
protected:
    void searchEverything() {
        if (GetParam().countFirst) {
            searchSettled(kTo);
            return;
        }
        SetSearchFilters(form, kFrom, kTo, QString());
        ClickSearch(form);
        ASSERT_TRUE(QTest::qWaitFor([this] { return SearchRows(form).isOpen() && SearchShowsFirstRows(form); }, kWaitMsecs));
    }
    // "导出…" or "导出PDF…" with `path` chosen in the save dialog, until the file is whole.
    void exportTo(const char* action, const QString& path) {
        SaveDialogAnswerer answer(path);
        SearchAction(form, action)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, kWaitMsecs));
        EXPECT_EQ(answer.answered(), 1);
    }

    QTemporaryDir out;
};

TEST_P(ExportOnLifetimeLedger, ACsvOfEverythingHoldsEveryRowAndTheSumsWithoutHoldingUpTheWindow) {
    const Totals expected = ExpectedTotals(form.conn, kFrom, kTo, QString());
    searchEverything();
    if (HasFatalFailure())
        return;
    const QString path = out.filePath(QStringLiteral("收支查询.csv"));
    StallWatch watch(kStallLimitMsecs);
    exportTo("gridExportAction", path);
    if (HasFatalFailure())
        return;
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    const QList<QStringList> records = ReadCsv(path);
    ASSERT_EQ(records.size(), expected.count + 2) << "a title row, every entry, a sums row";
    const int outAt = static_cast<int>(records.first().indexOf(QStringLiteral("支出")));
    const int inAt = static_cast<int>(records.first().indexOf(QStringLiteral("收入")));
    ASSERT_GE(outAt, 0);
    ASSERT_GE(inAt, 0);
    EXPECT_EQ(records.last().value(outAt), PlainAmount(expected.out));
    EXPECT_EQ(records.last().value(inAt), PlainAmount(expected.in));
    const int dayAt = static_cast<int>(records.first().indexOf(QStringLiteral("日期")));
    ASSERT_GE(dayAt, 0);
    // In the list's order, from the first year to the last.
    EXPECT_TRUE(records.at(1).value(dayAt).startsWith(QStringLiteral("2005-"))) << records.at(1).value(dayAt).toStdString();
    EXPECT_TRUE(records.at(expected.count).value(dayAt).startsWith(QStringLiteral("2024-")));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QFileInfo(path).fileName()});
}

TEST_P(ExportOnLifetimeLedger, APdfOfEverythingHoldsEveryRowAndTheSumsWithoutHoldingUpTheWindow) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const Totals expected = ExpectedTotals(form.conn, kFrom, kTo, QString());
    searchEverything();
    if (HasFatalFailure())
        return;
    const QString path = out.filePath(QStringLiteral("收支查询.pdf"));
    StallWatch watch(kStallLimitMsecs);
    exportTo("gridPdfAction", path);
    if (HasFatalFailure())
        return;
    EXPECT_WINDOW_NEVER_HELD_UP(watch);

    const QString text = PdfText(path);
    ASSERT_FALSE(text.isEmpty());
    // Each entry is a line of its own that starts with its day and ends with the time it was
    // recorded; the period under the title starts with a day too, but holds no time.
    const QRegularExpression entryLine(QStringLiteral("^\\s*\\d{4}-\\d{2}-\\d{2}\\s.*\\d{2}:\\d{2}:\\d{2}"),
                                       QRegularExpression::MultilineOption);
    int rows = 0;
    QStringList ends;
    for (auto it = entryLine.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (++rows <= 2)
            ends << text.mid(m.capturedStart(), 160).section(QLatin1Char('\n'), 0, 0);
    }
    EXPECT_EQ(rows, expected.count) << "first lines: " << ends.join(QStringLiteral(" | ")).toStdString();
    // The sums row closes the last page.
    const QString lastPage = text.section(QChar(u'\f'), -1, -1, QString::SectionSkipEmpty);
    EXPECT_TRUE(lastPage.contains(ShownAmount(expected.out))) << "no " << ShownAmount(expected.out).toStdString();
    EXPECT_TRUE(lastPage.contains(ShownAmount(expected.in))) << "no " << ShownAmount(expected.in).toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QFileInfo(path).fileName()});
}

INSTANTIATE_TEST_SUITE_P(Exports, ExportOnLifetimeLedger,
                         ::testing::Values(ExportCase{"OnceCounted", true}, ExportCase{"WhileCounting", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
