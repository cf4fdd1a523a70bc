/*
 * Drives the settings list through SysCfgList: OpenSysCfg picks a kind, then AppendSysCfg,
 * DeleteSysCfg, MoveRecord and setValue edit the rows in the list, and SaveSysCfg, CancelSysCfg or
 * opening another kind ends the edit. Each case compares the kind's dSysCfg rows, ordered by
 * RecNo, with what the list shows, and checks that positions run 1, 2, 3 without gaps and nothing
 * stays pending. Further tests cover the kind names, refused items that leave the table unchanged,
 * statements failing halfway, and the users' list, which shows a mask where the file stores a
 * hash.
 */
#include "settings/sys_cfg_store.h"

#include "common/passwords.h"
#include "data/database.h"
#include "data/dataset_helpers.h"
#include "temp_ledger.h"

#include <gtest/gtest.h>

#include <functional>

namespace vestamor {
namespace {

using testing::ScalarInt;
using testing::TempLedger;

// The seeded Benifit items in position order; the cases build their expectations from copies of
// it.
const QStringList kSeedBenifit = {QStringLiteral("家庭共同"), QStringLiteral("小甲"), QStringLiteral("小乙"),
                                  QStringLiteral("孩子"), QStringLiteral("亲戚"), QStringLiteral("朋友社交")};

// The items of one kind as the file holds them, in RecNo order.
QStringList FileItems(Database& conn, const QString& kind) {
    // ID breaks ties between equal positions, so the order stays fixed even if two rows share a
    // RecNo.
    Statement q(conn, QStringLiteral("select ItemValue from dSysCfg where ItemName=:Kind order by RecNo, ID"));
    q.bind(":Kind", kind);
    QStringList items;
    while (q.step())
        items << q.text(0);
    return items;
}

QList<int> FileRecNos(Database& conn, const QString& kind) {
    Statement q(conn, QStringLiteral("select RecNo from dSysCfg where ItemName=:Kind order by RecNo, ID"));
    q.bind(":Kind", kind);
    QList<int> recNos;
    while (q.step())
        recNos << static_cast<int>(q.int64(0));
    return recNos;
}

// Every row of the table, for "nothing changed" comparisons.
QStringList WholeTable(Database& conn) {
    // Null cells print as <null>, so a null description and an empty one compare as different.
    Statement q(conn, QStringLiteral("select ID, ItemName, ItemValue, ItemValue2, ItemDesc, RecNo from dSysCfg order by ID"));
    QStringList rows;
    while (q.step()) {
        QStringList cells;
        for (int c = 0; c < 6; ++c)
            cells << (q.isNull(c) ? QStringLiteral("<null>") : q.text(c));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Reads each row by index in the order the list holds them, including appended rows that are not
// yet saved.
QStringList ShownItems(Dataset& ds) {
    QStringList items;
    const int f = ds.fieldIndex(QStringLiteral("ItemValue"));
    for (int row = 0; row < ds.recordCount(); ++row)
        items << ds.valueAt(row, f).toString();
    return items;
}

// recNo counts from 1, as Shown below confirms by converting with recNo - 1.
void SetItem(SysCfgList& list, int recNo, const QString& text) {
    list.qrSysCfg.setRecNo(recNo);
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), text);
}

void AppendItem(SysCfgList& list, const QString& text) {
    AppendSysCfg(list);
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), text);
}

// Takes the list by value, so kSeedBenifit itself never changes; index counts from 0.
QStringList Without(QStringList items, int index) {
    items.removeAt(index);
    return items;
}

// Also works on a copy; indexes count from 0.
QStringList Swapped(QStringList items, int a, int b) {
    items.swapItemsAt(a, b);
    return items;
}

struct EditCase {
    const char* name;
    std::function<void(SysCfgList&)> edit;
    // Reopen opens another kind and then Benifit again, ending the edit without a save.
    enum Finish { Save, Cancel, Reopen } finish;
    QStringList expected;  // in the file and in the list afterwards
};

class SysCfgEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SysCfgEditTest, FileAndListHoldTheExpectedItemsNumberedInOrder) {
    TempLedger ledger;
    const QStringList payBefore = FileItems(ledger.conn, QStringLiteral("Pay"));
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Benifit);
    // The edits address rows by position, so the seed must be shown in exactly this order.
    ASSERT_EQ(ShownItems(list.qrSysCfg), kSeedBenifit);

    GetParam().edit(list);
    switch (GetParam().finish) {
    case EditCase::Save:
        SaveSysCfg(list);
        break;
    case EditCase::Cancel:
        CancelSysCfg(list);
        break;
    case EditCase::Reopen:
        // Switching to Pay and back must drop the edits, just as Cancel does.
        OpenSysCfg(list, SysCfgKind::Pay);
        OpenSysCfg(list, SysCfgKind::Benifit);
        break;
    }

    const QStringList& expected = GetParam().expected;
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")), expected);
    EXPECT_EQ(ShownItems(list.qrSysCfg), expected);
    QList<int> numbering;
    // After any finish, positions must run 1 to n in the order shown, for example 1 to 5 after one
    // deletion from six.
    for (int i = 1; i <= expected.size(); ++i)
        numbering << i;
    EXPECT_EQ(FileRecNos(ledger.conn, QStringLiteral("Benifit")), numbering);
    EXPECT_FALSE(list.qrSysCfg.hasPendingUpdates());
    // Other lists are never touched.
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Pay")), payBefore);
}

