#pragma once

#include "data/data_file.h"
#include "data/database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vestamor::testing {

// A new ledger file with its tables and default rows, in a temporary folder that goes away
// with the fixture. Every test that needs a ledger gets its own.
class TempLedger {
public:
    TempLedger() {
        QString failure;
        opened = OpenDataFileIn(dir.path(), conn, firstRun, &failure);
        EXPECT_TRUE(opened) << failure.toStdString();
    }
    QString folder() const { return dir.path(); }
    QString path() const { return dir.path() + QStringLiteral("/vestamor.db"); }

    QTemporaryDir dir;
    Database conn;
    bool firstRun = false;
    bool opened = false;
};

// Reads one integer from a statement without parameters (counts, sums in units).
long long ScalarInt(Database& conn, const QString& sql);

// Every row of every table but `leaveOut` and the engine's own ID sequence (an ID once given is
// never given again, undo or not), as text with each value's kind, table by table.
QStringList TableRows(Database& conn, const QStringList& leaveOut = {});

}  // namespace vestamor::testing
