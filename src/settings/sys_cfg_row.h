#pragma once

#include "data/dataset.h"

#include <QString>
#include <QVariant>

namespace vestamor {

class Database;

// One item of a settings list as dSysCfg keeps it. A text the file holds as NULL reads as a null
// string and is written back as NULL.
struct SysCfgRow {
    int id = 0;            // the row's key; 0 until it is stored
    QString kindName;      // ItemName: which list ("Pay", "User", ...)
    QString item;          // ItemValue: the category, person or user as the lists show it
    QString item2;         // ItemValue2: a user's password hash
    QString description;   // ItemDesc
    int position = 0;      // RecNo, from 1 in the order the list shows

    // The row as the settings list's record set holds it; DbError when a column is missing.
    static SysCfgRow fromValues(const RowValues& row);
};

// How a settings list stores its rows: every column of the table but the key, from the row. Moving
// an item up or down leaves the keys where they were and moves the values, its password and
// description with it, so a changed row is written whole. Returns the key of an added row.
QVariant WriteSysCfgRow(Database& db, RowChange change, const RowValues& row);

}  // namespace vestamor
