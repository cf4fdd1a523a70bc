#include "widgets/row_source.h"

#include "common/money.h"
#include "data/dataset.h"
#include "widgets/data_grid.h"

#include <QHeaderView>
#include <QPointer>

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

bool IsBlank(const QVariant& value) {
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

}  // namespace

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

// The grid's visible columns in their order on screen, the "..." buttons left out.
QList<int> ShownColumns(const DataGrid& grid) {
    DatasetModel* model = grid.model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    QList<int> shown;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c < 0 || c >= model->columnCount() || grid.view()->isColumnHidden(c))
            continue;
        if (model->column(c).kind != ColumnKind::Ellipsis)
            shown << c;
    }
    return shown;
}

// The "合计" a "..." button column carries in the footer, which the first column written takes.
QString ButtonFooter(const DataGrid& grid) {
    DatasetModel* model = grid.model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (c < 0 || c >= model->columnCount() || grid.view()->isColumnHidden(c))
            continue;
        const GridColumn& col = model->column(c);
        if (col.kind == ColumnKind::Ellipsis && col.footer == FooterKind::Text && !col.footerText.isEmpty())
            return col.footerText;
    }
    return QString();
}

}  // namespace

RowSource PulledRowSource(const DataGrid& grid, const QStringList& fields,
                          std::function<bool(QVector<QVariant>& fieldValues)> pull, qint64 rowCount) {
    RowSource source = GridRowSource(grid);
    QList<GridColumn> columns;
    QList<int> fieldOf;
    for (const int c : ShownColumns(grid)) {
        const GridColumn& col = grid.model()->column(c);
        columns << col;
        int found = -1;
        for (int f = 0; f < fields.size() && found < 0; ++f)
            if (fields[f].compare(col.field, Qt::CaseInsensitive) == 0)
                found = f;
        fieldOf << found;
    }
    source.rowCount = rowCount;
    source.next = [pull = std::move(pull), columns, fieldOf, values = QVector<QVariant>()](QVariantList& out) mutable {
        if (!pull(values))
            return false;
        out.resize(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            out[i] = ExportCellValue(columns[i], fieldOf[i] >= 0 && fieldOf[i] < values.size() ? values[fieldOf[i]] : QVariant());
        return true;
    };
    return source;
}

RowSource GridRowSource(const DataGrid& grid) {
    DatasetModel* model = grid.model();
    RowSource source;
    const QList<int> shown = ShownColumns(grid);
    for (const int c : shown)
        source.columns << GridExportColumn(model->column(c));
    const QString buttonFooter = ButtonFooter(grid);

    if (grid.footerVisible()) {
        QVariantList footer;
        bool any = false;
        for (const int c : std::as_const(shown)) {
            const GridColumn& col = model->column(c);
            QVariant value;
            if (col.footer == FooterKind::Sum)
                value = grid.footerValue(c);
            else if (col.footer == FooterKind::Text)
                value = col.footerText;
            any = any || !IsBlank(value);
            footer << value;
        }
        if (!footer.isEmpty() && !buttonFooter.isEmpty() && IsBlank(footer.first())) {
            footer.first() = buttonFooter;
            any = true;
        }
        if (any)
            source.footer = footer;
    }

    source.rowCount = model->rowCount();
    source.next = [model = QPointer<DatasetModel>(model), shown, row = 0](QVariantList& out) mutable {
        if (!model || row >= model->rowCount())
            return false;
        out.resize(shown.size());
        for (int i = 0; i < shown.size(); ++i)
            out[i] = GridCellValue(*model, row, shown[i]);
        ++row;
        return true;
    };
    return source;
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
