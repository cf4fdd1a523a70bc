// What a save of a settings list writes: the rows the user changed, added or took out, and the
// positions that moved, through the list's own statements; nothing when nothing changed or the
// save is refused.
#include "settings/sys_cfg_store.h"

#include "data/database.h"
#include "data/dataset_helpers.h"
#include "table_changes.h"
#include "temp_ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Failures show the text itself rather than its UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vestamor {
namespace {

using testing::TableChanges;
using testing::TableWrites;
using testing::TempLedger;

// Every statement the save issues goes to this table, so both recorders below watch only it.
const QString kTable = QStringLiteral("dSysCfg");

// The keys of one list's rows in the order it shows them.
QList<int> Ids(Database& conn, const QString& kind) {
    // Ordering by RecNo gives the keys in the order the list shows its rows, so b[0] in the cases
    // is the row shown first and b[5] the last.
    Statement q(conn, QStringLiteral("select ID from dSysCfg where ItemName=:Kind order by RecNo"));
    q.bind(":Kind", kind);
    QList<int> ids;
    while (q.step())
        ids << static_cast<int>(q.int64(0));
    return ids;
}

// sqlite_sequence holds the largest key the table's counter has handed out, so one more is the key
// the next inserted row takes.
int NextId(Database& conn) {
    return static_cast<int>(testing::ScalarInt(conn, QStringLiteral("select seq from sqlite_sequence where name='dSysCfg'"))) + 1;
}

// The value is set right after the append, so it lands on the newly appended row, which the cases
// then treat as current.
void AppendItem(SysCfgList& list, const QString& text) {
    AppendSysCfg(list);
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), text);
}

// The beneficiaries as seeded: 家庭共同, 小甲, 小乙, 孩子, 亲戚, 朋友社交; 小甲 carries a description
// the list never shows.
struct BenifitCase {
    const char* name;
    std::function<void(SysCfgList&)> edit;
    // From the rows' keys in list order (b[0] is 家庭共同) and the key a new row takes.
    std::function<QStringList(const QList<int>& b, int next)> changes;
    // The statement kinds the save issues, in order; for example, removing the first row gives one
    // DELETE followed by five UPDATEs.
    QStringList writes;
    // When set, the save must throw SysCfgItemRefused, write nothing at all and leave every edit
    // pending.
    bool refused = false;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const BenifitCase& c, std::ostream* out) { *out << c.name; }

class SysCfgSaveWrites : public ::testing::TestWithParam<BenifitCase> {};

TEST_P(SysCfgSaveWrites, TheSaveWritesExactlyTheRowsThatChanged) {
    const BenifitCase& c = GetParam();
    TempLedger ledger;
    // The seeded rows carry no description; giving 小甲 one lets the move case show that ItemDesc
    // travels with the value.
    ledger.conn.exec(QStringLiteral("update dSysCfg set ItemDesc='常用' where ItemName='Benifit' and ItemValue='小甲'"));
    const QList<int> ids = Ids(ledger.conn, QStringLiteral("Benifit"));
    // The cases index b[0] to b[5], so six rows must be there.
    ASSERT_EQ(ids.size(), 6);
    const int next = NextId(ledger.conn);
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Benifit);
    c.edit(list);

    // Both recorders start after the list is opened and edited, so they see only what the save
    // itself writes.
    const TableChanges changes(ledger.conn, kTable);
    const TableWrites writes(ledger.conn, kTable);
    if (c.refused)
        EXPECT_THROW(SaveSysCfg(list), SysCfgItemRefused);
    else
        SaveSysCfg(list);
    // On a mismatch, the actual change lines are printed one per line.
    EXPECT_EQ(changes.sinceStart(), c.changes(ids, next)) << changes.sinceStart().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(writes.seen(), c.writes);
    // A successful save leaves nothing pending; a refused one keeps every edit for the user to
    // correct.
    EXPECT_EQ(list.qrSysCfg.hasPendingUpdates(), c.refused);
}

