/*
 * Runs read queries on a worker thread over a second connection to the same ledger file, and hands
 * the results back on the owner's thread. Each request takes a ticket from a shared counter. A
 * newer request, a cancel or the destructor raises the counter, which stops the older statement at
 * its next check and drops its result. A ledger with no file to reopen is read at once on the
 * window's own connection. QueryBudget limits how long a connection's statements may run.
 */
#include "data/background_query.h"

#include "data/data_file.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sqlcipher/sqlite3.h>

namespace vestamor {

namespace {

// How many engine steps pass between two looks at whether a statement should stop.
constexpr int kStepsPerCheck = 1000;

struct StaleCheck {
    std::atomic<quint64>* latest;
    quint64 ticket;
};

// SQLite calls this every kStepsPerCheck steps; a nonzero return interrupts the statement once its
// ticket is no longer the latest.
int StopWhenStale(void* check) {
    const auto* c = static_cast<const StaleCheck*>(check);
    return c->latest->load() != c->ticket ? 1 : 0;
}

}  // namespace

BackgroundQuery::BackgroundQuery(Database& source, QObject* parent) : QObject(parent), source_(source) {}

// An in-memory or missing ledger cannot be opened a second time, so it yields an empty path.
QString FileToReadBeside(const Database& source) {
    const QString path = source.path();
    if (path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo::exists(path))
        return QString();
    return path;
}

void OpenToReadBeside(const QString& path, Database& conn) {
    QString why;
    if (!OpenDataFileForReading(path, conn, &why))
        throw DbError(why);
}

QString BackgroundQuery::fileToRead() {
    // Taken at the first request, not when the runner is made: a window builds its panels before
    // it opens the ledger, and a runner that took the empty path then would read every request
    // on the window's own connection.
    if (path_.isEmpty())
        path_ = FileToReadBeside(source_);
    return path_;
}

// Raising the counter stops a running statement and makes queued work return at once; the thread
// must end before the worker and the connection it uses are deleted.
BackgroundQuery::~BackgroundQuery() {
    ++*latest_;
    if (thread_) {
        thread_->quit();
        thread_->wait();
        delete worker_;
    }
    conn_.reset();
}

void BackgroundQuery::ensureThread() {
    if (thread_)
        return;
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("BackgroundQuery"));
    // A bare object, used only as the target that puts queued work on the thread.
    worker_ = new QObject;
    worker_->moveToThread(thread_.get());
    thread_->start();
}

// Opened once, on the worker thread; after a failure conn_ stays empty and the next request tries
// again.
bool BackgroundQuery::openOwnConnection(QString* why) {
    if (conn_)
        return true;
    auto conn = std::make_unique<Database>();
    try {
        OpenToReadBeside(path_, *conn);
    } catch (const DbError& e) {
        if (why)
            *why = e.text();
        return false;
    }
    conn_ = std::move(conn);
    return true;
}

void BackgroundQuery::openAhead() {
    if (fileToRead().isEmpty())
        return;
    ensureThread();
    // A failure here is met again, and shown, by the first request.
    QMetaObject::invokeMethod(worker_, [this] { openOwnConnection(nullptr); }, Qt::QueuedConnection);
}

void BackgroundQuery::setBusy(quint64 ticket) {
    const bool was = pending_ != 0;
    pending_ = ticket;
    // Signals only when busy flips: for two requests in a row (tickets 3 then 4), the second emits
    // nothing.
    if (was != (pending_ != 0))
        Q_EMIT busyChanged(pending_ != 0);
}

void BackgroundQuery::cancel() {
    ++*latest_;
    setBusy(0);
}

void BackgroundQuery::submit(Work work, Deliver deliver, Fail failed) {
    const quint64 ticket = ++*latest_;
    if (fileToRead().isEmpty()) {
        // Nothing to open a second time: read here, at once.
        setBusy(ticket);
        QString error;
        bool ok = true;
        try {
            // Only DbError is caught here, and deliver runs before submit returns.
            work(source_);
        } catch (const DbError& e) {
            error = e.text();
            ok = false;
        }
        finish(ticket, deliver, failed, error, ok);
        return;
    }
    ensureThread();
    setBusy(ticket);
    auto latest = latest_;
    QMetaObject::invokeMethod(
        worker_,
        [this, latest, ticket, work = std::move(work), deliver = std::move(deliver), failed = std::move(failed)] {
            // Skipped when a newer request came while this one waited in the queue.
            if (latest->load() != ticket)
                return;
            QString error;
            bool ok = true;
            try {
                if (QString why; !openOwnConnection(&why))
                    throw DbError(why);
                StaleCheck check{latest.get(), ticket};
                sqlite3_progress_handler(conn_->handle(), kStepsPerCheck, &StopWhenStale, &check);
                struct Off {
                    Database& db;
                    // Removes the handler on every way out, a throw included, so the handler never
                    // sees `check` after this frame is gone.
                    ~Off() { sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr); }
                } off{*conn_};
                work(*conn_);
            } catch (const DbError& e) {
                error = e.text();
                ok = false;
            } catch (const std::exception& e) {
                error = QString::fromStdString(e.what());
                ok = false;
            }
            if (latest->load() != ticket)
                return;
            // Posted to this object's thread; finish checks the ticket again, because a newer
            // request may come before it runs.
            QMetaObject::invokeMethod(
                this, [this, ticket, deliver, failed, error, ok] { finish(ticket, deliver, failed, error, ok); },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BackgroundQuery::finish(quint64 ticket, const Deliver& deliver, const Fail& failed, const QString& error,
                             bool ok) {
    // A newer request (or a cancel) came meanwhile: this result belongs to nobody.
    if (latest_->load() != ticket || pending_ != ticket)
        return;
    setBusy(0);
    if (ok)
        deliver();
    else if (failed)
        failed(error);
}

QueryBudget::QueryBudget(Database& db, int msecs) : db_(db) {
    QElapsedTimer clock;
    clock.start();
    // A monotonic reading: with 200 milliseconds, the deadline is the reading now plus 200.
    deadline_ = clock.msecsSinceReference() + msecs;
    sqlite3_progress_handler(db_.handle(), kStepsPerCheck, &QueryBudget::check, this);
}

QueryBudget::~QueryBudget() { sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr); }

int QueryBudget::check(void* budget) {
    auto* b = static_cast<QueryBudget*>(budget);
    QElapsedTimer clock;
    clock.start();
    if (clock.msecsSinceReference() < b->deadline_)
        return 0;
    // Records that the deadline, not an engine error, ended the statement.
    b->spent_ = true;
    return 1;
}

}  // namespace vestamor
