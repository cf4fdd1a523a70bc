/*
 * Serves canned HTTP replies from a loopback port for tests of the update query, counting
 * connections and keeping each request's head. The reply fields are read when a request's headers
 * are complete, so a test can change them between requests. Held sockets wait until answerHeld is
 * called.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace vestamor::testing {

// A tiny HTTP server on 127.0.0.1 for the update query: it answers every request with one
// canned reply, or holds the connection open without answering.
class TestHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hold = false;         // never answer
        bool sendLength = true;    // false: the body ends when the connection closes
    };

    TestHttpServer() {
        // Port 0 lets the system choose a port, which base() reports.
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::accept);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

    // An address where nothing listens.
    static QString deadBase() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        // The probe is closed before returning, so connections to that port are refused unless
        // something else takes it meanwhile.
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1").arg(port);
    }

    void answerHeld() {
        for (const QPointer<QTcpSocket>& socket : held)
            if (socket)
                answer(socket);
        held.clear();
    }

    Reply reply;
    int connections = 0;
    QList<QByteArray> requests;  // request line and headers of each request
    QList<QPointer<QTcpSocket>> held;

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            ++connections;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // Data is buffered per socket until the blank line that ends the headers; only the
                // request line and headers are kept.
                QByteArray& buffer = buffers_[socket];
                buffer += socket->readAll();
                const qsizetype end = buffer.indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                requests.append(buffer.left(end));
                buffer.clear();
                // hold is checked per request, so every request completed while it is set waits in
                // held.
                if (reply.hold)
                    held.append(socket);
                else
                    answer(socket);
            });
        }
    }

    void answer(QTcpSocket* socket) {
        // Any status other than 200 gets the reason phrase Failed.
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + (reply.status == 200 ? " OK" : " Failed") +
                         "\r\nContent-Type: application/json\r\nConnection: close\r\n";
        if (reply.sendLength)
            out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "\r\n" + reply.body;
        socket->write(out);
        // Every reply closes the connection after writing, matching its Connection: close header.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace vestamor::testing
