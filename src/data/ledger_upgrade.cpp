#include "data/ledger_upgrade.h"

#include "common/log_categories.h"
#include "data/database.h"
#include "data/recycle_bin.h"

#include <QSet>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>

namespace vestamor {

namespace {

// How many engine steps making an index over the entries takes per entry, about (measured on the
// benchmarks' ledgers: 11 to 13 for the indexes of three to five columns); only for the bar.
constexpr long long kStepsPerEntry = 12;
// How often, in engine steps, a long statement looks whether it should stop or report.
constexpr int kCheckSteps = 10000;
// The cache the work's own connection reads with: it reads every entry once, in order, so a
// larger cache would only hold pages it never reads again.
const QString kWorkCache = QStringLiteral("PRAGMA cache_size=-4096");
// How long the file must have been left alone before a build that gave way starts again.
constexpr long long kQuietMs = 1500;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long EntryCount(Database& conn) {
    Statement highest(conn, QStringLiteral("select max(rowid) from tFinaDetail"));
    return highest.step() ? std::max<long long>(highest.int64(0), 1) : 1;
}

// Reports the share of one index made so far, from the engine steps its statement has taken.
struct IndexSteps {
    std::function<void(int permille)> report;
    long long expected = 1;
    long long steps = 0;
};

int CountSteps(void* context) {
    auto* s = static_cast<IndexSteps*>(context);
    s->steps += kCheckSteps;
    s->report(static_cast<int>(std::min<long long>(990, s->steps * 1000 / s->expected)));
    return 0;
}

}  // namespace

void UpgradeProgress::report(int permille) {
    permille_.store(std::clamp(permille, 0, 1000), std::memory_order_relaxed);
}

QVector<LedgerIndex> ShapeGaps::entryIndexes() const {
    QVector<LedgerIndex> onEntries;
    for (const LedgerIndex& index : indexes)
        if (index.onEntries())
            onEntries << index;
    return onEntries;
}

bool ShapeGaps::beforeReading() const { return dayTotals || recycleBin || indexes.size() > entryIndexes().size(); }

ShapeGaps FindShapeGaps(Database& conn) {
    QSet<QString> names;
    Statement stmt(conn, QStringLiteral("select name from sqlite_master where type in ('table', 'index')"));
    while (stmt.step())
        names.insert(stmt.text(0));
    ShapeGaps gaps;
    gaps.dayTotals = !HasDayTotals(conn);
    gaps.recycleBin = !names.contains(QStringLiteral("tFinaRecycle")) || !names.contains(QStringLiteral("IX_tFinaRecycleDelTime"));
    for (const LedgerIndex& index : LedgerIndexes())
        if (!names.contains(index.name))
            gaps.indexes << index;
    return gaps;
}

void UpgradeLedger(Database& conn, const ShapeGaps& gaps, bool entryIndexesLater, UpgradeProgress* progress) {
    QVector<LedgerIndex> indexes;
    for (const LedgerIndex& index : gaps.indexes)
        if (!entryIndexesLater || !index.onEntries())
            indexes << index;
    // Shares of the bar: making an index over the entries sorts them all and takes about three
    // times what summing them for the day totals does.
    const int totalsShare = gaps.dayTotals ? 1 : 0;
    int indexShares = 0;
    for (const LedgerIndex& index : indexes)
        indexShares += index.onEntries() ? 3 : 0;
    const int shares = std::max(1, totalsShare + indexShares);
    int done = 0;
    auto part = [&](int share) {
        return [progress, base = done, share, shares](int permille) {
            if (progress)
                progress->report((base * 1000 + share * permille) / shares);
        };
    };

    // Everything in one transaction: a stop half way (a kill, a full disk) leaves the file as the
    // older version wrote it, and the next open starts again.
    Transaction tx(conn);
    if (gaps.dayTotals) {
        MakeDayTotals(conn, part(totalsShare));
        done += totalsShare;
    }
    if (gaps.recycleBin)
        EnsureRecycleBin(conn);
    const long long entries = indexShares > 0 ? EntryCount(conn) : 1;
    for (const LedgerIndex& index : indexes) {
        if (!index.onEntries()) {
            conn.exec(index.createSql());
            continue;
        }
        IndexSteps steps{part(3), entries * kStepsPerEntry, 0};
        sqlite3_progress_handler(conn.handle(), kCheckSteps, CountSteps, &steps);
        try {
            conn.exec(index.createSql());
        } catch (...) {
            sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
            throw;
        }
        sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
        done += 3;
    }
    tx.commit();
    if (progress)
        progress->report(1000);
}

EntryIndexBuilder::EntryIndexBuilder(QString path, QByteArray key, QVector<LedgerIndex> indexes)
    : path_(std::move(path)), key_(std::move(key)), indexes_(std::move(indexes)) {}

EntryIndexBuilder::~EntryIndexBuilder() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void EntryIndexBuilder::start() {
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void EntryIndexBuilder::giveWay() {
    wayAskedAt_ = NowMs();
    wake_.notify_all();
}

bool EntryIndexBuilder::wait(int msecs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(msecs);
    while (!finished_) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits until nobody has asked the build to give way for a while; false when it is to stop.
bool EntryIndexBuilder::quietLongEnough(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (stop_)
            return false;
        const long long asked = wayAskedAt_;
        const long long left = asked < 0 ? 0 : asked + kQuietMs - NowMs();
        if (left <= 0)
            return true;
        wake_.wait_for(lock, std::chrono::milliseconds(left));
    }
}

int EntryIndexBuilder::checkStop(void* self) {
    auto* b = static_cast<EntryIndexBuilder*>(self);
    if (b->stop_ || b->wayAskedAt_ >= b->statementStartedAt_)
        return 1;
    b->steps_ += kCheckSteps;
    const int within = static_cast<int>(std::min<long long>(990, b->steps_ * 1000 / b->expectedSteps_));
    b->progress_.report((b->built_ * 1000 + within) / std::max(1, b->total()));
    return 0;
}

void EntryIndexBuilder::run() {
    Database conn;
    QString why;
    if (!conn.openForOneThread(path_, key_, &why)) {
        qCInfo(lcData) << "无法为账本建立索引 (打不开):" << path_ << why;
        finished_ = true;
        return;
    }
    TryExecSQL(conn, kWorkCache);
    try {
        expectedSteps_ = EntryCount(conn) * kStepsPerEntry;
    } catch (const DbError&) {
    }
    sqlite3_progress_handler(conn.handle(), kCheckSteps, &EntryIndexBuilder::checkStop, this);
    for (const LedgerIndex& index : indexes_) {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!quietLongEnough(lock)) {
                    finished_ = true;
                    return;
                }
            }
            steps_ = 0;
            statementStartedAt_ = NowMs();
            try {
                conn.exec(index.createSql());
                break;
            } catch (const DbError& e) {
                const int code = e.engineCode() & 0xff;
                // A commit refused for a lock leaves its transaction open: nothing of it stays.
                if (!sqlite3_get_autocommit(conn.handle()))
                    TryExecSQL(conn, QStringLiteral("ROLLBACK"));
                if (stop_) {
                    finished_ = true;
                    return;
                }
                // Given way (or waited in vain for the window's own write): the engine has rolled
                // the index back; it is made again once the file is quiet.
                if (code == SQLITE_INTERRUPT || code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                    ++givenWay_;
                    if (wayAskedAt_ < statementStartedAt_)
                        wayAskedAt_ = NowMs();
                    continue;
                }
                // Costs speed, not correctness: the next open tries again.
                qCInfo(lcData) << "无法为账本建立索引:" << index.name << e.text();
                break;
            }
        }
        ++built_;
        progress_.report(built_ * 1000 / std::max(1, total()));
    }
    sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
    progress_.report(1000);
    finished_ = true;
}

}  // namespace vestamor
