#include "ledger/undo_log.h"

#include "data/database.h"
#include "data/dataset.h"
#include "ledger/fina_intf.h"
#include "ledger/fina_move.h"
#include "ledger/fina_place.h"
#include "ledger/recycle_store.h"
#include "ledger/write_locks.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <set>

namespace vestamor {

using uFinaIntf::ReadEntryRow;
using uFinaIntf::WriteEntryRow;

namespace {


void AddValue(QCryptographicHash& hash, const QVariant& v) {
    // The kind goes in with the text, so that 5 and '5' or NULL and '' differ.
    hash.addData(QByteArray::number(v.isNull() ? 0 : v.metaType().id()));
    hash.addData(QByteArrayView(":"));
    hash.addData(v.toString().toUtf8());
    hash.addData(QByteArrayView("|"));
}

// What the days and accounts a change touches hold now: the place, amount, balance and stamps of
// every entry of the touched accounts in each day, and each account's balance, flag and highest
// number. An entry of the account on any other day that is posted, deleted or changed in amount
// moves one of these, so a change made there by another copy of the program shows here without
// reading the account's entries. Entries of other accounts on the same day are left out: an
// entry put back takes the day's place free now and the numbers of its own account, so their
// coming and going cannot make it wrong. A move exchanges places within the day, so for it the
// whole day counts. The engine strings each day up in one statement, in day order.
QByteArray Fingerprint(Database& db, const LedgerChange& change) {
    std::set<QString> days;
    std::set<int> accounts;
    auto note = [&](const std::optional<EntryRow>& row) {
        if (!row)
            return;
        days.insert(row->busiDate().toString());
        accounts.insert(row->finaId());
    };
    for (const auto& r : change.entriesBefore)
        note(r);
    for (const auto& r : change.entriesAfter)
        note(r);
    const bool wholeDay = change.kind == LedgerChangeKind::Move;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& day : days) {
        hash.addData(day.toUtf8());
        for (const QVariant& value : uFinaIntf::DayEntriesDigest(db, day, accounts, wholeDay))
            AddValue(hash, value);
    }
    for (int finaId : accounts) {
        hash.addData(QByteArray::number(finaId));
        for (const QVariant& value : uFinaIntf::AccountDigest(db, finaId))
            AddValue(hash, value);
    }
    return hash.result();
}

// On a server, the accounts and days the change touches are this copy's before it compares and
// writes them, as for any other write.
void LockChangePlaces(Database& db, const LedgerChange& change) {
    if (!db.isServer())
        return;
    std::vector<int> accounts;
    std::vector<QDate> days;
    for (const auto* rows : {&change.entriesBefore, &change.entriesAfter}) {
        for (const auto& row : *rows) {
            if (!row)
                continue;
            accounts.push_back(row->finaId());
            days.push_back(row->busiDate().toDate());
        }
    }
    LockLedgerPlaces(db, std::move(accounts), std::move(days));
}

// The stored entry is the one the change left, but for its place in the day where entries of
// other accounts may have come or gone since (a move needs the exact place).
bool SameEntryAs(const std::optional<EntryRow>& stored, const std::optional<EntryRow>& recorded, bool exactPlace) {
    if (!stored || !recorded)
        return !stored && !recorded;
    if (exactPlace)
        return *stored == *recorded;
    EntryRow a = *stored;
    EntryRow b = *recorded;
    a.values[kEntryDayRecNo] = b.values.value(kEntryDayRecNo);
    return a == b;
}

bool SamePlace(const EntryRow& a, const EntryRow& b) {
    return a.busiDate() == b.busiDate() && a.finaId() == b.finaId() && a.dayRecNo() == b.dayRecNo() &&
           a.finaRecNo() == b.finaRecNo();
}

// A move exchanged two entries of a day; exchanging them again through the same operation puts
// both, and every entry between them, back.
void ExchangeAgain(Database& db, int idA, int idB) {
    const auto a = uFinaIntf::ReadFinaRecord(db, idA);
    const auto b = uFinaIntf::ReadFinaRecord(db, idB);
    if (!a || !b || ExchangeWithinDay(db, idA, idB) != MoveResult::Moved)
        throw DbError(QStringLiteral("两条记录已不在同一天, 无法换回原来的顺序"));
}

std::optional<QVector<QVariant>> ReadListRow(Database& db, const ListRowChange& row) {
    return ReadListRow(db, row.table, row.columns, row.id);
}

// Equal but for the columns the ledger's entries keep.
bool SameListRow(const ListRowChange& row, const std::optional<QVector<QVariant>>& a,
                 const std::optional<QVector<QVariant>>& b) {
    if (!a || !b)
        return !a && !b;
    for (int c = 0; c < row.columns.size(); ++c) {
        if (!row.ledgerColumns.contains(row.columns[c]) && a->value(c) != b->value(c))
            return false;
    }
    return true;
}

// An account row may only go while no entry names it.
bool ListRowMayGo(Database& db, const ListRowChange& row) {
    if (row.table != QLatin1String("dFinaInfo"))
        return true;
    const int finaId = row.before ? row.before->value(static_cast<int>(row.columns.indexOf(QStringLiteral("FinaID")))).toInt()
                                  : row.after->value(static_cast<int>(row.columns.indexOf(QStringLiteral("FinaID")))).toInt();
    return uFinaIntf::CountAccountEntries(db, finaId) == 0;
}

QString KindWord(LedgerChangeKind kind) {
    switch (kind) {
    case LedgerChangeKind::Post:
        return QStringLiteral("新增");
    case LedgerChangeKind::Amend:
        return QStringLiteral("修改");
    case LedgerChangeKind::Delete:
        return QStringLiteral("删除");
    case LedgerChangeKind::Move:
        return QStringLiteral("移动");
    case LedgerChangeKind::Restore:
        return QStringLiteral("恢复");
    case LedgerChangeKind::Purge:
        return QStringLiteral("彻底删除");
    case LedgerChangeKind::Import:
        return QStringLiteral("导入");
    case LedgerChangeKind::Accounts:
    case LedgerChangeKind::Settings:
        return QStringLiteral("修改");
    }
    return QString();
}

// Restores the log's flag however the replay ends.
class Replaying {
public:
    explicit Replaying(bool& flag) : flag_(flag) { flag_ = true; }
    ~Replaying() { flag_ = false; }
    Replaying(const Replaying&) = delete;
    Replaying& operator=(const Replaying&) = delete;

private:
    bool& flag_;
};

}  // namespace

