#pragma once

#include "data/database.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace vestamor {

// Reads on a connection of its own to the ledger file of `source`, on a thread of its own, so a
// statement that takes long (a wide aggregate, a memo search over decades) never holds up the
// window. Requests run one at a time and the newest wins: asking again stops the statement still
// running for an older request, and an older result is dropped, never delivered. Results are
// delivered on the thread that owns the runner. A ledger without a file to open a second time
// (an in-memory one) is read at once on `source` itself.
class BackgroundQuery : public QObject {
    Q_OBJECT
public:
    explicit BackgroundQuery(Database& source, QObject* parent = nullptr);
    ~BackgroundQuery() override;

    // Runs `work` on the runner's connection; `done` gets its result, `failed` the engine's
    // message when it threw.
    template <typename T>
    void run(std::function<T(Database&)> work, std::function<void(T)> done,
             std::function<void(const QString&)> failed = {}) {
        auto result = std::make_shared<std::optional<T>>();
        submit([work = std::move(work), result](Database& db) { result->emplace(work(db)); },
               [done = std::move(done), result] { done(std::move(**result)); }, std::move(failed));
    }
    // Opens the runner's own connection now, on its thread, so that the first request does not
    // wait for it: deriving the key of a ledger without a passphrase of its own takes 60-120 ms.
    void openAhead();
    // Drops the request under way: its statement stops and its result is never delivered.
    void cancel();
    // A request is under way.
    bool isBusy() const { return pending_ != 0; }

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    using Work = std::function<void(Database&)>;
    using Deliver = std::function<void()>;
    using Fail = std::function<void(const QString&)>;
    void submit(Work work, Deliver deliver, Fail failed);
    void finish(quint64 ticket, const Deliver& deliver, const Fail& failed, const QString& error, bool ok);
    void setBusy(quint64 ticket);
    void ensureThread();
    // The ledger file the runner's own connection opens; empty for one without a file.
    QString fileToRead();
    // On the worker thread: the runner's connection, opened at the first call.
    bool openOwnConnection(QString* why);

    Database& source_;
    QString path_;
    std::unique_ptr<QThread> thread_;
    QObject* worker_ = nullptr;
    // Opened and used on the worker thread only.
    std::unique_ptr<Database> conn_;
    // The newest request; a running statement of any other stops at its next check.
    std::shared_ptr<std::atomic<quint64>> latest_ = std::make_shared<std::atomic<quint64>>(0);
    quint64 pending_ = 0;
};

// The ledger file that a connection beside the window opens for reading what `source` holds;
// empty for a ledger without a file to open a second time (an in-memory one), which can then
// only be read on `source` itself.
QString FileToReadBeside(const Database& source);
// Opens `conn` on `path` (as FileToReadBeside gave it) for reading, on the thread that will use
// it. Throws DbError with the reason when it cannot.
void OpenToReadBeside(const QString& path, Database& conn);

// Stops the statements run on `db` within its life once they have taken `msecs`: a read tried
// on the window's own connection first gives up in time and goes to a BackgroundQuery instead.
class QueryBudget {
public:
    QueryBudget(Database& db, int msecs);
    ~QueryBudget();
    QueryBudget(const QueryBudget&) = delete;
    QueryBudget& operator=(const QueryBudget&) = delete;
    // The budget ran out and stopped a statement.
    bool spent() const { return spent_; }

private:
    static int check(void* budget);
    Database& db_;
    qint64 deadline_ = 0;
    bool spent_ = false;
};

}  // namespace vestamor
