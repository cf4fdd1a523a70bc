#include "ledger_fixture.h"

#include "ledger/ledger_cli.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTextStream>

namespace vestamor::testing {
namespace {

class LedgerCliTest : public LedgerTest {
protected:
    int Run(const char* flag, QString* output = nullptr) {
        QString text;
        QTextStream out(&text);
        const auto code = RunLedgerCommand({QStringLiteral("vestamor"), QString::fromLatin1(flag)}, ledger.path(), out);
        if (output)
            *output = text;
        return code.value_or(-1);
    }
    void Damage() {
        const QDate day(2024, 3, 1);
        Post(day, 1, Yuan("100"), 2);
        wrongBal = Post(day, 1, Yuan("30"), 1);
        gap = Post(day.addDays(1), 2, Yuan("8"), 2);
        repeated = Post(day.addDays(2), 1, Yuan("1"), 1);
        ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaBal=FinaBal+1 where ID=%1").arg(wrongBal));
        ledger.conn.exec(QStringLiteral("update tFinaDetail set DayRecNo=2 where ID=%1").arg(gap));
        ledger.conn.exec(QStringLiteral("update tFinaDetail set FinaRecNo=2 where ID=%1").arg(repeated));
        ledger.conn.exec(QStringLiteral("update dFinaInfo set FinaBal=FinaBal+50000 where FinaID=2"));
        ledger.conn.close();
    }
    int wrongBal = 0, gap = 0, repeated = 0;
};

TEST_F(LedgerCliTest, CheckFindsEachBreachAndRepairMendsThemAfterBackup) {
    Damage();
    QString out;
    EXPECT_EQ(Run("--check", &out), 1);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("ID=%1").arg(wrongBal)) && lines[0].contains(QStringLiteral("余额")));
    EXPECT_TRUE(out.contains(QStringLiteral("ID=%1 (日期 2024-03-02, 账户 2): 日内序号 DayRecNo 为 2, 应为 1").arg(gap)));
    EXPECT_TRUE(out.contains(QStringLiteral("ID=%1 (日期 2024-03-03, 账户 1): 账户内序号 FinaRecNo 为 2, 应为 3").arg(repeated)));
    EXPECT_TRUE(out.contains(QStringLiteral("账户 2: 余额为 13, 各记录合计为 8")));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("发现 4 处错误")));

    EXPECT_EQ(Run("--repair", &out), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("FinaRecNo 2→3"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("账户 2: 余额 13→8")));
    const QStringList backups = QDir(ledger.folder()).entryList({QStringLiteral("vestamor.db.bak-*")});
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vestamor\\.db\\.bak-\\d{8}-\\d{6}$")).match(backups[0]).hasMatch());
    EXPECT_EQ(QFileInfo(ledger.folder() + QLatin1Char('/') + backups[0]).size(), QFileInfo(ledger.path()).size());

    EXPECT_EQ(Run("--check", &out), 0);
    EXPECT_EQ(out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 1);
    // The backup still holds the damaged ledger.
    QString backupOut;
    QTextStream stream(&backupOut);
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, ledger.folder() + QLatin1Char('/') + backups[0], stream), 1);
}

TEST_F(LedgerCliTest, RepairKeepsTodaysOrderAndCutsTimesOfDay) {
    const int a = Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    const int b = Post(QDate(2024, 3, 1), 2, Yuan("6"), 2);
    ledger.conn.exec(QStringLiteral("update tFinaDetail set BusiDate='2024-03-01 08:30:00', DayRecNo=7 where ID=%1").arg(b));
    ledger.conn.exec(QStringLiteral("update tFinaDetail set DayRecNo=3 where ID=%1").arg(a));
    EXPECT_EQ(CheckLedger(ledger.conn).breaches.size(), 3);
    const LedgerRepair repair = RepairLedger(ledger.conn);
    EXPECT_EQ(repair.entriesChanged, 2);
    EXPECT_EQ(Entry(a).dayRecNo, 1);
    EXPECT_EQ(Entry(b).dayRecNo, 2);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from tFinaDetail where BusiDate='2024-03-01'")), 2);
    ExpectLedgerTrue();
}

TEST_F(LedgerCliTest, NoFlagMissingFileAndHealthyLedger) {
    QString text;
    QTextStream out(&text);
    EXPECT_FALSE(RunLedgerCommand({QStringLiteral("vestamor")}, ledger.path(), out).has_value());
    Post(QDate(2024, 3, 1), 1, Yuan("5"), 2);
    ledger.conn.close();
    EXPECT_EQ(Run("--check"), 0);

    const QString missing = ledger.folder() + QStringLiteral("/sub/vestamor.db");
    for (const char* flag : {"--check", "--repair"}) {
        EXPECT_EQ(RunLedgerCommand({QString::fromLatin1(flag)}, missing, out), 2);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    QFile junk(ledger.folder() + QStringLiteral("/junk.db"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a ledger at all, just some bytes");
    junk.close();
    EXPECT_EQ(RunLedgerCommand({QStringLiteral("--check")}, junk.fileName(), out), 2);
}

}  // namespace
}  // namespace vestamor::testing
