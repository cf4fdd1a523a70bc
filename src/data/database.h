#pragma once

#include "data/db_error.h"

#include <QByteArray>
#include <QString>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace vestamor {

class ChangeJournal;

class Statement;
class ServerConnection;
class ServerStatement;

// The one connection to the ledger: the file (SQLCipher, its sqlite3 handle) or a family's ledger
// database on a PostgreSQL server (libpq). The rules run the same statements on both; where the
// two dialects differ the statement asks isServer(). What only a file has (its key, its backup,
// the engine's progress hooks) works on the file alone: handle() is null on a server.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens an existing file (create = false) or makes a new one, keys it and checks that the key
    // reads it. On failure the connection stays closed and `error` says why.
    // A file that cannot be written is opened read-only (see isReadOnly).
    bool open(const QString& path, const QByteArray& key, bool create, QString* error = nullptr);
    // Opens an existing file for a connection that only the thread opening it ever uses, for long
    // work on a thread of its own: the engine then takes no lock of its own around every call,
    // which is a good part of a pass over every entry.
    bool openForOneThread(const QString& path, const QByteArray& key, QString* error = nullptr);
    // Opens an existing file for reading only: nothing is ever written to it or beside it, and a
    // journal left by an interrupted write is not rolled back (the open fails instead, see
    // openFailedOnHotJournal).
    bool openReadOnly(const QString& path, const QByteArray& key, QString* error = nullptr);
    // Opens the ledger database `url` ("postgresql://host:port/dbname?sslmode=require", or libpq's
    // "key=value" form) on a PostgreSQL 15 server. The password comes from libpq's own places (the
    // password file PGPASSFILE or ~/.pgpass, a service file) or, when the server asks for one
    // these do not hold, from `askPassword` (empty or not given: no password); it is kept only
    // for the connection attempt. Refused without trying: a password written in the address, and
    // a server on another machine reached without TLS (sslmode other than require, verify-ca or
    // verify-full). On failure the connection stays closed and `error` says why, in Chinese.
    using PasswordAsk = std::function<QByteArray()>;
    bool openServer(const QString& url, QString* error = nullptr, const PasswordAsk& askPassword = {});
    void close();
    bool isOpen() const { return db_ != nullptr || server_ != nullptr; }
    // The ledger lives on a server (see openServer), not in a file.
    bool isServer() const { return server_ != nullptr; }
    ServerConnection* server() const { return server_.get(); }
    // The connection can read but not write: opened read-only, or the file is not writable.
    bool isReadOnly() const { return readOnly_; }
    // After a failed open: the file was there but another program held it locked all the while
    // the open waited, so the key was never tried.
    bool openFailedOnLock() const { return openFailedOnLock_; }
    // After a failed open: the engine's result code of the failure.
    int openErrorCode() const { return openErrorCode_; }
    // After a failed read-only open: a journal of an unfinished write lies beside the file and
    // would have to be rolled back before the file can be read.
    bool openFailedOnHotJournal() const { return openFailedOnHotJournal_; }
    QString path() const { return path_; }

    // Runs statements that take no parameters and return no rows. Throws DbError.
    void exec(const QString& sql);
    bool inTransaction() const;
    std::int64_t lastInsertId() const;
    int changes() const;

    sqlite3* handle() const { return db_; }
    // Stops the statement running on this connection, from any thread: it fails with an
    // interrupt error, and the transaction it ran in rolls back.
    void interrupt();

    // The journal the changes made on this connection are recorded in for undo (the ledger's
    // undo log sets itself here while it lives); nullptr when nothing records them.
    void setChangeJournal(ChangeJournal* journal) { journal_ = journal; }
    ChangeJournal* changeJournal() const { return journal_; }

    // Called, on the statement's own thread, each time a statement on this connection finds the
    // file locked by another connection, before it waits (as always, up to five seconds): a long
    // write of this program's own beside the window can then give way at once. Empty: nothing.
    void setBusyHook(std::function<void()> hook);

    // A hook for fault-injection tests: called with every statement text before it is prepared;
    // throwing from it makes that statement fail as an engine error would.
    using StatementHook = std::function<void(const QString& sql)>;
    void setStatementHook(StatementHook hook) { hook_ = std::move(hook); }
    const StatementHook& statementHook() const { return hook_; }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<ServerConnection> server_;
    QString path_;
    bool openFailedOnLock_ = false;
    int openErrorCode_ = 0;
    bool openFailedOnHotJournal_ = false;
    bool readOnly_ = false;
    StatementHook hook_;
    std::function<void()> busyHook_;
    ChangeJournal* journal_ = nullptr;

    static int waitWhileBusy(void* self, int waitedBefore);
    void installBusyWait();

    bool openWith(const QString& path, const QByteArray& key, int flags, bool create, QString* error);
};

// One prepared statement. Parameters are bound by name (":FinaID") or, in order, by "?"; values
// are converted to the ledger's storage: Money as integer ten-thousandths, QDate as "yyyy-MM-dd",
// QDateTime as "yyyy-MM-dd HH:mm:ss.zzz", bool as 0/1. On a server the statement is the same
// text with its parameters numbered, and a value reads back as the file's would (see
// server_store.h).
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const char* name, const QVariant& value);
    // The number of parameter `name` (from 1), 0 when the statement has none of that name.
    int parameterIndex(const char* name) const;
    // Binds parameter number `index` (from 1).
    void bindAt(int index, const QVariant& value);
    // Steps once; true when a row is available.
    bool step();
    // Runs a statement that returns no rows (binding stays as set).
    void run();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // Declared type of a result column that is a plain table column, upper-case; empty otherwise.
    QString columnDeclaredType(int column) const;
    bool isNull(int column) const;
    StoredType storedType(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The value's text as UTF-8, valid until the next step; for readers that compare bytes
    // before they decode.
    QByteArrayView utf8(int column) const;
    QVariant value(int column) const;

    // The file's statement; null on a server.
    sqlite3_stmt* handle() const { return stmt_; }

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::unique_ptr<ServerStatement> server_;
    QString sql_;
};

// What the file's engine holds in result column `column` of the row `stmt` stands on.
StoredType FileStoredType(sqlite3_stmt* stmt, int column);

// Binds any QVariant the program uses to the parameter `index` of `stmt`.
void bindVariant(sqlite3_stmt* stmt, int index, const QVariant& value);

// A text for a parameter that keeps the file's distinction: a null string goes in as NULL, an
// empty one as ''. (A QVariant holding a null string is not null, and would store ''.)
inline QVariant TextOrNull(const QString& text) { return text.isNull() ? QVariant() : QVariant(text); }

// One write that spans statements. BEGIN IMMEDIATE (or a savepoint when one is already open);
// rolled back unless commit() is reached, so an exception leaves the file as it was.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Database& db_;
    QString savepoint_;
    bool done_ = false;
};

}  // namespace vestamor