const EditCase kEditCases[] = {
    {"EmptyNewRowVanishes", [](SysCfgList& l) { AppendSysCfg(l); }, EditCase::Save, kSeedBenifit},
    {"NewItemsAreAppended",
     [](SysCfgList& l) {
         AppendItem(l, QStringLiteral("邻居"));
         // The empty row between the two items is dropped, so only the two items are added at the
         // end.
         AppendSysCfg(l);
         AppendItem(l, QStringLiteral("同事"));
     },
     EditCase::Save, kSeedBenifit + QStringList{QStringLiteral("邻居"), QStringLiteral("同事")}},
    {"ClearedItemIsDeleted", [](SysCfgList& l) { SetItem(l, 2, QString()); }, EditCase::Save, Without(kSeedBenifit, 1)},
    {"ClearedLastItemsAreDeleted",
     [](SysCfgList& l) {
         // Clearing rows 5 and 6 leaves the first four items.
         SetItem(l, 5, QString());
         SetItem(l, 6, QString());
     },
     EditCase::Save, kSeedBenifit.mid(0, 4)},
    {"BlanksOnlyItemStays", [](SysCfgList& l) { AppendItem(l, QStringLiteral("  ")); }, EditCase::Save,
     kSeedBenifit + QStringList{QStringLiteral("  ")}},
    {"RenamedItemIsSaved", [](SysCfgList& l) { SetItem(l, 3, QStringLiteral("小丙")); }, EditCase::Save,
     QStringList(kSeedBenifit).replaceInStrings(QStringLiteral("小乙"), QStringLiteral("小丙"))},
    {"DeleteThenSave",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(1);
         DeleteSysCfg(l);
     },
     EditCase::Save, Without(kSeedBenifit, 0)},
    {"DeleteThenCancelBringsItBack",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(4);
         // Row 4 is 孩子; Cancel restores it in its place.
         DeleteSysCfg(l);
     },
     EditCase::Cancel, kSeedBenifit},
    {"DeleteEveryRowLeavesTheKindEmpty",
     [](SysCfgList& l) {
         // The loop deletes until the list is empty; the extra call on an empty list must leave it
         // that way, and the kind ends with no rows.
         while (!l.qrSysCfg.isEmpty())
             DeleteSysCfg(l);
         DeleteSysCfg(l);
     },
     EditCase::Save, QStringList()},
    {"MoveUpThenSaveRenumbers",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(3);
         // Moving row 3 up swaps the items at indexes 1 and 2 of the seed.
         MoveRecord(l.qrSysCfg, QStringLiteral("UP"));
     },
     EditCase::Save, Swapped(kSeedBenifit, 1, 2)},
    {"MoveDownTwiceThenSave",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(1);
         // The direction word is accepted in any letter case; 家庭共同 goes from position 1 to 2, then
         // to 3.
         MoveRecord(l.qrSysCfg, QStringLiteral("down"));
         MoveRecord(l.qrSysCfg, QStringLiteral("DOWN"));
     },
     EditCase::Save,
     {QStringLiteral("小甲"), QStringLiteral("小乙"), QStringLiteral("家庭共同"), QStringLiteral("孩子"),
      QStringLiteral("亲戚"), QStringLiteral("朋友社交")}},
    {"MoveNewRowUpThenSave",
     [](SysCfgList& l) {
         AppendItem(l, QStringLiteral("邻居"));
         // The new row at position 7 moves to 6, above 朋友社交.
         MoveRecord(l.qrSysCfg, QStringLiteral("UP"));
     },
     EditCase::Save,
     kSeedBenifit.mid(0, 5) + QStringList{QStringLiteral("邻居"), QStringLiteral("朋友社交")}},
    {"MoveFirstUpAndLastDownChangeNothing",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(1);
         // Moving the first row up and the last row down change nothing, so the save keeps the
         // seed order.
         MoveRecord(l.qrSysCfg, QStringLiteral("UP"));
         l.qrSysCfg.last();
         MoveRecord(l.qrSysCfg, QStringLiteral("DOWN"));
     },
     EditCase::Save, kSeedBenifit},
    {"MoveThenCancelRestoresTheOrder",
     [](SysCfgList& l) {
         l.qrSysCfg.setRecNo(2);
         // Row 2 moves below row 3; Cancel restores the seed order.
         MoveRecord(l.qrSysCfg, QStringLiteral("DOWN"));
     },
     EditCase::Cancel, kSeedBenifit},
    {"EditsThenCancelRestoreEverything",
     [](SysCfgList& l) {
         SetItem(l, 1, QStringLiteral("改过"));
         AppendItem(l, QStringLiteral("新的"));
         l.qrSysCfg.setRecNo(2);
         DeleteSysCfg(l);
     },
     EditCase::Cancel, kSeedBenifit},
    {"SwitchingListsDropsPendingChanges",
     [](SysCfgList& l) {
         SetItem(l, 1, QStringLiteral("改过"));
         AppendItem(l, QStringLiteral("新的"));
         l.qrSysCfg.setRecNo(2);
         DeleteSysCfg(l);
     },
     EditCase::Reopen, kSeedBenifit},
    {"DuplicatesAreBothSaved", [](SysCfgList& l) { AppendItem(l, QStringLiteral("小甲")); }, EditCase::Save,
     kSeedBenifit + QStringList{QStringLiteral("小甲")}},
    {"FiftyCharactersAreAccepted", [](SysCfgList& l) { AppendItem(l, QString(50, QChar(0x5BB6))); }, EditCase::Save,
     kSeedBenifit + QStringList{QString(50, QChar(0x5BB6))}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SysCfgEditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SysCfgStore, KindNamesAreTheStoredSpellings) {
    EXPECT_EQ(SysCfgKindNameOf(1), QStringLiteral("Pay"));
    EXPECT_EQ(SysCfgKindNameOf(2), QStringLiteral("Income"));
    EXPECT_EQ(SysCfgKindNameOf(3), QStringLiteral("Benifit"));
    EXPECT_EQ(SysCfgKindNameOf(4), QStringLiteral("User"));
    EXPECT_EQ(SysCfgKindNameOf(5), QStringLiteral("DutyMan"));
    // Numbers outside 1 to 5 give an empty name rather than an error.
    for (int kind : {0, 6, -1})
        EXPECT_TRUE(SysCfgKindNameOf(kind).isEmpty()) << kind;
    // The numeric lookup and the enum lookup agree for every valid kind.
    for (int kind = 1; kind <= 5; ++kind)
        EXPECT_EQ(SysCfgKindNameOf(kind), SysCfgKindName(static_cast<SysCfgKind>(kind)));
}

TEST(SysCfgStore, ListSelectsNothingBeforeTheFirstOpen) {
    TempLedger ledger;
    SysCfgList list(ledger.conn);
    // Without OpenSysCfg no kind is chosen, and the list selects no rows.
    list.qrSysCfg.open();
    EXPECT_TRUE(list.qrSysCfg.isEmpty());
    // Nothing to name the rows with, so nothing is written.
    AppendItem(list, QStringLiteral("孤儿"));
    SaveSysCfg(list);
    // The appended value is not found anywhere in the table.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dSysCfg where ItemValue='孤儿'")), 0);
}

