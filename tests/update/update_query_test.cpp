/*
 * Runs the update check end to end against a small HTTP server the fixture starts, or against an
 * address where nothing answers. Each run points VESTAMOR_SITE at a site, creates the notice
 * through CreateUpdateNotice, makes its timer fire at once and waits for updateCheckFinished. The
 * checks then read three things: the form's labels, the raw reply kept in dSysCfg under
 * UpdateParam, and the UpdateShow row that records which version and date were announced. Cases
 * that need a ledger where nothing has been announced point `current` at a fresh TempLedger, then
 * point it back at the fixture's ledger. TearDown frees the notice and waits for every
 * UpdateWorker to end before the server goes away.
 */
#include "find_child.h"
#include "qstring_print.h"
#include "temp_ledger.h"
#include "test_http_server.h"

#include "update/update_store.h"
#include "update/update_ver_form.h"
#include "update/update_worker.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::Child;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;
using vestamor::testing::TestHttpServer;

namespace {

// A one-element array wrapping the reply, with a numeric date and "#$A" between the content's
// lines. A run on it should show the two lines, store this exact body and record version 1.2 with
// date "100".
const QByteArray kReply12 =
    R"([{"retucode":"0","softno":"2002","ver":"1.2","disdate":"2026-12-01","date":100,)"
    R"("content":"Line one#$ALine two","download":"http://127.0.0.1:1/kit.exe"}])";
// Stands for a reply saved by an earlier run. Tests save it first, so when the request fails the
// notice is built from it and shows 1.3 with "d13".
const QString kStored13 = QStringLiteral(R"({"ver":"1.3","date":"7","disdate":"d13"})");

// Each test is a run (or several) of the program against a server it starts itself.
class UpdateQuery : public ::testing::Test {
protected:
    // Holds the form CreateUpdateNotice made. It is freed before each new run and in TearDown, and
    // reads as null once freed.
    UpdateNotice notice;
    void SetUp() override {
        // With no open ledger, every check on stored rows would be meaningless, so the test stops
        // here.
        ASSERT_TRUE(ledger.opened);
        // Points the program at this fixture's server. Tests about a dead or missing site
        // overwrite the variable after SetUp has run.
        qputenv("VESTAMOR_SITE", server.base().toUtf8());
    }
    void TearDown() override {
        // The notice is freed first, so no form is left that could start another check while the
        // site is being unset.
        FreeUpdateNotice(notice);
        qunsetenv("VESTAMOR_SITE");
        // Waits up to ten seconds for the worker count to reach zero. No request is then still in
        // flight when the server member is destroyed.
        EXPECT_TRUE(QTest::qWaitFor([] { return UpdateWorker::LiveCount() == 0; }, 10'000));
    }

    // Creates the notice as start-up does, lets its timer fire and waits for the outcome.
    // True when the notice was shown.
    bool Run() {
        // Run may be called twice in one test, so any earlier form goes before a new one is made.
        FreeUpdateNotice(notice);
        // Reads `current`, so a case that swapped ledgers gets a notice working on that ledger.
        CreateUpdateNotice(notice, *current);
        TUpdateVerForm* form = notice;
        // The spy is attached before the event loop turns. The signal is therefore caught even
        // when the check ends on the first turn inside wait().
        QSignalSpy finished(form, &TUpdateVerForm::updateCheckFinished);
        // With a zero interval the timer fires on the next turn of the event loop, and that turn
        // happens inside finished.wait.
        Child<QTimer>(form, "Timer1")->setInterval(0);  // the ten seconds are not what these tests are about
        EXPECT_TRUE(finished.wait(40'000));
        // An inactive timer after the outcome shows that the check ran once and is not scheduled
        // to repeat.
        EXPECT_FALSE(Child<QTimer>(form, "Timer1")->isActive());
        // The form's visibility is the test's only sign that the notice was shown.
        return form->isVisible();
    }

    QString StoredReply() {
        Statement query(ledger.conn, QStringLiteral("select ItemValue from dSysCfg where ItemName='UpdateParam'"));
        return query.step() ? query.text(0) : QStringLiteral("<none>");
    }
    long long ShowRows() { return ScalarInt(ledger.conn, "select count(*) from dSysCfg where ItemName='UpdateShow'"); }

    // Declared above `current`, so the pointer initialised from it refers to a ledger that is
    // already built.
    TempLedger ledger;
    // The ledger the run works on: the fixture's own, or a case's fresh one.
    Database* current = &ledger.conn;
    // Declared last, so it is destroyed first. TearDown has already waited for the workers by
    // then.
    TestHttpServer server;
};

TEST_F(UpdateQuery, ReplyShowsTheNoticeOnceAndIsKept) {
    server.reply.body = kReply12;
    ASSERT_TRUE(Run());
    EXPECT_EQ(Child<QLabel>(notice, "lbOldVer")->text(), QStringLiteral("当前版本: 1.1"));
    EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本: 1.2(2026-12-01)"));
    EXPECT_EQ(Child<QPlainTextEdit>(notice, "Memo1")->toPlainText(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(StoredReply(), QString::fromUtf8(kReply12));  // the raw text, wrapper and all
    // The numeric date 100 in the reply is recorded as the text "100".
    EXPECT_TRUE(UpdateShown(*current, QStringLiteral("1.2"), QStringLiteral("100")));

    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    // A GET with softno=2002 in the query. It carries a form content type although it has no body,
    // and the User-Agent holds the same current version, 1.1, that lbOldVer shows.
    EXPECT_TRUE(request.startsWith("GET /soft/update.php?softno=2002 HTTP/1.1\r\n")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nContent-Type: application/x-www-form-urlencoded")) << request.toStdString();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Vestamor/1.1")) << request.toStdString();

    // Next run, same reply: announced already.
    EXPECT_FALSE(Run());
    // The second run still asks the server, so the request count reaches 2. The same version and
    // date already have a row, so nothing is shown and no second UpdateShow row is written.
    EXPECT_EQ(server.requests.size(), 2);
    EXPECT_EQ(ShowRows(), 1);
}

// No answer, but a stored reply: the notice comes from the stored text, its date "7" is recorded,
// and the stored text is left exactly as it was.
TEST_F(UpdateQuery, ServerDownLaterTheStoredReplyDecides) {
    SaveUpdateParam(*current, kStored13);
    // Replaces the site SetUp set with an address where nothing listens, so the request fails.
    qputenv("VESTAMOR_SITE", TestHttpServer::deadBase().toUtf8());
    ASSERT_TRUE(Run());
    EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本: 1.3(d13)"));
    EXPECT_TRUE(UpdateShown(*current, QStringLiteral("1.3"), QStringLiteral("7")));
    EXPECT_EQ(StoredReply(), kStored13);
    // And again: the stored reply was announced already.
    EXPECT_FALSE(Run());
}

// No answer and nothing stored means there is nothing to show, nothing is stored and no UpdateShow
// row appears.
TEST_F(UpdateQuery, ServerDownOnAFirstRunDoesNothing) {
    qputenv("VESTAMOR_SITE", TestHttpServer::deadBase().toUtf8());
    EXPECT_FALSE(Run());
    EXPECT_EQ(StoredReply(), QStringLiteral("<none>"));
    EXPECT_EQ(ShowRows(), 0);
}

TEST_F(UpdateQuery, WithoutAWebSiteNothingIsSentAndTheStoredReplyDecides) {
    server.reply.body = kReply12;
    // The null entry unsets the variable. The others are blank or use a scheme other than http, so
    // UpdateRequestUrl gives an empty URL for each of them.
    for (const char* site : {static_cast<const char*>(nullptr), "", "   ", "file:///tmp", "ftp://127.0.0.1/"}) {
        SCOPED_TRACE(site ? site : "unset");
        // A fresh ledger on every pass, so the stored 1.3 has not already been announced by an
        // earlier pass.
        TempLedger caseLedger;
        current = &caseLedger.conn;
        SaveUpdateParam(*current, kStored13);
        if (site)
            qputenv("VESTAMOR_SITE", site);
        else
            qunsetenv("VESTAMOR_SITE");
        EXPECT_TRUE(Run());
        EXPECT_TRUE(UpdateShown(*current, QStringLiteral("1.3"), QStringLiteral("7")));
        EXPECT_EQ(LoadUpdateParam(*current), kStored13);
        // Freed inside the pass because the form was built on caseLedger, which is destroyed when
        // the pass ends.
        FreeUpdateNotice(notice);
    }
    current = &ledger.conn;
    // No site in the list led to a connection, even though the server had a good reply ready.
    EXPECT_EQ(server.connections, 0);
}

TEST_F(UpdateQuery, FailedRepliesFallBackToTheStoredOneAndLeaveIt) {
    struct Case {
        const char* name;
        TestHttpServer::Reply reply;
        bool storedDecides;  // false: success path that stops at the failed parse
    };
    // Just over 1 MiB: 1024 × 1024 'x' characters inside a small object. The two size cases use
    // this body with and without a length given.
    const QByteArray bigBody = R"({"ver":"1.9","content":")" + QByteArray(1024 * 1024, 'x') + R"("})";
    const Case cases[] = {
        {"not JSON", {200, "<html>busy</html>"}, false},
        {"empty body", {200, ""}, false},
        {"server error", {500, R"({"ver":"1.9"})"}, true},
        {"not found", {404, R"({"ver":"1.9"})"}, true},
        {"larger than 1 MiB", {200, bigBody}, true},
        {"larger than 1 MiB, no length given", {200, bigBody, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ledger for every case: the stored reply must not have been announced.
        TempLedger caseLedger;
        current = &caseLedger.conn;
        SaveUpdateParam(*current, kStored13);
        server.reply = c.reply;
        const bool shown = Run();
        // The HTTP failures fall back to the stored 1.3 and show it. A 200 reply that cannot be
        // parsed shows nothing, as the field's comment explains.
        EXPECT_EQ(shown, c.storedDecides);
        if (shown) {
            EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本: 1.3(d13)"));
        }
        // In every case the stored text survives, and version 1.9 is never recorded as shown.
        EXPECT_EQ(LoadUpdateParam(*current), kStored13);
        EXPECT_FALSE(UpdateShown(*current, QStringLiteral("1.9"), QString()));
        FreeUpdateNotice(notice);
    }
    current = &ledger.conn;
}

// With nothing stored, an unreadable reply leaves both the UpdateParam and UpdateShow rows absent.
TEST_F(UpdateQuery, NotJsonOnAFirstRunStoresNothing) {
    server.reply.body = "Service Unavailable";
    EXPECT_FALSE(Run());
    EXPECT_EQ(StoredReply(), QStringLiteral("<none>"));
    EXPECT_EQ(ShowRows(), 0);
}

TEST_F(UpdateQuery, ReplyWithoutAVersionIsNotUnderstoodAndKeepsTheStoredOne) {
    // Every body here is valid JSON, but none is an object with a version, so ParseUpdateReply
    // refuses each one.
    for (const char* body : {"null", "3", "\"x\"", "[]", "{}", R"({"date":"100"})"}) {
        SCOPED_TRACE(body);
        TempLedger caseLedger;
        current = &caseLedger.conn;
        SaveUpdateParam(*current, kStored13);
        server.reply.body = body;
        EXPECT_FALSE(Run());
        // The new-version label keeps its bare caption. The stored 1.3 is not used as a fallback
        // on this path.
        EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本:"));
        EXPECT_EQ(LoadUpdateParam(*current), kStored13);
        EXPECT_EQ(ScalarInt(caseLedger.conn, "select count(*) from dSysCfg where ItemName='UpdateShow'"), 0);
        FreeUpdateNotice(notice);
    }
    current = &ledger.conn;
}

// A version sent as a number is shown with the digits it was sent with.
TEST_F(UpdateQuery, NumericVersionIsShownAsSent) {
    server.reply.body = R"({"ver":1.2,"disdate":"d","date":100})";
    ASSERT_TRUE(Run());
    EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本: 1.2(d)"));
}

TEST_F(UpdateQuery, StoringFailureTakesTheFailurePathSilently) {
    // Saved before the hook is installed, so this save goes through unhindered.
    SaveUpdateParam(*current, kStored13);
    server.reply.body = kReply12;
    // Makes the run's save of the new reply throw DbError. The run then shows the stored 1.3
    // instead of 1.2, and the stored text stays as it was.
    ledger.conn.setStatementHook([](const QString& sql) {
        if (sql.startsWith(QStringLiteral("update dSysCfg set ItemValue=")))
            throw DbError(QStringLiteral("disk I/O error"));
    });
    ASSERT_TRUE(Run());
    // Removed straight after the run, so the checks below read the ledger without the hook in
    // place.
    ledger.conn.setStatementHook({});
    EXPECT_EQ(Child<QLabel>(notice, "lbNewVer")->text(), QStringLiteral("最新版本: 1.3(d13)"));
    EXPECT_EQ(StoredReply(), kStored13);
}

TEST_F(UpdateQuery, ClosingDuringASlowRequestNeitherWaitsNorDelivers) {
    server.reply.body = kReply12;
    // The server keeps the request unanswered until answerHeld is called. This keeps the worker
    // busy while the notice is closed.
    server.reply.hold = true;
    CreateUpdateNotice(notice, *current);
    QSignalSpy finished(notice.data(), &TUpdateVerForm::updateCheckFinished);
    // Starts the check directly instead of through the timer.
    notice->queryNow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.requests.size() == 1; }, 10'000));
    // Exactly one worker is in flight when the close comes.
    ASSERT_EQ(UpdateWorker::LiveCount(), 1);

    // The server is on this thread and holds its answer: a close that waited would hang here.
    FreeUpdateNotice(notice);
    // Freeing sets the holder to null.
    EXPECT_EQ(notice.data(), nullptr);
    // The held answer is sent only after the form has gone. The worker then ends, and nothing it
    // delivers can reach a form.
    server.answerHeld();
    EXPECT_TRUE(QTest::qWaitFor([] { return UpdateWorker::LiveCount() == 0; }, 10'000));
    // Gives a late result 200 ms to arrive through the event loop before the checks that none did.
    QTest::qWait(200);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(StoredReply(), QStringLiteral("<none>"));
    EXPECT_EQ(ShowRows(), 0);
}

}  // namespace
