#include "common/pictures.h"

#include <QPainter>

namespace vestamor {

QPixmap LedgerBookPicture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF book(size.width() * 0.1, size.height() * 0.12, size.width() * 0.8, size.height() * 0.76);
    p.setPen(QPen(QColor(0, 64, 128), 2));
    p.setBrush(QColor(255, 250, 235));
    p.drawRoundedRect(book, 6, 6);
    p.drawLine(QPointF(book.center().x(), book.top()), QPointF(book.center().x(), book.bottom()));
    p.setPen(QPen(QColor(120, 150, 190), 1));
    for (int i = 1; i <= 5; ++i) {
        const qreal y = book.top() + book.height() * i / 6.0;
        p.drawLine(QPointF(book.left() + 8, y), QPointF(book.center().x() - 6, y));
        p.drawLine(QPointF(book.center().x() + 6, y), QPointF(book.right() - 8, y));
    }
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(book.height() / 3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(220, 60, 40));
    p.drawText(book.adjusted(book.width() / 2, 0, 0, 0), Qt::AlignCenter, QStringLiteral("￥"));
    return picture;
}

}  // namespace vestamor