TEST(SysCfgStore, ItemsOfTheUpdateNoticeAreNeverTouched) {
    TempLedger ledger;
    // A row of a kind that no list edits; deleting every Pay row must leave it untouched.
    ledger.conn.exec(QStringLiteral("insert into dSysCfg(ItemName, ItemValue, RecNo) values('UpdateShow', '1.2', 1)"));
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Pay);
    while (!list.qrSysCfg.isEmpty())
        DeleteSysCfg(list);
    SaveSysCfg(list);
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dSysCfg where ItemName='Pay'")), 0);
    // Exactly one such row remains after every Pay row is gone.
    EXPECT_EQ(ScalarInt(ledger.conn, QStringLiteral("select count(*) from dSysCfg where ItemName='UpdateShow'")), 1);
}

TEST(SysCfgStore, TooLongItemIsRefusedAndNothingIsWritten) {
    TempLedger ledger;
    const QStringList before = WholeTable(ledger.conn);
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Pay);
    SetItem(list, 2, QStringLiteral("改名"));
    list.qrSysCfg.setRecNo(1);
    DeleteSysCfg(list);
    // Ten characters repeated five times, plus one, gives 51, one over the limit.
    const QString tooLong = QStringLiteral("一二三四五六七八九十").repeated(5) + QStringLiteral("多");
    AppendItem(list, tooLong);
    try {
        SaveSysCfg(list);
        FAIL() << "a 51-character item was saved";
    } catch (const SysCfgItemTooLong& refused) {
        // The exception carries the refused text, and its message both quotes it and names the
        // limit of 50.
        EXPECT_EQ(refused.item(), tooLong);
        EXPECT_TRUE(refused.text().contains(QStringLiteral("一二三四五六七八九十"))) << refused.text().toStdString();
        EXPECT_TRUE(refused.text().contains(QStringLiteral("50"))) << refused.text().toStdString();
    }
    // The rename and the deletion made before the long item leave no trace in the table either.
    EXPECT_EQ(WholeTable(ledger.conn), before);
    // The user's changes wait for the text to be shortened.
    EXPECT_TRUE(list.qrSysCfg.hasPendingUpdates());
    EXPECT_TRUE(ShownItems(list.qrSysCfg).contains(tooLong));
    EXPECT_TRUE(ShownItems(list.qrSysCfg).contains(QStringLiteral("改名")));

    // locate moves to the row holding the long text, so the shortened value replaces it there.
    ASSERT_TRUE(list.qrSysCfg.locate(QStringLiteral("ItemValue"), tooLong));
    list.qrSysCfg.setValue(QStringLiteral("ItemValue"), tooLong.left(50));
    SaveSysCfg(list);
    const QStringList saved = FileItems(ledger.conn, QStringLiteral("Pay"));
    EXPECT_EQ(saved.last(), tooLong.left(50));
    // Row 1 was deleted, so the renamed second row is now the first.
    EXPECT_EQ(saved.first(), QStringLiteral("改名"));
}

TEST(SysCfgStore, AllItemsWordIsRefusedInEveryListAndNothingIsWritten) {
    TempLedger ledger;
    for (SysCfgKind kind : {SysCfgKind::Pay, SysCfgKind::Income, SysCfgKind::Benifit, SysCfgKind::User,
                            SysCfgKind::DutyMan}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The word with blanks around it is refused too, although an item of blanks alone is kept
        // in the edit cases.
        for (const QString& word : {QStringLiteral("全部"), QStringLiteral(" 全部 ")}) {
            const QStringList before = WholeTable(ledger.conn);
            SysCfgList list(ledger.conn);
            OpenSysCfg(list, kind);
            AppendItem(list, word);
            // Each refused save must leave the table as it was before that save.
            EXPECT_THROW(SaveSysCfg(list), SysCfgItemReserved);
            EXPECT_EQ(WholeTable(ledger.conn), before);
        }
    }
    // A name that only contains the word is an ordinary item.
    SysCfgList list(ledger.conn);
    OpenSysCfg(list, SysCfgKind::Benifit);
    AppendItem(list, QStringLiteral("全部家人"));
    SaveSysCfg(list);
    EXPECT_TRUE(FileItems(ledger.conn, QStringLiteral("Benifit")).contains(QStringLiteral("全部家人")));
}

