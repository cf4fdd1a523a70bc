/*
 * Gives each test a ledger on the store the run's environment picks: a file ledger in a temporary
 * folder, or a database copied from a template on one server shared by the whole run. A gtest
 * global environment makes that server and its template on the first server ledger asked for, and
 * stops the server when gtest ends the run. StoreLedger's constructor picks the store, and
 * openAnother and the destructor follow that choice.
 */
#include "store_ledger.h"

#include "data/data_file.h"
#include "data/server_schema.h"
#include "test_server.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vestamor::testing {

namespace {

constexpr auto kTemplate = "ledger_template";

// The run's one server, with a template database that holds an empty ledger: each test's
// database is a copy of it, which the server makes in a few milliseconds.
class ServerEnvironment : public ::testing::Environment {
public:
    TestServer& server() {
        // Only the first call makes the server and the template. Later calls return the same
        // server without retrying setup, so a failed start is seen by callers through ok() and
        // failure().
        if (!server_) {
            server_ = std::make_unique<TestServer>();
            if (!server_->ok())
                return *server_;
            const QString made = server_->createDatabase(QString::fromLatin1(kTemplate));
            if (!made.isEmpty()) {
                ADD_FAILURE() << made.toStdString();
                return *server_;
            }
            Database db;
            QString error;
            if (!db.openServer(server_->url(QString::fromLatin1(kTemplate)), &error)) {
                ADD_FAILURE() << error.toStdString();
                return *server_;
            }
            // The schema is written into the template once, so each test's copy starts with the
            // same tables and rows.
            CreateServerSchema(db);
        }
        return *server_;
    }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<TestServer> server_;
};

// Registering during static initialisation hands the object to gtest, which calls TearDown after
// the last test and so stops the server.
ServerEnvironment* const environment =
    static_cast<ServerEnvironment*>(::testing::AddGlobalTestEnvironment(new ServerEnvironment));

}  // namespace

TestStore CurrentTestStore() {
    return qEnvironmentVariable("VESTAMOR_TEST_STORE") == QLatin1String("server") ? TestStore::Server
                                                                                 : TestStore::File;
}

QString NewServerLedger() {
    // The counter keeps names unique within the run, giving ledger_1, ledger_2 and so on. Because
    // it is atomic, concurrent calls never get the same number.
    static std::atomic<int> counter{0};
    TestServer& server = environment->server();
    if (!server.ok()) {
        ADD_FAILURE() << server.failure().toStdString();
        return QString();
    }
    const QString name = QStringLiteral("ledger_%1").arg(++counter);
    const QString made = server.createDatabase(name, QString::fromLatin1(kTemplate));
    if (!made.isEmpty()) {
        ADD_FAILURE() << made.toStdString();
        return QString();
    }
    return server.url(name);
}

void DropServerLedger(const QString& url) {
    if (url.isEmpty())
        return;
    // The database name is the last path segment of the address url() builds; for example,
    // …/ledger_3 gives ledger_3.
    const QString name = url.section(QLatin1Char('/'), -1);
    const QString dropped = environment->server().exec(QStringLiteral("drop database \"%1\" with (force)").arg(name));
    EXPECT_TRUE(dropped.isEmpty()) << dropped.toStdString();
}

StoreLedger::StoreLedger() {
    QString failure;
    if (CurrentTestStore() == TestStore::Server) {
        database_ = NewServerLedger();
        // If the server ledger could not be made, NewServerLedger has already reported it, and
        // opened stays false.
        if (!database_.isEmpty())
            opened = conn.openServer(database_, &failure);
    } else {
        dir_ = std::make_unique<QTemporaryDir>();
        bool firstRun = false;
        opened = OpenDataFileIn(dir_->path(), conn, firstRun, &failure);
    }
    EXPECT_TRUE(opened) << failure.toStdString();
}

// The connection is closed before the drop. For a file ledger, database_ is empty, so the drop
// returns at once and the temporary folder removes the file.
StoreLedger::~StoreLedger() {
    conn.close();
    DropServerLedger(database_);
}

bool StoreLedger::openAnother(Database& other) const {
    QString failure;
    // dir_ is set only for a file ledger, so it tells which store the constructor used.
    const bool ok = dir_ ? other.open(path(), DatabaseKey(), false, &failure) : other.openServer(database_, &failure);
    EXPECT_TRUE(ok) << failure.toStdString();
    return ok;
}

QString StoreLedger::folder() const { return dir_ ? dir_->path() : QString(); }

QString StoreLedger::path() const { return dir_ ? dir_->path() + QStringLiteral("/vestamor.db") : QString(); }

}  // namespace vestamor::testing
