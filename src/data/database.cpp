#include "data/database.h"

#include "common/money.h"
#include "data/private_files.h"
#include "data/server_store.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <atomic>

namespace vestamor {

namespace {

// A null handle means nothing is open, so the engine has no message to give.
QString engineMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("数据库未打开");
}

// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyWaitMs = 5000;

// The engine gave up waiting for another connection's lock (extended codes included).
bool isLockedOut(int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; }

}  // namespace

Database::Database() = default;

Database::~Database() { close(); }

// Closes any previous connection and clears the open-failure flags, as openWith does. path_ then
// holds the URL, and the connection is never marked read-only.
bool Database::openServer(const QString& url, QString* error, const PasswordAsk& askPassword) {
    close();
    openFailedOnLock_ = false;
    openErrorCode_ = 0;
    openFailedOnHotJournal_ = false;
    readOnly_ = false;
    server_ = ConnectToServer(url, askPassword, error);
    if (!server_)
        return false;
    path_ = url;
    return true;
}

// With create set, the flag lets the engine make the file, and the probe also writes user_version,
// so the new file gets a first page on disk.
bool Database::open(const QString& path, const QByteArray& key, bool create, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0), create, error);
}

// NOMUTEX drops the engine's per-connection mutex, so only one thread may use this connection.
bool Database::openForOneThread(const QString& path, const QByteArray& key, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, false, error);
}

bool Database::openReadOnly(const QString& path, const QByteArray& key, QString* error) {
    return openWith(path, key, SQLITE_OPEN_READONLY, false, error);
}

bool Database::openWith(const QString& path, const QByteArray& key, int flags, bool create, QString* error) {
    close();
    openFailedOnLock_ = false;
    openErrorCode_ = 0;
    openFailedOnHotJournal_ = false;
    readOnly_ = false;
    sqlite3* db = nullptr;
    // A new ledger (or backup) is its owner's alone from the first byte; the engine gives its
    // journal the same permissions.
    if ((flags & SQLITE_OPEN_CREATE) && !QFileInfo::exists(path))
        CreatePrivateFile(path);
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // The lambda captures rc by reference, so it sees the code of whichever step failed last.
    auto fail = [&](const QString& why) {
        // Normally the failing step's own code; the fallbacks cover a failure without one.
        openErrorCode_ = rc != SQLITE_OK ? rc : (db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN);
        if (error)
            *error = why;
        // Also needed after a failed sqlite3_open_v2, which can still hand back a handle; closing
        // a null handle does nothing.
        sqlite3_close(db);
        return false;
    };
    if (rc != SQLITE_OK)
        return fail(engineMessage(db));
    // Extended codes let SQLITE_READONLY_ROLLBACK be told apart below. isLockedOut masks them back
    // to the low byte.
    sqlite3_extended_result_codes(db, 1);
    // A second copy of the program waits for the lock instead of failing at once, and that holds
    // for the first read below too: a copy that is committing must not make this open fail.
    sqlite3_busy_timeout(db, kBusyWaitMs);
    // The key must be set before any page is read, or the probe would read the file as plain text.
    rc = sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK)
        return fail(engineMessage(db));
    // Reading the schema is the first access that decrypts a page: a wrong key or a file that is
    // not a database fails here. A new file gets its first page written, so it exists on disk.
    const char* probe = create ? "PRAGMA user_version = 1; SELECT count(*) FROM sqlite_master;"
                               : "SELECT count(*) FROM sqlite_master;";
    char* message = nullptr;
    rc = sqlite3_exec(db, probe, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        // Callers can tell a lock held by another copy from a hot journal, which cannot be rolled
        // back on a read-only handle, and from other failures.
        openFailedOnLock_ = isLockedOut(rc);
        openFailedOnHotJournal_ = rc == SQLITE_READONLY_ROLLBACK;
        return fail(why);
    }
    // The engine opens a file it may not write read-only without a word; say so.
    readOnly_ = sqlite3_db_readonly(db, "main") == 1;
    if (!readOnly_) {
        // Rollback journal and full sync: at rest the ledger is one file, and a commit is on disk.
        // A back-dated save rewrites every page holding a later entry of its account (tens of
        // megabytes on a lifetime ledger); the engine's default 2 MiB cache spills such a save to
        // the journal and file page by page before the commit, a larger one far less (measured
        // in bench_ledger). The cache only grows with the pages actually read.
        rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768;", nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            const QString why = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
            sqlite3_free(message);
            openFailedOnLock_ = isLockedOut(rc);
            return fail(why);
        }
    }
    // db_ is set only after every step has passed, so a failed open leaves isOpen() false.
    db_ = db;
    path_ = path;
    // Replaces the plain timeout with the hook's handler when a hook was set before opening.
    installBusyWait();
    return true;
}