const BenifitCase kBenifitCases[] = {
    {"Add", [](SysCfgList& l) { AppendItem(l, QStringLiteral("邻居")); },
     [](const QList<int>&, int next) {
         // The new row takes the next key and position 7 after the six seeded rows, with an empty,
         // not null, second value and description.
         return QStringList{QStringLiteral("+%1 ItemName=Benifit ItemValue=邻居 ItemValue2='' ItemDesc='' RecNo=7").arg(next)};
     },
     {QStringLiteral("INSERT")}},
    {"Rename",
     [](SysCfgList& l) {
         // Positions count from 1, so 3 selects 小乙, whose key is b[2].
         l.qrSysCfg.setRecNo(3);
         l.qrSysCfg.setValue(QStringLiteral("ItemValue"), QStringLiteral("小丙"));
     },
     [](const QList<int>& b, int) { return QStringList{QStringLiteral("~%1 ItemValue: 小乙 → 小丙").arg(b[2])}; },
     {QStringLiteral("UPDATE")}},
    {"MoveUpTakesTheDescriptionAlong",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(3);
         // A move swaps the contents of two rows, not their keys or positions: from row 3, key
         // b[1] gets 小乙 with no description and key b[2] gets 小甲 with 常用, and no RecNo changes.
         MoveRecord(l.qrSysCfg, QStringLiteral("UP"));
     },
     [](const QList<int>& b, int) {
         return QStringList{QStringLiteral("~%1 ItemValue: 小甲 → 小乙; ItemDesc: 常用 → <null>").arg(b[1]),
                            QStringLiteral("~%1 ItemValue: 小乙 → 小甲; ItemDesc: <null> → 常用").arg(b[2])};
     },
     {QStringLiteral("UPDATE"), QStringLiteral("UPDATE")}},
    {"RemoveTheFirstMovesTheOthersUp",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(1);
         DeleteSysCfg(l);
     },
     [](const QList<int>& b, int) {
         // Deleting key b[0] closes the gap: each later key moves up one position, b[1] from 2 to
         // 1 through b[5] from 6 to 5, one UPDATE each.
         QStringList lines{QStringLiteral("-%1").arg(b[0])};
         for (int i = 1; i < 6; ++i)
             lines << QStringLiteral("~%1 RecNo: %2 → %3").arg(b[i]).arg(i + 1).arg(i);
         return lines;
     },
     {QStringLiteral("DELETE"), QStringLiteral("UPDATE"), QStringLiteral("UPDATE"), QStringLiteral("UPDATE"),
      QStringLiteral("UPDATE"), QStringLiteral("UPDATE")}},
    {"ClearTheLast",
     [](SysCfgList& l) {
         l.qrSysCfg.last();
         // A value cleared to empty deletes the row at save; because it is the last row, no other
         // row is renumbered.
         l.qrSysCfg.setValue(QStringLiteral("ItemValue"), QString());
     },
     [](const QList<int>& b, int) { return QStringList{QStringLiteral("-%1").arg(b[5])}; }, {QStringLiteral("DELETE")}},
    {"NothingChanged", [](SysCfgList&) {}, [](const QList<int>&, int) { return QStringList(); }, {}},
    {"RefusedWithTheOthersChanged",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(1);
         DeleteSysCfg(l);
         // The reserved word in the appended row refuses the whole save, so even the deletion made
         // before it is not written.
         AppendItem(l, QStringLiteral("全部"));
     },
     [](const QList<int>&, int) { return QStringList(); }, {}, true},
};

