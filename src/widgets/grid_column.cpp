/*
 * Builds GridColumn values and answers two questions about a finished column. text() sets the
 * field, title and width, and the other typed factories start from it and change only the kind
 * and, for lookups, the list, so every column keeps the struct's other defaults. The ellipsis
 * column has no field or title, is read-only and fixed-width, and gets a text footer unless its
 * footer text is empty. The two lookup lists supply codes and names for lookup columns.
 */
#include "widgets/grid_column.h"

namespace vestamor {

GridColumn GridColumn::text(const QString& field, const QString& title, int width) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

GridColumn GridColumn::money(const QString& field, const QString& title, int width) {
    GridColumn c = text(field, title, width);
    c.kind = ColumnKind::Money;
    return c;
}

GridColumn GridColumn::integer(const QString& field, const QString& title, int width) {
    GridColumn c = text(field, title, width);
    c.kind = ColumnKind::Integer;
    return c;
}

GridColumn GridColumn::date(const QString& field, const QString& title, int width) {
    GridColumn c = text(field, title, width);
    c.kind = ColumnKind::Date;
    return c;
}

GridColumn GridColumn::lookupColumn(const QString& field, const QString& title, QList<LookupItem> items,
                                    int width) {
    GridColumn c = text(field, title, width);
    c.kind = ColumnKind::Lookup;
    c.lookup = std::move(items);
    return c;
}

// An empty footerText leaves footer at None rather than making a Text footer with nothing in it.
GridColumn GridColumn::ellipsis(int width, const QString& footerText) {
    GridColumn c;
    c.width = width;
    c.kind = ColumnKind::Ellipsis;
    c.readOnly = true;
    c.fixedWidth = true;
    if (!footerText.isEmpty())
        c.withFooterText(footerText);
    return c;
}

Qt::Alignment GridColumn::effectiveAlignment() const {
    // A default-constructed Qt::Alignment has no flags, so it means no alignment was set and the
    // kind decides.
    if (alignment != Qt::Alignment())
        return alignment;
    switch (kind) {
    case ColumnKind::Money:
    case ColumnKind::Integer:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnKind::Ellipsis:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString GridColumn::lookupName(const QVariant& code) const {
    // An invalid or null value, such as an empty cell, yields empty before the list is searched.
    if (!code.isValid() || code.isNull())
        return QString();
    // Codes are compared as text: a stored integer 1 and a list code "1" are the same choice.
    const QString wanted = code.toString();
    // When codes repeat, the first matching item gives the name.
    for (const LookupItem& item : lookup)
        if (item.code.toString() == wanted)
            return item.name;
    return QString();
}

QList<LookupItem> AccountTypeLookup() {
    static const char* const names[] = {"现金", "银行储蓄", "公积金", "医保卡", "社保",
                                        "借出款", "贷款(借入)", "保险", "理财"};
    QList<LookupItem> items;
    // Each code is the index of its name, so code 0 is the first name; the bound 9 must match the
    // number of entries in names.
    for (int code = 0; code < 9; ++code)
        items.append({code, QString::fromUtf8(names[code])});
    return items;
}

QList<LookupItem> BusiDirLookup() {
    return {{1, QStringLiteral("支出")}, {2, QStringLiteral("收入")}};
}

}  // namespace vestamor
