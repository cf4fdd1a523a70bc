#pragma once

// Reading one cell of a bill: the amounts, times and texts as payment apps, banks and
// spreadsheets write them.

#include "common/money.h"

#include <QDateTime>
#include <QString>

namespace vestamor {

// A cell's text without what a spreadsheet adds to keep it text: a `="…"` wrapper, or the
// apostrophe before a digit string or before a sign that would start a formula; spaces and tabs
// trimmed.
QString BareCellText(const QString& cell);

struct BillAmount {
    Money amount;
    QString problem;  // "" when the cell was read
};
// Reads an amount cell: "28.16", "¥28.16", "￥1,234.50", " 12 ", "12.00元". A minus is kept
// when `signedAmount`, otherwise it is a problem, as are an empty cell, text that is not a
// number, more than four decimals and an amount larger than one entry may carry.
BillAmount ReadBillAmount(const QString& cell, bool signedAmount = false);

// Reads a date or a date and time: "2023-02-12 21:32:05", "2023/2/12 21:32", "2023-2-12",
// "20230212", "2023年2月12日", "2023-02-12T21:32:05", and a spreadsheet's day number
// ("44969.8972") that lost its date format. With `format` (a Qt format) that is tried first.
// Invalid when the text is none of these. A date alone gives midnight.
QDateTime ReadBillTime(const QString& cell, const QString& format = QString());

}  // namespace vestamor
