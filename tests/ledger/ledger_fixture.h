#pragma once

#include "data/dataset.h"
#include "ledger/fina_edit.h"
#include "ledger/fina_intf.h"
#include "ledger/ledger_check.h"
#include "store_ledger.h"
#include "temp_ledger.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

namespace vestamor::testing {

// A fresh ledger with accounts 1 to 3 and the editor record set on it, on the run's store.
class LedgerTest : public ::testing::Test {
protected:
    static constexpr int kBatch = 7;

    LedgerTest() : edit(&ledger.conn) {
        for (int finaId : {2, 3})
            AddAccount(finaId);
    }

    void AddAccount(int finaId) {
        Statement stmt(ledger.conn, QStringLiteral("insert into dFinaInfo (FinaID, FinaName, FinaBal, FinaProp, IsDel)"
                                                   " values (:FinaID, :FinaName, 0, 0, 0)"));
        stmt.bind(":FinaID", finaId).bind(":FinaName", QStringLiteral("账户%1").arg(finaId));
        stmt.run();
    }

    static Money Yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

    // Posts a new entry through the editor and returns its ID.
    int Post(const QDate& day, int finaId, Money amount, int busiDir, const QString& memo = QString()) {
        NewFinaEdit(edit);
        edit.setValue(QStringLiteral("BusiDir"), busiDir);
        edit.setValue(QStringLiteral("FinaID"), finaId);
        edit.setValue(QStringLiteral("BusiDate"), day);
        edit.setValue(QStringLiteral("OccurAmt"), QVariant::fromValue(amount));
        edit.setValue(QStringLiteral("MyMemo"), memo);
        const auto outcome = SaveFinaEdit(edit, kBatch, QStringLiteral("小甲"));
        EXPECT_TRUE(outcome);
        const int id = static_cast<int>(ScalarInt(ledger.conn, QStringLiteral("select max(ID) from tFinaDetail")));
        if (outcome) {
            EXPECT_EQ(outcome->id, id);
        }
        return id;
    }

    // Loads entry `id`, applies `change` to the editor and saves it.
    template <typename Change>
    void Amend(int id, Change change, int batch = kBatch + 1) {
        LoadFinaEdit(edit, id);
        change(edit);
        if (const auto outcome = SaveFinaEdit(edit, batch, QStringLiteral("小乙")))
            last = *outcome;
    }

    void Delete(int id) {
        LoadFinaEdit(edit, id);
        if (const auto outcome = DeleteFinaEdit(edit))
            last = *outcome;
    }

    LedgerEntry Entry(int id) {
        auto r = uFinaIntf::ReadFinaRecord(ledger.conn, id);
        EXPECT_TRUE(r.has_value()) << "entry " << id;
        return r.value_or(LedgerEntry{});
    }

    Money AccountBal(int finaId) {
        Statement stmt(ledger.conn, QStringLiteral("select FinaBal from dFinaInfo where FinaID=:FinaID"));
        stmt.bind(":FinaID", finaId);
        return stmt.step() ? Money::fromUnits(stmt.int64(0)) : Money();
    }

    // Every row of the tables a ledger operation may touch, as text.
    QStringList Tables() {
        QStringList rows;
        for (const char* sql : {"select * from tFinaDetail order by ID", "select * from dFinaInfo order by ID",
                                "select * from dIDInfo order by ID",
                                "select * from tFinaDaySum order by BusiDate, BusiDir",
                                "select * from tFinaDayFinaSum order by BusiDate, BusiDir, FinaID"}) {
            Statement stmt(ledger.conn, QString::fromLatin1(sql));
            while (stmt.step()) {
                QStringList values;
                for (int c = 0; c < stmt.columnCount(); ++c)
                    values << (stmt.isNull(c) ? QStringLiteral("<null>") : stmt.text(c));
                rows << values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // For tests about the rules, not durability: the file stops syncing (the test server never
    // syncs).
    void WithoutDurability() {
        if (!ledger.conn.isServer())
            ledger.conn.exec(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY"));
    }

    void ExpectLedgerTrue() {
        const LedgerCheck check = CheckLedger(ledger.conn);
        for (const LedgerBreach& b : check.breaches)
            ADD_FAILURE() << b.text.toStdString();
    }

    StoreLedger ledger;
    Dataset edit;
    // What the last amendment or delete through the helpers above reported.
    EditOutcome last;
};

}  // namespace vestamor::testing
