#pragma once

#include "data/database.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vestamor::testing {

// The store the ledger fixtures of this run work on: the file, or, when the run's environment
// says VESTAMOR_TEST_STORE=server, a ledger database on a PostgreSQL server the program starts
// for itself at its first such ledger and stops at its end. The rules' tests run once per store.
enum class TestStore { File, Server };
TestStore CurrentTestStore();

// A new ledger with its tables and default rows on the run's store, for one test: a file in a
// temporary folder, or a database of its own on the server; both go with the fixture.
class StoreLedger {
public:
    StoreLedger();
    ~StoreLedger();
    StoreLedger(const StoreLedger&) = delete;
    StoreLedger& operator=(const StoreLedger&) = delete;

    // The folder and file of a file ledger; empty on a server.
    QString folder() const;
    QString path() const;
    // Opens `other` as a second connection to this ledger, as a second copy of the program would.
    bool openAnother(Database& other) const;

    Database conn;
    bool opened = false;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString database_;
};

// The address of a new empty ledger database (tables and default rows) on the run's server.
QString NewServerLedger();
// Drops a database NewServerLedger made; its connections must be closed.
void DropServerLedger(const QString& url);

}  // namespace vestamor::testing
