/*
 * Draws the program's pictures with QPainter onto transparent pixmaps at run time, and gathers the
 * program icon from resource images in seven sizes. Each tool-button picture is drawn for its
 * kind: a thick bar or cross for minus and plus, a filled triangle for each arrow.
 */
#include "common/pictures.h"

#include <QPainter>

namespace vestamor {

QPixmap LedgerBookPicture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The book takes the middle 80% of the width and 76% of the height; at 64×64 it starts at
    // (6.4, 7.68) and is 51.2 by 48.64.
    const QRectF book(size.width() * 0.1, size.height() * 0.12, size.width() * 0.8, size.height() * 0.76);
    p.setPen(QPen(QColor(0, 64, 128), 2));
    p.setBrush(QColor(255, 250, 235));
    p.drawRoundedRect(book, 6, 6);
    p.drawLine(QPointF(book.center().x(), book.top()), QPointF(book.center().x(), book.bottom()));
    p.setPen(QPen(QColor(120, 150, 190), 1));
    // Five ruled lines per page, at sixths of the book's height, kept 8 pixels from the outer
    // edges and 6 from the spine.
    for (int i = 1; i <= 5; ++i) {
        const qreal y = book.top() + book.height() * i / 6.0;
        p.drawLine(QPointF(book.left() + 8, y), QPointF(book.center().x() - 6, y));
        p.drawLine(QPointF(book.center().x() + 6, y), QPointF(book.right() - 8, y));
    }
    QFont font = p.font();
    // A third of the book's height, about 16 pixels at 64×64; the sign is centred on the right
    // page.
    font.setPixelSize(static_cast<int>(book.height() / 3));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(220, 60, 40));
    p.drawText(book.adjusted(book.width() / 2, 0, 0, 0), Qt::AlignCenter, QStringLiteral("￥"));
    return picture;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/vestamor/vestamor-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon ButtonPicture(PictureKind kind, int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // At the default 16 pixels the margin is 2.88, and the bar pen, a fifth of the size, is 3.2
    // wide.
    const qreal m = s * 0.18;  // margin
    const QColor colour = (kind == PictureKind::Minus) ? QColor(200, 40, 40) : QColor(0, 110, 40);
    switch (kind) {
    case PictureKind::Plus:
    case PictureKind::Minus: {
        QPen pen(colour, s * 0.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(m, s / 2), QPointF(s - m, s / 2));
        if (kind == PictureKind::Plus)
            p.drawLine(QPointF(s / 2, m), QPointF(s / 2, s - m));
        break;
    }
    default: {
        QPolygonF arrow;
        switch (kind) {
        case PictureKind::ArrowUp:
            arrow << QPointF(s / 2, m) << QPointF(s - m, s - m) << QPointF(m, s - m);
            break;
        case PictureKind::ArrowDown:
            arrow << QPointF(m, m) << QPointF(s - m, m) << QPointF(s / 2, s - m);
            break;
        case PictureKind::ArrowLeft:
            arrow << QPointF(m, s / 2) << QPointF(s - m, m) << QPointF(s - m, s - m);
            break;
        // Any kind not matched above, ArrowRight included, gets the right-pointing triangle.
        default:
            arrow << QPointF(m, m) << QPointF(s - m, s / 2) << QPointF(m, s - m);
            break;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 64, 160));
        p.drawPolygon(arrow);
        break;
    }
    }
    return QIcon(picture);
}

}  // namespace vestamor
