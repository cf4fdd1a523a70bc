#include "shell/single_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vestamor {

namespace {

constexpr char kComeForward[] = "raise\n";

}  // namespace

SingleWindow::SingleWindow(const QString& ledgerPath, QObject* parent) : QObject(parent), key_(keyFor(ledgerPath)) {}

SingleWindow::~SingleWindow() = default;

QString SingleWindow::keyFor(const QString& ledgerPath) {
    const QFileInfo file(ledgerPath);
    // The folder exists even before the ledger does; links and ".." name the same file.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString path = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("vestamor-%1-%2").arg(QString::fromLocal8Bit(qgetenv("USER")), QString::fromLatin1(hash));
}

bool SingleWindow::claim() {
    const QString lockPath = QDir(QDir::tempPath()).filePath(key_ + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(lockPath);
    // Held for the life of the process; a lock left by a process that died is taken over.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            askHolderToComeForward();
            lock_.reset();
            return false;
        }
        // The temporary folder cannot hold a lock: better two windows than none.
        lock_.reset();
        return true;
    }
    // It names the process holding the ledger: nobody else's business.
    QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(key_);  // a socket left by a process that died
    if (server_->listen(key_)) {
        connect(server_.get(), &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* caller = server_->nextPendingConnection()) {
                connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
                    if (caller->readAll().startsWith(kComeForward))
                        emit raiseRequested();
                    caller->disconnectFromServer();
                });
                connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            }
        });
    }
    return true;
}

void SingleWindow::askHolderToComeForward() const {
    QLocalSocket socket;
    socket.connectToServer(key_);
    if (!socket.waitForConnected(1000))
        return;
    socket.write(kComeForward);
    socket.waitForBytesWritten(1000);
    socket.waitForDisconnected(1000);
}

}  // namespace vestamor
