#include "data/data_file.h"
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vestamor;

namespace {

// The program copied into a folder of its own, as a user would carry it with its ledger.
struct CopiedProgram {
    CopiedProgram() {
        program = dir.path() + QStringLiteral("/vestamor");
        EXPECT_TRUE(QFile::copy(QStringLiteral(VESTAMOR_EXE), program));
    }
    int run(const QStringList& arguments, const QString& workingDirectory, QString* output = nullptr) {
        QProcess process;
        process.setWorkingDirectory(workingDirectory);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }
    QTemporaryDir dir;
    QString program;
};

}  // namespace

TEST(Program, CheckFindsTheLedgerBesideTheProgramWhateverTheWorkingDirectory) {
    CopiedProgram copy;
    QTemporaryDir elsewhere;
    QString output;
    // No ledger yet: nothing is created.
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 2);
    EXPECT_FALSE(QFile::exists(copy.dir.path() + QStringLiteral("/vestamor.db")));
    EXPECT_FALSE(QFile::exists(elsewhere.path() + QStringLiteral("/vestamor.db")));
    {
        Database conn;
        bool firstRun = false;
        ASSERT_TRUE(OpenDataFileIn(copy.dir.path(), conn, firstRun));
        conn.exec(QStringLiteral(
            "insert into tFinaDetail(BusiDate, OccurAmt, FinaID, BusiDir, FinaBal, DayRecNo, FinaRecNo)"
            " values ('2026-03-05', 125000, 1, 1, -125000, 1, 1)"));
        conn.exec(QStringLiteral("update dFinaInfo set FinaBal=-125000 where FinaID=1"));
    }
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 0) << output.toStdString();
    {
        Database conn;
        ASSERT_TRUE(OpenExistingDataFile(copy.dir.path() + QStringLiteral("/vestamor.db"), conn));
        conn.exec(QStringLiteral("update tFinaDetail set FinaBal=0"));
    }
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 1);
    EXPECT_FALSE(output.isEmpty());
    EXPECT_EQ(copy.run({QStringLiteral("--repair")}, elsewhere.path(), &output), 0) << output.toStdString();
    EXPECT_EQ(copy.run({QStringLiteral("--check")}, elsewhere.path(), &output), 0) << output.toStdString();
    const QStringList backups = QDir(copy.dir.path()).entryList({QStringLiteral("vestamor.db.bak-*")});
    EXPECT_EQ(backups.size(), 1);
}
