// A ledger is its owner's alone: every file and folder the program makes for it is closed to other
// users whatever the umask, another local user cannot read it, and a ledger found open to others
// is made private on request.
#include "data/backup.h"
#include "data/data_file.h"
#include "data/database.h"
#include "data/ledger_privacy.h"
#include "data/private_files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

mode_t ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

std::string Octal(mode_t mode) { return QString::number(mode, 8).toStdString(); }

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }

private:
    mode_t saved_;
};

// Whether the user `nobody` can read `path`; nothing when this test cannot act as another user.
std::optional<bool> NobodyCanRead(const QString& path) {
    if (::geteuid() != 0 || QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"),
                                                                           QStringLiteral("--"), QStringLiteral("true")}) != 0)
        return std::nullopt;
    return QProcess::execute(QStringLiteral("runuser"), {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                                         QStringLiteral("head"), QStringLiteral("-c1"), path}) == 0;
}

class PrivateFiles : public ::testing::TestWithParam<mode_t> {
protected:
    void SetUp() override {
        // The folder the ledger's own folder sits in is open to everyone, as a home folder or
        // the program's folder may be: only the program's own permissions stand between the
        // ledger and another user.
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    }

    QTemporaryDir root;
};

TEST_P(PrivateFiles, EveryFileAndFolderMadeForALedgerIsTheOwnersAlone) {
    const Umask umask(GetParam());
    const QString folder = root.filePath(QStringLiteral("share/Vestamor"));
    ASSERT_TRUE(MakePrivateFolder(folder));
    const QString ledger = folder + QStringLiteral("/vestamor.db");
    Database conn;
    bool firstRun = false;
    ASSERT_TRUE(OpenDataFileAt(ledger, conn, firstRun));
    ASSERT_TRUE(firstRun);
    conn.exec(QStringLiteral("BEGIN IMMEDIATE; UPDATE dIDInfo SET IDValue=IDValue+1"));
    // The journal of a write in progress.
    const QString journal = ledger + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    EXPECT_EQ(Octal(ModeOf(journal)), "600");
    conn.exec(QStringLiteral("COMMIT"));
    conn.close();

    const DailyBackup daily = MakeDailyBackup(ledger, QDate(2026, 12, 14));
    ASSERT_TRUE(daily.failure.isEmpty()) << daily.failure.toStdString();
    const QString copy = root.filePath(QStringLiteral("copy.db"));
    ASSERT_TRUE(BackupDataFile(ledger, copy));

    for (const QString& made : {root.filePath(QStringLiteral("share")), folder, BackupFolder(ledger)})
        EXPECT_EQ(Octal(ModeOf(made)), "700") << made.toStdString();
    for (const QString& made : {ledger, daily.path, copy})
        EXPECT_EQ(Octal(ModeOf(made)), "600") << made.toStdString();
    EXPECT_TRUE(LedgerFilesOpenToOthers(ledger).isEmpty());
    if (const std::optional<bool> readable = NobodyCanRead(copy)) {
        EXPECT_FALSE(*readable) << "another user read the backup";
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFiles, ::testing::Values(mode_t{022}, mode_t{002}),
                         [](const ::testing::TestParamInfo<mode_t>& info) { return "umask0" + Octal(info.param); });

// A ledger that an older version left open to others, with its backups and a repair's copy, is
// found open, another user can read it, and once made private that user cannot.
TEST(PrivateLedger, FilesFoundOpenToOthersAreMadePrivate) {
    QTemporaryDir root;
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    const QString ledger = root.filePath(QStringLiteral("vestamor.db"));
    ASSERT_TRUE(CreateDataFile(ledger));
    const DailyBackup daily = MakeDailyBackup(ledger, QDate(2026, 12, 14));
    ASSERT_TRUE(daily.made);
    const QString repairCopy = ledger + QStringLiteral(".bak-20261214-080000");
    ASSERT_TRUE(QFile::copy(ledger, repairCopy));
    const QString unrelated = root.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(CreatePrivateFile(unrelated));
    for (const auto& [path, mode] : {std::pair{ledger, 0644}, std::pair{daily.path, 0644}, std::pair{repairCopy, 0664},
                                     std::pair{BackupFolder(ledger), 0755}, std::pair{unrelated, 0644}})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);

    QStringList open = LedgerFilesOpenToOthers(ledger);
    open.sort();
    QStringList expected{ledger, daily.path, repairCopy, BackupFolder(ledger)};
    expected.sort();
    EXPECT_EQ(open, expected);
    const std::optional<bool> readableBefore = NobodyCanRead(ledger);
    if (readableBefore) {
        EXPECT_TRUE(*readableBefore) << "the check of another user's reading proves nothing";
    }

    QString failure;
    ASSERT_TRUE(MakeLedgerFilesPrivate(ledger, &failure)) << failure.toStdString();
    EXPECT_TRUE(LedgerFilesOpenToOthers(ledger).isEmpty());
    EXPECT_EQ(Octal(ModeOf(ledger)), "600");
    EXPECT_EQ(Octal(ModeOf(repairCopy)), "600");
    EXPECT_EQ(Octal(ModeOf(BackupFolder(ledger))), "700");
    EXPECT_EQ(Octal(ModeOf(unrelated)), "644") << "a file that is not the ledger's was changed";
    if (readableBefore) {
        EXPECT_FALSE(*NobodyCanRead(ledger));
    }

    Database conn;
    EXPECT_TRUE(conn.open(ledger, DatabaseKey(), false)) << "the ledger no longer opens for its owner";
}

// A ledger file that is there already keeps its permissions when it is opened: only new files are
// made private by themselves.
TEST(PrivateLedger, OpeningAnExistingLedgerLeavesItsPermissions) {
    QTemporaryDir root;
    const QString ledger = root.filePath(QStringLiteral("vestamor.db"));
    ASSERT_TRUE(CreateDataFile(ledger));
    ASSERT_EQ(::chmod(QFile::encodeName(ledger).constData(), 0640), 0);
    Database conn;
    ASSERT_TRUE(conn.open(ledger, DatabaseKey(), true));
    EXPECT_EQ(Octal(ModeOf(ledger)), "640");
}

}  // namespace
