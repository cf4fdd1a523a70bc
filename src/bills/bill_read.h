#pragma once

#include "bills/bill_row.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>
#include <variant>

namespace vestamor {

// Why a file gave no bill. The message is Chinese and says what was looked for.
struct BillReadError {
    enum class Kind {
        Unreadable,     // cannot be opened or read, or is truncated in its container
        NotUnderstood,  // read, but no known header found (an image, a zip, another table)
        Empty,          // a known bill with no rows
    };
    Kind kind = Kind::NotUnderstood;
    QString message;
};

// The cells of a CSV or xlsx file as text, decoded (UTF-8 with or without BOM, or GB18030),
// one QStringList per line/row, cells trimmed.
struct BillTable {
    QVector<QStringList> lines;
    QVector<int> lineNumbers;  // the file's own line/row number of each entry of `lines`, from 1
};

// What the user chose for a table the program does not know.
struct ColumnChoice {
    int headerRow = -1;         // index into BillTable::lines
    int dateColumn = -1;
    QString dateFormat;         // Qt date(-time) format; empty: found from the cells
    int amountColumn = -1;      // one signed column (minus an expense) ...
    int incomeColumn = -1;      // ... or income and expense columns
    int expenseColumn = -1;
    int counterpartyColumn = -1;
    int goodsColumn = -1;
    int memoColumn = -1;
};

std::variant<BillTable, BillReadError> ReadBillTable(const QString& path);

// Knows the bill by its header's names (Alipay, WeChat, the program's own export).
// NotUnderstood when none matches: the caller then offers the column choice.
std::variant<BillFile, BillReadError> ReadKnownBill(const BillTable& table);
// Reads the whole file: table, then a known layout.
std::variant<BillFile, BillReadError> ReadBill(const QString& path);
// A table read with the user's choice (Generic source).
std::variant<BillFile, BillReadError> ReadChosenColumns(const BillTable& table, const ColumnChoice& choice);
// The line most likely to be the header of a table nobody knows: the first line with the most
// non-empty, non-numeric cells among the first 40 lines.
int GuessHeaderRow(const BillTable& table);

}  // namespace vestamor