// Each case is named after its name field, which is a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, SysCfgSaveWrites, ::testing::ValuesIn(kBenifitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The users' list: a typed password reaches its own user's row as a hash, and a stored hash
// travels with its user when the list is reordered. Hashes read as <old> (the seeded one) and
// <NAME> (the one NAME holds after the save).
TEST(SysCfgSaveWritesPasswords, OnlyTheUserConcernedGetsANewHash) {
    const struct Case {
        const char* name;
        std::function<void(SysCfgList&)> edit;
        // Builds the expected lines from the key of the first user and the key a new row takes.
        std::function<QStringList(int admin, int next)> changes;
        QStringList writes;
    } cases[] = {
        {"new password",
         [](SysCfgList& l) { l.qrSysCfg.setValue(QStringLiteral("PassText"), QStringLiteral("新密码")); },
         [](int admin, int) { return QStringList{QStringLiteral("~%1 ItemValue2: <old> → <管理员>").arg(admin)}; },
         {QStringLiteral("UPDATE")}},
        {"new user with a password",
         [](SysCfgList& l) {
             AppendItem(l, QStringLiteral("小甲"));
             l.qrSysCfg.setValue(QStringLiteral("PassText"), QStringLiteral("jia"));
         },
         [](int, int next) {
             // The new user takes position 2, after the seeded user, and its fresh hash appears as
             // <小甲>.
             return QStringList{QStringLiteral("+%1 ItemName=User ItemValue=小甲 ItemValue2=<小甲> ItemDesc='' RecNo=2").arg(next)};
         },
         {QStringLiteral("INSERT")}},
        {"new user moved first",
         [](SysCfgList& l) {
             AppendItem(l, QStringLiteral("小甲"));
             MoveRecord(l.qrSysCfg, QStringLiteral("UP"));
         },
         [](int admin, int next) {
             // Moving up swaps contents: the seeded user's key now holds 小甲 with no hash and an
             // empty description, and the new key holds 管理员 with the seeded hash and its null
             // description.
             return QStringList{
                 QStringLiteral("~%1 ItemValue: 管理员 → 小甲; ItemValue2: <old> → ''; ItemDesc: <null> → ''").arg(admin),
                 QStringLiteral("+%1 ItemName=User ItemValue=管理员 ItemValue2=<old> ItemDesc=<null> RecNo=2").arg(next)};
         },
         {QStringLiteral("UPDATE"), QStringLiteral("INSERT")}},
    };
    // Each case gets a fresh ledger, so the seeded hash and keys are the same every time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempLedger ledger;
        // The key of the first user in list order, the row the cases call admin.
        const int admin = Ids(ledger.conn, QStringLiteral("User")).value(0);
        Statement stored(ledger.conn, QStringLiteral("select ItemValue2 from dSysCfg where ID=:ID"));
        stored.bind(":ID", admin);
        // The seeded hash is read before the save; the assert guards the <old> replacement below,
        // which needs a real hash to find.
        const QString oldHash = stored.step() ? stored.text(0) : QString();
        ASSERT_FALSE(oldHash.isEmpty());
        const int next = NextId(ledger.conn);
        SysCfgList list(ledger.conn);
        OpenSysCfg(list, SysCfgKind::User);
        c.edit(list);

        const TableChanges changes(ledger.conn, kTable);
        const TableWrites writes(ledger.conn, kTable);
        SaveSysCfg(list);
        // Hashes are not predictable text, so the recorded lines are rewritten: first the seeded
        // hash becomes <old>, then each stored non-empty hash becomes the name of the user holding
        // it; in the move case the new row still holds the seeded hash, already rewritten to
        // <old>.
        QString seen = changes.sinceStart().join(QLatin1Char('\n')).replace(oldHash, QStringLiteral("<old>"));
        Statement users(ledger.conn, QStringLiteral("select ItemValue, ItemValue2 from dSysCfg where ItemName='User'"));
        // Users without a password are skipped, so only real hashes are replaced by names.
        while (users.step())
            if (!users.text(1).isEmpty())
                seen.replace(users.text(1), QStringLiteral("<%1>").arg(users.text(0)));
        EXPECT_EQ(seen, c.changes(admin, next).join(QLatin1Char('\n')));
        EXPECT_EQ(writes.seen(), c.writes);
    }
}

}  // namespace
}  // namespace vestamor
