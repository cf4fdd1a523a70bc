#pragma once

// A ledger written by an older version, brought up to the shape this one reads and writes: its
// day totals, its recycle bin and its indexes.

#include "data/schema.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vestamor {

class Database;

// How far a long piece of work is, in thousandths: written by the thread that does it, read by
// the window that shows it.
class UpgradeProgress {
public:
    void report(int permille);
    int permille() const { return permille_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> permille_{0};
};

// What a file lacks of the shape this version writes.
struct ShapeGaps {
    bool dayTotals = false;
    bool recycleBin = false;
    QVector<LedgerIndex> indexes;  // in the order of LedgerIndexes()

    QVector<LedgerIndex> entryIndexes() const;
    bool any() const { return dayTotals || recycleBin || !indexes.isEmpty(); }
    // What has to be made before anyone reads the ledger: everything but the indexes over the
    // entries, which only make reads faster.
    bool beforeReading() const;
};
ShapeGaps FindShapeGaps(Database& conn);

// Brings the file on `conn` up to date in one transaction: the day totals, the recycle bin and
// the small lists' indexes, and the indexes over the entries as well unless `entryIndexesLater`.
// Throws DbError; the file is then as it was, and the next open tries again.
void UpgradeLedger(Database& conn, const ShapeGaps& gaps, bool entryIndexesLater, UpgradeProgress* progress = nullptr);

// Runs `work` (which reports to `progress`) and returns once it has finished. The window runs it
// on a thread of its own while it shows the progress; without a runner it runs where it is called.
using UpgradeRunner = std::function<void(const std::function<void()>& work, const UpgradeProgress& progress)>;

// Makes the indexes over the entries that an older file lacks, on a thread and a connection of
// its own, after the window has opened the ledger: one statement each, so that a stop leaves each
// index whole or not there at all (the next open makes the rest). The window keeps working on its
// own connection meanwhile; when that finds the file held by the build it calls giveWay(), and
// the build stops at once (its index is rolled back) and starts that index again once the file
// has been left alone for a while.
class EntryIndexBuilder {
public:
    EntryIndexBuilder(QString path, QByteArray key, QVector<LedgerIndex> indexes);
    // Stops a build under way and waits for the thread.
    ~EntryIndexBuilder();
    EntryIndexBuilder(const EntryIndexBuilder&) = delete;
    EntryIndexBuilder& operator=(const EntryIndexBuilder&) = delete;

    void start();
    // From any thread.
    void giveWay();
    // How far all the indexes are, in thousandths.
    const UpgradeProgress& progress() const { return progress_; }
    int built() const { return built_.load(); }
    int total() const { return static_cast<int>(indexes_.size()); }
    bool finished() const { return finished_.load(); }
    // How often a build gave way so far.
    int givenWay() const { return givenWay_.load(); }
    // True when the thread finished within `msecs`.
    bool wait(int msecs);

private:
    void run();
    bool quietLongEnough(std::unique_lock<std::mutex>& lock);
    static int checkStop(void* self);

    QString path_;
    QByteArray key_;
    QVector<LedgerIndex> indexes_;
    UpgradeProgress progress_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<int> built_{0};
    std::atomic<int> givenWay_{0};
    // Milliseconds on a steady clock: the last call of giveWay() and the start of the statement
    // under way.
    std::atomic<long long> wayAskedAt_{-1};
    std::atomic<long long> statementStartedAt_{0};
    // Engine steps of the statement under way, and how many its index takes (for the progress).
    long long steps_ = 0;
    long long expectedSteps_ = 1;
};

}  // namespace vestamor
