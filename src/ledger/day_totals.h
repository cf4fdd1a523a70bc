#pragma once

#include "common/money.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace vestamor {

class Database;

// Verifying and rebuilding the day totals (see schema.h), which the file's triggers keep equal
// to the entries.
namespace uDayTotals {

// One row where the totals differ from a fresh grouping of the entries.
struct DayTotalMismatch {
    QString table;
    QStringList key;  // the key's values as shown, in the table's key order
    long long storedCount = 0;
    Money storedSum;
    long long entryCount = 0;
    Money entrySum;
    QString text;  // one line for the user
};

// Every difference between the stored totals and the entries; empty when they agree or when the
// file has no totals. Writes nothing.
QVector<DayTotalMismatch> CompareDayTotals(Database& db);

// Makes the totals anew from the entries (the table too, when the file has none), in the caller's
// transaction.
void RebuildDayTotals(Database& db);

}  // namespace uDayTotals
}  // namespace vestamor
