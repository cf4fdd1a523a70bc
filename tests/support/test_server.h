#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace vestamor::testing {

// A PostgreSQL 15 server of a test's own: a new cluster in a temporary folder, listening on a
// free port of 127.0.0.1 only, with one user who signs in by password (found by libpq in the
// password file the server names). It stops, and its folder goes, when the object goes, whatever
// the test's outcome; should the test program die instead, the kernel kills the server with it.
class TestServer {
public:
    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    bool ok() const { return failure_.isEmpty(); }
    // Why the server did not start, with the end of its log.
    QString failure() const { return failure_; }
    int port() const { return port_; }
    QString user() const;
    // The password file (mode 0600) that gives libpq the user's password; set as PGPASSFILE for
    // the test program while the server runs.
    QString passFile() const;
    // The address of database `database` on this server, as a user would type it.
    QString url(const QString& database) const;
    // Makes an empty database (a copy of `templateName` when given); an error's text, or empty.
    QString createDatabase(const QString& name, const QString& templateName = QString());
    // Runs one statement on the maintenance database; an error's text, or empty.
    QString exec(const QString& sql, const QString& database = QStringLiteral("postgres"));

private:
    bool start();
    void stop();

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> server_;
    int port_ = 0;
    QString failure_;
    QByteArray oldPassFile_;
    bool hadPassFile_ = false;
};

}  // namespace vestamor::testing