// A statement that fails halfway through the save: the file keeps every row as it was, and the
// changes stay in the list so that a second save can write them.
TEST(SysCfgStore, FailingSaveLeavesFileAndPendingChanges) {
    // Each run makes one kind of statement fail: the hook sees the text of every statement and
    // throws for those starting with the marker, in any letter case.
    for (const char* failing : {"INSERT INTO dSysCfg", "UPDATE dSysCfg", "DELETE FROM dSysCfg"}) {
        SCOPED_TRACE(failing);
        TempLedger ledger;
        SysCfgList list(ledger.conn);
        OpenSysCfg(list, SysCfgKind::Benifit);
        // Trace of the edits: deleting row 1 leaves 小甲, 小乙, 孩子, 亲戚, 朋友社交; row 2 becomes 小丙 and
        // moves up to first; then 邻居 is appended, followed by an empty row that the save drops.
        list.qrSysCfg.setRecNo(1);
        DeleteSysCfg(list);
        SetItem(list, 2, QStringLiteral("小丙"));
        MoveRecord(list.qrSysCfg, QStringLiteral("UP"));
        AppendItem(list, QStringLiteral("邻居"));
        AppendSysCfg(list);
        // The snapshot is taken after the edits; the failed save must leave the table equal to it.
        const QStringList before = WholeTable(ledger.conn);

        const QString marker = QString::fromLatin1(failing);
        ledger.conn.setStatementHook([marker](const QString& sql) {
            if (sql.startsWith(marker, Qt::CaseInsensitive))
                throw DbError(QStringLiteral("disk I/O error"));
        });
        EXPECT_THROW(SaveSysCfg(list), DbError);
        // The hook is removed so the checks and the retry run their statements normally.
        ledger.conn.setStatementHook(nullptr);

        // The failed save must have ended its transaction and left every row as in the snapshot.
        EXPECT_FALSE(ledger.conn.inTransaction());
        EXPECT_EQ(WholeTable(ledger.conn), before);
        EXPECT_TRUE(list.qrSysCfg.hasPendingUpdates());

        // The retry writes all the pending edits, numbered 1 to 6.
        SaveSysCfg(list);
        const QStringList expected = {QStringLiteral("小丙"), QStringLiteral("小甲"), QStringLiteral("孩子"),
                                      QStringLiteral("亲戚"), QStringLiteral("朋友社交"), QStringLiteral("邻居")};
        EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("Benifit")), expected);
        EXPECT_EQ(FileRecNos(ledger.conn, QStringLiteral("Benifit")), (QList<int>{1, 2, 3, 4, 5, 6}));
    }
}

// Users: the hash never reaches the password column; typing there sets a new password.
class UserPasswordTest : public ::testing::Test {
protected:
    // The seeded ledger holds exactly one user, whose stored password is already a hash.
    void SetUp() override {
        ASSERT_TRUE(ledger.opened);
        OpenSysCfg(list, SysCfgKind::User);
        ASSERT_EQ(list.qrSysCfg.recordCount(), 1);
        adminHash = StoredPassword(QStringLiteral("管理员"));
        ASSERT_TRUE(IsPasswordHash(adminHash));
    }

    // Returns "<missing>" when no such user exists, so a missing row is not mistaken for an empty
    // password.
    QString StoredPassword(const QString& user) {
        Statement q(ledger.conn, QStringLiteral("select ItemValue2 from dSysCfg where ItemName='User' and ItemValue=:User"));
        q.bind(":User", user);
        return q.step() ? q.text(0) : QStringLiteral("<missing>");
    }
    // Reads the password column at row recNo - 1 of the list.
    QString Shown(int recNo) {
        return list.qrSysCfg.valueAt(recNo - 1, list.qrSysCfg.fieldIndex(QStringLiteral("PassText"))).toString();
    }
    void Type(int recNo, const QString& password) {
        list.qrSysCfg.setRecNo(recNo);
        list.qrSysCfg.setValue(QStringLiteral("PassText"), password);
    }

    // Declared before list, so the connection exists by the time list is built from it.
    TempLedger ledger;
    SysCfgList list{ledger.conn};
    QString adminHash;
};

