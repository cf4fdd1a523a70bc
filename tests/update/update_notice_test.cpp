/*
 * Tests the update notice window. The tests cover that a second create keeps the same window, that
 * its owner deletes it, and whether ShowUpdateNotice shows it for a given version and date. They
 * also cover that the reply's texts are shown as plain characters and what the download and close
 * buttons do. Each test gets its own ledger file, and the show decision is stored in that ledger's
 * dSysCfg table, which later decisions read. Decide gives each case a new window over the same
 * ledger.
 */
#include "find_child.h"
#include "qstring_print.h"
#include "temp_ledger.h"

#include "update/update_store.h"
#include "update/update_ver_form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vestamor;
using vestamor::testing::Child;
using vestamor::testing::ScalarInt;
using vestamor::testing::TempLedger;

namespace {

// Holds one window slot and one ledger per test.
class Notice : public ::testing::Test {
protected:
    UpdateNotice notice;
    // A ledger that failed to open stops the test before anything uses its connection.
    void SetUp() override { ASSERT_TRUE(ledger.opened); }
    void TearDown() override {
        // The ledger is declared after notice, so it is destroyed first. Freeing the window here
        // ensures the window is gone before the ledger.
        FreeUpdateNotice(notice);
    }

    // One run's decision on a reply already read.
    TUpdateVerForm* Decide(const QString& ver, const QString& date, const QString& disdate = QString()) {
        // Each case gets a new window, so labels and visibility cannot carry over. The ledger
        // stays, so decisions stored by earlier cases do count.
        FreeUpdateNotice(notice);
        CreateUpdateNotice(notice, ledger.conn);
        notice->UpdateParam.ver = ver;
        notice->UpdateParam.date = date;
        notice->UpdateParam.disdate = disdate;
        notice->ShowUpdateNotice();
        return notice;
    }

    TempLedger ledger;
};

TEST_F(Notice, WindowIsCreatedOnceHiddenWithItsTimerRunning) {
    CreateUpdateNotice(notice, ledger.conn);
    TUpdateVerForm* form = notice;
    ASSERT_NE(form, nullptr);
    // A create with a window already present keeps that same object.
    CreateUpdateNotice(notice, ledger.conn);
    EXPECT_EQ(notice.data(), form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("新版本升级提示"));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Child<QLabel>(form, "lbOldVer")->text(), QStringLiteral("当前版本:"));
    EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->text(), QStringLiteral("最新版本:"));
    EXPECT_EQ(Child<QLabel>(form, "Label3")->text(), QStringLiteral("版本更新内容:"));
    EXPECT_TRUE(Child<QPlainTextEdit>(form, "Memo1")->isReadOnly());
    EXPECT_EQ(Child<QPushButton>(form, "RzBitBtn1")->text(), QStringLiteral("现在下载"));
    EXPECT_EQ(Child<QPushButton>(form, "btnClose")->text(), QStringLiteral("关闭"));
    EXPECT_TRUE(Child<QTimer>(form, "Timer1")->isActive());
    EXPECT_EQ(Child<QTimer>(form, "Timer1")->interval(), 10'000);

    FreeUpdateNotice(notice);
    EXPECT_EQ(notice.data(), nullptr);
    FreeUpdateNotice(notice);  // a second free is harmless
}

TEST_F(Notice, OwnerTakesTheNoticeWithIt) {
    auto* owner = new QWidget;
    CreateUpdateNotice(notice, ledger.conn, owner);
    ASSERT_NE(notice.data(), nullptr);
    EXPECT_TRUE(notice->isWindow());
    // Deleting the owner deletes the window with it, after which notice reads null.
    delete owner;
    EXPECT_EQ(notice.data(), nullptr);
}

TEST_F(Notice, ShownWhenTheVersionDiffersFromTheCurrentOne) {
    struct Case {
        const char* ver;
        bool shown;
        const char* newVer;
    };
    // The first five entries count as the current version and leave the window hidden. The rest
    // show it, with the reply's date in brackets after the version, even when the version is empty
    // or not a number.
    const Case cases[] = {
        {"1.1", false, nullptr},    {"1.10", false, nullptr},   {"1.1000", false, nullptr},
        {"1.1009", false, nullptr}, {" 1.1 ", false, nullptr},  {"1.102", true, "最新版本: 1.102(2026-12-01)"},
        {"1.0", true, "最新版本: 1.0(2026-12-01)"},   {"1.2", true, "最新版本: 1.2(2026-12-01)"},
        {"", true, "最新版本: (2026-12-01)"},          {"abc", true, "最新版本: abc(2026-12-01)"},
        {"1,1", true, "最新版本: 1,1(2026-12-01)"},
    };
    for (const Case& c : cases) {
        TUpdateVerForm* form = Decide(QString::fromUtf8(c.ver), QStringLiteral("100"), QStringLiteral("2026-12-01"));
        EXPECT_EQ(form->isVisible(), c.shown) << c.ver;
        // UpdateShown gives the same decision from the ledger alone, with no window.
        EXPECT_EQ(UpdateShown(ledger.conn, QString::fromUtf8(c.ver), QStringLiteral("100")), c.shown) << c.ver;
        if (c.shown) {
            EXPECT_EQ(Child<QLabel>(form, "lbOldVer")->text(), QStringLiteral("当前版本: 1.1"));
            EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->text(), QString::fromUtf8(c.newVer));
        } else {
            EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->text(), QStringLiteral("最新版本:"));
        }
    }
}

