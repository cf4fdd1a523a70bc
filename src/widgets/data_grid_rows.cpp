// The rows of a grid as an export or a print reads them.
#include "widgets/data_grid.h"

#include <QHeaderView>
#include <QPointer>

namespace vestamor {

namespace {

// A value is blank when it is invalid, null or an empty string; a zero number is not blank, so a
// footer sum of 0 still counts as content.
bool IsBlank(const QVariant& value) {
    return !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
}

}  // namespace

namespace {

// The grid's visible columns in their order on screen, the "..." buttons left out.
QList<int> ShownColumns(const DataGrid& grid) {
    DatasetModel* model = grid.model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    QList<int> shown;
    // Walking visual positions and mapping each to its logical column makes the output follow the
    // on-screen order after the user has moved columns. Out-of-range and hidden columns are
    // skipped.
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
    // The first visible "..." column with a non-empty text footer supplies the label. An empty
    // string means there is none.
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

RowSource DataGrid::pulledRows(const QStringList& fields, std::function<bool(QVector<QVariant>& fieldValues)> pull,
                               qint64 rowCount) const {
    const DataGrid& grid = *this;
    // The grid's shown columns and footer are kept as they are; only the row count and the row
    // reader are replaced.
    RowSource source = shownRows();
    QList<GridColumn> columns;
    QList<int> fieldOf;
    for (const int c : ShownColumns(grid)) {
        const GridColumn& col = grid.model()->column(c);
        columns << col;
        int found = -1;
        // Field names match case-insensitively, and the first match wins. A column with no
        // matching field keeps -1 and is written from an empty QVariant.
        for (int f = 0; f < fields.size() && found < 0; ++f)
            if (fields[f].compare(col.field, Qt::CaseInsensitive) == 0)
                found = f;
        fieldOf << found;
    }
    source.rowCount = rowCount;
    // The mutable `values` buffer is reused on every call, and `pull` refills it in place.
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

QList<GridColumn> DataGrid::exportedColumns() const {
    QList<GridColumn> columns;
    for (const int c : ShownColumns(*this))
        columns << model()->column(c);
    return columns;
}

RowSource DataGrid::shownRows() const {
    const DataGrid& grid = *this;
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
            // Columns without a sum or text footer get an invalid QVariant, so each position still
            // lines up with its column.
            if (col.footer == FooterKind::Sum)
                value = grid.footerValue(c);
            else if (col.footer == FooterKind::Text)
                value = col.footerText;
            any = any || !IsBlank(value);
            footer << value;
        }
        // For example, a footer of [blank, blank, 120] with a "..." column carrying "合计" becomes
        // ["合计", blank, 120]. A non-blank first cell is never overwritten.
        if (!footer.isEmpty() && !buttonFooter.isEmpty() && IsBlank(footer.first())) {
            footer.first() = buttonFooter;
            any = true;
        }
        // A footer whose cells are all blank is not written at all.
        if (any)
            source.footer = footer;
    }

    // The count is taken when the source is made, but `next` checks the live row count on every
    // call.
    source.rowCount = model->rowCount();
    // Holding the model in a QPointer makes reading end cleanly if the model is destroyed
    // mid-export.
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

}  // namespace vestamor
