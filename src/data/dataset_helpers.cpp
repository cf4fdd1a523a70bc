/*
 * Small operations on a Dataset: appending a row of blanks by field kind, posting a pending edit,
 * reopening at the same position, swapping a row with its neighbour, reading QVariant values as
 * numbers or Money with a fallback, and decoding GB18030 bytes. The functions that suspend the
 * calculated-field handler or the controls bring them back from a local destructor, so an
 * exception thrown midway still restores them.
 */
#include "data/dataset_helpers.h"

#include "data/dataset.h"

#include <QDateTime>
#include <QStringDecoder>

namespace vestamor {

void AppendBlankRecord(Dataset& dataset) {
    // Filling the fields must not run the calculated-field handler on half-set values.
    const Dataset::CalcHandler handler = dataset.calcHandler();
    dataset.setCalcHandler(nullptr);
    struct Restore {
        Dataset& dataset;
        const Dataset::CalcHandler& handler;
        ~Restore() { dataset.setCalcHandler(handler); }
    } restore{dataset, handler};

    dataset.append();
    const QDateTime now = QDateTime::currentDateTime();
    // Read-only and non-data fields are skipped, and AutoInc fields get no value from here.
    for (const Field& field : dataset.fields()) {
        if (field.readOnly || field.role != FieldRole::Data)
            continue;
        switch (field.kind) {
        case FieldKind::Integer:
            dataset.setValue(field.name, 0);
            break;
        case FieldKind::Float:
            dataset.setValue(field.name, 0.0);
            break;
        case FieldKind::Money:
            dataset.setValue(field.name, QVariant::fromValue(Money()));
            break;
        case FieldKind::Text:
        case FieldKind::Memo:
            dataset.setValue(field.name, QString(QLatin1String("")));
            break;
        case FieldKind::Bool:
            dataset.setValue(field.name, false);
            break;
        case FieldKind::Date:
        case FieldKind::DateTime:
            dataset.setValue(field.name, now);
            break;
        case FieldKind::AutoInc:
            break;
        }
    }
}

void PostIfEditing(Dataset& dataset) {
    if (dataset.isEditing())
        dataset.post();
}

void ReopenKeepRecNo(Dataset& dataset) {
    if (!dataset.isOpen())
        return;
    // An empty dataset has no current record, so 1 is kept; a position past the new end is
    // clamped, e.g. record 7 with 5 rows now lands on 5.
    const int recNo = dataset.isEmpty() ? 1 : dataset.recNo();
    dataset.close();
    dataset.open();
    if (!dataset.isEmpty())
        dataset.setRecNo(std::min(recNo, dataset.recordCount()));
}

void MoveRecord(Dataset& dataset, const QString& direction) {
    const bool up = direction.compare(QLatin1String("UP"), Qt::CaseInsensitive) == 0;
    const bool down = direction.compare(QLatin1String("DOWN"), Qt::CaseInsensitive) == 0;
    if (dataset.isEmpty() || (!up && !down))
        return;
    if (dataset.isEditing())
        dataset.post();
    const int here = dataset.recNo();
    if ((up && here == 1) || (down && here == dataset.recordCount()))
        return;
    const int there = up ? here - 1 : here + 1;

    auto valuesOf = [&dataset](int recNo) {
        QVector<QVariant> values;
        for (int f = 0; f < dataset.fields().size(); ++f)
            values.append(dataset.valueAt(recNo - 1, f));
        return values;
    };
    // valueAt takes a 0-based row while record numbers are 1-based. AutoInc and non-data fields
    // are not written, so each position keeps its identity and only the data values travel.
    auto writeInto = [&dataset](int recNo, const QVector<QVariant>& values) {
        dataset.setRecNo(recNo);
        dataset.edit();
        for (int f = 0; f < dataset.fields().size(); ++f) {
            const Field& field = dataset.fields()[f];
            if (field.kind == FieldKind::AutoInc || field.role != FieldRole::Data)
                continue;
            dataset.setValue(field.name, values[f]);
        }
        dataset.post();
    };

    dataset.disableControls();
    struct Resume {
        Dataset& dataset;
        ~Resume() { dataset.enableControls(); }
    } resume{dataset};
    // Both rows are read before either is written; e.g. record 3 moving UP writes its values into
    // 2, record 2's old values into 3, and leaves the cursor on 2.
    const QVector<QVariant> moving = valuesOf(here);
    const QVector<QVariant> neighbour = valuesOf(there);
    writeInto(there, moving);
    writeInto(here, neighbour);
    dataset.setRecNo(there);
}

int ValueAsInt(const QVariant& value, int defaultValue) {
    if (!value.isValid() || value.isNull())
        return defaultValue;
    // A coercion that yields null also falls back to defaultValue.
    const QVariant coerced = Dataset::coerce(FieldKind::Integer, value);
    return coerced.isNull() ? defaultValue : coerced.toInt();
}

double ValueAsFloat(const QVariant& value, double defaultValue) {
    if (!value.isValid() || value.isNull())
        return defaultValue;
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toDouble();
    return value.toDouble();
}

Money ValueAsMoney(const QVariant& value, Money defaultValue) {
    if (!value.isValid() || value.isNull())
        return defaultValue;
    const QVariant coerced = Dataset::coerce(FieldKind::Money, value);
    return coerced.isNull() ? defaultValue : coerced.value<Money>();
}

QString AnsiToWide(const QByteArray& text) {
    if (text.isEmpty())
        return QString();
    QStringDecoder decoder("GB18030");
    // Without that decoder the bytes are read in the local 8-bit encoding instead.
    if (!decoder.isValid())
        return QString::fromLocal8Bit(text);
    return decoder.decode(text);
}

}  // namespace vestamor