TEST_F(UserPasswordTest, StoredPasswordShowsAsMaskAndNoPasswordAsEmpty) {
    EXPECT_EQ(Shown(1), kPasswordMask);
    AppendItem(list, QStringLiteral("小甲"));
    SaveSysCfg(list);
    // A user added without a typed password is stored with an empty value, not a hash.
    EXPECT_EQ(StoredPassword(QStringLiteral("小甲")), QString());
    EXPECT_EQ(Shown(1), kPasswordMask);
    EXPECT_EQ(Shown(2), QString());
    OpenSysCfg(list, SysCfgKind::User);
    EXPECT_EQ(Shown(1), kPasswordMask);
    EXPECT_EQ(Shown(2), QString());
}

TEST_F(UserPasswordTest, TypedPasswordIsStoredHashedAndUntouchedRowsKeepTheirHash) {
    AppendItem(list, QStringLiteral("小甲"));
    // The password goes to the appended row, which is current after AppendItem.
    list.qrSysCfg.setValue(QStringLiteral("PassText"), QStringLiteral("Pw 1"));
    AppendItem(list, QStringLiteral("小乙"));
    SaveSysCfg(list);

    const QString stored = StoredPassword(QStringLiteral("小甲"));
    EXPECT_TRUE(IsPasswordHash(stored)) << stored.toStdString();
    EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("Pw 1")));
    // Matching is case-sensitive: "pw 1" fails against "Pw 1".
    EXPECT_FALSE(PasswordMatches(stored, QStringLiteral("pw 1")));
    EXPECT_EQ(StoredPassword(QStringLiteral("管理员")), adminHash);
    EXPECT_EQ(StoredPassword(QStringLiteral("小乙")), QString());
    // After the save the typed text is gone from the list too.
    EXPECT_EQ(Shown(2), kPasswordMask);

    // Saving again without typing changes no hash.
    SetItem(list, 2, QStringLiteral("小甲甲"));
    // A rename alone must leave the stored hash unchanged.
    SaveSysCfg(list);
    EXPECT_EQ(StoredPassword(QStringLiteral("小甲甲")), stored);
}

TEST_F(UserPasswordTest, ClearedPasswordMeansNone) {
    // An empty typed password clears it: nothing is stored and the list shows no mask.
    Type(1, QString());
    SaveSysCfg(list);
    EXPECT_EQ(StoredPassword(QStringLiteral("管理员")), QString());
    EXPECT_EQ(Shown(1), QString());
}

TEST_F(UserPasswordTest, NewPasswordReplacesTheOldOne) {
    Type(1, QStringLiteral("新密码"));
    SaveSysCfg(list);
    const QString stored = StoredPassword(QStringLiteral("管理员"));
    EXPECT_NE(stored, adminHash);
    EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("新密码")));
    // The default password no longer matches.
    EXPECT_FALSE(PasswordMatches(stored, DefaultPassword()));
}

TEST_F(UserPasswordTest, TypedPasswordTravelsWithItsUserWhenMoved) {
    AppendItem(list, QStringLiteral("小甲"));
    list.qrSysCfg.setValue(QStringLiteral("PassText"), QStringLiteral("jia"));
    // The typed password moves with its row, so 小甲 gets the new hash while 管理员 keeps the seeded
    // one.
    MoveRecord(list.qrSysCfg, QStringLiteral("UP"));
    SaveSysCfg(list);
    EXPECT_EQ(FileItems(ledger.conn, QStringLiteral("User")), (QStringList{QStringLiteral("小甲"), QStringLiteral("管理员")}));
    EXPECT_TRUE(PasswordMatches(StoredPassword(QStringLiteral("小甲")), QStringLiteral("jia")));
    EXPECT_EQ(StoredPassword(QStringLiteral("管理员")), adminHash);
}

TEST_F(UserPasswordTest, CancelForgetsATypedPassword) {
    Type(1, QStringLiteral("另一个"));
    // Cancel drops the typed text and shows the mask again, and a later save writes no new hash.
    CancelSysCfg(list);
    EXPECT_EQ(Shown(1), kPasswordMask);
    SaveSysCfg(list);
    EXPECT_EQ(StoredPassword(QStringLiteral("管理员")), adminHash);
}

}  // namespace
}  // namespace vestamor
