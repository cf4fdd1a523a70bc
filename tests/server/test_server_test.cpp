/*
 * Checks the TestServer helper. A started server accepts its own user over loopback, reports major
 * version 15 and listens only on 127.0.0.1. It takes the password only from its password file and
 * creates databases on request. Once destroyed, it leaves neither its folder nor a listener on its
 * port. Ask and Listening are small libpq and socket probes used for these checks.
 */
#include "test_server.h"

#include <QDir>
#include <QTcpSocket>

#include <libpq-fe.h>

#include <gtest/gtest.h>

namespace vestamor::testing {
namespace {

// What a connection to `url` answers to `sql`, or the error.
QString Ask(const QString& url, const char* sql) {
    // Each call opens a fresh connection, so libpq reads the environment (PGPASSFILE among it) as
    // it stands at that call.
    PGconn* conn = PQconnectdb(url.toUtf8().constData());
    QString answer;
    if (PQstatus(conn) != CONNECTION_OK) {
        answer = QStringLiteral("error: ") + QString::fromUtf8(PQerrorMessage(conn));
    } else {
        PGresult* result = PQexec(conn, sql);
        // Returns the first column of the first row, so it suits only queries that give a single
        // value; any failure comes back as text beginning with "error: ".
        answer = PQresultStatus(result) == PGRES_TUPLES_OK ? QString::fromUtf8(PQgetvalue(result, 0, 0))
                                                           : QStringLiteral("error: ") + PQresultErrorMessage(result);
        PQclear(result);
    }
    PQfinish(conn);
    return answer;
}

// True when a TCP connection to the loopback port opens within 2000 ms.
bool Listening(int port) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(port));
    return socket.waitForConnected(2000);
}

TEST(TestServer, ServesThePasswordUserOnLoopbackAndLeavesNothingBehind) {
    QString folder;
    int port = 0;
    {
        TestServer server;
        ASSERT_TRUE(server.ok()) << server.failure().toStdString();
        port = server.port();
        // Keeps the password file's folder so that its removal can be checked after the server is
        // gone.
        folder = QFileInfo(server.passFile()).absolutePath();
        EXPECT_EQ(Ask(server.url(QStringLiteral("postgres")), "select current_user"), server.user());
        EXPECT_EQ(Ask(server.url(QStringLiteral("postgres")), "show listen_addresses"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(Ask(server.url(QStringLiteral("postgres")), "select current_setting('server_version_num')::int / 10000"),
                  QStringLiteral("15"));
        // The password comes from the password file alone: without it the server refuses.
        const QByteArray passFile = qgetenv("PGPASSFILE");
        // Points libpq at a path with no password file, then restores the old value so that later
        // connections find the password again.
        qputenv("PGPASSFILE", "/nonexistent");
        EXPECT_TRUE(Ask(server.url(QStringLiteral("postgres")), "select 1").startsWith(QStringLiteral("error:")));
        qputenv("PGPASSFILE", passFile);
        EXPECT_TRUE(server.createDatabase(QStringLiteral("ledger")).isEmpty());
        EXPECT_EQ(Ask(server.url(QStringLiteral("ledger")), "select current_database()"), QStringLiteral("ledger"));
    }
    // The server was destroyed at the end of the scope above: its folder and its listener must
    // both be gone.
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(Listening(port));
}

}  // namespace
}  // namespace vestamor::testing
