#pragma once

#include "common/money.h"
#include "ledger/ledger_entry.h"

#include <QDate>
#include <QVariant>
#include <QVector>

namespace vestamor {

// An entry's row exactly as the file stores it, column by column (tFinaDetail's columns in
// kEntryColumns order), so that an entry taken out can be put back without a value changing
// its kind or losing a digit. The entry store reads every entry as such a row; `EntryOf` gives
// the plain value the rules work with.
struct EntryRow {
    QVector<QVariant> values;

    int id() const;
    QVariant busiDate() const;  // as stored, for statements that must match it
    QDate day() const;
    int finaId() const;
    int busiDir() const;
    Money occurAmt() const;
    Money signedAmount() const;
    int dayRecNo() const;
    int finaRecNo() const;
    QString itemName() const;
    QString myMemo() const;
    QString benifit() const;
    QString dutyMan() const;
    QString logMan() const;
    bool operator==(const EntryRow&) const = default;
};

// The columns of tFinaDetail in the order of EntryRow::values.
extern const char kEntryColumns[];

// The places of EntryRow::values, for the few callers that set a stored value directly.
enum EntryColumn {
    kEntryID, kEntryBusiDate, kEntryOccurAmt, kEntryFinaID, kEntryItemName, kEntryMyMemo, kEntryBenifit,
    kEntryBusiDir, kEntryFinaBal, kEntryDutyMan, kEntryLogMan, kEntryLogTime, kEntryDayRecNo, kEntryFinaRecNo,
    kEntryOperBatchNo, kEntryColumnCount
};

// The names of kEntryColumns, one per column.
QStringList EntryColumnNames();

// The stored row as a plain entry: a NULL number or amount counts as 0, the day is the date
// part of what is stored, the log time is read with or without milliseconds.
LedgerEntry EntryOf(const EntryRow& row);

}  // namespace vestamor
