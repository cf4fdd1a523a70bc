#pragma once

#include <QString>

// The names of the ledger's columns as the record sets and records read and write them, in one
// place: a field is named the same in the statements, the records and the windows, and a
// misspelt name here fails to compile instead of reading an empty value.
namespace vestamor::col {

// tFinaDetail: one entry.
inline const QString ID = QStringLiteral("ID");
inline const QString BusiDate = QStringLiteral("BusiDate");
inline const QString OccurAmt = QStringLiteral("OccurAmt");
inline const QString FinaID = QStringLiteral("FinaID");
inline const QString ItemName = QStringLiteral("ItemName");
inline const QString MyMemo = QStringLiteral("MyMemo");
inline const QString Benifit = QStringLiteral("Benifit");
inline const QString BusiDir = QStringLiteral("BusiDir");
inline const QString FinaBal = QStringLiteral("FinaBal");
inline const QString DutyMan = QStringLiteral("DutyMan");
inline const QString LogMan = QStringLiteral("LogMan");
inline const QString LogTime = QStringLiteral("LogTime");
inline const QString DayRecNo = QStringLiteral("DayRecNo");
inline const QString FinaRecNo = QStringLiteral("FinaRecNo");
inline const QString OperBatchNo = QStringLiteral("OperBatchNo");
// Computed by the lists of entries: the amount as an expense or as an income.
inline const QString OutAmt = QStringLiteral("OutAmt");
inline const QString InAmt = QStringLiteral("InAmt");

// dFinaInfo: one account (also FinaID, FinaBal and MyMemo above).
inline const QString FinaName = QStringLiteral("FinaName");
inline const QString FinaProp = QStringLiteral("FinaProp");
inline const QString IsDel = QStringLiteral("IsDel");

// dSysCfg: one item of a settings list (ItemName holds the list's kind).
inline const QString ItemValue = QStringLiteral("ItemValue");
inline const QString ItemValue2 = QStringLiteral("ItemValue2");
inline const QString ItemDesc = QStringLiteral("ItemDesc");
inline const QString RecNo = QStringLiteral("RecNo");

}  // namespace vestamor::col
