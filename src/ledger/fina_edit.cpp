#include "ledger/fina_edit.h"

#include "data/columns.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dataset_helpers.h"
#include "data/schema.h"
#include "ledger/fina_intf.h"
#include "ledger/recycle_store.h"
#include "ledger/ledger_change.h"
#include "ledger/write_locks.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <algorithm>

namespace vestamor {

using namespace uFinaIntf;

namespace {

Database& ConnectionOf(Dataset& ds) {
    if (!ds.database())
        throw DbError(QStringLiteral("数据库未打开"));
    return *ds.database();
}

// The entry as the editor shows it now. Fields the user may have left empty count as 0.
LedgerEntry EditorRecord(const Dataset& ds) {
    LedgerEntry r;
    r.id = ValueAsInt(ds.value(col::ID), 0);
    r.busiDate = ds.date(col::BusiDate);
    r.occurAmt = ValueAsMoney(ds.value(col::OccurAmt));
    r.finaId = ValueAsInt(ds.value(col::FinaID), 0);
    r.itemName = ds.text(col::ItemName);
    r.myMemo = ds.text(col::MyMemo);
    r.benifit = ds.text(col::Benifit);
    r.busiDir = ValueAsInt(ds.value(col::BusiDir), 0);
    r.finaBal = ValueAsMoney(ds.value(col::FinaBal));
    r.dutyMan = ds.text(col::DutyMan);
    r.logMan = ds.text(col::LogMan);
    r.logTime = ds.dateTime(col::LogTime);
    r.dayRecNo = ValueAsInt(ds.value(col::DayRecNo), 0);
    r.finaRecNo = ValueAsInt(ds.value(col::FinaRecNo), 0);
    r.operBatchNo = ValueAsInt(ds.value(col::OperBatchNo), 0);
    return r;
}

// Puts `entry` into the record set as a new entry not yet stored. Appending to an entry being
// edited would store it without its numbers and balances, so the record set starts empty instead.
void ShowNewEntry(Dataset& ds, const LedgerEntry& entry) {
    ds.close();
    PrepareFinaEdit(ds);
    ds.setParam(QStringLiteral("ID"), 0);
    AppendBlankRecord(ds);
    ds.setValue(col::BusiDate, entry.busiDate);
    ds.setValue(col::LogTime, entry.logTime);
    ds.setValue(col::BusiDir, entry.busiDir);
    ds.setValue(col::OccurAmt, QVariant::fromValue(entry.occurAmt));
    ds.setValue(col::FinaID, entry.finaId);
    ds.setValue(col::ItemName, entry.itemName);
    ds.setValue(col::Benifit, entry.benifit);
    ds.setValue(col::DutyMan, entry.dutyMan);
    ds.setValue(col::MyMemo, entry.myMemo);
}

// Posts the record set's new entry `typed` and stands on the entry that follows it.
EditOutcome PostShownEntry(Dataset& ds, const LedgerEntry& typed, int operBatchNo) {
    const LedgerEntry posted = PostEntry(ConnectionOf(ds), typed, operBatchNo);
    // Only now, with the entry in the file, does the editor let go of what the user typed.
    ShowNewEntry(ds, EntryAfterPosting(posted));
    return {posted.id, EditorHolds::NewEntry, posted.busiDir};
}

EditOutcome AmendShownEntry(Dataset& ds, const LedgerEntry& typed, int operBatchNo) {
    AmendEntry(ConnectionOf(ds), typed, operBatchNo);
    return LoadFinaEdit(ds, typed.id);
}

LedgerEntry StoredRecord(Database& db, int id) {
    auto stored = ReadFinaRecord(db, id);
    if (!stored)
        throw DbError(QStringLiteral("记录 %1 已不存在, 请重新查询").arg(id));
    return *stored;
}

// The entry's new values over its stored place: numbers and balance as stored now, whatever
// the caller read earlier.
LedgerEntry OverStoredPlace(LedgerEntry r, const LedgerEntry& stored) {
    r.id = stored.id;
    r.dayRecNo = stored.dayRecNo;
    r.finaRecNo = stored.finaRecNo;
    r.finaBal = stored.finaBal;
    r.operBatchNo = stored.operBatchNo;
    return r;
}

// What a save must not let into the file. `stored` is the entry as the file holds it for an
// amendment, nullptr for a new entry. Values an amendment leaves as they were are not judged
// again, so that an entry written by an older version stays open to amendment; the account
// must exist in any case, since an entry of no account is lost to every list.
void CheckEntry(Database& db, const LedgerEntry& r, const LedgerEntry* stored) {
    if (!stored || r.occurAmt != stored->occurAmt) {
        if (r.occurAmt.isNegative())
            throw DbError(AmountVerdictText(AmountVerdict::Negative));
        if (r.occurAmt < kLeastEntryAmount)
            throw DbError(AmountVerdictText(AmountVerdict::Zero));
        if (r.occurAmt > kMaxEntryAmount)
            throw DbError(AmountVerdictText(AmountVerdict::TooLarge));
    }
    const struct {
        const char* caption;
        const QString& value;
        const QString* before;
    } texts[] = {
        {"科目", r.itemName, stored ? &stored->itemName : nullptr},
        {"受益人", r.benifit, stored ? &stored->benifit : nullptr},
        {"经手人", r.dutyMan, stored ? &stored->dutyMan : nullptr},
        {"记账人", r.logMan, stored ? &stored->logMan : nullptr},
    };
    for (const auto& t : texts) {
        if (t.before && *t.before == t.value)
            continue;
        if (TextLength(t.value) > kNameColumnLength)
            throw DbError(QStringLiteral("%1超过了%2个字, 请改短后再保存。").arg(QString::fromUtf8(t.caption)).arg(kNameColumnLength));
    }
    const auto account = ReadAccount(db, r.finaId);
    if (!account)
        throw DbError(QStringLiteral("账户不存在(编号 %1), 请选择账户后再保存。").arg(r.finaId));
    if (account->retired && (!stored || stored->finaId != r.finaId))
        throw DbError(QStringLiteral("账户“%1”已删除, 不能再记入新的收支。").arg(account->name));
}

// Same account and day, different amount: the entry keeps its place and it and everything
// after it in its account move by the difference. `restamp` is false for a change within the
// amendment tolerance, which counts as no change for the batch.
void MoveBalances(Database& db, LedgerEntry& record, const LedgerEntry& stored, int operBatchNo, bool restamp) {
    const Money delta = AddBalance(record.signedAmount(), -stored.signedAmount());
    StampAmend(db, record, restamp ? operBatchNo : stored.operBatchNo, delta);
    if (!delta.isZero()) {
        AddFinaBalAfter(db, record.finaId, record.finaRecNo, delta);
        AddAccountBal(db, record.finaId, delta);
        CheckBalancesInRange(db, record.finaId, record.finaRecNo);
    }
}

}  // namespace

void PrepareFinaEdit(Dataset& ds) {
    ds.setSql(QStringLiteral(
        "select a.ID, a.BusiDate, a.FinaID, a.OccurAmt, a.MyMemo, a.BusiDir, a.Benifit, a.ItemName, a.FinaBal,"
        " a.DutyMan, a.LogMan, a.LogTime, a.FinaRecNo, a.DayRecNo, a.OperBatchNo from tFinaDetail a where a.ID=:ID"));
    ds.setUpdateTable(QStringLiteral("tFinaDetail"));
}

LedgerEntry BlankEntry(const QDateTime& now) {
    LedgerEntry entry;
    entry.busiDate = now.date();
    entry.logTime = now;
    entry.busiDir = 1;
    return entry;
}

LedgerEntry EntryAfterPosting(const LedgerEntry& posted) {
    LedgerEntry next = BlankEntry();
    next.busiDir = posted.busiDir;
    next.finaId = posted.finaId;
    next.busiDate = posted.busiDate;
    next.benifit = posted.benifit;
    return next;
}

LedgerEntry EntryAfterDeleting(const LedgerEntry& deleted) {
    LedgerEntry next = BlankEntry();
    next.busiDir = deleted.busiDir;
    return next;
}

LedgerEntry EntryToSave(LedgerEntry typed, const QString& loginUser) {
    if (!typed.busiDate.isValid())
        throw DbError(QStringLiteral("请填写日期"));
    typed.logMan = loginUser;
    return typed;
}

EditOutcome NewFinaEdit(Dataset& ds) {
    const LedgerEntry blank = BlankEntry();
    ShowNewEntry(ds, blank);
    return {0, EditorHolds::NewEntry, blank.busiDir};
}

EditOutcome LoadFinaEdit(Dataset& ds, int id) {
    ds.close();
    PrepareFinaEdit(ds);
    ds.setParam(QStringLiteral("ID"), id);
    ds.open();
    if (ds.isEmpty())
        return {id, EditorHolds::Nothing, 0};
    return {id, EditorHolds::StoredEntry, ValueAsInt(ds.value(col::BusiDir), 0)};
}

std::optional<EditOutcome> SaveFinaEdit(Dataset& ds, int operBatchNo, const QString& loginUser) {
    if (!ds.isEditing())
        return std::nullopt;
    const LedgerEntry typed = EntryToSave(EditorRecord(ds), loginUser);
    if (ds.state() == DatasetState::Insert)
        return PostShownEntry(ds, typed, operBatchNo);
    return AmendShownEntry(ds, typed, operBatchNo);
}

LedgerEntry PostEntry(Database& db, LedgerEntry r, int operBatchNo) {
    const Money s = r.signedAmount();
    if (!r.logTime.isValid())
        r.logTime = QDateTime::currentDateTime();
    Transaction tx(db);
    if (db.isServer())
        LockLedgerPlaces(db, {r.finaId}, {r.busiDate});
    LedgerChangeRecorder change(db, LedgerChangeKind::Post);
    CheckEntry(db, r, nullptr);
    const int n = GetMaxDayRecNo(db, r.busiDate);
    const int f = GetMaxFinaRecNo(db, r.finaId, r.busiDate);
    const Money b = f > 0 ? GetFinaBal(db, r.finaId, f) : Money();
    r.dayRecNo = n + 1;
    r.finaRecNo = f + 1;
    r.finaBal = AddBalance(b, s);
    r.operBatchNo = operBatchNo;
    r.id = InsertFinaRecord(db, r);
    ShiftFinaAfterDate(db, r.finaId, s, r.busiDate);
    AddAccountBal(db, r.finaId, s);
    CheckBalancesInRange(db, r.finaId, r.finaRecNo);
    change.watchNewEntry(r.id);
    change.finish();
    tx.commit();
    return r;
}

QVector<LedgerEntry> PostEntries(Database& db, const QVector<LedgerEntry>& entries, int operBatchNo) {
    QVector<LedgerEntry> posted = entries;
    if (posted.isEmpty())
        return posted;
    const QDateTime now = QDateTime::currentDateTime();
    Transaction tx(db);
    if (db.isServer()) {
        std::vector<int> accounts;
        std::vector<QDate> days;
        for (const LedgerEntry& r : posted) {
            accounts.push_back(r.finaId);
            days.push_back(r.busiDate);
        }
        LockLedgerPlaces(db, std::move(accounts), std::move(days));
    }
    LedgerChangeRecorder change(db, LedgerChangeKind::Post);
    // Day numbers: each day's new entries follow its stored ones in the order they are given.
    QHash<QDate, int> lastOfDay;
    for (LedgerEntry& r : posted) {
        CheckEntry(db, r, nullptr);
        if (!r.logTime.isValid())
            r.logTime = now;
        r.operBatchNo = operBatchNo;
        auto day = lastOfDay.find(r.busiDate);
        if (day == lastOfDay.end())
            day = lastOfDay.insert(r.busiDate, GetMaxDayRecNo(db, r.busiDate));
        r.dayRecNo = ++*day;
    }
    // Account numbers and balances: posted one by one, an entry goes after every entry of its
    // account up to its day, stored or posted before it. So each account's entries from its
    // earliest new day on are the stored ones and the new ones merged by day, the stored first
    // within a day and the new in their order; they are numbered and summed once from the place
    // before that day.
    QMap<int, QVector<int>> byAccount;
    for (int i = 0; i < posted.size(); ++i)
        byAccount[posted[i].finaId].append(i);
    for (auto account = byAccount.begin(); account != byAccount.end(); ++account) {
        const int finaId = account.key();
        QVector<int>& fresh = account.value();
        std::stable_sort(fresh.begin(), fresh.end(),
                         [&posted](int a, int b) { return posted[a].busiDate < posted[b].busiDate; });
        const QDate firstDay = posted[fresh.first()].busiDate;
        const int before = GetMaxFinaRecNo(db, finaId, firstDay.addDays(-1));
        Money balance = before > 0 ? GetFinaBal(db, finaId, before) : Money();
        const QVector<AccountPlace> stored = ReadAccountPlacesFrom(db, finaId, firstDay);
        // Each stored entry moves down by the new entries placed before it and its balance by
        // their amounts; each new entry takes the place and balance after the one before it,
        // exactly as the shifts of posting one by one leave them.
        QVector<AccountPlace> moved;
        int place = before;
        int placedBefore = 0;
        Money added;
        qsizetype s = 0;
        for (qsizetype n = 0; n <= fresh.size(); ++n) {
            // The stored entries up to this new entry's day (all that are left after the last).
            const bool last = n == fresh.size();
            for (; s < stored.size() && (last || stored[s].day <= posted[fresh[n]].busiDate); ++s) {
                const AccountPlace& e = stored[s];
                place = e.finaRecNo + placedBefore;
                balance = AddBalance(e.finaBal, added);
                if (placedBefore != 0)
                    moved.append({e.id, e.day, place, balance});
            }
            if (last)
                break;
            LedgerEntry& r = posted[fresh[n]];
            r.finaRecNo = ++place;
            balance = AddBalance(balance, r.signedAmount());
            r.finaBal = balance;
            added = AddBalance(added, r.signedAmount());
            ++placedBefore;
        }
        WriteAccountPlaces(db, moved);
        AddAccountBal(db, finaId, added);
    }
    // The rows go in in the order given, so their IDs are those posting one by one gives.
    for (LedgerEntry& r : posted) {
        r.id = InsertFinaRecord(db, r);
        change.watchNewEntry(r.id);
    }
    for (auto account = byAccount.cbegin(); account != byAccount.cend(); ++account)
        CheckBalancesInRange(db, account.key(), posted[account.value().first()].finaRecNo);
    change.finish();
    tx.commit();
    return posted;
}

QVector<LedgerEntry> PostEntriesWith(Database& db, const QVector<LedgerEntry>& entries, int operBatchNo,
                                     const RowsAlongside& alongside) {
    if (entries.isEmpty())
        return {};
    Transaction tx(db);
    LedgerChangeRecorder change(db, LedgerChangeKind::Import);
    change.setCaption(alongside.caption);
    QVector<LedgerEntry> posted = PostEntries(db, entries, operBatchNo);
    const QVector<int> rowIds = alongside.write ? alongside.write(db, posted) : QVector<int>();
    change.watchNewRows(alongside.table, alongside.columns, rowIds);
    change.finish();
    tx.commit();
    return posted;
}

EditOutcome InsertFinaDetail(Dataset& ds, int operBatchNo) {
    return PostShownEntry(ds, EditorRecord(ds), operBatchNo);
}

namespace {

// An amendment of the stored entry `entry.id` in one transaction and one undo step: `amend` gets
// the new values over the stored place and the stored entry as the file holds it now.
template <typename Amend>
void AmendStored(Database& db, const LedgerEntry& entry, Amend&& amend) {
    Transaction tx(db);
    LockEntryPlaces(db, entry.id, entry.finaId, entry.busiDate);
    LedgerChangeRecorder change(db, LedgerChangeKind::Amend);
    change.watchEntry(entry.id);
    const LedgerEntry stored = StoredRecord(db, entry.id);
    amend(OverStoredPlace(entry, stored), stored);
    change.finish();
    tx.commit();
}

}  // namespace

void AmendEntry(Database& db, const LedgerEntry& entry, int operBatchNo) {
    AmendStored(db, entry, [&](LedgerEntry r, const LedgerEntry& stored) {
        const int id = r.id;
        CheckEntry(db, r, &stored);
        const Money o = stored.signedAmount();
        const Money n = r.signedAmount();
        r.logTime = QDateTime::currentDateTime();
        if (r.finaId != stored.finaId || r.busiDate != stored.busiDate) {
            // The entry leaves its place and is placed anew at the end of its new day; its own
            // row still holds the old place, so the look-ups leave it out by its ID.
            CloseDayRecNo(db, stored.dayRecNo, stored.busiDate);
            CloseFinaRecNo(db, stored.finaId, stored.finaRecNo, o);
            const int day = GetMaxDayRecNo(db, r.busiDate, id);
            const int f = GetMaxFinaRecNo(db, r.finaId, r.busiDate, id);
            const Money b = f > 0 ? GetFinaBal(db, r.finaId, f, id) : Money();
            r.dayRecNo = day + 1;
            r.finaRecNo = f + 1;
            r.finaBal = AddBalance(b, n);
            r.operBatchNo = operBatchNo;
            UpdateFinaRecord(db, r);
            ShiftFinaAfterDate(db, r.finaId, n, r.busiDate);
            AddAccountBal(db, stored.finaId, -o);
            AddAccountBal(db, r.finaId, n);
            CheckBalancesInRange(db, stored.finaId, stored.finaRecNo);
            CheckBalancesInRange(db, r.finaId, r.finaRecNo);
        } else {
            // Within the tolerance it counts as no change of amount for the stamps; the balances
            // still take the exact difference so that they stay the sums of the stored amounts.
            MoveBalances(db, r, stored, operBatchNo, (n - o).abs() > kAmendTolerance);
        }
    });
}

EditOutcome AmendFinaDetail(Dataset& ds, int operBatchNo) {
    return AmendShownEntry(ds, EditorRecord(ds), operBatchNo);
}

void AdjustEntryAmount(Database& db, const LedgerEntry& entry, int operBatchNo) {
    AmendStored(db, entry, [&](LedgerEntry r, const LedgerEntry& stored) {
        if (r.finaId != stored.finaId || r.busiDate != stored.busiDate)
            throw DbError(QStringLiteral("改变账户或日期的修改不能只调整金额"));
        CheckEntry(db, r, &stored);
        MoveBalances(db, r, stored, operBatchNo, true);
    });
}

EditOutcome AdjustFinaDetailAmt(Dataset& ds, int operBatchNo) {
    const LedgerEntry typed = EditorRecord(ds);
    AdjustEntryAmount(ConnectionOf(ds), typed, operBatchNo);
    return LoadFinaEdit(ds, typed.id);
}

std::optional<EditOutcome> DeleteFinaEdit(Dataset& ds, const QString& delMan) {
    if (!ds.isOpen() || ds.isEmpty())
        return std::nullopt;
    if (ds.state() == DatasetState::Insert) {
        ds.cancel();
        return EditOutcome{0, ds.isEmpty() ? EditorHolds::Nothing : EditorHolds::StoredEntry,
                           ds.isEmpty() ? 0 : ValueAsInt(ds.value(col::BusiDir), 0)};
    }
    const int id = ValueAsInt(ds.isEditing() ? ds.oldValue(col::ID) : ds.value(col::ID), 0);
    const LedgerEntry stored = DeleteEntry(ConnectionOf(ds), id, delMan);
    ShowNewEntry(ds, EntryAfterDeleting(stored));
    return EditOutcome{id, EditorHolds::NewEntry, stored.busiDir};
}

LedgerEntry DeleteEntry(Database& db, int id, const QString& delMan) {
    Transaction tx(db);
    LockEntryPlaces(db, id);
    LedgerChangeRecorder change(db, LedgerChangeKind::Delete);
    change.watchEntry(id);
    const LedgerEntry stored = StoredRecord(db, id);
    // The entry goes to the recycle bin exactly as stored, before its row goes.
    change.watchNewBinRow(PutInRecycleBin(db, id, delMan));
    DeleteEntryRow(db, id);
    const Money s = stored.signedAmount();
    CloseDayRecNo(db, stored.dayRecNo, stored.busiDate);
    CloseFinaRecNo(db, stored.finaId, stored.finaRecNo, s);
    AddAccountBal(db, stored.finaId, -s);
    // Taking an entry out moves the later balances the other way: they must still fit.
    CheckBalancesInRange(db, stored.finaId, stored.finaRecNo);
    change.finish();
    tx.commit();
    return stored;
}

void CancelFinaEdit(Dataset& ds) {
    if (ds.isEditing())
        ds.cancel();
}

}  // namespace vestamor
