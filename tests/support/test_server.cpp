/*
 * Starts a throwaway PostgreSQL cluster for a test. initdb runs into a temporary folder, the
 * server starts on a free loopback port, readiness is checked with libpq's ping, and a password
 * file is exported through PGPASSFILE so later libpq connections sign in. Both processes run
 * through setpriv, which drops root and kills the server if the test program dies. The destructor
 * stops the server and restores PGPASSFILE, while exec and createDatabase open a fresh connection
 * on each call.
 */
#include "test_server.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpServer>
#include <QThread>

#include <libpq-fe.h>

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

namespace vestamor::testing {

namespace {

// The initdb and postgres programs are run from this fixed folder.
const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
const QString kUser = QStringLiteral("vestamor");

// The server refuses to run as root: a root test run hands it to the unprivileged user every
// Debian system has. setpriv also ties the server's life to the test program's.
QStringList Launcher(uid_t& uid, gid_t& gid) {
    // With --pdeathsig KILL, the server receives SIGKILL when its parent dies.
    QStringList args{QStringLiteral("--pdeathsig"), QStringLiteral("KILL")};
    uid = geteuid();
    gid = getegid();
    // Only a root run switches user. If there is no nobody entry, uid and gid keep root's values.
    if (uid == 0) {
        if (const passwd* nobody = getpwnam("nobody")) {
            uid = nobody->pw_uid;
            gid = nobody->pw_gid;
        }
        args << QStringLiteral("--reuid=%1").arg(uid) << QStringLiteral("--regid=%1").arg(gid)
             << QStringLiteral("--clear-groups");
    }
    // The trailing -- ends setpriv's own options, so the server's flags pass through untouched.
    return args << QStringLiteral("--");
}

int FreePort() {
    QTcpServer probe;
    // Port 0 lets the system choose, and the probe closes when it goes out of scope. Another
    // program may take the port before the server binds it, which start's retry loop covers. A
    // result of 0 means no port was found.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

QString Tail(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray all = file.readAll();
    // Only the last 2000 bytes of the log go into failure messages.
    return QString::fromUtf8(all.right(2000));
}

QString Password() {
    QString text;
    // The password is four random 64-bit numbers written in base 36.
    for (int i = 0; i < 4; ++i)
        text += QString::number(QRandomGenerator::global()->generate64(), 36);
    return text;
}

}  // namespace

TestServer::TestServer() {
    // Whether PGPASSFILE was set is kept apart from its value, so a set but empty variable is
    // restored as set.
    hadPassFile_ = qEnvironmentVariableIsSet("PGPASSFILE");
    oldPassFile_ = qgetenv("PGPASSFILE");
    // A failed start may leave a process running; stop ends it, while failure_ keeps the reason
    // for ok().
    if (!start())
        stop();
}

TestServer::~TestServer() {
    stop();
    if (hadPassFile_)
        qputenv("PGPASSFILE", oldPassFile_);
    else
        qunsetenv("PGPASSFILE");
}

QString TestServer::user() const { return kUser; }

QString TestServer::passFile() const { return dir_.filePath(QStringLiteral("pgpass")); }

QString TestServer::url(const QString& database) const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(kUser).arg(port_).arg(database);
}

bool TestServer::start() {
    if (!dir_.isValid()) {
        failure_ = QStringLiteral("no temporary folder");
        return false;
    }
    uid_t uid;
    gid_t gid;
    const QStringList launcher = Launcher(uid, gid);
    // The folder must belong to the server's user, since initdb and postgres run as that user and
    // write there.
    if (chown(QFile::encodeName(dir_.path()).constData(), uid, gid) != 0) {
        failure_ = QStringLiteral("cannot hand %1 to the server's user").arg(dir_.path());
        return false;
    }
    const QString password = Password();
    const QString data = dir_.filePath(QStringLiteral("data"));
    const QString initPassword = dir_.filePath(QStringLiteral("initpw"));
    {
        QFile pw(initPassword);
        // initdb reads the password from this file, so it never appears on a command line; the
        // file is removed once initdb finishes.
        if (!pw.open(QIODevice::WriteOnly) || pw.write(password.toUtf8() + '\n') < 0) {
            failure_ = QStringLiteral("cannot write %1").arg(initPassword);
            return false;
        }
        pw.close();
        if (chown(QFile::encodeName(initPassword).constData(), uid, gid) != 0) {
            failure_ = QStringLiteral("cannot hand %1 to the server's user").arg(initPassword);
            return false;
        }
    }
    // No durability wanted: a test's cluster lives for seconds.
    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    initdb.start(QStringLiteral("setpriv"),
                 launcher + QStringList{kBin + QStringLiteral("initdb"), QStringLiteral("-D"), data,
                                        QStringLiteral("-U"), kUser, QStringLiteral("--auth-host=scram-sha-256"),
                                        QStringLiteral("--auth-local=trust"), QStringLiteral("--pwfile=") + initPassword,
                                        QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                        QStringLiteral("--locale=C.UTF-8")});
    // initdb gets two minutes. A timeout, crash or nonzero exit is reported with its merged
    // output.
    if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        failure_ = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(initdb.readAll()));
        return false;
    }
    QFile::remove(initPassword);

    const QString log = dir_.filePath(QStringLiteral("server.log"));
    // There are up to five tries, each on a newly probed port.
    for (int attempt = 0; attempt < 5; ++attempt) {
        port_ = FreePort();
        server_ = std::make_unique<QProcess>();
        server_->setStandardOutputFile(log, QIODevice::Append);
        server_->setStandardErrorFile(log, QIODevice::Append);
        // Unix sockets are off and only loopback listens, so every connection goes over TCP with
        // password authentication. The fsync, synchronous_commit and full_page_writes settings
        // trade durability for speed.
        server_->start(QStringLiteral("setpriv"),
                       launcher + QStringList{kBin + QStringLiteral("postgres"), QStringLiteral("-D"), data,
                                              QStringLiteral("-p"), QString::number(port_),
                                              QStringLiteral("-c"), QStringLiteral("listen_addresses=127.0.0.1"),
                                              QStringLiteral("-c"), QStringLiteral("unix_socket_directories="),
                                              QStringLiteral("-c"), QStringLiteral("fsync=off"),
                                              QStringLiteral("-c"), QStringLiteral("synchronous_commit=off"),
                                              QStringLiteral("-c"), QStringLiteral("full_page_writes=off"),
                                              QStringLiteral("-c"), QStringLiteral("max_connections=50")});
        if (!server_->waitForStarted(10000)) {
            failure_ = QStringLiteral("cannot start the server: %1").arg(server_->errorString());
            return false;
        }
        const QByteArray ping = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=%2 connect_timeout=2")
                                    .arg(port_)
                                    .arg(kUser)
                                    .toUtf8();
        const QDeadlineTimer deadline(60000);
        bool up = false;
        // This polls every 20 ms, for up to 60 seconds, while the process runs. PQping needs no
        // password.
        while (!deadline.hasExpired() && server_->state() == QProcess::Running) {
            if (PQping(ping.constData()) == PQPING_OK) {
                up = true;
                break;
            }
            QThread::msleep(20);
        }
        if (up)
            break;
        // A server that is running but not answering is a hard failure, with no retry.
        if (server_->state() == QProcess::Running) {
            failure_ = QStringLiteral("the server did not answer: %1").arg(Tail(log));
            return false;
        }
        // Most likely another program took the port in between: try another.
        server_.reset();
        failure_ = QStringLiteral("the server stopped at start: %1").arg(Tail(log));
    }
    // After five early exits, server_ is null and failure_ holds the last reason.
    if (!server_)
        return false;
    // Clearing failure_ makes ok() true even after earlier failed tries.
    failure_.clear();

    QFile pass(passFile());
    // Permissions are limited to the owner before the password is written, since libpq ignores a
    // password file others can read. Each line is host:port:database:user:password.
    if (!pass.open(QIODevice::WriteOnly) ||
        !pass.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        pass.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(port_).arg(kUser, password).toUtf8()) < 0) {
        failure_ = QStringLiteral("cannot write %1").arg(passFile());
        return false;
    }
    pass.close();
    // This is set in this process's environment, so later libpq connections from the tests, exec
    // included, find the password.
    qputenv("PGPASSFILE", QFile::encodeName(passFile()));
    return true;
}

