#pragma once

#include "common/money.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace vestamor {

class Dataset;

// Opens `dataset` if closed and appends a row whose writable data fields are blank by kind:
// numbers 0, texts empty, flags false, dates and stamps the current moment. Not posted.
void AppendBlankRecord(Dataset& dataset);

// Posts the current row when it is being edited or inserted.
void PostIfEditing(Dataset& dataset);

// Runs the statement again and returns to the same record number; when the new result is
// shorter it stands on its last row.
void ReopenKeepRecNo(Dataset& dataset);

// Exchanges every value but the auto-increment identity of the current row with the row above
// ("UP") or below ("DOWN"), any letter case, and stays with the moved values.
void MoveRecord(Dataset& dataset, const QString& direction);

int ValueAsInt(const QVariant& value, int defaultValue);
double ValueAsFloat(const QVariant& value, double defaultValue);
// The exact counterpart for money fields: no rounding through floating point.
Money ValueAsMoney(const QVariant& value, Money defaultValue = Money());

// Text from the system's old Chinese code page (GBK) to Unicode.
QString AnsiToWide(const QByteArray& text);

}  // namespace vestamor
