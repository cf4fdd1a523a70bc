#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace vestamor {

// One window per ledger file on this machine and for this user. Two windows writing one file
// would meet on the engine's lock and wait on each other; a second start on the same file asks
// the window that has it to come forward instead. The command-line tools do not take part: a
// check still reads while the window runs.
class SingleWindow : public QObject {
    Q_OBJECT
public:
    explicit SingleWindow(const QString& ledgerPath, QObject* parent = nullptr);
    ~SingleWindow() override;

    // True when this process now holds the ledger's window. False when another process does;
    // it has then been asked to come forward.
    bool claim();

    // The name both the lock and the call to come forward go by, the same for every spelling of
    // the ledger's path.
    static QString keyFor(const QString& ledgerPath);

signals:
    // Another start asked for this ledger.
    void raiseRequested();

private:
    void askHolderToComeForward() const;

    QString key_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace vestamor
