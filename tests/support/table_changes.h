#pragma once

#include "data/database.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace vestamor::testing {

// What a piece of work changed in one table with an ID column, read from the file before and
// after: "+ID Column=value ..." for a row added, "-ID" for a row gone, "~ID Column: old → new; ..."
// for a row changed, in ID order. NULL reads "<null>" and an empty text "''", so that the two
// are told apart.
class TableChanges {
public:
    // Reads the table as it is now, to compare with later.
    TableChanges(Database& conn, const QString& table);
    QStringList sinceStart() const;

private:
    QMap<int, QMap<QString, QString>> read() const;

    Database& conn_;
    QString table_;
    QStringList columns_;
    QMap<int, QMap<QString, QString>> before_;
};

// The writing statements (INSERT, UPDATE, DELETE) that reach `table` while it lives, by their
// first word in capitals: whatever text they carry, a row written twice shows twice. Takes the
// connection's statement hook and gives it back empty.
class TableWrites {
public:
    TableWrites(Database& conn, const QString& table);
    ~TableWrites();
    TableWrites(const TableWrites&) = delete;
    TableWrites& operator=(const TableWrites&) = delete;
    const QStringList& seen() const { return seen_; }
    void clear() { seen_.clear(); }

private:
    Database& conn_;
    QStringList seen_;
};

}  // namespace vestamor::testing
