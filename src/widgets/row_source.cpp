#include "widgets/row_source.h"

#include "common/money.h"
#include "data/dataset.h"
#include "widgets/dataset_model.h"

namespace vestamor {

namespace {

ExportKind KindOf(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::Money:
        return ExportKind::Amount;
    case ColumnKind::Integer:
        return ExportKind::Integer;
    case ColumnKind::Date:
        return ExportKind::Date;
    default:
        return ExportKind::Text;
    }
}

}  // namespace

void PrepareRows(RowSource& source) {
    if (!source.prepare)
        return;
    const std::function<void(RowSource&)> prepare = std::move(source.prepare);
    source.prepare = {};
    prepare(source);
}

ExportColumn GridExportColumn(const GridColumn& column) { return {column.title, KindOf(column.kind), column.textColor}; }

QVariant ExportCellValue(const GridColumn& col, const QVariant& raw) {
    switch (col.kind) {
    case ColumnKind::Money:
        if (!raw.isValid() || raw.isNull())
            return QVariant();
        return QVariant::fromValue(Dataset::coerce(FieldKind::Money, raw).value<Money>());
    case ColumnKind::Integer:
        if (!raw.isValid() || raw.isNull())
            return QVariant();
        return raw.toLongLong();
    case ColumnKind::Text:
        // An amount in a text column keeps every decimal, as in an amount column.
        if (raw.metaType() == QMetaType::fromType<Money>())
            return raw.value<Money>().toPlainText();
        break;
    default:
        break;
    }
    return DatasetModel::cellText(col, raw);
}

QVariant GridCellValue(const DatasetModel& model, int row, int column) {
    return ExportCellValue(model.column(column), model.rawValue(row, column));
}

namespace {

// A whole number as a row holds it (a text in a number column, such as "合计", stays a text).
bool IsWholeNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsExportedNumber(const ExportColumn& column, const QVariant& value) {
    return column.kind == ExportKind::Integer && IsWholeNumber(value);
}

QString PlainCellText(const ExportColumn& column, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Money>()) {
        const Money amount = value.value<Money>();
        return amount.isZero() && column.kind == ExportKind::Amount ? QString() : amount.toPlainText();
    }
    if (IsExportedNumber(column, value))
        return QString::number(value.toLongLong());
    return value.toString();
}

QString SpreadsheetCellText(const ExportColumn& column, const QVariant& value) {
    QString text = PlainCellText(column, value);
    // Only a text someone typed or a file brought can carry a formula.
    if (text.isEmpty() || value.metaType() != QMetaType::fromType<QString>() || IsExportedNumber(column, value))
        return text;
    // A spreadsheet reads a cell that starts so as a formula and runs it; the apostrophe is the
    // spreadsheets' own mark for "this is text", and it does not show in the cell.
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    if (kFormulaStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    return text;
}

QString ShownCellText(const ExportColumn& column, const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>().toGridText();
    if (IsExportedNumber(column, value))
        return QString::number(value.toLongLong());
    return value.toString();
}

}  // namespace vestamor
