#pragma once

// The first worksheet of an Excel workbook (.xlsx) as text, and the zip container around it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vestamor {

struct ZipLook {
    enum class Kind {
        Broken,    // not a whole zip: cut short or damaged
        Workbook,  // holds xl/workbook.xml
        Other,     // any other zip (a bill still packed, with its password)
    };
    Kind kind = Kind::Broken;
    QStringList names;  // the files inside
};
// What a file that starts as a zip holds.
ZipLook LookIntoZip(const QByteArray& bytes);

struct XlsxRows {
    QVector<QStringList> rows;  // cells as text, trimmed; a row's empty cells at its end dropped
    QVector<int> rowNumbers;    // the sheet's row number of each, from 1
    QString error;              // Chinese; set when the workbook could not be read
};
// Reads the workbook's first worksheet: shared and inline strings, numbers as their shortest
// text, and numbers in a cell whose format is a date as "yyyy-MM-dd HH:mm:ss" (or "yyyy-MM-dd"
// when the time is midnight). Rows with no text at all are left out.
XlsxRows ReadXlsxRows(const QByteArray& bytes);

}  // namespace vestamor
