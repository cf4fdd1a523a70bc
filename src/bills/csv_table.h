#pragma once

// The text of a CSV bill: its encoding found, and its records split into cells.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace vestamor {

// The bytes as text: UTF-8 (with or without a byte-order mark), UTF-16 with its mark, else
// GB18030 (which covers GBK and GB2312). Nothing when they are none of these.
std::optional<QString> DecodeBillText(const QByteArray& bytes);

// Splits CSV text into records: quoted cells (doubled quotes inside, line breaks inside), lines
// ending in CR LF, LF or CR. Cells are trimmed of spaces and tabs and a record's empty cells at
// its end are dropped; records with nothing in them are left out. `lineNumbers` gets the line
// each record starts on, from 1. `separator` is ',' or '\t'.
void SplitCsv(const QString& text, QChar separator, QVector<QStringList>& lines, QVector<int>& lineNumbers);

// ',' unless the first lines hold tabs and no commas (a table saved as "Unicode text").
QChar GuessSeparator(const QString& text);

}  // namespace vestamor
