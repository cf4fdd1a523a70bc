/*
 * Shared gtest scaffolding for the plans tests. PlansTest opens a fresh TempLedger, builds a
 * LedgerSession on its connection, and adds accounts 2 and 3 with zero balance for templates and
 * entries to point at. D and Yuan turn test literals into dates and amounts, and PrintTo overloads
 * make failures readable.
 */
#pragma once

#include "data/database.h"
#include "ledger/ledger_session.h"
#include "temp_ledger.h"

#include <QDate>

#include <ostream>

#include <gtest/gtest.h>

// Failures show texts and amounts as a person reads them.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
namespace vestamor {
inline void PrintTo(const Money& amount, std::ostream* out) { *out << amount.toPlainText().toStdString(); }
}  // namespace vestamor

namespace vestamor::testing {

// Empty or malformed text gives an invalid QDate, which the due-list tests pass to mean no last
// run.
inline QDate D(const char* text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }
// The text must parse, because the parse result is dereferenced without a check.
inline Money Yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// A new ledger with a signed-in run and two more accounts: 2 (账户2) and 3 (账户3), which a
// test may retire.
class PlansTest : public ::testing::Test {
protected:
    PlansTest() : session(ledger.conn, 11, QStringLiteral("管理员")) {
        for (int finaId : {2, 3}) {
            Statement stmt(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                       " values (:FinaID, :FinaName, 0, 0, 0)"));
            stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
            stmt.run();
        }
    }

    // Marks the row IsDel=1 but keeps it, unlike deleting it from dFinaInfo, so it stays a retired
    // account rather than a missing one.
    void RetireAccount(int finaId) {
        Statement stmt(ledger.conn, QStringLiteral("update dFinaInfo set IsDel=1 where FinaID=:FinaID"));
        stmt.bind(":FinaID", finaId);
        stmt.run();
    }

    LedgerEntry Entry(const char* day, int finaId, const char* amount, int busiDir, const QString& item) {
        LedgerEntry e;
        e.busiDate = D(day);
        e.finaId = finaId;
        e.occurAmt = Yuan(amount);
        e.busiDir = busiDir;
        e.itemName = item;
        return e;
    }

    long long Count(const QString& sql) { return ScalarInt(ledger.conn, sql); }

    // Must stay declared before session, which is built from ledger.conn in the constructor.
    TempLedger ledger;
    LedgerSession session;
};

}  // namespace vestamor::testing