void UndoLog::recordListChange(ListKind kind, const QString& caption, const QVector<ListRows>& before,
                               const QVector<ListRows>& after) {
    if (replaying_ || before.size() != after.size())
        return;
    auto change = std::make_unique<LedgerChange>();
    change->kind = kind == ListKind::Accounts ? LedgerChangeKind::Accounts : LedgerChangeKind::Settings;
    change->caption = caption;
    for (int t = 0; t < before.size(); ++t) {
        const ListRows& b = before[t];
        const ListRows& a = after[t];
        QList<int> ids = b.rows.keys();
        for (int id : a.rows.keys()) {
            if (!b.rows.contains(id))
                ids << id;
        }
        for (int id : ids) {
            ListRowChange row{b.table, b.columns, b.ledgerColumns, id, std::nullopt, std::nullopt};
            if (b.rows.contains(id))
                row.before = b.rows.value(id);
            if (a.rows.contains(id))
                row.after = a.rows.value(id);
            if (!SameListRow(row, row.before, row.after))
                change->listRows << row;
        }
    }
    if (change->listRows.isEmpty())
        return;
    change->fingerprint = Fingerprint(db_, *change);
    record(std::move(change));
}

// --- Recording ------------------------------------------------------------------------------

LedgerChangeRecorder::LedgerChangeRecorder(Database& db, LedgerChangeKind kind) {
    UndoLog* log = UndoLog::of(db);
    if (!log || log->replaying_)
        return;
    exceptionsAtStart_ = std::uncaught_exceptions();
    if (log->recording_) {
        outer_ = log->recording_;
        return;
    }
    log_ = log;
    change_ = std::make_unique<LedgerChange>();
    change_->kind = kind;
    log->recording_ = this;
}

LedgerChangeRecorder::~LedgerChangeRecorder() {
    if (!log_)
        return;
    log_->recording_ = nullptr;
    // An exception on the way out (the commit failed) means the change is not in the file.
    if (finished_ && std::uncaught_exceptions() == exceptionsAtStart_)
        log_->record(std::move(change_));
}

void LedgerChangeRecorder::watchEntry(int id) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (!target->change_ || target->change_->entryIds.contains(id))
        return;
    target->change_->entryIds << id;
    target->change_->entriesBefore << ReadEntryRow(target->log_->db_, id);
}

void LedgerChangeRecorder::watchNewEntry(int id) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (!target->change_ || target->change_->entryIds.contains(id))
        return;
    target->change_->entryIds << id;
    target->change_->entriesBefore << std::nullopt;
}