void TestServer::stop() {
    if (!server_)
        return;
    if (server_->state() != QProcess::NotRunning) {
        // A fast shutdown: open connections are ended, nothing is waited for.
        ::kill(static_cast<pid_t>(server_->processId()), SIGINT);
        // A server still running after 20 seconds is killed outright.
        if (!server_->waitForFinished(20000)) {
            server_->kill();
            server_->waitForFinished(5000);
        }
    }
    server_.reset();
}

QString TestServer::exec(const QString& sql, const QString& database) {
    const QByteArray conninfo = url(database).toUtf8();
    // Each call opens and closes its own connection, so none is left open on a database that is
    // later dropped.
    PGconn* conn = PQconnectdb(conninfo.constData());
    QString error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        // Both command and row results count as success; any other status gives the server's error
        // text.
        if (PQresultStatus(result) != PGRES_COMMAND_OK && PQresultStatus(result) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
    }
    PQfinish(conn);
    return error;
}

QString TestServer::createDatabase(const QString& name, const QString& templateName) {
    // Names are double-quoted, so they keep their case on the server.
    return exec(templateName.isEmpty() ? QStringLiteral("create database \"%1\"").arg(name)
                                       : QStringLiteral("create database \"%1\" template \"%2\"").arg(name, templateName));
}

}  // namespace vestamor::testing
