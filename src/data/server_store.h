#pragma once

#include "data/db_error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace vestamor {

// Why a server address is refused before any connection is tried (a password written into it,
// a server on another machine without TLS); nothing when it may be tried.
std::optional<QString> ServerAddressRefusal(const QString& url);

class ServerConnection;
// The connection Database::openServer makes; nothing, with the reason in `error`, on failure.
std::unique_ptr<ServerConnection> ConnectToServer(const QString& url, const std::function<QByteArray()>& askPassword,
                                                  QString* error);

// A connection to a ledger database on a PostgreSQL server, for Database. Statements go as text
// with typed parameters, and each text that reads or writes rows is prepared on the server once
// per connection: a Statement of the rules lives for one operation, but its text comes again.
class ServerConnection {
public:
    ServerConnection(pg_conn* conn, QString address);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    pg_conn* handle() const { return conn_; }
    // Runs statements without parameters. Throws DbError.
    void exec(const QString& sql);
    // Runs `sql` and ignores any error (a rollback in a destructor).
    void execQuietly(const char* sql) noexcept;
    bool inTransaction() const;
    std::int64_t lastInsertId();
    int changes() const { return changes_; }
    void setChanges(int changes) { changes_ = changes; }
    void interrupt();
    // The spelling of a column of the ledger's tables for the lower-case name the server folds
    // it to ("finaid" -> "FinaID"); empty when it is none of theirs.
    QString columnSpelling(const QString& folded) const;
    void learnSpellings(const QString& sql);
    // An error of the server as the rules raise it.
    DbError error(const pg_result* result) const;
    // Runs `sql` with parameters of `types` (as PQexecParams): a statement that reads or writes
    // rows is prepared on the server at its first run on this connection and runs prepared
    // after, since the rules run the same few statements again and again and parsing and
    // planning them each time is most of what the server does. Throws DbError.
    pg_result* run(const QByteArray& sql, const std::vector<unsigned int>& types, const std::vector<const char*>& values);

private:
    pg_conn* conn_;
    pg_cancel* cancel_ = nullptr;
    QString address_;
    int changes_ = 0;
    QHash<QString, QString> spellings_;
    QHash<QByteArray, QByteArray> prepared_;  // statement and its parameters' types -> its name
    int preparedCount_ = 0;
};

// A statement on a server connection: the statement's text with ":name" and "?" numbered $1, $2
// ... once, values bound as text with their type (integers and Money as bigint, numbers as double;
// days, stamps and texts of unstated type, which the server takes as the column's), and its rows
// read back as the file gives them.
class ServerStatement {
public:
    ServerStatement(ServerConnection& conn, const QString& sql);
    ~ServerStatement();
    ServerStatement(const ServerStatement&) = delete;
    ServerStatement& operator=(const ServerStatement&) = delete;

    int parameterIndex(const char* name) const;
    void bindAt(int index, const QVariant& value);
    bool step();
    void run();
    void reset();

    int columnCount();
    QString columnName(int column);
    QString columnDeclaredType(int column);
    StoredType storedType(int column) const;
    bool isNull(int column) const;
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArrayView utf8(int column) const;
    QVariant value(int column) const;

private:
    void execute();
    const char* raw(int column) const;

    ServerConnection& conn_;
    QByteArray sql_;
    QString original_;
    std::vector<QByteArray> names_;  // ":name" of each parameter as the file numbers them, empty for "?"
    std::vector<std::optional<QByteArray>> values_;
    std::vector<unsigned int> types_;
    // The parameter of each $n: every use of a name is a $n of its own, since the server gives a
    // $n one type and a name may stand beside columns of two (a varchar and a text).
    std::vector<std::size_t> uses_;
    pg_result* result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
    QHash<QString, QString> spellings_;
};

}  // namespace vestamor