void LedgerChangeRecorder::watchBinRow(int recycleId) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (!target->change_ || target->change_->binIds.contains(recycleId))
        return;
    target->change_->binIds << recycleId;
    target->change_->binBefore << ReadBinRow(target->log_->db_, recycleId);
}

void LedgerChangeRecorder::watchNewBinRow(int recycleId) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (!target->change_ || target->change_->binIds.contains(recycleId))
        return;
    target->change_->binIds << recycleId;
    target->change_->binBefore << std::nullopt;
}

void LedgerChangeRecorder::watchNewRows(const QString& table, const QStringList& columns, const QVector<int>& ids) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (!target->change_)
        return;
    for (int id : ids)
        target->change_->listRows << ListRowChange{table, columns, {}, id, std::nullopt, std::nullopt};
}

void LedgerChangeRecorder::setCaption(const QString& caption) {
    LedgerChangeRecorder* target = outer_ ? outer_ : this;
    if (target->change_)
        target->change_->caption = caption;
}

void LedgerChangeRecorder::finish() {
    if (!change_)
        return;
    Database& db = log_->db_;
    for (ListRowChange& row : change_->listRows) {
        if (!row.before)
            row.after = ReadListRow(db, row);
    }
    change_->entriesAfter.clear();
    for (int id : change_->entryIds)
        change_->entriesAfter << ReadEntryRow(db, id);
    change_->binAfter.clear();
    for (int id : change_->binIds)
        change_->binAfter << ReadBinRow(db, id);
    change_->fingerprint = Fingerprint(db, *change_);
    finished_ = true;
}

// --- The log --------------------------------------------------------------------------------

UndoLog::UndoLog(Database& db, QObject* parent) : QObject(parent), db_(db) { db.setChangeJournal(this); }

UndoLog::~UndoLog() {
    if (db_.changeJournal() == this)
        db_.setChangeJournal(nullptr);
}

UndoLog* UndoLog::of(const Database& db) { return dynamic_cast<UndoLog*>(db.changeJournal()); }

void UndoLog::record(std::unique_ptr<LedgerChange> change) {
    undo_.append(std::shared_ptr<LedgerChange>(std::move(change)));
    // A new change starts a new line of history: what was undone before it cannot come back.
    redo_.clear();
    emit changed();
}

void UndoLog::clear() {
    undo_.clear();
    redo_.clear();
    emit changed();
}

QString UndoLog::undoText() const { return undo_.isEmpty() ? QString() : describe(*undo_.last()); }

QString UndoLog::redoText() const { return redo_.isEmpty() ? QString() : describe(*redo_.last()); }

QString UndoLog::undo() { return apply(true); }

QString UndoLog::redo() { return apply(false); }

