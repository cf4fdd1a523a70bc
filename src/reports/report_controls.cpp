/*
 * Builds small widgets for the report panels. RadioGroup puts one radio button per item in a row
 * and adds each to a QButtonGroup with the item's list position as its id, so the checked id is
 * the chosen index. MakeDateEdit sets up a DateField, and MagnifierPicture paints an icon at a
 * given size.
 */
#include "reports/report_controls.h"

#include "widgets/date_field.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

namespace vestamor {

RadioGroup::RadioGroup(const QStringList& items, QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        buttons_.append(button);
        row->addWidget(button);
    }
    // The stretch takes the spare width, so the buttons stay packed at the left.
    row->addStretch(1);
    connect(group_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

// QButtonGroup gives -1 while no button is checked, as right after construction.
int RadioGroup::itemIndex() const { return group_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    // QList::value gives nullptr for an index out of range, so a bad index leaves the current
    // choice as it is.
    if (QRadioButton* button = buttons_.value(index))
        button->setChecked(true);
}

DateField* MakeDateEdit(const char* name, QWidget* parent) {
    auto* edit = new DateField(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QIcon MagnifierPicture(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the lens is 18.56 wide and the pen 3.2. The circle spans 3.2 to 21.76, and the
    // handle runs from 18.976 to 28.8, starting inside the lens.
    const qreal lens = size * 0.58;
    const qreal pen = qMax<qreal>(2.0, size / 10.0);
    p.setPen(QPen(QColor(40, 70, 140), pen));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QRectF(pen, pen, lens, lens));
    p.setPen(QPen(QColor(90, 60, 30), pen * 1.6, Qt::SolidLine, Qt::RoundCap));
    const qreal from = pen + lens * 0.85;
    p.drawLine(QPointF(from, from), QPointF(size - pen, size - pen));
    return QIcon(pixmap);
}

}  // namespace vestamor
