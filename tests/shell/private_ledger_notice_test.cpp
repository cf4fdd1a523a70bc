// A ledger found open to other users is offered once to be made private: a yes makes it so, and
// neither answer is asked again for the same ledger.
#include "data/data_file.h"
#include "data/ledger_privacy.h"
#include "shell/private_ledger_notice.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// SetUp clears the saved Privacy settings so that an answer remembered from an earlier run cannot
// stop the question, then creates a new ledger. As the first test expects, a freshly created
// ledger is not asked about.
class PrivateLedgerNotice : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QSettings::UserScope, QStringLiteral("Vestamor"), QStringLiteral("Vestamor")).remove(QStringLiteral("Privacy"));
        ASSERT_TRUE(CreateDataFile(ledger));
    }
    // Mode 0644 lets group and others read the file, which is what makes the ledger count as open
    // to others.
    void openToOthers() { ASSERT_EQ(::chmod(QFile::encodeName(ledger).constData(), 0644), 0); }
    // Records each question and answers it with the fixed answer. Returns what the code reports
    // afterwards, which is empty when nothing was changed.
    QString offer(bool answer) {
        return OfferToMakeLedgerPrivate(ledger, [this, answer](const QString& question) {
            questions << question;
            return answer;
        });
    }

    QTemporaryDir folder;
    // Built from folder, which is declared above it and so is constructed first.
    QString ledger = folder.filePath(QStringLiteral("vestamor.db"));
    QStringList questions;
};

TEST_F(PrivateLedgerNotice, APrivateLedgerIsNotAskedAbout) {
    EXPECT_TRUE(offer(true).isEmpty());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(PrivateLedgerNotice, YesMakesTheLedgerPrivateAndSaysSo) {
    openToOthers();
    EXPECT_EQ(offer(true), QStringLiteral("账本文件已改为只有您自己能读写"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(ledger)) << questions[0].toStdString();
    EXPECT_TRUE(LedgerFilesOpenToOthers(ledger).isEmpty());
}

// The no is remembered: the later offer with a yes asks nothing, so only one question is ever
// recorded.
TEST_F(PrivateLedgerNotice, NoIsNotAskedAgainForTheSameLedger) {
    openToOthers();
    EXPECT_TRUE(offer(false).isEmpty());
    EXPECT_FALSE(LedgerFilesOpenToOthers(ledger).isEmpty()) << "a no changed the files";
    offer(true);
    EXPECT_EQ(questions.size(), 1);
}

}  // namespace