// May be called before or after opening. An empty hook brings back the plain timeout.
void Database::setBusyHook(std::function<void()> hook) {
    busyHook_ = std::move(hook);
    installBusyWait();
}

// The engine keeps only one busy handler per connection, so each of these calls replaces the
// other.
void Database::installBusyWait() {
    if (!db_)
        return;
    if (busyHook_)
        sqlite3_busy_handler(db_, &Database::waitWhileBusy, this);
    else
        sqlite3_busy_timeout(db_, kBusyWaitMs);
}

// waitedBefore counts the earlier calls during the same wait. The sleep already spent is summed
// from the schedule: the 12 steps add up to 328 ms, then 100 ms per further call. At call 58 that
// is 328 + 46×100 = 4928 ms, so it sleeps 72 ms; at call 59 the total reaches 5000 ms and 0 tells
// the engine to give up. The hook runs on every call, including the last one.
int Database::waitWhileBusy(void* self, int waitedBefore) {
    // The engine's own waits, short at first: a lock held for a moment costs a moment.
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    constexpr int kSteps = sizeof(kDelays) / sizeof(kDelays[0]);
    const auto* db = static_cast<const Database*>(self);
    if (db->busyHook_)
        db->busyHook_();
    int waited = 0;
    for (int i = 0; i < waitedBefore && i < kSteps; ++i)
        waited += kDelays[i];
    if (waitedBefore >= kSteps)
        waited += (waitedBefore - kSteps) * kDelays[kSteps - 1];
    if (waited >= kBusyWaitMs)
        return 0;
    // The clamp keeps the total sleep from going past kBusyWaitMs.
    const int delay = std::min(waitedBefore < kSteps ? kDelays[waitedBefore] : kDelays[kSteps - 1], kBusyWaitMs - waited);
    sqlite3_sleep(delay);
    return 1;
}

