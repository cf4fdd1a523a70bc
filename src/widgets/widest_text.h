#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

#include <array>

namespace vestamor {

// Whether a text is made of digits and the signs of numbers, dates and times ("2024-03",
// "12:30"): cut short or broken over two lines it would read as another number, so it is shown
// whole or not at all.
bool ReadsAsNumber(const QString& text);

// Finds how wide the widest of many texts is in one font, for fitting a grid column to every
// value it holds. Shaping each text of a long list would take long, so each text is first
// measured by the sum of its characters' advances (remembered per character), and only the
// texts that come near the widest by that measure are shaped for real. Where all ten digits are
// equally wide, as in the usual interface fonts, texts that differ only in their digits are one
// candidate.
class WidestText {
public:
    explicit WidestText(const QFont& font);

    void add(const QString& text);
    // The width in pixels that shows every text added so far whole; 0 when none was added.
    int width() const;

private:
    qreal advanceSum(const QString& text);
    void prune();

    QFontMetricsF metrics_;
    QFontMetrics exact_;
    std::array<qreal, 128> ascii_;
    QHash<char16_t, qreal> others_;
    bool evenDigits_ = false;
    qreal estimate_ = 0;
    QHash<QString, qreal> candidates_;  // text (digits as '0' when they are even) -> sum
    int shaped_ = 0;
};

}  // namespace vestamor
