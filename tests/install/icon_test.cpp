#include <QColor>
#include <QImage>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The icon at 16 pixels is drawn for that size: every pixel is one of a few colours, fully there
// or not at all, and the yen sign is strokes one pixel wide, not the blot that scaling the large
// drawing down gives.
TEST(SmallIcon, IsDrawnOnWholePixelsWithAReadableYenSign) {
    const QImage icon = QImage(QStringLiteral(VESTAMOR_SOURCE_DIR "/data/icons/vestamor-16.png"))
                            .convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.size(), QSize(16, 16));
    QSet<QRgb> colours;
    QRgb darkest = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            EXPECT_TRUE(qAlpha(pixel) == 0 || qAlpha(pixel) == 255) << "half-covered pixel at " << x << "," << y;
            if (qAlpha(pixel) == 0)
                continue;
            colours.insert(pixel);
            if (darkest == 0 || qGray(pixel) < qGray(darkest))
                darkest = pixel;
        }
    }
    EXPECT_LE(colours.size(), 8);

    // The yen sign is the darkest colour: a V over two full bars, one stem below each, all within
    // the coin in the lower right corner.
    QStringList rows;
    int top = 16, left = 16, count = 0;
    for (int y = 0; y < 16; ++y) {
        QString row;
        for (int x = 0; x < 16; ++x) {
            const bool ink = icon.pixel(x, y) == darkest;
            row += ink ? QLatin1Char('Y') : QLatin1Char('.');
            if (ink) {
                top = std::min(top, y);
                left = std::min(left, x);
                ++count;
            }
        }
        rows << row;
    }
    ASSERT_LT(top, 16);
    EXPECT_GE(left, 6);
    EXPECT_GE(top, 6);
    const QStringList yen{
        QStringLiteral("Y...Y"), QStringLiteral(".Y.Y."), QStringLiteral("..Y.."), QStringLiteral("YYYYY"),
        QStringLiteral("..Y.."), QStringLiteral("YYYYY"), QStringLiteral("..Y.."),
    };
    int drawn = 0;
    for (int i = 0; i < yen.size(); ++i) {
        ASSERT_LT(top + i, 16);
        EXPECT_EQ(rows[top + i].mid(left, 5), yen[i]) << rows.join(QLatin1Char('\n')).toStdString();
        drawn += int(yen[i].count(QLatin1Char('Y')));
    }
    EXPECT_EQ(count, drawn) << rows.join(QLatin1Char('\n')).toStdString();
    // Set off by the coin's gold on both sides of every stroke.
    const QRgb gold = icon.pixel(left - 1, top + 3);
    EXPECT_GT(qGray(gold), qGray(darkest) + 80);
    EXPECT_EQ(icon.pixel(left + 5, top + 3), gold);
}

}  // namespace