void Database::close() {
    server_.reset();
    if (db_) {
        // close_v2 defers the real close until outstanding statements are finalized, so a
        // Statement that outlives close() does not block it.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

// The running statement stops, and the step that was interrupted throws like any other engine
// error.
void Database::interrupt() {
    if (server_)
        server_->interrupt();
    if (db_)
        sqlite3_interrupt(db_);
}

// The hook sees every SQL text before it runs, on the server too. sqlite3_exec runs every
// statement in the text in turn.
void Database::exec(const QString& sql) {
    if (!isOpen())
        throw DbError(engineMessage(nullptr));
    if (hook_)
        hook_(sql);
    if (server_) {
        server_->exec(sql);
        return;
    }
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString why = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw DbError(why, rc);
    }
}

// Autocommit is off only between BEGIN and its end, so a closed handle counts as no transaction.
bool Database::inTransaction() const {
    if (server_)
        return server_->inTransaction();
    return db_ && sqlite3_get_autocommit(db_) == 0;
}

// Both this and changes() give 0 when nothing is open.
std::int64_t Database::lastInsertId() const {
    if (server_)
        return server_->lastInsertId();
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int Database::changes() const {
    if (server_)
        return server_->changes();
    return db_ ? sqlite3_changes(db_) : 0;
}

// Only the first statement in the text is prepared; any tail is ignored. A failed prepare is
// finalized and nulled before the throw, so the destructor has nothing left to release.
Statement::Statement(Database& db, const QString& sql) : db_(db), sql_(sql) {
    if (!db.isOpen())
        throw DbError(engineMessage(nullptr));
    if (db.statementHook())
        db.statementHook()(sql);
    if (db.isServer()) {
        server_ = std::make_unique<ServerStatement>(*db.server(), sql);
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), utf8.constData(), static_cast<int>(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
        const QString why = engineMessage(db.handle());
        const int code = sqlite3_extended_errcode(db.handle());
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DbError(why, code);
    }
}

// Finalizing null, as on a server statement, does nothing.
Statement::~Statement() { sqlite3_finalize(stmt_); }

// Money is bound as its whole units and Bool as 0 or 1. A date is bound as yyyy-MM-dd text, a
// date-time as text with milliseconds, and any other type as its string form. SQLITE_TRANSIENT
// makes the engine copy the text, because the local QByteArray dies at the end of its case.
void bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (value.metaType() == QMetaType::fromType<Money>()) {
        rc = sqlite3_bind_int64(stmt, index, value.value<Money>().units());
    } else {
        switch (value.metaType().id()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QDate: {
            const QByteArray text = value.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text =
                value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

// The name includes its prefix character as written in the SQL. An unknown name throws, with the
// SQL text in the message.
Statement& Statement::bind(const char* name, const QVariant& value) {
    const int index = server_ ? server_->parameterIndex(name) : sqlite3_bind_parameter_index(stmt_, name);
    if (index == 0)
        throw DbError(QStringLiteral("参数 %1 不存在: %2").arg(QString::fromUtf8(name), sql_));
    if (server_)
        server_->bindAt(index, value);
    else
        bindVariant(stmt_, index, value);
    return *this;
}

// parameterIndex and bindAt let a caller look an index up once and bind by number after that.
int Statement::parameterIndex(const char* name) const {
    if (server_)
        return server_->parameterIndex(name);
    return sqlite3_bind_parameter_index(stmt_, name);
}

void Statement::bindAt(int index, const QVariant& value) {
    if (server_)
        server_->bindAt(index, value);
    else
        bindVariant(stmt_, index, value);
}

// The message is taken before the reset; the reset leaves the statement ready to run again after
// an error.
bool Statement::step() {
    if (server_)
        return server_->step();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString why = engineMessage(db_.handle());
    sqlite3_reset(stmt_);
    throw DbError(why, rc);
}

// Rows are stepped through and dropped. The reset keeps the bindings, so the statement can be run
// again with only the changed values rebound.
void Statement::run() {
    if (server_) {
        server_->run();
        return;
    }
    while (step()) {
    }
    sqlite3_reset(stmt_);
}

void Statement::reset() {
    if (server_)
        server_->reset();
    else
        sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    if (server_)
        return server_->columnCount();
    return sqlite3_column_count(stmt_);
}

QString Statement::columnName(int column) const {
    if (server_)
        return server_->columnName(column);
    return QString::fromUtf8(sqlite3_column_name(stmt_, column));
}

// Upper-cased for comparison. The result is empty for an expression column, which has no declared
// type.
QString Statement::columnDeclaredType(int column) const {
    if (server_)
        return server_->columnDeclaredType(column);
    const char* type = sqlite3_column_decltype(stmt_, column);
    return type ? QString::fromUtf8(type).toUpper() : QString();
}

bool Statement::isNull(int column) const {
    if (server_)
        return server_->isNull(column);
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// A BLOB falls to Text along with real text.
StoredType FileStoredType(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return StoredType::Null;
    case SQLITE_INTEGER:
        return StoredType::Integer;
    case SQLITE_FLOAT:
        return StoredType::Float;
    default:
        return StoredType::Text;
    }
}

StoredType Statement::storedType(int column) const {
    if (server_)
        return server_->storedType(column);
    return FileStoredType(stmt_, column);
}

std::int64_t Statement::int64(int column) const {
    if (server_)
        return server_->int64(column);
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    if (server_)
        return server_->real(column);
    return sqlite3_column_double(stmt_, column);
}

// The view points into the engine's memory and holds only until the next step, reset or finalize.
// text is read before bytes so the byte count matches the UTF-8 form.
QByteArrayView Statement::utf8(int column) const {
    if (server_)
        return server_->utf8(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(data, data ? sqlite3_column_bytes(stmt_, column) : 0);
}

QString Statement::text(int column) const {
    if (server_)
        return server_->text(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? QString::fromUtf8(data, sqlite3_column_bytes(stmt_, column)) : QString();
}

// Integers come back as qlonglong, and a BLOB is read as text.
QVariant Statement::value(int column) const {
    if (server_)
        return server_->value(column);
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(sqlite3_column_int64(stmt_, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    default:
        return text(column);
    }
}

// Inside a running transaction a savepoint is used, named from a process-wide counter so nested
// names never clash. BEGIN IMMEDIATE takes the write lock at the start, so a later write does not
// meet another writer halfway through.
Transaction::Transaction(Database& db) : db_(db) {
    if (db.inTransaction()) {
        static std::atomic<int> counter{0};
        savepoint_ = QStringLiteral("sp%1").arg(++counter);
        db.exec(QStringLiteral("SAVEPOINT ") + savepoint_);
    } else {
        db.exec(db.isServer() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"));
    }
}

// An uncommitted transaction is undone here. For a savepoint, RELEASE after ROLLBACK TO also
// removes it, which leaves the outer transaction running.
Transaction::~Transaction() {
    if (done_ || !db_.isOpen())
        return;
    // The rollback must not throw from a destructor; a failed rollback leaves SQLite to undo the
    // journal when the connection closes.
    const QByteArray sql = savepoint_.isEmpty()
                               ? QByteArray("ROLLBACK")
                               : ("ROLLBACK TO " + savepoint_ + "; RELEASE " + savepoint_).toUtf8();
    if (db_.isServer())
        db_.server()->execQuietly(sql.constData());
    else
        sqlite3_exec(db_.handle(), sql.constData(), nullptr, nullptr, nullptr);
}

// done_ is set only after the commit succeeds; if the commit throws, the destructor still rolls
// back.
void Transaction::commit() {
    db_.exec(savepoint_.isEmpty() ? QStringLiteral("COMMIT") : QStringLiteral("RELEASE ") + savepoint_);
    done_ = true;
}

}  // namespace vestamor
