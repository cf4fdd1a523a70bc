#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>

namespace vestamor {

// How a grid column reads and shows its field.
enum class ColumnKind {
    Text,      // the value as text (memo text too)
    Money,     // "#.##", zero empty; edited as "0.##"
    Integer,   // whole numbers, right-aligned
    Date,      // "yyyy-MM-dd" for days, "yyyy-MM-dd hh:mm:ss" for stamps
    Lookup,    // a stored code shown by its name; edited with a drop-down of the names
    Ellipsis,  // no field: a "..." button that opens what lies behind the row
};

enum class FooterKind { None, Sum, Text };

struct LookupItem {
    QVariant code;
    QString name;
};

// Colours shared by every report grid.
inline const QColor kExpenseColor = QColor(0, 0, 255);
inline const QColor kIncomeColor = QColor(255, 0, 0);
inline const QColor kEllipsisBackground = QColor(234, 234, 234);
inline const QColor kEllipsisForeground = QColor(0, 0, 255);

// One column of a DataGrid. Built with the factories and refined with the with...() calls:
//   GridColumn::money("OutAmt", "支出", 70).withColor(kExpenseColor).withSum()
struct GridColumn {
    QString field;
    QString title;
    int width = 80;
    ColumnKind kind = ColumnKind::Text;
    Qt::Alignment alignment;  // empty: right for numbers, centred for buttons, left otherwise
    bool readOnly = false;
    bool fixedWidth = false;  // the user cannot drag its border
    bool stretch = false;     // shares the grid's spare width
    bool visible = true;
    QColor textColor;         // invalid: the grid's own colour
    FooterKind footer = FooterKind::None;
    QString footerText;
    QList<LookupItem> lookup;
    int maxLength = 0;        // characters a text cell's editor takes; 0 for no limit
    QString wholeSample;      // text the column is at least wide enough to show whole, in the grid's font

    static GridColumn text(const QString& field, const QString& title, int width = 80);
    static GridColumn money(const QString& field, const QString& title, int width = 70);
    static GridColumn integer(const QString& field, const QString& title, int width = 50);
    static GridColumn date(const QString& field, const QString& title, int width = 80);
    static GridColumn lookupColumn(const QString& field, const QString& title, QList<LookupItem> items,
                                   int width = 80);
    // The fixed-width button column of the report grids, "合计" in the footer.
    static GridColumn ellipsis(int width, const QString& footerText = QStringLiteral("合计"));

    GridColumn& withColor(const QColor& color) { textColor = color; return *this; }
    GridColumn& withSum() { footer = FooterKind::Sum; return *this; }
    GridColumn& withFooterText(const QString& text) { footer = FooterKind::Text; footerText = text; return *this; }
    GridColumn& withReadOnly(bool on = true) { readOnly = on; return *this; }
    GridColumn& withFixedWidth(bool on = true) { fixedWidth = on; return *this; }
    GridColumn& withStretch(bool on = true) { stretch = on; return *this; }
    GridColumn& withAlignment(Qt::Alignment a) { alignment = a; return *this; }
    GridColumn& withVisible(bool on) { visible = on; return *this; }
    GridColumn& withMaxLength(int length) { maxLength = length; return *this; }
    GridColumn& withWholeSample(const QString& sample) { wholeSample = sample; return *this; }

    Qt::Alignment effectiveAlignment() const;
    // The name shown for `code`; empty when the code is not in the list.
    QString lookupName(const QVariant& code) const;
};

// The nine account types, codes 0..8, for lookup columns over FinaProp.
QList<LookupItem> AccountTypeLookup();
// Direction codes 1 and 2 by their names.
QList<LookupItem> BusiDirLookup();

}  // namespace vestamor