TEST_F(Notice, SameVersionReturnsOnlyWhenTheDateMovedFiveOrMore) {
    // For the same version, date 100 shows the window, 103 (three later) does not, and 105 (five
    // later) does; the stored date then becomes 105.
    EXPECT_TRUE(Decide(QStringLiteral("1.2"), QStringLiteral("100"))->isVisible());
    EXPECT_FALSE(Decide(QStringLiteral("1.2"), QStringLiteral("103"))->isVisible());
    EXPECT_TRUE(Decide(QStringLiteral("1.2"), QStringLiteral("105"))->isVisible());
    EXPECT_EQ(ScalarInt(ledger.conn, "select ItemValue2 from dSysCfg where ItemName='UpdateShow' and ItemValue='1.2'"),
              105);
    // Another spelling of the version is another version.
    EXPECT_TRUE(Decide(QStringLiteral("1.20"), QStringLiteral("105"))->isVisible());
    // There are two rows, one for each spelling: 1.2 and 1.20.
    EXPECT_EQ(ScalarInt(ledger.conn, "select count(*) from dSysCfg where ItemName='UpdateShow'"), 2);
}

// What the service sends is shown as the characters it is: markup in a reply never changes the
// look of the notice nor turns into a link.
TEST_F(Notice, TextsFromTheNetworkAreShownAsPlainCharacters) {
    CreateUpdateNotice(notice, ledger.conn);
    TUpdateVerForm* form = notice;
    form->UpdateParam.ver = QStringLiteral("<font size=6>9.9</font>");
    form->UpdateParam.date = QStringLiteral("1");
    form->UpdateParam.disdate = QStringLiteral("<a href=\"http://x/\">2026</a>");
    const QString content = QStringLiteral("<font size=6>大</font> <a href=\"http://x/\">下载</a>");
    form->UpdateParam.content = content;
    form->ShowUpdateNotice();
    ASSERT_TRUE(form->isVisible());
    // The memo holds the content unchanged, tags and all.
    EXPECT_EQ(Child<QPlainTextEdit>(form, "Memo1")->toPlainText(), content);
    // Plain text format keeps the font tag from resizing the label and the anchor from becoming a
    // link.
    EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->textFormat(), Qt::PlainText);
    EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->text(),
              QStringLiteral("最新版本: <font size=6>9.9</font>(<a href=\"http://x/\">2026</a>)"));
    EXPECT_FALSE(Child<QLabel>(form, "lbNewVer")->openExternalLinks());
    // The label is as wide as the characters, markup included, in the window's own font.
    EXPECT_GE(
        Child<QLabel>(form, "lbNewVer")->width(),
        Child<QLabel>(form, "lbNewVer")->fontMetrics().horizontalAdvance(Child<QLabel>(form, "lbNewVer")->text()));
    // Because the font tag has no effect, the new-version label keeps the old-version label's
    // pixel size.
    EXPECT_EQ(Child<QLabel>(form, "lbNewVer")->font().pixelSize(), Child<QLabel>(form, "lbOldVer")->font().pixelSize());
    for (const QLabel* label : {Child<QLabel>(form, "lbOldVer"), Child<QLabel>(form, "Label3")})
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(Notice, MemoShowsTheContentLineByLine) {
    CreateUpdateNotice(notice, ledger.conn);
    notice->UpdateParam.ver = QStringLiteral("1.2");
    // CRLF endings become single line breaks, giving three blocks rather than extra empty ones.
    notice->UpdateParam.content = QStringLiteral("Line one\r\nLine two\r\n修正");
    notice->ShowUpdateNotice();
    EXPECT_EQ(Child<QPlainTextEdit>(notice, "Memo1")->toPlainText(), QStringLiteral("Line one\nLine two\n修正"));
    EXPECT_EQ(Child<QPlainTextEdit>(notice, "Memo1")->document()->blockCount(), 3);
}

TEST_F(Notice, DownloadHandsOnlyWebAddressesToTheBrowser) {
    struct Case {
        const char* download;
        const char* opened;  // null: nothing opened
    };
    // Only http and https addresses with a host are opened, trimmed of surrounding spaces. A file
    // URL, a local path, a script, an empty text and a bare scheme open nothing.
    const Case cases[] = {
        {"http://example.test/kit.exe", "http://example.test/kit.exe"},
        {" https://example.test/kit.exe ", "https://example.test/kit.exe"},
        {"file:///etc/passwd", nullptr},
        {"C:\\Windows\\system32\\cmd.exe", nullptr},
        {"javascript:alert(1)", nullptr},
        {"", nullptr},
        {"http://", nullptr},
    };
    TUpdateVerForm* form = Decide(QStringLiteral("1.2"), QStringLiteral("100"));
    ASSERT_TRUE(form->isVisible());
    QStringList opened;
    // The opener is replaced so clicks record the address instead of launching a browser;
    // returning true reports the open as done.
    form->setUrlOpener([&opened](const QString& address) {
        opened.append(address);
        return true;
    });
    for (const Case& c : cases) {
        opened.clear();
        form->UpdateParam.download = QString::fromUtf8(c.download);
        QTest::mouseClick(Child<QPushButton>(form, "RzBitBtn1"), Qt::LeftButton);
        if (c.opened)
            EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.opened)}) << c.download;
        else
            EXPECT_TRUE(opened.isEmpty()) << c.download;
        EXPECT_TRUE(form->isVisible());  // the notice stays open
    }
}

TEST_F(Notice, CloseHidesTheWindowWhichStaysUntilFreed) {
    TUpdateVerForm* form = Decide(QStringLiteral("1.2"), QStringLiteral("100"));
    ASSERT_TRUE(form->isVisible());
    // Close only hides the window. The same object stays in notice until FreeUpdateNotice.
    QTest::mouseClick(Child<QPushButton>(form, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(notice.data(), form);
}

}  // namespace