QString UndoLog::apply(bool undo) {
    auto& from = undo ? undo_ : redo_;
    auto& to = undo ? redo_ : undo_;
    if (from.isEmpty())
        return QString();
    const std::shared_ptr<LedgerChange> change = from.last();
    const auto& entriesNow = undo ? change->entriesAfter : change->entriesBefore;
    const auto& entriesThen = undo ? change->entriesBefore : change->entriesAfter;
    const auto& binNow = undo ? change->binAfter : change->binBefore;
    const auto& binThen = undo ? change->binBefore : change->binAfter;
    bool fits = true;
    QByteArray print;
    QVector<std::optional<EntryRow>> placed;
    {
        Replaying replaying(replaying_);
        Transaction tx(db_);
        LockChangePlaces(db_, *change);
        fits = Fingerprint(db_, *change) == change->fingerprint;
        const bool isMove = change->kind == LedgerChangeKind::Move && change->entryIds.size() == 2;
        for (int i = 0; fits && i < change->entryIds.size(); ++i)
            fits = SameEntryAs(ReadEntryRow(db_, change->entryIds[i]), entriesNow[i], isMove);
        for (int i = 0; fits && i < change->binIds.size(); ++i)
            fits = ReadBinRow(db_, change->binIds[i]) == binNow[i];
        for (const ListRowChange& row : change->listRows) {
            if (!fits)
                break;
            const auto& now = undo ? row.after : row.before;
            const auto& then = undo ? row.before : row.after;
            fits = SameListRow(row, ReadListRow(db_, row), now) && (then || ListRowMayGo(db_, row));
        }
        if (fits) {
            if (isMove) {
                ExchangeAgain(db_, change->entryIds[0], change->entryIds[1]);
                for (const auto& row : entriesThen)
                    WriteEntryRow(db_, AtStoredPlace(*ReadEntryRow(db_, row->id()), *row));
            } else {
                // Entries leave first, each from the place it holds now; then those that stay
                // take their values; then those that come back go in day order, so that each
                // finds the places before it as the change left them.
                QVector<int> comingBack;
                QVector<EntryRow> leaving;
                for (int i = 0; i < change->entryIds.size(); ++i) {
                    const auto& now = entriesNow[i];
                    const auto& then = entriesThen[i];
                    if (now && !(then && SamePlace(*now, *then)))
                        leaving << *ReadEntryRow(db_, change->entryIds[i]);
                    if (then && !(now && SamePlace(*now, *then)))
                        comingBack << i;
                }
                TakeOutEntries(db_, leaving);
                for (int i = 0; i < change->entryIds.size(); ++i) {
                    const auto& now = entriesNow[i];
                    const auto& then = entriesThen[i];
                    if (now && then && SamePlace(*now, *then)) {
                        const EntryRow stored = *ReadEntryRow(db_, change->entryIds[i]);
                        RewriteEntryInPlace(db_, stored, AtStoredPlace(stored, *then));
                    }
                }
                std::sort(comingBack.begin(), comingBack.end(), [&entriesThen](int a, int b) {
                    const EntryRow& x = *entriesThen[a];
                    const EntryRow& y = *entriesThen[b];
                    const QString dx = x.busiDate().toString(), dy = y.busiDate().toString();
                    return dx != dy ? dx < dy : x.dayRecNo() < y.dayRecNo();
                });
                for (int i : comingBack)
                    PutBackEntry(db_, *entriesThen[i]);
            }
            for (int i = 0; i < change->binIds.size(); ++i) {
                if (binNow[i])
                    RemoveBinRow(db_, change->binIds[i]);
                if (binThen[i])
                    InsertBinRow(db_, *binThen[i]);
            }
            for (const ListRowChange& row : change->listRows)
                WriteListRow(db_, row.table, row.columns, row.ledgerColumns, row.id, (undo ? row.after : row.before).has_value(),
                             undo ? row.before : row.after);
            for (int id : change->entryIds)
                placed << ReadEntryRow(db_, id);
            print = Fingerprint(db_, *change);
            tx.commit();
        }
    }
    const QString what = describe(*change);
    if (!fits) {
        from.removeLast();
        emit changed();
        throw DbError(QStringLiteral("无法%1“%2”: 这条记录或它所在的日期、账户已在别处被改动, 账本没有改动。"
                                     "这一步已从%1列表中去掉。")
                          .arg(undo ? QStringLiteral("撤销") : QStringLiteral("重做"), what));
    }
    // What the file holds now is what the next undo or redo compares with; an entry put back
    // may stand at other numbers than it did when the change was made.
    change->fingerprint = print;
    auto& entriesSide = undo ? change->entriesBefore : change->entriesAfter;
    entriesSide = placed;
    from.removeLast();
    to.append(change);
    emit changed();
    emit replayed();
    return what;
}

QString UndoLog::describe(const LedgerChange& change) const {
    std::optional<EntryRow> entry;
    auto pick = [&entry](const QVector<std::optional<EntryRow>>& rows) {
        for (const auto& r : rows) {
            if (r && !entry)
                entry = r;
        }
    };
    switch (change.kind) {
    case LedgerChangeKind::Delete:
        pick(change.entriesBefore);
        break;
    case LedgerChangeKind::Purge:
        for (const auto& b : change.binBefore) {
            if (b && !entry)
                entry = EntryOfBinRow(*b);
        }
        break;
    default:
        pick(change.entriesAfter);
        pick(change.entriesBefore);
        break;
    }
    QStringList parts{KindWord(change.kind)};
    if (change.kind == LedgerChangeKind::Import) {
        if (!change.caption.isEmpty())
            parts = QStringList{change.caption};
        // A whole bill: one entry would not say what the step takes back.
        const auto& before = change.entriesBefore;
        const auto posted = std::count_if(before.begin(), before.end(), [](const auto& e) { return !e.has_value(); });
        parts << QStringLiteral("%1 条记录").arg(posted);
        return parts.join(QLatin1Char(' '));
    }
    if (!change.caption.isEmpty())
        parts << change.caption;
    if (entry) {
        parts << entry->day().toString(QStringLiteral("yyyy-MM-dd"))
              << (entry->busiDir() == 1 ? QStringLiteral("支出") : QStringLiteral("收入"))
              << entry->occurAmt().toEditText();
        if (const auto account = uFinaIntf::ReadAccount(db_, entry->finaId()))
            parts << QStringLiteral("账户: %1").arg(account->name);
        if (!entry->itemName().isEmpty())
            parts << QStringLiteral("科目: %1").arg(entry->itemName());
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace vestamor
